#pragma once

#include <QString>
#include <QStringView>
#include <compare>
#include <concepts>
#include <optional>
#include <stdexcept>

namespace wj::money {

// Raised by Currency's operators where the old currency type raised a runtime
// error; the checked* forms report the same cases as std::nullopt instead.
class CurrencyError : public std::runtime_error
{
public:
    enum class Kind
    {
        Overflow,
        DivisionByZero
    };
    explicit CurrencyError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A signed amount in ten-thousandths held in 64 bits: ±922,337,203,685,477.5807.
// Everything that lands on the 4th decimal rounds half to even, reading doubles
// through their 15-significant-digit decimal form (0.1 + 0.2 is 0.3, 1.005 is
// 1.005). Only display rounds half away from zero, as the reports always did.
class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromRaw(qint64 raw) { return Currency(raw); }
    // On failure (out of range, NaN, infinity, malformed text) these give zero and *ok = false.
    static Currency fromInt(qint64 units, bool* ok = nullptr);
    static Currency fromDouble(double value, bool* ok = nullptr);
    // Accepts [+-]digits[.digits] with optional thousands commas ("1,234.50", "-0.25",
    // ".5"); no blanks, exponents or symbols.
    static Currency fromText(QStringView text, bool* ok = nullptr);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const;

    std::optional<Currency> checkedAdd(Currency other) const;
    std::optional<Currency> checkedSub(Currency other) const;
    std::optional<Currency> checkedNeg() const;
    std::optional<Currency> checkedMul(qint64 factor) const;
    std::optional<Currency> checkedMul(Currency factor) const;
    std::optional<Currency> checkedMul(double factor) const;
    std::optional<Currency> checkedDiv(Currency divisor) const;
    std::optional<Currency> checkedDiv(double divisor) const;

    // Half away from zero to 0..4 places (clamped); throws CurrencyError only at the very
    // ends of the range, where the rounded value no longer fits.
    Currency round(int decimals) const;
    // Rounded like round() without its range limit; never shows "-0".
    QString toString(int decimals, bool thousands = false) const;

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency operator*(qint64 factor) const;
    // Keeps `amount * 3` from being ambiguous between the integer and double forms.
    template<std::signed_integral T>
    requires(!std::same_as<T, qint64>) Currency operator*(T factor) const
    {
        return *this * static_cast<qint64>(factor);
    }
    Currency operator*(Currency factor) const;
    Currency operator*(double factor) const;
    Currency operator/(Currency divisor) const;
    Currency operator/(double divisor) const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }

    friend constexpr bool operator==(Currency, Currency) = default;
    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(qint64 raw)
        : m_raw(raw)
    {}
    qint64 m_raw = 0;
};

} // namespace wj::money
