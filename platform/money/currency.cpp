/*
 * Does fixed-point money arithmetic on a 64-bit count of ten-thousandths. Multiplying or dividing
 * by a Currency or a double works in 128 bits, rounds once in divideHalfEven and returns to 64
 * bits through narrow, which detects overflow. Doubles are first turned into a decimal mantissa
 * and exponent by decimalFactor. The checked forms do the work and return nullopt on failure; the
 * operators call them and throw instead.
 */
#include "platform/money/currency.h"

#include "platform/money/decimaldigits_p.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace wj::money {
namespace {

using detail::Int128;

constexpr Int128 RawMax = std::numeric_limits<qint64>::max();
constexpr Int128 RawMin = std::numeric_limits<qint64>::min();
// All bits but the sign bit, that is 2^127 - 1.
constexpr Int128 Int128Max = ~(Int128(1) << 127);

std::optional<Currency> narrow(Int128 raw)
{
    if (raw < RawMin || raw > RawMax)
        return std::nullopt;
    return Currency::fromRaw(static_cast<qint64>(raw));
}

// v * 10^k; false when the product leaves Int128.
bool scaleUp(Int128& v, int k)
{
    for (; k > 0; --k) {
        // Tested before multiplying, since signed overflow is undefined. After a false return v is
        // left partly scaled and must not be used as the product.
        if (v > Int128Max / 10 || v < -(Int128Max / 10))
            return false;
        v *= 10;
    }
    return true;
}

// n / d rounded half to even; d != 0.
Int128 divideHalfEven(Int128 n, Int128 d)
{
    // With d positive, the sign of n alone tells which way to round.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    Int128 q = n / d;
    const Int128 r = n % d; // same sign as n
    const Int128 twice = (r < 0 ? -r : r) * 2;
    // A tie moves only an odd quotient: 25 / 10 stays 2, 35 / 10 becomes 4 and -35 / 10 becomes
    // -4. The direction comes from n because q may be 0 and carry no sign.
    if (twice > d || (twice == d && q % 2 != 0))
        q += n < 0 ? -1 : 1;
    return q;
}

// A finite double as m * 10^e with m carrying its 15 significant digits.
struct DecimalFactor
{
    Int128 mantissa = 0;
    int exponent = 0;
};

std::optional<DecimalFactor> decimalFactor(double value)
{
    detail::SignificantDigits sig;
    if (!detail::significantDigits(value, sig))
        return std::nullopt;
    DecimalFactor f;
    if (sig.zero)
        return f;
    for (char c : sig.digits)
        f.mantissa = f.mantissa * 10 + (c - '0');
    if (sig.negative)
        f.mantissa = -f.mantissa;
    // The digits were read as one integer, so the exponent moves the point back: 1.005 is
    // 100500000000000 * 10^-14.
    f.exponent = sig.pointPos - detail::SignificantDigits::Count;
    return f;
}

// The operators test for a zero divisor first, so what is left to report is overflow.
Currency orThrow(std::optional<Currency> result)
{
    if (!result)
        throw CurrencyError(CurrencyError::Kind::Overflow);
    return *result;
}

// Lets a conversion report failure in one return statement; callers that pass no ok just get zero.
Currency failed(bool* ok)
{
    if (ok)
        *ok = false;
    return Currency();
}

Currency succeeded(Currency value, bool* ok)
{
    if (ok)
        *ok = true;
    return value;
}

} // namespace

CurrencyError::CurrencyError(Kind kind)
    : std::runtime_error(kind == Kind::Overflow ? "currency overflow" : "currency division by zero")
    , m_kind(kind)
{}

Currency Currency::fromInt(qint64 units, bool* ok)
{
    qint64 raw = 0;
    if (__builtin_mul_overflow(units, Scale, &raw))
        return failed(ok);
    return succeeded(fromRaw(raw), ok);
}

Currency Currency::fromDouble(double value, bool* ok)
{
    const auto factor = decimalFactor(value);
    if (!factor)
        return failed(ok);
    // The mantissa is below 10^15, so the only way to leave Int128 is to be far out of range.
    Int128 raw = factor->mantissa;
    // The 4 turns units into ten-thousandths. For 1.005 the exponent -14 gives shift -10, and
    // 100500000000000 / 10^10 is raw 10050.
    const int shift = factor->exponent + 4;
    if (shift >= 0) {
        if (!scaleUp(raw, shift))
            return failed(ok);
    } else {
        Int128 divisor = 1;
        // A divisor too large for Int128 is far more than twice the mantissa, so the amount rounds
        // to zero and is no failure.
        raw = scaleUp(divisor, -shift) ? divideHalfEven(raw, divisor) : 0;
    }
    const auto result = narrow(raw);
    return result ? succeeded(*result, ok) : failed(ok);
}

