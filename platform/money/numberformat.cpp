/*
 * Turns a double into plain decimal text by way of its 15 significant digits, so rounding sees
 * decimal digits instead of binary noise: 1.005 to two places gives 1.01, though the double lies
 * slightly below it. One step extracts sign, digits and point position, the next rounds the digit
 * string, and the last places point, commas and minus. No state is shared between calls.
 */
#include "platform/money/numberformat.h"

#include "platform/money/decimaldigits_p.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace wj::money {
namespace detail {

bool significantDigits(double value, SignificantDigits& out)
{
    out = SignificantDigits{};
    if (!std::isfinite(value))
        return false;
    // signbit also reports -0.0, so negative can be set together with zero.
    out.negative = std::signbit(value);
    if (value == 0.0)
        return true;
    // to_chars rather than printf: QCoreApplication adopts the user's LC_NUMERIC.
    // Scientific with 14 decimals is the 15-significant-digit form: "d.dddddddddddddde±x".
    char buffer[32];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::scientific, SignificantDigits::Count - 1);
    out.digits[0] = buffer[0];
    for (int i = 1; i < SignificantDigits::Count; ++i)
        out.digits[static_cast<size_t>(i)] = buffer[i + 1];
    const char* exp = buffer + SignificantDigits::Count + 2; // past "d." + 14 digits + 'e'
    int exponent = 0;
    // from_chars accepts a minus but no plus, hence the skip.
    std::from_chars(*exp == '+' ? exp + 1 : exp, res.ptr, exponent);
    // 1234.5 prints with exponent 3, so pointPos is 4; 0.05 has exponent -2 and gives -1.
    out.pointPos = exponent + 1;
    out.zero = false;
    return true;
}

QString composeNumber(bool negative, std::string_view unscaledDigits, int decimals, bool thousands)
{
    // Pad so that at least one digit stands before the point.
    std::string digits(unscaledDigits);
    // With two decimals, "5" becomes "005" and comes out as 0.05.
    if (digits.size() < static_cast<size_t>(decimals) + 1)
        digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    // A negative value rounded to nothing shows no minus: -0.001 at two decimals is 0.00.
    const bool showMinus = negative && digits.find_first_not_of('0') != std::string::npos;
    const int intLen = static_cast<int>(digits.size()) - decimals;

    QString text;
    text.reserve(intLen + intLen / 3 + decimals + 2);
    if (showMinus)
        text += u'-';
    for (int i = 0; i < intLen; ++i) {
        if (thousands && i > 0 && (intLen - i) % 3 == 0)
            text += u',';
        text += QLatin1Char(digits[static_cast<size_t>(i)]);
    }
    if (decimals > 0) {
        text += u'.';
        text += QLatin1StringView(digits.data() + intLen, decimals);
    }
    return text;
}

} // namespace detail

QString formatDecimalText(double value, int decimals, bool thousands)
{
    detail::SignificantDigits sig;
    if (!detail::significantDigits(value, sig))
        return QString();
    decimals = std::max(decimals, 0);
    if (sig.zero)
        return detail::composeNumber(false, "0", decimals, thousands);

    // keep = how many significant digits stand above the rounding position.
    const int keep = sig.pointPos + decimals;
    constexpr int count = detail::SignificantDigits::Count;
    std::string unscaled;
    if (keep >= count) {
        unscaled.assign(sig.digits.data(), count);
        unscaled.append(static_cast<size_t>(keep - count), '0');
    } else if (keep >= 0) {
        // With keep 0 the prefix is empty, yet the first digit still decides: 0.6 at no decimals
        // becomes 1.
        unscaled.assign(sig.digits.data(), static_cast<size_t>(keep));
        // Half away from zero: only the first dropped digit matters.
        if (sig.digits[static_cast<size_t>(keep)] >= '5') {
            int i = keep - 1;
            // Nines turn to zeros as the carry moves left; 9.996 at two decimals goes from "999"
            // to "1000", giving 10.00.
            for (; i >= 0 && unscaled[static_cast<size_t>(i)] == '9'; --i)
                unscaled[static_cast<size_t>(i)] = '0';
            if (i >= 0)
                ++unscaled[static_cast<size_t>(i)];
            else
                unscaled.insert(0, 1, '1');
        }
    }
    // Reached when the value lies below half a unit of the last place.
    if (unscaled.empty())
        unscaled = "0";
    return detail::composeNumber(sig.negative, unscaled, decimals, thousands);
}

} // namespace wj::money
