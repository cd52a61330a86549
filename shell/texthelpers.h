#pragma once

#include "platform/text/gbktext.h"

#include <QVariant>

// The text helpers the payroll code calls by these names.
namespace wj::shell {

// value shown with `decimals` places (0..6), rounded half away from zero: FormatAmount with
// thousands commas ("##,##0.00"), FormatDecimal without ("0.00"). A null value stays null, a
// text that is no number comes back unchanged, and decimals outside 0..6 give a null value
// (an empty cell).
QVariant FormatAmount(const QVariant& value, int decimals);
QVariant FormatDecimal(const QVariant& value, int decimals);

inline QString PadRightStr(QStringView text, QStringView fill, int width)
{
    return text::padRightStr(text, fill, width);
}
inline int AnsiLen(QStringView text)
{
    return text::ansiLen(text);
}
inline QString AnsiLeft(QStringView text, int n)
{
    return text::ansiLeft(text, n);
}
inline QString AnsiRight(QStringView text, int n)
{
    return text::ansiRight(text, n);
}
inline QString MidByte(QStringView text, int start, int count)
{
    return text::midByte(text, start, count);
}
inline QString ReverseText(QStringView text)
{
    return text::reverseText(text);
}

} // namespace wj::shell
