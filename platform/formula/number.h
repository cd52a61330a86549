#pragma once

#include "platform/money/decimal.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

namespace wj::formula {

namespace detail {

__extension__ using Int128 = __int128;
__extension__ using UInt128 = unsigned __int128;
// The one value without a negative.
inline constexpr Int128 kInt128Min = Int128(UInt128(1) << 127);

// An exact fraction in 128-bit parts, the form nearly every value of a
// payroll formula takes: num / den with den > 0, not kept in lowest terms
// (reducing at every step would cost more than the arithmetic; an operation
// reduces only when its parts would overflow). Each operation gives false
// where the result does not fit; Number then carries on in arbitrary
// precision.
struct Fraction
{
    Int128 num = 0;
    Int128 den = 1;
};

bool reducedAdd(const Fraction& a, const Fraction& b, bool subtract, Fraction& out);
bool reducedMultiply(const Fraction& a, const Fraction& b, Fraction& out);

template<bool Minus> inline bool addOrSubtract(const Fraction& a, const Fraction& b, Fraction& out)
{
    const auto combine = [](Int128 x, Int128 y, Int128* r) {
        return Minus ? __builtin_sub_overflow(x, y, r) : __builtin_add_overflow(x, y, r);
    };
    if (a.den == b.den) {
        out.den = a.den;
        return !combine(a.num, b.num, &out.num);
    }
    Int128 x, y, d;
    if (__builtin_mul_overflow(a.num, b.den, &x) || __builtin_mul_overflow(b.num, a.den, &y)
        || __builtin_mul_overflow(a.den, b.den, &d) || combine(x, y, &out.num))
        return reducedAdd(a, b, Minus, out);
    out.den = d;
    return true;
}

inline bool add(const Fraction& a, const Fraction& b, Fraction& out)
{
    return addOrSubtract<false>(a, b, out);
}

inline bool subtract(const Fraction& a, const Fraction& b, Fraction& out)
{
    return addOrSubtract<true>(a, b, out);
}

inline bool multiply(const Fraction& a, const Fraction& b, Fraction& out)
{
    if (__builtin_mul_overflow(a.num, b.num, &out.num) || __builtin_mul_overflow(a.den, b.den, &out.den))
        return reducedMultiply(a, b, out);
    return true;
}

// b.num must not be 0.
inline bool divide(const Fraction& a, const Fraction& b, Fraction& out)
{
    if (b.num == 0 || b.num == kInt128Min)
        return false;
    const Fraction inverse = b.num < 0 ? Fraction{-b.den, -b.num} : Fraction{b.den, b.num};
    return multiply(a, inverse, out);
}

// a <=> b as -1, 0, 1; false when the cross products overflow.
inline bool compare(const Fraction& a, const Fraction& b, int& order)
{
    Int128 x, y;
    if (a.den == b.den) {
        x = a.num;
        y = b.num;
    } else if (__builtin_mul_overflow(a.num, b.den, &x) || __builtin_mul_overflow(b.num, a.den, &y)) {
        return false;
    }
    order = x < y ? -1 : (x > y ? 1 : 0);
    return true;
}

// The largest whole number not above x.
inline Fraction floor(const Fraction& x)
{
    if (x.den == 1)
        return x;
    Int128 q = x.num / x.den;
    if (x.num < 0 && q * x.den != x.num)
        --q;
    return {q, 1};
}

// An exact decimal as a fraction over its power of ten; false for an
// inexact one or a coefficient past 64 bits.
bool toFraction(const money::Decimal& d, Fraction& out);

// Half away from zero to `places` decimals (0 to 18), over 10^places; false
// when it does not fit.
bool round(const Fraction& x, int places, Fraction& out);

} // namespace detail

// A number of the formula language. Addition, subtraction, multiplication
// and division of exact numbers (amounts, constants, val() of a digit text,
// and int, abs, round of them) are exact: 1000 / 30 × 30 − 1000 is 0, and the
// last digit of a 19-digit card number stays. Only a root or an exponential
// that does not come out exact is not: it holds about 18 significant digits
// (money::Decimal, marked inexact), and so does every value computed from it,
// and from a value too large to hold exactly.
//
// Most values are 128-bit fractions (detail::Fraction); larger ones switch to
// arbitrary precision, and back once they fit again.
class Number
{
public:
    Number() = default;
    static Number fromInt(qint64 value);
    static Number fromFraction(const detail::Fraction& f);
    // Keeps the decimal's mark: a decimal marked inexact gives an inexact number.
    static Number fromDecimal(const money::Decimal& value);
    // [+-]digits[.digits][e±n], read exactly; nothing for no number or one
    // too large to hold.
    static std::optional<Number> fromText(QStringView text);

    bool isExact() const { return m_kind != Kind::Inexact; }
    int signum() const;
    bool isZero() const { return signum() == 0; }
    bool isNegative() const { return signum() < 0; }
    // The 128-bit form, when the number has it.
    const detail::Fraction* fraction() const { return m_kind == Kind::Small ? &m_small : nullptr; }

    // Nothing when an inexact result overflows, or a division by zero.
    std::optional<Number> plus(const Number& other) const;
    std::optional<Number> minus(const Number& other) const;
    std::optional<Number> times(const Number& other) const;
    std::optional<Number> dividedBy(const Number& other) const;
    Number negated() const;
    Number abs() const { return isNegative() ? negated() : *this; }

    // Nothing for a negative value, or an overflow.
    std::optional<Number> squareRoot() const;
    std::optional<Number> exponential() const;

    // How the formula language judges a value where it compares, truncates,
    // rounds, stores or writes it: an exact value as it is; one that is not,
    // rounded half away from zero to 15 significant digits (as on a
    // calculator), and exact from there on.
    Number judged() const;

    // These take the exact value (judge an inexact one first).
    int compare(const Number& other) const;
    // The largest whole number not above this.
    Number floor() const;
    // Half away from zero to `places` decimals (0 to 18); nothing on overflow.
    std::optional<Number> rounded(int places) const;
    // Toward zero, held within ±limit.
    qint64 wholeUnits(qint64 limit) const;
    // Rounded half away from zero to `places` decimals (0 to 18), as a
    // decimal; nothing when it has more than 36 digits.
    std::optional<money::Decimal> toDecimal(int places) const;
    // Plain digits rounded half away from zero to `places` decimals, trailing
    // zeros kept ("1234.50"; "0.00" for a negative value that rounds to 0).
    QString toFixed(int places) const;
    // Every digit where the value ends within 18 decimals, otherwise
    // rounded half away from zero to 15 significant digits ("0.333333333333333").
    QString toString() const;
    // About 36 significant digits, marked inexact unless they are the value;
    // nothing from 10^36 on.
    std::optional<money::Decimal> approximate() const;

    friend bool operator==(const Number& a, const Number& b) { return a.compare(b) == 0; }

private:
    enum class Kind : unsigned char
    {
        Small,
        Big,
        Inexact
    };
    struct Big;

    static std::optional<Number> fromBig(Big&& big);
    static std::optional<Number> fromInexact(std::optional<money::Decimal> d);
    Big toBig() const;
    std::optional<Number> combine(const Number& other, int op) const;

    detail::Fraction m_small;
    std::shared_ptr<const Big> m_big;
    money::Decimal m_inexact;
    Kind m_kind = Kind::Small;
};

} // namespace wj::formula

Q_DECLARE_METATYPE(wj::formula::Number)
