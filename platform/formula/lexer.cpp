/*
 * Cuts a formula's text into tokens in one pass from left to right, without looking at grammar or
 * at what names mean. Positions and lengths count UTF-16 units of the original text, so a token or
 * an error can be traced back to the characters it came from. The first error ends the pass: the
 * result then holds the tokens read before it and no End token, so the error has to be tested
 * before the tokens are used. The same pass decides whether a text can stand as a single name,
 * which keeps that answer in step with how formulas are read.
 */
#include "platform/formula/lexer.h"

#include "platform/text/gbktext.h"

namespace wj::formula {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

FormulaError failure(ErrorKind kind, qsizetype position, QString name)
{
    return FormulaError{kind, position, std::move(name)};
}

} // namespace

bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    // GBK has nothing beyond the BMP, so half a surrogate pair is never part of a word;
    // GBK writes the full-width blank in two bytes, yet it separates words.
    if (c.isSurrogate() || c.isSpace())
        return false;
    return text::ansiLen(QStringView(&c, 1)) == 2;
}

bool isOneName(QStringView text)
{
    // A lone name gives exactly two tokens, the name and End. Comparing position and length with
    // the whole text refuses blanks around it, which the lexer would skip. Empty text gives End
    // alone, and "and" or "or" has its own token kind, so these are refused too.
    const LexResult lexed = lex(text);
    return !lexed.error && lexed.tokens.size() == 2 && lexed.tokens.front().kind == TokenKind::Name
           && lexed.tokens.front().position == 0 && lexed.tokens.front().length == text.size();
}

LexResult lex(QStringView text)
{
    LexResult out;
    auto& tokens = out.tokens;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto push = [&](TokenKind kind, qsizetype pos, qsizetype len) {
        tokens.push_back(Token{kind, pos, len, {}, {}});
        i = pos + len;
    };
    // Everything before i has been consumed; each pass either moves i forward or returns, so the
    // loop ends.
    while (i < n) {
        const QChar c = text[i];
        if (isBlank(c)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // A dot starts a number only with a digit after it, so ".5" is a number and a lone "." is
        // an unexpected character. At most one dot is taken: "1.2.3" becomes the two numbers "1.2"
        // and ".3".
        if (isAsciiDigit(c) || (c == u'.' && i + 1 < n && isAsciiDigit(text[i + 1]))) {
            while (i < n && isAsciiDigit(text[i]))
                ++i;
            qsizetype decimals = 0;
            if (i < n && text[i] == u'.') {
                ++i;
                for (; i < n && isAsciiDigit(text[i]); ++i)
                    ++decimals;
            }
            // "2元" or "1e3" is neither a number nor a name: report the whole run.
            if (i < n && isWordCharacter(text[i])) {
                while (i < n && isWordCharacter(text[i]))
                    ++i;
                out.error = failure(ErrorKind::InvalidNumber, start, text.mid(start, i - start).toString());
                return out;
            }
            const QStringView digits = text.mid(start, i - start);
            // Exactly as written: a literal is never rounded before the formula uses it.
            const std::optional<Decimal> value = Decimal::fromText(digits);
            // Decimal places are counted as written, so trailing zeros count towards the limit.
            if (!value || decimals > Decimal::MaxDigits) {
                out.error = failure(ErrorKind::InvalidNumber, start, digits.toString());
                return out;
            }
            tokens.push_back(Token{TokenKind::Number, start, i - start, digits.toString(), *value});
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // Not a null string: that would reach the database as Null.
            QString value = u""_s;
            ++i;
            for (;;) {
                if (i >= n) {
                    out.error = failure(ErrorKind::UnterminatedString, start, text.mid(start).toString());
                    return out;
                }
                // A doubled delimiter adds one character and the string goes on; a single one
                // closes it. The other kind of quote is ordinary text.
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // The length includes the delimiters and doubled quotes, the value does not: 'it''s'
            // has length 7 and a value of 4 characters.
            tokens.push_back(Token{TokenKind::String, start, i - start, std::move(value), {}});
            continue;
        }
        if (isWordCharacter(c)) {
            while (i < n && isWordCharacter(text[i]))
                ++i;
            const QStringView word = text.mid(start, i - start);
            TokenKind kind = TokenKind::Name;
            // The whole word is compared, so "order" stays a name.
            if (word.compare(u"and"_s, Qt::CaseInsensitive) == 0)
                kind = TokenKind::And;
            else if (word.compare(u"or"_s, Qt::CaseInsensitive) == 0)
                kind = TokenKind::Or;
            tokens.push_back(Token{kind, start, i - start, word.toString(), {}});
            continue;
        }
        // At the end of the text this is a null character, which matches no second half of an
        // operator.
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        switch (c.unicode()) {
        case u'(':
            push(TokenKind::LParen, start, 1);
            break;
        case u')':
            push(TokenKind::RParen, start, 1);
            break;
        case u',':
            push(TokenKind::Comma, start, 1);
            break;
        case u'+':
            push(TokenKind::Plus, start, 1);
            break;
        case u'-':
            push(TokenKind::Minus, start, 1);
            break;
        case u'*':
            push(TokenKind::Star, start, 1);
            break;
        case u'/':
            push(TokenKind::Slash, start, 1);
            break;
        case u'=':
            push(TokenKind::Eq, start, 1);
            break;
        case u'<':
            // The two-character operators are tried first, and only without a blank between: "< >"
            // gives two tokens.
            if (next == u'>')
                push(TokenKind::Ne, start, 2);
            else if (next == u'=')
                push(TokenKind::Le, start, 2);
            else
                push(TokenKind::Lt, start, 1);
            break;
        case u'>':
            if (next == u'=')
                push(TokenKind::Ge, start, 2);
            else
                push(TokenKind::Gt, start, 1);
            break;
        default: {
            // A surrogate pair is reported whole, so the error never names half a character.
            const qsizetype len = c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate() ? 2 : 1;
            out.error = failure(ErrorKind::UnexpectedCharacter, start, text.mid(start, len).toString());
            return out;
        }
        }
    }
    tokens.push_back(Token{TokenKind::End, n, 0, {}, {}});
    return out;
}

} // namespace wj::formula
