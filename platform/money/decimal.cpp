#include "platform/money/decimal.h"

#include "platform/money/decimaldigits_p.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>

namespace wj::money {
namespace {

using Int128 = detail::Int128;

constexpr int MaxScale = Decimal::MaxDigits;
// Coefficients stay below 10^38, which Int128 (about 1.7e38) holds.
constexpr int Int128Digits = 38;

constexpr std::array<Int128, Int128Digits + 1> makePowers()
{
    std::array<Int128, Int128Digits + 1> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
constexpr auto Pow10 = makePowers();

Int128 absOf(Int128 v)
{
    return v < 0 ? -v : v;
}

constexpr std::array<quint64, 20> makePowers64()
{
    std::array<quint64, 20> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
constexpr auto Pow10x64 = makePowers64();

int digitsOf(Int128 v)
{
    v = absOf(v);
    // Runs for many operations: a value of 64 bits counts its digits from its
    // bit length, anything longer by a binary search.
    if (v <= static_cast<Int128>(std::numeric_limits<quint64>::max())) {
        const quint64 x = static_cast<quint64>(v);
        if (x == 0)
            return 0;
        const int t = ((64 - __builtin_clzll(x)) * 1233) >> 12;
        return t + (x >= Pow10x64[static_cast<size_t>(t)] ? 1 : 0);
    }
    int lo = 0, hi = Int128Digits + 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (v >= Pow10[static_cast<size_t>(mid)])
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Most values of a payroll fit 64 bits, where a division is one instruction
// rather than a call into the 128-bit runtime.
constexpr Int128 Max64 = std::numeric_limits<quint64>::max();
constexpr int Digits64 = 19; // 10^19 < 2^64

// n / d with its remainder, where the quotient is known to fit 64 bits.
quint64 divideWide(unsigned __int128 n, quint64 d, quint64& quotient)
{
#if defined(__x86_64__)
    quint64 remainder;
    asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(static_cast<quint64>(n)), "d"(static_cast<quint64>(n >> 64)), "rm"(d));
    return remainder;
#else
    quotient = static_cast<quint64>(n / d);
    return static_cast<quint64>(n % d);
#endif
}

// v / 10^k, half away from zero; 0 when k runs past every digit. A digit
// other than 0 among those dropped sets *lost.
Int128 dropDigits(Int128 v, int k, bool* lost = nullptr)
{
    if (k <= 0)
        return v;
    if (k > Int128Digits) {
        if (lost && v != 0)
            *lost = true;
        return 0;
    }
    const Int128 a = absOf(v);
    Int128 q;
    if (a <= Max64 && k <= Digits64) {
        const quint64 a64 = static_cast<quint64>(a);
        const quint64 d64 = static_cast<quint64>(Pow10[static_cast<size_t>(k)]);
        quint64 q64 = a64 / d64;
        const quint64 r64 = a64 % d64;
        if (r64 >= d64 / 2)
            ++q64;
        if (lost && r64 != 0)
            *lost = true;
        q = q64;
    } else {
        const Int128 d = Pow10[static_cast<size_t>(k)];
        q = a / d;
        const Int128 r = a % d;
        if (r >= d / 2)
            ++q;
        if (lost && r != 0)
            *lost = true;
    }
    return v < 0 ? -q : q;
}

Int128 truncateDigits(Int128 v, int k)
{
    if (k <= 0)
        return v;
    if (k > Int128Digits)
        return 0;
    const Int128 a = absOf(v);
    if (a <= Max64 && k <= Digits64) {
        const Int128 q = static_cast<quint64>(a) / static_cast<quint64>(Pow10[static_cast<size_t>(k)]);
        return v < 0 ? -q : q;
    }
    return v / Pow10[static_cast<size_t>(k)];
}

// The coefficient cut to n significant digits, its scale following; true
// when that lost a digit.
bool cutTo(Int128& coeff, int& scale, int n)
{
    const int k = digitsOf(coeff) - n;
    if (k <= 0)
        return false;
    bool lost = false;
    coeff = dropDigits(coeff, k, &lost);
    scale -= k;
    return lost;
}

Decimal orThrow(std::optional<Decimal> v, DecimalError::Kind kind = DecimalError::Kind::Overflow)
{
    if (!v)
        throw DecimalError(kind);
    return *v;
}

} // namespace

DecimalError::DecimalError(Kind kind)
    : std::runtime_error(kind == Kind::Overflow ? "decimal overflow" : "decimal division by zero")
    , m_kind(kind)
{}

std::optional<Decimal> Decimal::make(Int128 coeff, int scale, bool inexact)
{
    // Within every limit already: the common case, without counting digits.
    if (scale >= 0 && scale <= MaxScale && absOf(coeff) < Pow10[MaxDigits])
        return coeff == 0 ? Decimal(0, 0, inexact) : Decimal(coeff, scale, inexact);
    // A rounding may carry into one more digit (9.99… → 10.0…), hence the loop.
    while (digitsOf(coeff) > MaxDigits || scale > MaxScale) {
        const int k = std::max(digitsOf(coeff) - MaxDigits, scale - MaxScale);
        coeff = dropDigits(coeff, k, &inexact);
        scale -= k;
    }
    if (scale < 0) {
        if (digitsOf(coeff) - scale > MaxDigits)
            return std::nullopt;
        coeff *= Pow10[static_cast<size_t>(-scale)];
        scale = 0;
    }
    if (coeff == 0)
        scale = 0;
    return Decimal(coeff, scale, inexact);
}

Decimal Decimal::fromInt(qint64 value)
{
    return Decimal(value, 0);
}

Decimal Decimal::fromUnscaled(qint64 coefficient, int scale)
{
    return Decimal(coefficient, std::clamp(scale, 0, 18));
}

Decimal Decimal::fromCurrency(Currency value)
{
    return Decimal(value.raw(), 4);
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    detail::SignificantDigits sig;
    if (!detail::significantDigits(value, sig))
        return std::nullopt;
    if (sig.zero)
        return Decimal();
    Int128 coeff = 0;
    for (char c : sig.digits)
        coeff = coeff * 10 + (c - '0');
    return make(sig.negative ? -coeff : coeff, detail::SignificantDigits::Count - sig.pointPos);
}

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    Int128 coeff = 0;
    int kept = 0;       // significant digits in coeff
    int scale = 0;      // digits after the point that went into coeff
    int dropped = 0;    // integer digits beyond what coeff holds
    int firstDropped = -1;
    bool droppedNonZero = false;
    bool anyDigit = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > u'9')
            break;
        anyDigit = true;
        const int d = c.unicode() - u'0';
        if (kept < Int128Digits - 1) {
            if (coeff != 0 || d != 0)
                ++kept;
            coeff = coeff * 10 + d;
            if (point)
                ++scale;
        } else {
            if (firstDropped < 0)
                firstDropped = d;
            droppedNonZero = droppedNonZero || d != 0;
            if (!point)
                ++dropped;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            expNegative = text[i++] == u'-';
        if (i == n)
            return std::nullopt;
        for (; i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9'; ++i) {
            exponent = exponent * 10 + (text[i].unicode() - u'0');
            if (exponent > 1000)
                return std::nullopt;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    if (firstDropped >= 5)
        ++coeff;
    return make(negative ? -coeff : coeff, scale - dropped - exponent, droppedNonZero);
}

std::optional<Decimal> Decimal::fromVariant(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return fromInt(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromText(value.toString());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    default:
        return fromText(value.toString());
    }
}

std::optional<Decimal> Decimal::checkedAdd(const Decimal& other) const
{
    Int128 a = m_coeff;
    Int128 b = other.m_coeff;
    int sa = m_scale;
    int sb = other.m_scale;
    bool inexact = m_inexact || other.m_inexact;
    if (sa != sb) {
        const bool aCoarse = sa < sb;
        const int shift = aCoarse ? sb - sa : sa - sb;
        // The coarser one brought to the finer scale with room to spare: exact.
        if (shift < Int128Digits - 1 && absOf(aCoarse ? a : b) < Pow10[static_cast<size_t>(Int128Digits - 1 - shift)]) {
            if (aCoarse)
                a *= Pow10[static_cast<size_t>(shift)];
            else
                b *= Pow10[static_cast<size_t>(shift)];
            return make(a + b, aCoarse ? sb : sa, inexact);
        }
        // Bring the coarser one to the finer scale as far as 37 digits allow,
        // and round the finer one to what is left.
        Int128& coarse = aCoarse ? a : b;
        Int128& fine = aCoarse ? b : a;
        int& sc = aCoarse ? sa : sb;
        int& sf = aCoarse ? sb : sa;
        const int room = std::max(0, Int128Digits - 1 - digitsOf(coarse));
        const int target = std::min(sf, sc + room);
        coarse *= Pow10[static_cast<size_t>(target - sc)];
        fine = dropDigits(fine, sf - target, &inexact);
        sc = sf = target;
    }
    return make(a + b, sa, inexact);
}

std::optional<Decimal> Decimal::checkedSub(const Decimal& other) const
{
    return checkedAdd(-other);
}

std::optional<Decimal> Decimal::checkedMul(const Decimal& other) const
{
    Int128 a = m_coeff;
    Int128 b = other.m_coeff;
    int sa = m_scale;
    int sb = other.m_scale;
    bool inexact = m_inexact || other.m_inexact;
    constexpr int Room = Int128Digits - 1;
    // Two factors below 10^18 multiply exactly: nothing to cut.
    if (absOf(a) < Pow10[Room / 2] && absOf(b) < Pow10[Room / 2])
        return make(a * b, sa + sb, inexact);
    const int da = digitsOf(a);
    const int db = digitsOf(b);
    if (da + db > Room) {
        if (da > Room / 2 && db > Room / 2) {
            inexact = cutTo(a, sa, Room / 2) || inexact;
            inexact = cutTo(b, sb, Room / 2) || inexact;
        } else if (da > db) {
            inexact = cutTo(a, sa, Room - db) || inexact;
        } else {
            inexact = cutTo(b, sb, Room - da) || inexact;
        }
    }
    return make(a * b, sa + sb, inexact);
}

std::optional<Decimal> Decimal::checkedDiv(const Decimal& other) const
{
    if (other.m_coeff == 0)
        return std::nullopt;
    if (m_coeff == 0)
        return Decimal(0, 0, m_inexact || other.m_inexact);
    const bool negative = (m_coeff < 0) != (other.m_coeff < 0);
    // A remainder left, or a digit rounded away, and the quotient is not exact.
    bool inexact = m_inexact || other.m_inexact;
    const Int128 divisor = absOf(other.m_coeff);
    Int128 q = 0;
    int extra = 0;
    // Digits of r * 10^k stay below 10^37 with k up to this.
    const int chunk = std::max(1, Int128Digits - 1 - digitsOf(divisor));
    if (absOf(m_coeff) <= Max64 && divisor <= Max64) {
        // The same long division in 64 bits: each step's quotient is below
        // 10^19, so one 128-by-64-bit division gives it with its remainder.
        const quint64 d = static_cast<quint64>(divisor);
        const quint64 a = static_cast<quint64>(absOf(m_coeff));
        quint64 q64 = a / d;
        quint64 r64 = a % d;
        while (r64 != 0 && digitsOf(q64) <= DivisionDigits && extra <= MaxScale + Int128Digits) {
            const int k = std::min(chunk, DivisionDigits + 1 - digitsOf(q64));
            const quint64 p = Pow10x64[static_cast<size_t>(k)];
            quint64 part = 0;
            r64 = divideWide(static_cast<unsigned __int128>(r64) * p, d, part);
            q64 = q64 * p + part;
            extra += k;
        }
        q = q64;
        inexact = inexact || r64 != 0;
    } else {
        q = absOf(m_coeff) / divisor;
        Int128 r = absOf(m_coeff) % divisor;
        while (r != 0 && digitsOf(q) <= DivisionDigits && extra <= MaxScale + Int128Digits) {
            const int k = std::min(chunk, DivisionDigits + 1 - digitsOf(q));
            const Int128 shifted = r * Pow10[static_cast<size_t>(k)];
            q = q * Pow10[static_cast<size_t>(k)] + shifted / divisor;
            r = shifted % divisor;
            extra += k;
        }
        inexact = inexact || r != 0;
    }
    int scale = extra + m_scale - other.m_scale;
    // Only the first dropped digit decides a half-away-from-zero rounding.
    const int excess = digitsOf(q) - DivisionDigits;
    if (excess > 0 && extra > 0) {
        const int k = std::min(excess, extra);
        q = dropDigits(q, k, &inexact);
        scale -= k;
    }
    return make(negative ? -q : q, scale, inexact);
}

Decimal Decimal::operator+(const Decimal& other) const
{
    return orThrow(checkedAdd(other));
}

Decimal Decimal::operator-(const Decimal& other) const
{
    return orThrow(checkedSub(other));
}

Decimal Decimal::operator*(const Decimal& other) const
{
    return orThrow(checkedMul(other));
}

Decimal Decimal::operator/(const Decimal& other) const
{
    if (other.isZero())
        throw DecimalError(DecimalError::Kind::DivisionByZero);
    return orThrow(checkedDiv(other));
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_coeff, m_scale, m_inexact);
}

Decimal Decimal::round(int decimals) const
{
    if (decimals >= m_scale)
        return *this;
    return orThrow(make(dropDigits(m_coeff, m_scale - decimals), decimals, m_inexact));
}

Decimal Decimal::truncate(int decimals) const
{
    if (decimals >= m_scale)
        return *this;
    return orThrow(make(truncateDigits(m_coeff, m_scale - decimals), decimals, m_inexact));
}

Decimal Decimal::settledDigits() const
{
    const int k = digitsOf(m_coeff) - SettledDigits;
    if (k <= 0)
        return *this;
    // A value whose rounding would carry past MaxDigits stays as it is: no
    // item holds it, and nothing that judges it may fail.
    return make(dropDigits(m_coeff, k), m_scale - k, true).value_or(*this);
}

std::optional<qint64> Decimal::toInt64() const
{
    const Int128 whole = truncateDigits(m_coeff, m_scale);
    if (whole > std::numeric_limits<qint64>::max() || whole < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return static_cast<qint64>(whole);
}

std::optional<qint64> Decimal::unscaled(int scale) const
{
    Int128 c = m_coeff;
    if (scale < m_scale) {
        const Int128 d = Pow10[static_cast<size_t>(m_scale - scale)];
        if (c % d != 0)
            return std::nullopt;
        c /= d;
    } else if (scale > m_scale) {
        if (digitsOf(c) + scale - m_scale > 19)
            return std::nullopt;
        c *= Pow10[static_cast<size_t>(scale - m_scale)];
    }
    if (c > std::numeric_limits<qint64>::max() || c < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return static_cast<qint64>(c);
}

int Decimal::integerDigits() const
{
    return std::max(0, digitsOf(m_coeff) - m_scale);
}

std::optional<Decimal> Decimal::dividedBySmall(int divisor) const
{
    if (divisor <= 0)
        return std::nullopt;
    // Widen the coefficient to 37 digits first, so that the quotient keeps
    // MaxDigits of them however large the divisor (below 10^9).
    const int widen = std::max(0, Int128Digits - 1 - digitsOf(m_coeff));
    const Int128 wide = m_coeff * Pow10[static_cast<size_t>(widen)];
    const Int128 d = divisor;
    const Int128 a = absOf(wide);
    Int128 q = a / d;
    if ((a % d) * 2 >= d)
        ++q;
    return make(wide < 0 ? -q : q, m_scale + widen);
}

std::optional<Decimal> Decimal::squareRoot() const
{
    if (m_coeff < 0)
        return std::nullopt;
    if (m_coeff == 0)
        return *this;
    // N = coefficient * 10^e with 36 or 37 digits and an even scale: its integer
    // square root has 18 or 19 digits.
    int e = 36 - digitsOf(m_coeff);
    if ((m_scale + e) % 2 != 0)
        ++e;
    const Int128 n = m_coeff * Pow10[static_cast<size_t>(e)];
    // Newton's method on integers from above: x falls until it is floor(sqrt(n)).
    Int128 x = Pow10[19];
    for (;;) {
        const Int128 y = (x + n / x) / 2;
        if (y >= x)
            break;
        x = y;
    }
    const bool exact = n == x * x;
    // sqrt(n) is never exactly r + 1/2 for an integer n, so this is the rounding.
    if (n - x * x > x)
        ++x;
    return make(x, (m_scale + e) / 2, m_inexact || !exact);
}

std::optional<Decimal> Decimal::exponential() const
{
    if (m_coeff < 0) {
        const std::optional<Decimal> positive = (-*this).exponential();
        // Beyond every digit kept: e^-x rounds to 0.
        if (!positive)
            return Decimal(0, 0, true);
        return Decimal::fromInt(1).checkedDiv(*positive);
    }
    // The Taylor series term by term: every term is positive, so no digits cancel,
    // and each term is the last one times x divided by a small integer.
    Decimal sum = Decimal::fromInt(1);
    Decimal term = sum;
    for (int k = 1; k < 2000; ++k) {
        const std::optional<Decimal> product = term.checkedMul(*this);
        if (!product)
            return std::nullopt;
        const std::optional<Decimal> next = product->dividedBySmall(k);
        if (!next)
            return std::nullopt;
        term = *next;
        const std::optional<Decimal> grown = sum.checkedAdd(term);
        if (!grown)
            return std::nullopt;
        if (*grown == sum && k > m_coeff / Pow10[static_cast<size_t>(m_scale)])
            break;
        sum = *grown;
    }
    // e^x is irrational for every x but 0.
    sum.m_inexact = m_inexact || m_coeff != 0;
    return sum;
}

int Decimal::compare(const Decimal& other) const
{
    if (signum() != other.signum())
        return signum() < other.signum() ? -1 : 1;
    if (m_scale == other.m_scale)
        return m_coeff < other.m_coeff ? -1 : (m_coeff > other.m_coeff ? 1 : 0);
    const std::optional<Decimal> d = checkedSub(other);
    return d ? d->signum() : signum();
}

namespace {

std::string digitText(Int128 v)
{
    v = absOf(v);
    char buffer[Int128Digits + 2];
    int n = 0;
    if (v <= Max64) {
        quint64 w = static_cast<quint64>(v);
        do {
            buffer[n++] = static_cast<char>('0' + static_cast<int>(w % 10));
            w /= 10;
        } while (w != 0);
    } else {
        do {
            buffer[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
            v /= 10;
        } while (v != 0);
    }
    std::string s(static_cast<size_t>(n), '0');
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)] = buffer[n - 1 - i];
    return s;
}

} // namespace

QString Decimal::toString() const
{
    Int128 c = m_coeff;
    int s = m_scale;
    if (absOf(c) <= Max64) {
        const bool negative = c < 0;
        quint64 w = static_cast<quint64>(absOf(c));
        while (s > 0 && w % 10 == 0) {
            w /= 10;
            --s;
        }
        c = negative ? -Int128(w) : Int128(w);
    }
    while (s > 0 && c % 10 == 0) {
        c /= 10;
        --s;
    }
    return detail::composeNumber(c < 0, digitText(c), s, false);
}

QString Decimal::toString(int decimals) const
{
    decimals = std::max(0, decimals);
    const Decimal r = round(decimals);
    Int128 c = r.m_coeff;
    if (r.m_scale < decimals)
        c *= Pow10[static_cast<size_t>(decimals - r.m_scale)];
    return detail::composeNumber(c < 0, digitText(c), decimals, false);
}

std::optional<Currency> Decimal::toCurrency() const
{
    const Decimal r = round(4);
    Int128 c = r.m_coeff;
    if (digitsOf(c) + 4 - r.m_scale > 19)
        return std::nullopt;
    c *= Pow10[static_cast<size_t>(4 - r.m_scale)];
    if (c > std::numeric_limits<qint64>::max() || c < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Currency::fromRaw(static_cast<qint64>(c));
}

double Decimal::toDouble() const
{
    const std::string text = toString().toStdString();
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

} // namespace wj::money
