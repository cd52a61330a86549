/*
 * Formats numbers for display and fits typed amounts and person codes to their limits. Both public
 * formatters and CheckNumLen end in one internal format(), so rounding and the treatment of null
 * or non-numeric values are the same for all three.
 */
#include "shell/texthelpers.h"

#include "platform/money/numberformat.h"

#include <QLocale>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace wj::shell {
namespace {

constexpr int MaxDecimals = 6;

bool isNumberType(const QMetaType& type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QVariant format(const QVariant& value, int decimals, bool thousands)
{
    // This comes before the null test, so even a typed null gives an invalid variant when decimals
    // is out of range.
    if (decimals < 0 || decimals > MaxDecimals)
        return QVariant();
    if (value.isNull())
        return value;
    double number = 0;
    if (isNumberType(value.metaType())) {
        number = value.toDouble();
    } else if (value.metaType().id() == QMetaType::QString) {
        // The C locale reads "1,234.5" and rejects misplaced commas; it also reads "inf".
        bool ok = false;
        number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        // The untouched value goes back, with the blanks that were trimmed only for parsing.
        if (!ok || !std::isfinite(number))
            return value;
    } else {
        return value;
    }
    return money::formatDecimalText(number, decimals, thousands);
}

} // namespace

QVariant FormatAmount(const QVariant& value, int decimals)
{
    return format(value, decimals, true);
}

QVariant FormatDecimal(const QVariant& value, int decimals)
{
    return format(value, decimals, false);
}

NumLen CheckNumLen(const QString& text)
{
    constexpr int MaxInteger = 13;
    constexpr int MaxFraction = 3;
    NumLen out;
    const qsizetype point = text.indexOf(u'.');
    const QString integer = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (integer.size() > MaxInteger) {
        out.refused = true;
        return out;
    }
    if (fraction.size() > MaxFraction) {
        fraction.truncate(MaxFraction);
        out.cut = true;
    }
    // "1.23456" is kept as "1.234" and shown as "1.23". "500." keeps its point and still parses,
    // giving "500.00".
    const QString kept = point < 0 ? integer : integer + u'.' + fraction;
    out.text = FormatDecimal(kept, 2).toString();
    return out;
}

// Reversing, taking the left part and reversing again keeps the tail: "12345" with len 3 goes
// "54321", "543", "345". A double-byte character at the edge is dropped whole, so "资ab" gives
// "ab", and the padding is therefore counted from the result and makes it "0ab".
QString ConvertPsnCode(const QString& code, int len)
{
    QString out = AnsiLen(code) > len ? ReverseText(AnsiLeft(ReverseText(code), len)) : code;
    const int missing = len - AnsiLen(out);
    if (missing > 0)
        out = QString(missing, u'0') + out;
    return out;
}

} // namespace wj::shell
