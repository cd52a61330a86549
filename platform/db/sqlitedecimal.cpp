#include "platform/db/sqlitedecimal.h"

#include "platform/formula/numberrules.h"
#include "platform/money/decimal.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace wj::db {

namespace {

using money::Decimal;
namespace numbers = formula::numbers;

// The messages of the emitter's own failures, so that a statement fails alike
// whichever part of it meets the fault.
constexpr const char* kDivisionByZero = "formula division by zero";
constexpr const char* kOverflow = "formula overflow";
constexpr const char* kInvalid = "formula invalid argument";
// What the store says of a value beyond its item's width.
constexpr const char* kDataOverflow = "data overflow";

constexpr std::array<double, 23> kPowers = [] {
    std::array<double, 23> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();
constexpr qint64 kRealDigits = 1000000000000000; // 10^15
// Ends the text of a value that is not exact, so that the next function
// knows it: an exponent of 0, which SQL itself reads as the same number (a
// column stores it as such). answer() writes no other text with an exponent,
// and a formula's literals have none.
constexpr std::string_view kInexact = "e0";

struct Failed
{
    const char* message;
};

// The decimal of at most six places and 15 digits whose nearest double is d,
// when there is one: then it is d's 15-digit form too, found without printing
// d, which is what an amount column holds on almost every row.
std::optional<Decimal> amountOf(double d)
{
    for (size_t places = 0; places <= 6; ++places) {
        const double scaled = std::nearbyint(d * kPowers[places]);
        if (std::fabs(scaled) >= double(kRealDigits))
            return std::nullopt;
        if (scaled / kPowers[places] == d)
            return Decimal::fromUnscaled(qint64(scaled), int(places));
    }
    return std::nullopt;
}

// The text of answer()'s exact decimals, "[-]digits[.digits]" of at most 18
// digits, read without going through QString; anything else is left to
// Decimal::fromText.
std::optional<Decimal> plainDecimal(std::string_view t)
{
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative)
        ++i;
    qint64 coeff = 0;
    int significant = 0;
    bool any = false;
    int scale = -1;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && scale < 0) {
            scale = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        any = true;
        if ((coeff != 0 || c != '0') && ++significant > 18)
            return std::nullopt;
        coeff = coeff * 10 + (c - '0');
        if (scale >= 0 && ++scale > 18)
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    return Decimal::fromUnscaled(negative ? -coeff : coeff, std::max(scale, 0));
}

// coeff / 10^scale as "[-]digits[.digits]" into out, which holds 24 characters.
int plainText(qint64 coeff, int scale, char* out)
{
    char digits[20];
    int n = 0;
    quint64 u = coeff < 0 ? quint64(0) - quint64(coeff) : quint64(coeff);
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    int k = 0;
    if (coeff < 0)
        out[k++] = '-';
    for (int i = std::max(n - 1, scale); i >= 0; --i) {
        out[k++] = i < n ? digits[i] : '0';
        if (i == scale && scale > 0)
            out[k++] = '.';
    }
    return k;
}

// An argument as the evaluator reads a value: a REAL through its 15-digit form,
// a text marked by answer() as not exact. Null is no value.
std::optional<Decimal> argument(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return Decimal::fromInt(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (const std::optional<Decimal> amount = amountOf(d))
            return amount;
        if (const std::optional<Decimal> other = Decimal::fromDouble(d))
            return other;
        throw Failed{kOverflow};
    }
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        int size = sqlite3_value_bytes(v);
        if (text) {
            const bool inexact = std::string_view(text, size_t(size)).ends_with(kInexact);
            if (inexact)
                size -= int(kInexact.size());
            std::optional<Decimal> d = plainDecimal(std::string_view(text, size_t(size)));
            if (!d)
                d = Decimal::fromText(QString::fromUtf8(text, size));
            if (d)
                return d->marked(inexact);
        }
        throw Failed{kInvalid};
    }
    }
}

Decimal checked(std::optional<Decimal> v)
{
    if (!v)
        throw Failed{kOverflow};
    return *v;
}

