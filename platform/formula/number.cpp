/*
 * Carries the formula numbers through three forms: a 128-bit fraction, a rational of arbitrary
 * precision, and a decimal marked inexact. Arithmetic enters through combine(), which tries the
 * fraction first, then the rational, and turns to decimals when an operand is inexact. Rational
 * results of the arithmetic pass through fromBig(), which shrinks them back to a fraction when
 * both parts fit and gives up exactness when they grow past kMostBits. Comparison, truncation,
 * rounding and text first call judged(), so the code after it meets only the two exact forms.
 */
#include "platform/formula/number.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace wj::formula {

namespace mp = boost::multiprecision;
using detail::Fraction;
using detail::Int128;
using money::Decimal;

namespace {

using detail::UInt128;

// The largest power of ten an Int128 can hold: 10^38 is below 2^127 (about 1.7 × 10^38), 10^39 is
// not. Raising this would overflow the table.
constexpr int kPowers = 38;

constexpr std::array<Int128, kPowers + 1> makePowers()
{
    std::array<Int128, kPowers + 1> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
constexpr auto Pow10 = makePowers();

// Beyond this many bits in either part a value is no longer held exactly: no
// payroll formula comes near, and a runaway one cannot eat the memory.
constexpr unsigned kMostBits = 4096;
// val() of an exponent past this gives nothing, as a value too large to hold.
constexpr int kMostExponent = 1000;

// Subtracts in unsigned arithmetic, which wraps by definition, so kInt128Min gives 2^127 where a
// plain -v would overflow.
UInt128 magnitude(Int128 v)
{
    return v < 0 ? UInt128(0) - UInt128(v) : UInt128(v);
}

// Euclid's algorithm by shifts and subtraction, which spares the slow 128-bit division. For 12 and
// 18 the shared shift is 1, a becomes 3, b goes 9, 6, 3, 0, and 3 << 1 gives 6.
UInt128 gcd(UInt128 a, UInt128 b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    // Counts trailing zero bits. The argument must not be 0, for which the builtin is undefined;
    // hence the early returns above, and a loop that ends as soon as b is 0.
    const auto zeros = [](UInt128 v) {
        const quint64 low = quint64(v);
        return low != 0 ? __builtin_ctzll(low) : 64 + __builtin_ctzll(quint64(v >> 64));
    };
    const int shift = std::min(zeros(a), zeros(b));
    a >>= zeros(a);
    do {
        b >>= zeros(b);
        if (a > b)
            std::swap(a, b);
        // Both are odd here and b is the larger, so the difference is even or 0, and the next
        // round can shift it at least once.
        b -= a;
    } while (b != 0);
    return a << shift;
}

// Needs den > 0. The divisor is then at most den, so it fits a signed Int128, and a zero such as
// 0/100 becomes 0/1.
Fraction reduced(const Fraction& f)
{
    const UInt128 g = gcd(magnitude(f.num), UInt128(f.den));
    if (g <= 1)
        return f;
    return {f.num / Int128(g), f.den / Int128(g)};
}

QString digitsOf(UInt128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    // An unsigned 128-bit value has at most 39 digits. They come out last digit first, so the
    // buffer is filled from its end.
    char buffer[40];
    int at = 40;
    while (v != 0) {
        buffer[--at] = char('0' + int(v % 10));
        v /= 10;
    }
    return QString::fromLatin1(buffer + at, 40 - at);
}

// "[-]digits" of a whole number times 10^-places: "[-]int.frac" with `places` decimals.
QString withPoint(bool negative, QString digits, int places)
{
    if (places > 0) {
        // Pads so that one digit stays before the point: "5" with 2 places becomes "005", then
        // "0.05".
        if (digits.size() <= places)
            digits = QString(places + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - places, u'.');
    }
    // A negative value that rounded to nothing must not print as "-0.00", so the sign is dropped
    // when every digit is 0.
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == u'0' || c == u'.'; });
    return negative && !zero ? u'-' + digits : digits;
}

