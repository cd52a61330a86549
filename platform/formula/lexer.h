#pragma once

#include "platform/formula/formula.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace wj::formula {

// The module's whole-word rule: ASCII letters, digits, the underscore and
// characters that the GBK code page writes in two bytes belong to a word; blanks
// of any kind (the full-width one too), operators and brackets do not. (Quotes
// also block a whole-word match, but in a formula they open a string.) An item
// name is one word, so that every name the item set-up accepts reads back as
// one name in a formula, and renaming finds it whole.
bool isWordCharacter(QChar c);

// Whether the formula language reads the whole text as exactly one name: no
// and/or, nothing it splits or cannot read.
bool isOneName(QStringView text);

enum class TokenKind
{
    End,
    Number,
    String,
    Name,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    And,
    Or
};

struct Token
{
    TokenKind kind = TokenKind::End;
    qsizetype position = 0;
    qsizetype length = 0;
    QString text;    // Number: as written; String: the value; Name: the word
    Decimal number; // Number
};

struct LexResult
{
    std::vector<Token> tokens; // ends with End
    FormulaError error;
};

LexResult lex(QStringView text);

} // namespace wj::formula
