/*
 * Compares, measures, cuts and folds UTF-16 text by whole characters for the evaluator. Both
 * comparisons share compareMapped and differ only in the mapping applied first, while
 * codePointCount and substring use the same test to treat a surrogate pair as one character.
 * Nothing here depends on a locale.
 */
#include "platform/formula/textrules_p.h"

#include <algorithm>

namespace wj::formula::detail {

namespace {

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// UTF-16 order differs from code point order only where surrogates meet
// U+E000..U+FFFF; shifting both ranges at the first difference fixes that.
int codePointOrder(char16_t a, char16_t b)
{
    auto fix = [](char16_t c) {
        // U+E000 moves down to 0xD800 and the first surrogate, 0xD800, up to 0xF800, so surrogate
        // pairs sort after U+FFFF, which becomes 0xF7FF.
        return c >= 0xE000 ? int(c) - 0x800 : c >= 0xD800 ? int(c) + 0x2000 : int(c);
    };
    return fix(a) - fix(b);
}

template<typename Map> int compareMapped(QStringView a, QStringView b, Map map)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = map(a[i].unicode());
        const char16_t y = map(b[i].unicode());
        if (x != y)
            return codePointOrder(x, y);
    }
    // When one text begins with the other, the shorter one comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool isDigit(QStringView t, qsizetype i)
{
    return i < t.size() && t[i] >= u'0' && t[i] <= u'9';
}

} // namespace

int compareCodePoints(QStringView a, QStringView b)
{
    return compareMapped(a, b, [](char16_t c) { return c; });
}

int compareFolded(QStringView a, QStringView b)
{
    return compareMapped(a, b, foldAscii);
}

qint64 codePointCount(QStringView text)
{
    qint64 n = 0;
    // Only a low surrogate right after a high one is skipped; a lone surrogate counts as a
    // character.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++n;
    return n;
}

QString asciiLower(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = QChar(foldAscii(c.unicode()));
    return out;
}

QString asciiUpper(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - (u'a' - u'A')));
    return out;
}

QString trimBlanks(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    return text.mid(b, e - b).toString();
}

QString substring(QStringView text, qint64 start, qint64 length)
{
    const qint64 from = std::max<qint64>(start, 1);
    const qint64 count = std::max<qint64>(start + length - from, 0);
    QString out;
    qint64 position = 0; // 1-based position of the character at i
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The second half of a pair keeps the position of the first, so a pair is copied or left
        // out whole. Start 0 with length 3 gives from 1 and count 2: positions 1 and 2.
        const bool continuation = text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate();
        if (!continuation)
            ++position;
        if (position >= from + count)
            break;
        if (position >= from)
            out += text[i];
    }
    return out;
}

QDate isoDate(QStringView text)
{
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    // Checked before toInt, which would also accept a sign or blanks.
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(text, i))
            return {};
    // A day that does not exist, such as 2023-02-30, gives an invalid QDate.
    return QDate(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
}

} // namespace wj::formula::detail
