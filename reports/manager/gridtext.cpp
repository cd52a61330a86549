/*
 * Formats a cell's value as text and reads the number a text starts with, which the formatter uses
 * to leave zero amounts blank.
 */
#include "reports/manager/gridtext.h"

#include "shell/texthelpers.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

money::Decimal leadingNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == u'-' || t[end] == u'+'))
        ++end;
    const auto digit = [&](qsizetype i) { return i < t.size() && t[i] >= u'0' && t[i] <= u'9'; };
    qsizetype digits = 0;
    for (; digit(end); ++end)
        ++digits;
    if (end < t.size() && t[end] == u'.')
        for (++end; digit(end); ++end)
            ++digits;
    // A lone sign or point is no number, while "-.5" passes with its one digit.
    if (digits == 0)
        return {};
    return money::Decimal::fromText(t.left(end)).value_or(money::Decimal());
}

QString gridValueText(const QVariant& value, int decimals, bool countColumn)
{
    if (value.isNull())
        return {};
    if (countColumn)
        return shell::FormatDecimal(value, 0).toString();
    const QString text = shell::FormatAmount(value, decimals == 2 || decimals == 100 ? 2 : decimals).toString();
    // The formatted text is tested, not the value, so an amount shown as "0.00" gives an empty
    // cell.
    return leadingNumber(text).isZero() ? QString() : text;
}

} // namespace wj::reports