// Trailing zeros of a fraction part, and its point when nothing is left.
QString trimmed(QString text)
{
    // Without a point the zeros belong to the whole number: "100" must stay "100".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString magnitudeDigits(const mp::cpp_int& v)
{
    return QString::fromStdString(mp::cpp_int(mp::abs(v)).str());
}

// n must not be negative: the cast to unsigned would turn it into a huge exponent.
mp::cpp_int pow10(int n)
{
    return mp::pow(mp::cpp_int(10), unsigned(n));
}

// Built from two 64-bit halves of the magnitude, with the sign put back last, so kInt128Min
// converts as well.
mp::cpp_int toBigInt(Int128 v)
{
    mp::cpp_int out = mp::cpp_int(quint64(magnitude(v) >> 64));
    out <<= 64;
    out += quint64(magnitude(v));
    return v < 0 ? mp::cpp_int(-out) : out;
}

// num / den rounded half away from zero to a whole number; den > 0.
mp::cpp_int roundedQuotient(const mp::cpp_int& num, const mp::cpp_int& den)
{
    mp::cpp_int q, r;
    // The division truncates toward zero and the remainder takes the sign of num. For -7 / 2 that
    // is q = -3, r = -1; twice 1 reaches 2, so q moves away from zero to -4.
    mp::divide_qr(num, den, q, r);
    if (2 * mp::abs(r) >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

// The position of the leading digit: 10^e <= |x| < 10^(e+1); x != 0.
int leadingExponent(const mp::cpp_rational& x)
{
    const mp::cpp_int n = mp::abs(mp::numerator(x));
    const mp::cpp_int d = mp::denominator(x);
    // Digit counts give the exponent within one; the comparison settles it.
    int e = int(n.str().size()) - int(d.str().size());
    // For 1/3 the digit counts give 0, but 1/3 is below 10^0, so the answer is -1. The estimate
    // can only be too high by one, never too low.
    if (mp::cpp_rational(n, d) < (e >= 0 ? mp::cpp_rational(pow10(e)) : mp::cpp_rational(1, pow10(-e))))
        --e;
    return e;
}

// The same for a decimal's plain digits.
int leadingExponent(const Decimal& x)
{
    const QString t = x.abs().toString();
    const qsizetype point = t.indexOf(u'.');
    const QStringView whole = QStringView(t).left(point < 0 ? t.size() : point);
    if (whole != u"0")
        return int(whole.size()) - 1;
    // Below 1 the zeros after the point count: "0.05" has one, which gives -2. As above, x must
    // not be 0.
    const QStringView fraction = QStringView(t).mid(point + 1);
    qsizetype zeros = 0;
    while (zeros < fraction.size() && fraction[zeros] == u'0')
        ++zeros;
    return -int(zeros) - 1;
}

enum Op
{
    Add,
    Subtract,
    Multiply,
    Divide
};

} // namespace

namespace detail {

// The second try after the plain cross products overflowed: lowest terms and the least common
// denominator keep the parts small. For 1/6 + 1/4, g is 2, the numerators become 2 and 3, and the
// result is 5/12.
bool reducedAdd(const Fraction& a0, const Fraction& b0, bool minus, Fraction& out)
{
    const Fraction a = reduced(a0);
    const Fraction b = reduced(b0);
    const Int128 g = Int128(gcd(UInt128(a.den), UInt128(b.den)));
    const Int128 ad = a.den / g;
    const Int128 bd = b.den / g;
    Int128 x, y, d, n;
    if (__builtin_mul_overflow(a.num, bd, &x) || __builtin_mul_overflow(b.num, ad, &y)
        || __builtin_mul_overflow(a.den, bd, &d))
        return false;
    if (minus ? __builtin_sub_overflow(x, y, &n) : __builtin_add_overflow(x, y, &n))
        return false;
    out = reduced({n, d});
    return true;
}

// Cancels across the two fractions before multiplying, so that only a product too large in lowest
// terms fails. For 4/9 × 3/8, g1 is 4 and g2 is 3, which leaves 1/3 × 1/2 = 1/6.
bool reducedMultiply(const Fraction& a, const Fraction& b, Fraction& out)
{
    const Int128 g1 = Int128(gcd(magnitude(a.num), UInt128(b.den)));
    const Int128 g2 = Int128(gcd(magnitude(b.num), UInt128(a.den)));
    const Fraction x = reduced({a.num / std::max<Int128>(g1, 1), a.den / std::max<Int128>(g2, 1)});
    const Fraction y = reduced({b.num / std::max<Int128>(g2, 1), b.den / std::max<Int128>(g1, 1)});
    return !__builtin_mul_overflow(x.num, y.num, &out.num) && !__builtin_mul_overflow(x.den, y.den, &out.den);
}

bool toFraction(const Decimal& d, Fraction& out)
{
    if (!d.isExact())
        return false;
    const std::optional<qint64> c = d.unscaled(d.scale());
    if (!c)
        return false;
    // Left unreduced: 12.34 becomes 1234/100. Amounts of the same scale then share a denominator,
    // and adding them needs no cross products.
    out = {*c, Pow10[size_t(d.scale())]};
    return true;
}

bool round(const Fraction& x, int places, Fraction& out)
{
    const Int128 scale = Pow10[size_t(std::clamp(places, 0, 18))];
    Int128 n;
    if (__builtin_mul_overflow(x.num, scale, &n)) {
        const Fraction r = reduced(x);
        if (__builtin_mul_overflow(r.num, scale, &n))
            return false;
        // Recurses once at most: the multiplication just tested with the reduced numerator is the
        // one that the inner call repeats.
        return round(r, places, out);
    }
    Int128 q = n / x.den;
    const UInt128 rest = magnitude(n - q * x.den);
    // True when the remainder is at least half of the denominator. 2.345 to 2 places is 234500 /
    // 1000: q = 234, rest = 500, and 500 >= 500 lifts q to 235.
    if (rest >= UInt128(x.den) - rest)
        q += n < 0 ? -1 : 1;
    // Kept over 10^places on purpose, not reduced: numbers::storedUnits() takes this numerator
    // directly as the count of smallest units.
    out = {q, scale};
    return true;
}

} // namespace detail

struct Number::Big
{
    mp::cpp_rational v;
};

Number Number::fromInt(qint64 value)
{
    return fromFraction({value, 1});
}

// Takes the parts as they are; the caller must supply den > 0, as the signs, comparisons and
// reductions rely on it.
Number Number::fromFraction(const Fraction& f)
{
    Number n;
    n.m_small = f;
    return n;
}

Number Number::fromDecimal(const Decimal& value)
{
    if (!value.isExact()) {
        Number n;
        n.m_kind = Kind::Inexact;
        n.m_inexact = value;
        return n;
    }
    if (Fraction f; detail::toFraction(value, f))
        return fromFraction(f);
    // A coefficient past 64 bits (at most 36 digits) is read from its digits.
    return fromText(value.toString()).value_or(Number());
}

// Collects the digits without their point and tracks its place as a power of ten: "1.25e3" gives
// digits 125, places 2, exponent 3, so shift 1 and the value 1250. The whole text must be used up,
// apart from blanks around it; numbers::leadingNumber() cuts out the number first where more text
// may follow.
std::optional<Number> Number::fromText(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    std::string digits;
    int places = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            // Leading zeros are dropped but still counted in places, so "0.05" is digit 5 with 2
            // places. The length of digits then measures the value's real size, and cpp_int, which
            // takes a leading 0 for octal, reads the text as decimal.
            if (!digits.empty() || c != u'0')
                digits += char(c.unicode());
            if (point)
                ++places;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A text of zeros leaves digits empty although it is a number, so the part read is searched
    // for a 0. A lone sign or point has none and gives nothing.
    const bool anyDigit = !digits.empty() || (i > 0 && t.left(i).contains(u'0'));
    if (!anyDigit)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool minus = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            minus = t[i++] == u'-';
        if (i >= t.size())
            return std::nullopt;
        // Capped so that a long row of exponent digits cannot overflow; the cap is still far
        // outside kMostExponent.
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
            exponent = std::min<qint64>(exponent * 10 + (t[i].unicode() - u'0'), 1'000'000'000);
        if (minus)
            exponent = -exponent;
    }
    if (i != t.size())
        return std::nullopt;
    // Comes before the exponent's range check, so that "0e5000" is 0 and not a number too large to
    // hold.
    if (digits.empty())
        return Number();
    const qint64 shift = exponent - places;
    if (shift > kMostExponent || shift < -kMostExponent)
        return std::nullopt;
    // At most 37 digits stay below 10^37 and so fit an Int128, and -shift stays within the Pow10
    // table. Everything else is built as a rational, which fromBig() may still shrink.
    if (digits.size() <= 37 && shift <= 0 && shift >= -kPowers) {
        Int128 n = 0;
        for (char c : digits)
            n = n * 10 + (c - '0');
        return fromFraction({negative ? -n : n, Pow10[size_t(-shift)]});
    }
    Big big;
    mp::cpp_int n(digits);
    if (negative)
        n = -n;
    big.v = shift >= 0 ? mp::cpp_rational(n * pow10(int(shift))) : mp::cpp_rational(n, pow10(int(-shift)));
    return fromBig(std::move(big));
}

std::optional<Number> Number::fromBig(Big&& big)
{
    const mp::cpp_int& n = mp::numerator(big.v);
    const mp::cpp_int& d = mp::denominator(big.v);
    // msb() is the index of the highest set bit and is not defined for 0, hence the special case.
    // An index below 126 means a part below 2^126, which fits an Int128 with either sign.
    const unsigned nb = n == 0 ? 0 : unsigned(mp::msb(mp::abs(n)));
    const unsigned db = unsigned(mp::msb(d));
    if (nb < 126 && db < 126) {
        const auto part = [](const mp::cpp_int& v) {
            const mp::cpp_int m = mp::abs(v);
            const UInt128 u = (UInt128(quint64(m >> 64)) << 64) | UInt128(quint64(m & mp::cpp_int(~quint64(0))));
            return v < 0 ? -Int128(u) : Int128(u);
        };
        return fromFraction({part(n), part(d)});
    }
    // n and d refer into big.v and are not to be used once it is moved; only the bit counts are.
    // The kind and m_big must be set before approximate(), which reads the value through them.
    Number out;
    out.m_kind = Kind::Big;
    out.m_big = std::make_shared<const Big>(std::move(big));
    if (nb > kMostBits || db > kMostBits)
        return fromInexact(out.approximate());
    return out;
}

// Passes an empty result on, so callers can hand over a checked operation directly. The mark is
// set whatever the decimal says, since a result computed from inexact values stays inexact.
std::optional<Number> Number::fromInexact(std::optional<Decimal> d)
{
    if (!d)
        return std::nullopt;
    Number n;
    n.m_kind = Kind::Inexact;
    n.m_inexact = d->marked(true);
    return n;
}

Number::Big Number::toBig() const
{
    if (m_kind == Kind::Big)
        return *m_big;
    if (m_kind == Kind::Small)
        return Big{mp::cpp_rational(toBigInt(m_small.num), toBigInt(m_small.den))};
    // The mark has to be cleared first: fromDecimal() would otherwise return an inexact number
    // again, and this call would never end.
    const Number exact = fromDecimal(m_inexact.marked(false));
    return exact.toBig();
}

int Number::signum() const
{
    switch (m_kind) {
    case Kind::Small:
        return m_small.num < 0 ? -1 : (m_small.num > 0 ? 1 : 0);
    case Kind::Big:
        return m_big->v.sign();
    case Kind::Inexact:
        return m_inexact.signum();
    }
    return 0;
}

std::optional<Number> Number::combine(const Number& other, int op) const
{
    if (op == Divide && other.isZero())
        return std::nullopt;
    if (m_kind == Kind::Small && other.m_kind == Kind::Small) {
        // Separate from the operands because a failed operation may leave a wrapped part in it,
        // while the rational path below still needs both operands intact.
        Fraction r;
        const bool ok = op == Add        ? detail::add(m_small, other.m_small, r)
                        : op == Subtract ? detail::subtract(m_small, other.m_small, r)
                        : op == Multiply ? detail::multiply(m_small, other.m_small, r)
                                         : detail::divide(m_small, other.m_small, r);
        if (ok)
            return fromFraction(r);
    }
    if (isExact() && other.isExact()) {
        const Big a = toBig();
        const Big b = other.toBig();
        Big r;
        // Each branch is wrapped in cpp_rational to turn Boost's expression objects into values of
        // one type, as the conditional needs.
        r.v = op == Add        ? mp::cpp_rational(a.v + b.v)
              : op == Subtract ? mp::cpp_rational(a.v - b.v)
              : op == Multiply ? mp::cpp_rational(a.v * b.v)
                               : mp::cpp_rational(a.v / b.v);
        return fromBig(std::move(r));
    }
    // Not exact: in decimal, as the root or exponential it came from.
    const std::optional<Decimal> ax = approximate();
    const std::optional<Decimal> bx = other.approximate();
    if (!ax || !bx)
        return std::nullopt;
    const Decimal& a = *ax;
    const Decimal& b = *bx;
    std::optional<Decimal> r = op == Add        ? a.checkedAdd(b)
                               : op == Subtract ? a.checkedSub(b)
                               : op == Multiply ? a.checkedMul(b)
                                                : a.checkedDiv(b);
    // A sum or difference keeps no digit below the 15th significant digit of
    // its larger operand: what the operands do not hold, it does not either
    // (√2 × √2 − 2 is 0, not 4e-19).
    if (r && (op == Add || op == Subtract) && !r->isZero()) {
        const Decimal larger = std::max(a.abs(), b.abs());
        // Decimals left when the larger operand keeps 15 significant digits: 1234.5 has exponent
        // 3, so 11 decimals stay beside its 4 whole digits. A nonzero result means the larger
        // operand is not 0, as leadingExponent() requires.
        const int keep = Decimal::SettledDigits - 1 - leadingExponent(larger);
        if (keep < Decimal::MaxDigits) {
            try {
                r = r->round(keep);
            } catch (const money::DecimalError&) {
                return std::nullopt;
            }
        }
    }
    return fromInexact(r);
}

std::optional<Number> Number::plus(const Number& other) const
{
    return combine(other, Add);
}

std::optional<Number> Number::minus(const Number& other) const
{
    return combine(other, Subtract);
}

std::optional<Number> Number::times(const Number& other) const
{
    return combine(other, Multiply);
}

std::optional<Number> Number::dividedBy(const Number& other) const
{
    return combine(other, Divide);
}

Number Number::negated() const
{
    Number n = *this;
    switch (m_kind) {
    case Kind::Small:
        if (m_small.num != detail::kInt128Min) {
            n.m_small.num = -m_small.num;
            return n;
        }
        // The one numerator with no 128-bit negative goes through the rational form. Its 128 bits
        // are far below kMostBits, so fromBig() has a value to dereference.
        return *fromBig(Big{-toBig().v});
    case Kind::Big:
        // Copies of a Number share m_big, so the negative goes into a new object and the shared
        // one stays untouched.
        n.m_big = std::make_shared<const Big>(Big{-m_big->v});
        return n;
    case Kind::Inexact:
        n.m_inexact = -m_inexact;
        return n;
    }
    return n;
}

std::optional<Number> Number::squareRoot() const
{
    if (isNegative())
        return std::nullopt;
    if (isExact()) {
        const Big b = toBig();
        // cpp_rational is in lowest terms, so the root is a fraction exactly when both parts are
        // perfect squares. 2.25 is 9/4 and gives 3/2; for 1/2 the denominator's root squared is 1,
        // not 2, so the decimal root is taken.
        const mp::cpp_int n = mp::numerator(b.v);
        const mp::cpp_int d = mp::denominator(b.v);
        const mp::cpp_int rn = mp::sqrt(n);
        const mp::cpp_int rd = mp::sqrt(d);
        if (rn * rn == n && rd * rd == d)
            return fromBig(Big{mp::cpp_rational(rn, rd)});
    }
    const std::optional<Decimal> x = approximate();
    return x ? fromInexact(x->squareRoot()) : std::nullopt;
}

std::optional<Number> Number::exponential() const
{
    // Zero is the only fraction whose exponential is itself a fraction, so it is the only case
    // that stays exact.
    if (isZero() && isExact())
        return fromInt(1);
    const std::optional<Decimal> x = approximate();
    return x ? fromInexact(x->exponential()) : std::nullopt;
}

Number Number::judged() const
{
    if (m_kind != Kind::Inexact)
        return *this;
    // Clearing the mark after settling is what makes fromDecimal() return an exact form. The
    // methods below depend on it: a judged number that is not Small is Big, and m_big may be read.
    return fromDecimal(m_inexact.settled().marked(false));
}

int Number::compare(const Number& other) const
{
    const Number a = judged();
    const Number b = other.judged();
    int order = 0;
    if (a.m_kind == Kind::Small && b.m_kind == Kind::Small && detail::compare(a.m_small, b.m_small, order))
        return order;
    // Reached when a part is too large or the cross products overflow; rationals compare without
    // limit, so an order always comes out.
    const mp::cpp_rational x = a.toBig().v;
    const mp::cpp_rational y = b.toBig().v;
    return x < y ? -1 : (x > y ? 1 : 0);
}

Number Number::floor() const
{
    const Number x = judged();
    if (x.m_kind == Kind::Small)
        return fromFraction(detail::floor(x.m_small));
    const mp::cpp_rational& v = x.m_big->v;
    mp::cpp_int q, r;
    mp::divide_qr(mp::numerator(v), mp::denominator(v), q, r);
    // Division truncated toward zero, so a negative value with a remainder is one too high: -7/2
    // gives -3 and must become -4. The result has no more bits than the numerator had, so
    // fromBig() cannot come back empty.
    if (r < 0)
        --q;
    return *fromBig(Big{mp::cpp_rational(q)});
}

std::optional<Number> Number::rounded(int places) const
{
    places = std::clamp(places, 0, 18);
    const Number x = judged();
    Fraction r;
    // When the scaled numerator overflows 128 bits even in lowest terms, the same rounding is done
    // on rationals below.
    if (x.m_kind == Kind::Small && detail::round(x.m_small, places, r))
        return fromFraction(r);
    const mp::cpp_rational v = x.toBig().v;
    const mp::cpp_int q = roundedQuotient(mp::numerator(v) * pow10(places), mp::denominator(v));
    return fromBig(Big{mp::cpp_rational(q, pow10(places))});
}

qint64 Number::wholeUnits(qint64 limit) const
{
    const Number x = judged();
    if (x.m_kind == Kind::Small) {
        // Integer division drops the fraction, so -2.7 gives -2. The clamp comes before the
        // narrowing to 64 bits, which could otherwise change the value; limit must not be
        // negative.
        const Int128 q = x.m_small.num / x.m_small.den;
        return qint64(std::clamp<Int128>(q, -limit, limit));
    }
    const mp::cpp_rational& v = x.m_big->v;
    const mp::cpp_int q = mp::numerator(v) / mp::denominator(v);
    return q > limit ? limit : (q < -limit ? -limit : qint64(q));
}

std::optional<Decimal> Number::toDecimal(int places) const
{
    places = std::clamp(places, 0, 18);
    const std::optional<Number> r = rounded(places);
    if (!r)
        return std::nullopt;
    if (r->m_kind == Kind::Small) {
        // Over 10^places, as rounded() leaves it, or reduced.
        const Fraction& f = r->m_small;
        const Int128 scale = Pow10[size_t(places)];
        Int128 units;
        // A fraction in lowest terms is scaled back up: 5/2 with 2 places has 100 / 2 = 50, so 250
        // units, which is 2.50.
        if (scale % f.den == 0 && !__builtin_mul_overflow(f.num, scale / f.den, &units)) {
            if (units >= std::numeric_limits<qint64>::min() && units <= std::numeric_limits<qint64>::max())
                return Decimal::fromUnscaled(qint64(units), places);
            if (magnitude(units) < UInt128(Pow10[36]))
                return Decimal::fromText(withPoint(units < 0, digitsOf(magnitude(units)), places));
        }
        return std::nullopt;
    }
    const QString digits = r->toFixed(places);
    // Counts characters, not digits: 36 digits, a minus sign and a point make 38.
    if (digits.size() > 38)
        return std::nullopt;
    return Decimal::fromText(digits);
}

QString Number::toFixed(int places) const
{
    places = std::clamp(places, 0, 18);
    const Number x = judged();
    const mp::cpp_rational v = x.toBig().v;
    const mp::cpp_int q = roundedQuotient(mp::numerator(v) * pow10(places), mp::denominator(v));
    return withPoint(q < 0, magnitudeDigits(q), places);
}

QString Number::toString() const
{
    const Number x = judged();
    const mp::cpp_rational v = x.toBig().v;
    if (v == 0)
        return QStringLiteral("0");
    // Ends within 18 decimals: every digit.
    const mp::cpp_int scaled = mp::numerator(v) * pow10(18);
    if (scaled % mp::denominator(v) == 0)
        return trimmed(withPoint(v < 0, magnitudeDigits(mp::cpp_int(scaled / mp::denominator(v))), 18));
    // 1/3 has exponent -1 and gets 15 decimals. From 10^15 on the difference turns negative and is
    // held at 0, so whole digits are never rounded away.
    const int places = std::max(0, Decimal::SettledDigits - 1 - leadingExponent(v));
    const mp::cpp_int q = roundedQuotient(mp::numerator(v) * pow10(places), mp::denominator(v));
    return trimmed(withPoint(q < 0, magnitudeDigits(q), places));
}

std::optional<Decimal> Number::approximate() const
{
    if (m_kind == Kind::Inexact)
        return m_inexact;
    // Whole numbers below 10^36 fit a decimal as they are and skip the rational arithmetic.
    if (m_kind == Kind::Small && m_small.den == 1 && magnitude(m_small.num) < UInt128(Pow10[36]))
        return Decimal::fromText(withPoint(m_small.num < 0, digitsOf(magnitude(m_small.num)), 0));
    // A zero such as 0/100 misses the shortcut above and must leave here, since leadingExponent()
    // has no answer for it.
    const mp::cpp_rational v = toBig().v;
    if (v == 0)
        return Decimal();
    // 37 significant digits, which the decimal rounds to its 36.
    const int places = std::clamp(Decimal::MaxDigits - leadingExponent(v), 0, Decimal::MaxDigits + 1);
    const mp::cpp_int scaled = mp::numerator(v) * pow10(places);
    const bool exact = scaled % mp::denominator(v) == 0;
    const mp::cpp_int q = roundedQuotient(scaled, mp::denominator(v));
    if (leadingExponent(v) >= Decimal::MaxDigits)
        return std::nullopt;
    const std::optional<Decimal> d =
        Decimal::fromText(withPoint(q < 0, magnitudeDigits(q), places));
    if (!d)
        return std::nullopt;
    return exact && mp::abs(q) < pow10(Decimal::MaxDigits) ? d->marked(false) : d->marked(true);
}

} // namespace wj::formula
