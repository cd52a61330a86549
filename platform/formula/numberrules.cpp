/*
 * Turns numbers into the text of str() and reads val() from the start of a text, leaving rounding
 * and exact digits to Number.
 */
#include "platform/formula/numberrules.h"

#include <algorithm>

namespace wj::formula::numbers {

namespace {

bool isAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool isDigit(QStringView t, qsizetype i)
{
    return i < t.size() && t[i] >= u'0' && t[i] <= u'9';
}

} // namespace

QString text(const Number& x)
{
    // Four decimals always bring a point, so the loop stops there at the latest: "100.0000"
    // becomes "100." and then "100".
    QString t = x.toFixed(4);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

std::optional<Number> leadingNumber(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() && isAsciiSpace(t[i]))
        ++i;
    const qsizetype start = i;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    for (; isDigit(t, i); ++i)
        ++digits;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; isDigit(t, i); ++i)
            ++digits;
    }
    if (digits == 0)
        return Number();
    // The exponent counts only if a digit follows: "12e" and "12em" read as 12. Number::fromText()
    // would refuse the dangling "e".
    qsizetype end = i;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < t.size() && (t[j] == u'+' || t[j] == u'-'))
            ++j;
        if (isDigit(t, j)) {
            while (isDigit(t, j))
                ++j;
            end = j;
        }
    }
    return Number::fromText(t.mid(start, end - start));
}

} // namespace wj::formula::numbers
