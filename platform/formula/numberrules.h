#pragma once

#include "platform/formula/number.h"

#include <QString>
#include <QStringView>
#include <limits>
#include <optional>

// The formula language's number rules, in one place for every way a formula
// is computed (the month's calculation, the expression server, the data
// replace): one evaluator decides every stored figure.
//
// Numbers are formula::Number: + − × ÷ of exact numbers are exact
// fractions, so 1000 / 30 × 30 − 1000 is 0 and the last digit of a 19-digit
// card number read by val() stays. Only a root or an exponential that does
// not come out exact, and what is computed from it, is not; such a value is
// judged where it is compared, truncated, rounded, stored or written as text
// after rounding it half away from zero to 15 significant digits
// (Number::judged), as on a calculator.
namespace wj::formula::numbers {

// Inline: the month's calculation runs them for millions of values.

// a op b for the comparisons (<0, 0, >0).
inline int compare(const Number& a, const Number& b)
{
    int order = 0;
    if (a.fraction() && b.fraction() && detail::compare(*a.fraction(), *b.fraction(), order))
        return order;
    return a.compare(b);
}

// int(): the largest whole number not above x.
inline Number whole(const Number& x)
{
    if (const detail::Fraction* f = x.fraction())
        return Number::fromFraction(detail::floor(*f));
    return x.floor();
}

// round(x, places): half away from zero; places from 0 to MaxRoundPlaces.
inline std::optional<Number> rounded(const Number& x, int places)
{
    return x.rounded(places);
}

// Whole units toward zero, as substr() and round() take their positions and
// places; held within ±2^40, so that position arithmetic cannot overflow.
inline qint64 wholeUnits(const Number& x)
{
    return x.wholeUnits(qint64(1) << 40);
}

// str(): rounded half away from zero to 4 decimals, no trailing zeros, no
// thousands separators.
QString text(const Number& x);
// val(): the number at the start of the text after ASCII white space: sign,
// digits with an optional point, optional exponent; 0 when there is none (the
// grammar of SQLite's CAST AS REAL), its digits read exactly. Nothing when it
// is too large to hold.
std::optional<Number> leadingNumber(QStringView text);
// The value an item of `decimals` places stores: rounded half away from zero
// once, from the exact value; nothing when it has more than 36 digits.
inline std::optional<money::Decimal> stored(const Number& x, int decimals)
{
    return x.toDecimal(decimals);
}
// The same as a whole number of the item's smallest unit (0.01 for two
// decimals), as its column holds it; nothing past 64 bits.
inline std::optional<qint64> storedUnits(const Number& x, int decimals)
{
    detail::Fraction r;
    if (const detail::Fraction* f = x.fraction(); f && detail::round(*f, decimals, r)) {
        if (r.num > std::numeric_limits<qint64>::max() || r.num < std::numeric_limits<qint64>::min())
            return std::nullopt;
        return qint64(r.num);
    }
    const std::optional<money::Decimal> d = stored(x, decimals);
    return d ? d->unscaled(decimals) : std::nullopt;
}

} // namespace wj::formula::numbers
