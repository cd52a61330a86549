#include "platform/db/sqlitedecimal.h"

#include "platform/money/decimal.h"

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <optional>

namespace wj::db {

namespace {

using money::Decimal;

constexpr const char* kOverflow = "decimal overflow";
constexpr const char* kInvalid = "decimal invalid argument";

constexpr std::array<double, 7> kPowers = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr qint64 kRealDigits = 1000000000000000; // 10^15

struct Failed
{
    const char* message;
};

// The decimal of at most six places and 15 digits whose nearest double is d,
// when there is one: then it is d's 15-digit form too, found without printing
// d, which is what an amount column holds on almost every row.
std::optional<Decimal> amountOf(double d)
{
    for (size_t places = 0; places < kPowers.size(); ++places) {
        const double scaled = std::nearbyint(d * kPowers[places]);
        if (std::fabs(scaled) >= double(kRealDigits))
            return std::nullopt;
        if (scaled / kPowers[places] == d)
            return Decimal::fromUnscaled(qint64(scaled), int(places));
    }
    return std::nullopt;
}

// A value as the evaluator reads a column: a REAL through its 15-digit form,
// a text as its decimal. Null is no value.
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
        if (text)
            if (const std::optional<Decimal> d = Decimal::fromText(QString::fromUtf8(text, sqlite3_value_bytes(v))))
                return d;
        throw Failed{kInvalid};
    }
    }
}

void compare(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    try {
        const std::optional<Decimal> a = argument(argv[0]);
        const std::optional<Decimal> b = argument(argv[1]);
        if (!a || !b)
            return sqlite3_result_null(ctx);
        const std::strong_ordering order = *a <=> *b;
        sqlite3_result_int(ctx, order < 0 ? -1 : (order > 0 ? 1 : 0));
    } catch (const Failed& f) {
        sqlite3_result_error(ctx, f.message, -1);
    }
}

} // namespace

bool registerDecimalComparison(sqlite3* connection)
{
    return sqlite3_create_function_v2(connection, "wj_cmp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, compare, nullptr, nullptr, nullptr)
           == SQLITE_OK;
}

} // namespace wj::db
