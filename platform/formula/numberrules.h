#pragma once

#include "platform/money/decimal.h"

#include <QString>
#include <QStringView>
#include <optional>

// The formula language's number rules, in one place for every way a formula
// is computed: the evaluator (the calculation, the expression server, the
// data replace on PostgreSQL) and SQLite's decimal functions in the data
// replace's statements (db/sqlitedecimal.h).
//
// Numbers are money::Decimal. A value that is not exact (a quotient that does
// not come out within 18 significant digits, a root or an exponential that is
// not exact, and whatever is computed from one) is judged where it is
// compared, truncated, rounded, stored or written as text after rounding it
// half away from zero to 15 significant digits (Decimal::settled): so
// 1000 / 30 × 30 is 1000 to int() and to =, as on a calculator. An exact value
// is never moved: the last digit of an 18-digit number read by val() stays.
namespace wj::formula::numbers {

using money::Decimal;

// Inline: the month's calculation runs them for millions of values.

// a op b for the comparisons (<0, 0, >0).
inline int compare(const Decimal& a, const Decimal& b)
{
    const std::strong_ordering order = a.isExact() && b.isExact() ? a <=> b : a.settled() <=> b.settled();
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// int(): the largest whole number not above x; nothing on overflow.
inline std::optional<Decimal> whole(const Decimal& x)
{
    const Decimal v = x.settled();
    const Decimal truncated = v.truncate(0);
    if (v.isNegative() && truncated != v)
        return truncated.checkedSub(Decimal::fromInt(1));
    return truncated;
}

// round(x, places): half away from zero; places from 0 to MaxRoundPlaces.
inline Decimal rounded(const Decimal& x, int places)
{
    return x.settled().round(places);
}

// Whole units toward zero, as substr() and round() take their positions and
// places; held within ±2^40, so that position arithmetic cannot overflow.
qint64 wholeUnits(const Decimal& x);
// str(): up to 4 decimals, no trailing zeros, no thousands separators.
QString text(const Decimal& x);
// val(): the number at the start of the text after ASCII white space: sign,
// digits with an optional point, optional exponent; 0 when there is none (the
// grammar of SQLite's CAST AS REAL), its digits read exactly. Nothing when it
// does not fit a Decimal.
std::optional<Decimal> leadingNumber(QStringView text);
// The value an item of `decimals` places stores: rounded half away from zero,
// and exact from then on (what the column holds).
inline Decimal stored(const Decimal& x, int decimals)
{
    return x.settled().round(decimals).marked(false);
}

} // namespace wj::formula::numbers