Currency Currency::fromText(QStringView text, bool* ok)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';

    // Integer part, with commas only as complete groups of three.
    Int128 raw = 0;
    int digits = 0;
    int groupDigits = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            raw = raw * 10 + (c - u'0');
            ++digits;
            ++groupDigits;
            // A loose bound that keeps raw small enough for the next digit and for the scaling by
            // 10000. The exact range is checked by narrow at the end.
            if (raw > RawMax * 10)
                return failed(ok);
        } else if (c == u',') {
            // The first group may have one to three digits, each later one exactly three: "1,234"
            // passes, "1234,567" does not.
            if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3))
                return failed(ok);
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    // The last group has no comma after it, so it is checked here; this refuses "12,34".
    if (grouped && groupDigits != 3)
        return failed(ok);
    raw *= Scale;

    if (i < n && text[i] == u'.') {
        ++i;
        // Four places are kept; the rest only decide the half-even rounding.
        Int128 place = Scale / 10;
        // -1 means that no digit has been dropped yet, which differs from a dropped 0.
        int firstDropped = -1;
        bool restNonZero = false;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
            const int d = text[i].unicode() - u'0';
            if (place > 0) {
                raw += d * place;
                place /= 10;
            } else if (firstDropped < 0) {
                firstDropped = d;
            } else if (d != 0) {
                restNonZero = true;
            }
        }
        // Works on the magnitude, so both signs round alike. 0.00005 stays 0, 0.00015 goes from
        // the odd 1 to 2, and 0.000051 is above the tie and becomes 1.
        if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || raw % 2 != 0)))
            ++raw;
    }
    // Refuses anything left over and text without a digit: "5." passes, "." does not.
    if (i != n || digits == 0)
        return failed(ok);
    // The sign is applied in 128 bits, so the lowest amount, whose magnitude exceeds RawMax, can
    // still be read.
    const auto result = narrow(negative ? -raw : raw);
    return result ? succeeded(*result, ok) : failed(ok);
}

double Currency::toDouble() const
{
    // One correctly rounded division: exact for any raw below 2^53.
    return static_cast<double>(m_raw) / static_cast<double>(Scale);
}

std::optional<Currency> Currency::checkedAdd(Currency other) const
{
    qint64 raw = 0;
    if (__builtin_add_overflow(m_raw, other.m_raw, &raw))
        return std::nullopt;
    return fromRaw(raw);
}

std::optional<Currency> Currency::checkedSub(Currency other) const
{
    qint64 raw = 0;
    if (__builtin_sub_overflow(m_raw, other.m_raw, &raw))
        return std::nullopt;
    return fromRaw(raw);
}

std::optional<Currency> Currency::checkedNeg() const
{
    // Negated in 128 bits because the lowest raw value has no positive counterpart in 64; narrow
    // then gives nullopt.
    return narrow(-Int128(m_raw));
}

std::optional<Currency> Currency::checkedMul(qint64 factor) const
{
    qint64 raw = 0;
    if (__builtin_mul_overflow(m_raw, factor, &raw))
        return std::nullopt;
    return fromRaw(raw);
}

std::optional<Currency> Currency::checkedMul(Currency factor) const
{
    // The product of two raw values carries the scale twice, so one is divided out: 1.5 * 0.5 is
    // 15000 * 5000 / 10000 = 7500.
    return narrow(divideHalfEven(Int128(m_raw) * factor.m_raw, Scale));
}

std::optional<Currency> Currency::checkedMul(double factor) const
{
    const auto f = decimalFactor(factor);
    if (!f)
        return std::nullopt;
    Int128 raw = Int128(m_raw) * f->mantissa; // below 10^34: always fits
    if (f->exponent >= 0) {
        // Leaving Int128 here means far beyond the range anyway.
        if (!scaleUp(raw, f->exponent))
            return std::nullopt;
        return narrow(raw);
    }
    Int128 divisor = 1;
    // A divisor past Int128 dwarfs the product: the result rounds to zero.
    return narrow(scaleUp(divisor, -f->exponent) ? divideHalfEven(raw, divisor) : 0);
}

