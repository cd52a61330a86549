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

// A typed amount limited to 13 characters before the point (a sign counts) and 3
// after it, given back formatted "0.00" (half away from zero; a text that is no
// number comes back as typed). A longer fraction is cut to its first 3 characters
// and `cut` set; a longer integer part is refused, never cut: the caller keeps the
// previous value. The caller shows the messages below; nothing is shown here.
struct NumLen
{
    QString text;
    bool cut = false;
    bool refused = false;
};
NumLen CheckNumLen(const QString& text);
inline const QString kNumLenCutText = QStringLiteral("数据超长！将截取合适的长度。");
inline const QString kNumLenRefusedText = QStringLiteral("数据超长！");
inline const QString kNumLenTitle = QStringLiteral("数据超长");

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

// A person number fitted to the category's length in bytes: a longer one keeps
// its last len bytes (a double-byte character is never split), a shorter one
// gets "0" in front.
QString ConvertPsnCode(const QString& code, int len);

} // namespace wj::shell
