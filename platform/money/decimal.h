#pragma once

#include "platform/money/currency.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <compare>
#include <optional>
#include <stdexcept>

namespace wj::money {

class DecimalError : public std::runtime_error
{
public:
    enum class Kind
    {
        Overflow,
        DivisionByZero
    };
    explicit DecimalError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A decimal number for calculation: a 128-bit coefficient and a count of
// decimals, value = coefficient / 10^scale. Addition, subtraction and
// multiplication are exact while the result has at most MaxDigits significant
// digits (beyond that the lowest digits are rounded half away from zero, and a
// product of two very long operands keeps at least 18 digits of each);
// division keeps DivisionDigits significant digits. Nothing here passes through
// binary floating point or allocates, so it serves the calculation's inner loop.
//
// A value knows whether it is exact: a quotient that does not come out within
// its digits, a root or an exponential that is not exact, a sum or product
// rounded beyond MaxDigits, and every value computed from such a one, are
// not. settled() is how the formula language judges such a value.
class Decimal
{
public:
    static constexpr int MaxDigits = 36;
    static constexpr int DivisionDigits = 18;
    static constexpr int SettledDigits = 15;

    constexpr Decimal() = default;
    static Decimal fromInt(qint64 value);
    static Decimal fromCurrency(Currency value);
    // coefficient / 10^scale, scale from 0 to 18.
    static Decimal fromUnscaled(qint64 coefficient, int scale);
    // A double as the decimal it was meant to be: its 15-significant-digit form
    // (how SQLite's REAL and Currency::fromDouble read). Nothing for NaN or infinity.
    static std::optional<Decimal> fromDouble(double value);
    // [+-]digits[.digits] or [+-].digits, optional exponent "e±n"; blanks around
    // are allowed. Digits beyond MaxDigits are rounded half away from zero.
    static std::optional<Decimal> fromText(QStringView text);
    // A database value: text exactly, integers exactly, doubles through their
    // 15-digit form. Null and empty text give nothing.
    static std::optional<Decimal> fromVariant(const QVariant& value);

    bool isExact() const { return !m_inexact; }
    // The same value with the given mark: how a value whose mark was written
    // down elsewhere gets it back, and how a stored value (what its column
    // holds from then on) drops it.
    Decimal marked(bool inexact) const { return Decimal(m_coeff, m_scale, inexact); }
    // Where a formula compares, truncates, rounds, stores or writes a number
    // as text: a value that is not exact rounded half away from zero to
    // SettledDigits significant digits (1000 / 30 × 30 is 1000 there, not
    // 999.999999999999999), an exact one as it is. The mark stays.
    Decimal settled() const { return m_inexact ? settledDigits() : *this; }

    bool isZero() const { return m_coeff == 0; }
    bool isNegative() const { return m_coeff < 0; }
    int signum() const { return m_coeff < 0 ? -1 : (m_coeff > 0 ? 1 : 0); }
    int scale() const { return m_scale; }

    std::optional<Decimal> checkedAdd(const Decimal& other) const;
    std::optional<Decimal> checkedSub(const Decimal& other) const;
    std::optional<Decimal> checkedMul(const Decimal& other) const;
    // Nothing on a zero divisor or overflow.
    std::optional<Decimal> checkedDiv(const Decimal& other) const;

    // Throw DecimalError where the checked forms give nothing.
    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator/(const Decimal& other) const;
    Decimal operator-() const;
    Decimal abs() const { return isNegative() ? -*this : *this; }
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }

    // Half away from zero to `decimals` places (negative: tens, hundreds …).
    Decimal round(int decimals) const;
    // Toward zero to `decimals` places.
    Decimal truncate(int decimals) const;
    // The whole part toward zero; nothing when it does not fit 64 bits.
    std::optional<qint64> toInt64() const;
    // This value times 10^scale when that is a whole number fitting 64 bits.
    std::optional<qint64> unscaled(int scale) const;
    // Digits before the decimal point (0 for a value below 1).
    int integerDigits() const;

    // The square root rounded half away from zero to 18 or 19 significant
    // digits; nothing for a negative value.
    std::optional<Decimal> squareRoot() const;
    // e to this power, to at least 18 significant digits; nothing when the result
    // has more integer digits than MaxDigits. Computed in decimal throughout.
    std::optional<Decimal> exponential() const;

    // The exact value without trailing zeros ("1666.67", "-0.5", "12").
    QString toString() const;
    // Rounded half away from zero to `decimals` places, plain digits ("1234.50").
    QString toString(int decimals) const;
    // Rounded half away from zero to four decimals; nothing when out of range.
    std::optional<Currency> toCurrency() const;
    // For display and interfaces that take a double; never for arithmetic.
    double toDouble() const;

    friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
    {
        const int c = a.compare(b);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

private:
    __extension__ using Int128 = __int128;
    Decimal(Int128 coeff, int scale, bool inexact = false)
        : m_coeff(coeff)
        , m_scale(scale)
        , m_inexact(inexact)
    {}
    // Digits rounded away here make the value inexact.
    static std::optional<Decimal> make(Int128 coeff, int scale, bool inexact = false);
    // This divided by a small positive integer, keeping MaxDigits significant digits.
    std::optional<Decimal> dividedBySmall(int divisor) const;
    int compare(const Decimal& other) const;
    Decimal settledDigits() const;

    Int128 m_coeff = 0;
    int m_scale = 0; // 0 .. MaxScale
    bool m_inexact = false;
};

} // namespace wj::money
