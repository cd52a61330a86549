#pragma once

#include "platform/formula/formula.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace wj::formula {

// The module's whole-word rule: ASCII letters, digits and characters that the GBK
// code page writes in two bytes belong to a word; the underscore, blanks,
// operators and brackets do not. (Quotes also block a whole-word match, but in a
// formula they open a string.)
bool isWordCharacter(QChar c);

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
    Currency number; // Number
};

struct LexResult
{
    std::vector<Token> tokens; // ends with End
    FormulaError error;
};

LexResult lex(QStringView text);

} // namespace wj::formula