std::optional<Currency> Currency::checkedDiv(Currency divisor) const
{
    if (divisor.m_raw == 0)
        return std::nullopt;
    // Dividing raw by raw would cancel the scale, so it is multiplied in first: 1 / 3 is 10000 *
    // 10000 / 30000, rounded to 3333.
    return narrow(divideHalfEven(Int128(m_raw) * Scale, divisor.m_raw));
}

std::optional<Currency> Currency::checkedDiv(double divisor) const
{
    const auto f = decimalFactor(divisor);
    // A zero divisor and one that is not finite both give nullopt; a caller that must tell them
    // apart has to test for zero first, as operator/ does.
    if (!f || f->mantissa == 0)
        return std::nullopt;
    if (f->exponent >= 0) {
        Int128 d = f->mantissa;
        if (!scaleUp(d, f->exponent))
            return fromRaw(0); // a divisor past Int128 leaves less than half a unit
        return narrow(divideHalfEven(m_raw, d));
    }
    // With |mantissa| < 10^15 a numerator past Int128 gives a quotient far out of range.
    Int128 n = m_raw;
    // A negative exponent of the divisor moves to the numerator as a power of ten, so both stay
    // integers and only the final division rounds.
    if (!scaleUp(n, -f->exponent))
        return std::nullopt;
    return narrow(divideHalfEven(n, f->mantissa));
}

Currency Currency::round(int decimals) const
{
    decimals = std::clamp(decimals, 0, 4);
    Int128 step = 1;
    // step is the raw size of the last kept place: 100 for two decimals, 1 for four, where nothing
    // is left to round.
    scaleUp(step, 4 - decimals);
    const Int128 q = m_raw / step;
    const Int128 r = m_raw % step;
    // For -1.005 to two places, q is -100 and r is -50; twice 50 reaches the step of 100, so away
    // is -1 and the result is -101 * 100, or -1.01.
    const Int128 away = (r < 0 ? -r : r) * 2 >= step ? (m_raw < 0 ? -1 : 1) : 0;
    return orThrow(narrow((q + away) * step));
}

QString Currency::toString(int decimals, bool thousands) const
{
    decimals = std::clamp(decimals, 0, 4);
    Int128 step = 1;
    scaleUp(step, 4 - decimals);
    // Widened before negating, since the magnitude of the lowest raw value does not fit in 64
    // bits.
    Int128 magnitude = m_raw < 0 ? -Int128(m_raw) : Int128(m_raw);
    // Unlike round, this does not multiply back by step, so it cannot leave the range. The result
    // counts units of the last shown place: 1.2345 with two decimals becomes 123.
    magnitude = magnitude / step + (magnitude % step * 2 >= step ? 1 : 0);

    char buffer[24];
    int pos = sizeof buffer;
    // Digits are written from the end of the buffer backwards; do-while makes zero still produce
    // one digit.
    do {
        buffer[--pos] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    return detail::composeNumber(m_raw < 0, std::string_view(buffer + pos, sizeof buffer - pos), decimals,
                                 thousands);
}

Currency Currency::operator+(Currency other) const
{
    return orThrow(checkedAdd(other));
}

Currency Currency::operator-(Currency other) const
{
    return orThrow(checkedSub(other));
}

Currency Currency::operator-() const
{
    return orThrow(checkedNeg());
}

Currency Currency::operator*(qint64 factor) const
{
    return orThrow(checkedMul(factor));
}

Currency Currency::operator*(Currency factor) const
{
    return orThrow(checkedMul(factor));
}

Currency Currency::operator*(double factor) const
{
    // A factor that is not finite also ends here as an Overflow error.
    return orThrow(checkedMul(factor));
}

Currency Currency::operator/(Currency divisor) const
{
    // Tested here because checkedDiv answers nullopt for a zero divisor too, which orThrow would
    // report as overflow.
    if (divisor.m_raw == 0)
        throw CurrencyError(CurrencyError::Kind::DivisionByZero);
    return orThrow(checkedDiv(divisor));
}

Currency Currency::operator/(double divisor) const
{
    // Also true for -0.0. A NaN compares unequal to zero and goes on to orThrow, which reports
    // Overflow.
    if (divisor == 0.0)
        throw CurrencyError(CurrencyError::Kind::DivisionByZero);
    return orThrow(checkedDiv(divisor));
}

} // namespace wj::money