// A whole value as an integer, a value whose 15-digit form is itself as a REAL
// (the double nearest to it, read back unchanged), anything longer as its
// text; a value that is not exact always as its text, marked.
void answer(sqlite3_context* ctx, const Decimal& d)
{
    if (!d.isExact()) {
        if (const std::optional<qint64> c = d.unscaled(d.scale()); c && d.scale() <= 18) {
            char text[24 + kInexact.size()];
            int n = plainText(*c, d.scale(), text);
            for (char m : kInexact)
                text[n++] = m;
            sqlite3_result_text(ctx, text, n, SQLITE_TRANSIENT);
            return;
        }
        const QByteArray text =
            d.toString().toUtf8() + QByteArray(kInexact.data(), qsizetype(kInexact.size()));
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    if (const std::optional<qint64> whole = d.unscaled(0)) {
        sqlite3_result_int64(ctx, *whole);
        return;
    }
    int scale = d.scale();
    if (std::optional<qint64> c = d.unscaled(scale)) {
        qint64 coeff = *c;
        while (scale > 0 && coeff % 10 == 0) {
            coeff /= 10;
            --scale;
        }
        // One correctly rounded division of two exact doubles.
        if (std::llabs(coeff) < kRealDigits && scale < int(kPowers.size())) {
            sqlite3_result_double(ctx, double(coeff) / kPowers[size_t(scale)]);
            return;
        }
        if (scale <= 18) {
            char text[24];
            sqlite3_result_text(ctx, text, plainText(coeff, scale, text), SQLITE_TRANSIENT);
            return;
        }
    }
    const QByteArray text = d.toString().toUtf8();
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

enum class Fn
{
    Add,
    Sub,
    Mul,
    Div,
    Neg,
    Cmp,
    Floor,
    Abs,
    Round,
    Sqrt,
    Exp,
    Str,
    Store,
    Whole,
    Val,
};

// val(): the text's leading number, its digits read exactly.
void leadingNumber(sqlite3_context* ctx, sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const std::optional<Decimal> d =
        numbers::leadingNumber(QString::fromUtf8(text ? text : "", sqlite3_value_bytes(v)));
    if (!d)
        return sqlite3_result_error(ctx, kOverflow, -1);
    answer(ctx, *d);
}

void call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const Fn fn = static_cast<Fn>(reinterpret_cast<quintptr>(sqlite3_user_data(ctx)));
    if (fn == Fn::Val)
        return leadingNumber(ctx, argv[0]);
    try {
        std::array<Decimal, 3> x;
        for (int i = 0; i < argc && i < 3; ++i) {
            const std::optional<Decimal> v = argument(argv[i]);
            if (!v) {
                sqlite3_result_null(ctx);
                return;
            }
            x[size_t(i)] = *v;
        }
        switch (fn) {
        case Fn::Add:
            return answer(ctx, checked(x[0].checkedAdd(x[1])));
        case Fn::Sub:
            return answer(ctx, checked(x[0].checkedSub(x[1])));
        case Fn::Mul:
            return answer(ctx, checked(x[0].checkedMul(x[1])));
        case Fn::Div:
            if (x[1].isZero())
                throw Failed{kDivisionByZero};
            return answer(ctx, checked(x[0].checkedDiv(x[1])));
        case Fn::Neg:
            return answer(ctx, -x[0]);
        case Fn::Cmp:
            return sqlite3_result_int(ctx, numbers::compare(x[0], x[1]));
        case Fn::Floor:
            return answer(ctx, checked(numbers::whole(x[0])));
        case Fn::Abs:
            return answer(ctx, x[0].abs());
        case Fn::Round: {
            // The places come held within what round() takes.
            const std::optional<qint64> places = x[1].toInt64();
            return answer(ctx, numbers::rounded(x[0], int(places.value_or(0))));
        }
        case Fn::Store: {
            if (argc > 2 && numbers::compare(x[0].abs(), x[2]) >= 0)
                throw Failed{kDataOverflow};
            const std::optional<qint64> places = x[1].toInt64();
            return answer(ctx, numbers::stored(x[0], int(places.value_or(0))));
        }
        case Fn::Whole:
            return sqlite3_result_int64(ctx, numbers::wholeUnits(x[0]));
        case Fn::Sqrt:
            if (x[0].isNegative())
                throw Failed{kInvalid};
            return answer(ctx, checked(x[0].squareRoot()));
        case Fn::Exp:
            return answer(ctx, checked(x[0].exponential()));
        case Fn::Str: {
            const QByteArray text = numbers::text(x[0]).toUtf8();
            return sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        case Fn::Val:
            break;
        }
    } catch (const Failed& f) {
        sqlite3_result_error(ctx, f.message, -1);
    } catch (const money::DecimalError& e) {
        sqlite3_result_error(ctx, e.kind() == money::DecimalError::Kind::DivisionByZero ? kDivisionByZero : kOverflow,
                             -1);
    }
}

} // namespace

bool registerDecimalFunctions(sqlite3* connection)
{
    struct Entry
    {
        const char* name;
        int args;
        Fn fn;
    };
    static constexpr Entry entries[] = {
        {"wj_add", 2, Fn::Add},     {"wj_sub", 2, Fn::Sub},     {"wj_mul", 2, Fn::Mul},
        {"wj_div", 2, Fn::Div},     {"wj_neg", 1, Fn::Neg},     {"wj_cmp", 2, Fn::Cmp},
        {"wj_floor", 1, Fn::Floor}, {"wj_abs", 1, Fn::Abs},     {"wj_round", 2, Fn::Round},
        {"wj_sqrt", 1, Fn::Sqrt},   {"wj_exp", 1, Fn::Exp},     {"wj_str", 1, Fn::Str},
        {"wj_store", 2, Fn::Store}, {"wj_store", 3, Fn::Store}, {"wj_whole", 1, Fn::Whole},
        {"wj_val", 1, Fn::Val},
    };
    bool ok = true;
    for (const Entry& e : entries)
        ok = sqlite3_create_function_v2(connection, e.name, e.args,
                                        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                        reinterpret_cast<void*>(static_cast<quintptr>(e.fn)), call, nullptr,
                                        nullptr, nullptr)
                 == SQLITE_OK
             && ok;
    return ok;
}

} // namespace wj::db
