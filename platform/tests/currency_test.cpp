/*
 * Checks a fixed-point money type that keeps an amount as a signed 64-bit count of
 * ten-thousandths, so 1.5 is raw 15000. Most tests walk a table of inputs and expected raw values
 * or texts. Conversion and arithmetic round a half to the even neighbour, while display text,
 * round() and the free function for plain doubles round it away from zero. Results that do not fit
 * are reported three ways: an ok flag from conversions, an empty optional from the checked forms
 * and a CurrencyError from the operators.
 */
#include "platform/money/currency.h"
#include "platform/money/numberformat.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using wj::money::Currency;
using wj::money::CurrencyError;

namespace {

// The largest amount is 922337203685477.5807. The range is not symmetric: RawMin lies one unit
// further from zero, which is why negating RawMin has no result while negating RawMax does.
constexpr qint64 RawMax = std::numeric_limits<qint64>::max();
constexpr qint64 RawMin = std::numeric_limits<qint64>::min();

// Takes raw units, so the arithmetic tables do not depend on the conversions tested elsewhere:
// c(15000) is 1.5 and c(1) is 0.0001.
Currency c(qint64 raw)
{
    return Currency::fromRaw(raw);
}

// The tie is judged on the decimal digits of the double, not on its binary value, which is seldom
// an exact half. 0.00015 is 1.5 units and goes up to 2, 0.00025 is 2.5 units and goes down to 2.
// 1234.56795 is 12345679.5 units and becomes 12345680. A value out of range, an infinity or NaN
// gives ok false and a raw value of 0.
TEST(CurrencyConversion, DoubleRoundsHalfToEvenOnItsDecimalForm)
{
    struct Case
    {
        double value;
        bool ok;
        qint64 raw;
    };
    const Case cases[] = {
        {0.00005, true, 0},
        {0.00015, true, 2},
        {0.00025, true, 2},
        {0.00035, true, 4},
        {-0.00015, true, -2},
        {-0.00025, true, -2},
        {0.000051, true, 1},
        {0.1 + 0.2, true, 3000},
        {1.005, true, 10050},
        {2.675, true, 26750},
        {1234.56785, true, 12345678},
        {1234.56795, true, 12345680},
        {-0.0, true, 0},
        {1e-20, true, 0},
        {-123456789.12345, true, -1234567891234},
        {900000000000000.0, true, 9000000000000000000},
        {1e15, false, 0},
        {-1e15, false, 0},
        {1e300, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const Case& t : cases) {
        // Starting from the opposite of the expected flag makes the case fail if fromDouble leaves
        // ok unwritten.
        bool ok = !t.ok;
        const Currency got = Currency::fromDouble(t.value, &ok);
        EXPECT_EQ(ok, t.ok) << t.value;
        EXPECT_EQ(got.raw(), t.raw) << t.value;
    }
}

// Commas are optional, but once used they must split the whole part into groups of three behind a
// first group of one to three digits, so "1234,567" is refused. Digits far behind the point still
// count: 0.00025 is a tie and gives 2, 0.000250000001 is above it and gives 3. The range is
// checked after rounding: 922337203685477.58075 ties between 5807 and 5808, takes the even one and
// no longer fits.
TEST(CurrencyConversion, TextParsesPlainDecimalsAndRejectsTheRest)
{
    struct Case
    {
        QString text;
        bool ok;
        qint64 raw;
    };
    const Case cases[] = {
        {u"1234.5"_s, true, 12345000},
        {u"-0.25"_s, true, -2500},
        {u"+7"_s, true, 70000},
        {u"1,234.50"_s, true, 12345000},
        {u"-12,345,678"_s, true, -123456780000},
        {u".5"_s, true, 5000},
        {u"5."_s, true, 50000},
        {u"007.1"_s, true, 71000},
        {u"0.00005"_s, true, 0},
        {u"0.00015"_s, true, 2},
        {u"0.00025"_s, true, 2},
        {u"0.000250000001"_s, true, 3},
        {u"-0.00015"_s, true, -2},
        {u"0.99999"_s, true, 10000},
        {u"922337203685477.5807"_s, true, RawMax},
        {u"-922337203685477.5808"_s, true, RawMin},
        {u"922337203685477.5808"_s, false, 0},
        {u"922337203685477.58075"_s, false, 0},
        {u"99999999999999999999999999999999999999999"_s, false, 0},
        {u""_s, false, 0},
        {u"-"_s, false, 0},
        {u"."_s, false, 0},
        {u"1.2.3"_s, false, 0},
        {u"--1"_s, false, 0},
        {u"12,34"_s, false, 0},
        {u"1,2345"_s, false, 0},
        {u"1234,567"_s, false, 0},
        {u",123"_s, false, 0},
        {u"1,,234"_s, false, 0},
        {u"1.234,5"_s, false, 0},
        {u" 12"_s, false, 0},
        {u"12 "_s, false, 0},
        {u"1e3"_s, false, 0},
        {u"abc"_s, false, 0},
        {u"￥12"_s, false, 0},
        {u"１２"_s, false, 0},
    };
    for (const Case& t : cases) {
        bool ok = !t.ok;
        const Currency got = Currency::fromText(t.text, &ok);
        EXPECT_EQ(ok, t.ok) << t.text.toStdString();
        EXPECT_EQ(got.raw(), t.raw) << t.text.toStdString();
    }
}

TEST(CurrencyConversion, IntegersAndDoublesRoundTrip)
{
    bool ok = false;
    EXPECT_EQ(Currency::fromInt(-42, &ok).raw(), -420000);
    EXPECT_TRUE(ok);
    // This whole number needs 9223372036854780000 units, just above RawMax at 9223372036854775807,
    // so it is refused with a raw value of 0.
    EXPECT_EQ(Currency::fromInt(922337203685478, &ok).raw(), 0);
    EXPECT_FALSE(ok);

    // Values with at most four decimals lose nothing in raw units, so the way back must give the
    // identical double; hence the exact comparison.
    for (double v : {0.1, -0.3, 1.005, 1234.5678, -98765432.1012, 0.0001}) {
        EXPECT_EQ(Currency::fromDouble(v).toDouble(), v) << v;
    }
}

TEST(CurrencyArithmetic, ResultsRoundHalfToEvenAndOverflowIsReported)
{
    using Op = std::function<std::optional<Currency>(Currency)>;
    struct Case
    {
        const char* what;
        Currency left;
        Op op;
        std::optional<qint64> raw; // nullopt: must be reported
    };
    // Multiplying two amounts divides the raw product by 10000: 1 * 5000 is half a unit and goes
    // to 0, 3 * 5000 is 1.5 units and goes to 2. Dividing scales the left side up first: 3 * 10000
    // / -20000 is -1.5 and goes to -2. RawMax / 2 + 1 is the smallest amount whose double
    // overflows, by exactly one unit.
    const Case cases[] = {
        {"add", c(15000), [](Currency a) { return a.checkedAdd(c(-25001)); }, -10001},
        {"add past max", c(RawMax), [](Currency a) { return a.checkedAdd(c(1)); }, std::nullopt},
        {"sub past min", c(RawMin), [](Currency a) { return a.checkedSub(c(1)); }, std::nullopt},
        {"sub", c(RawMin + 1), [](Currency a) { return a.checkedSub(c(1)); }, RawMin},
        {"neg of min", c(RawMin), [](Currency a) { return a.checkedNeg(); }, std::nullopt},
        {"neg", c(RawMax), [](Currency a) { return a.checkedNeg(); }, -RawMax},
        {"times int", c(-12345), [](Currency a) { return a.checkedMul(qint64{3}); }, -37035},
        {"times int past max", c(RawMax / 2 + 1), [](Currency a) { return a.checkedMul(qint64{2}); },
         std::nullopt},
        {"times currency", c(15000), [](Currency a) { return a.checkedMul(c(15000)); }, 22500},
        {"times currency tie down", c(1), [](Currency a) { return a.checkedMul(c(5000)); }, 0},
        {"times currency tie up", c(3), [](Currency a) { return a.checkedMul(c(5000)); }, 2},
        {"times currency negative tie", c(-3), [](Currency a) { return a.checkedMul(c(5000)); }, -2},
        {"times currency past max", c(RawMax), [](Currency a) { return a.checkedMul(c(20000)); },
         std::nullopt},
        {"times double", c(1000000), [](Currency a) { return a.checkedMul(0.035); }, 35000},
        {"times double decimal-correct", c(10000), [](Currency a) { return a.checkedMul(0.1 + 0.2); }, 3000},
        {"times double tie down", c(1), [](Currency a) { return a.checkedMul(0.5); }, 0},
        {"times double tie up", c(3), [](Currency a) { return a.checkedMul(0.5); }, 2},
        {"times double rounds", c(12345678), [](Currency a) { return a.checkedMul(0.1); }, 1234568},
        {"times tiny double", c(RawMax), [](Currency a) { return a.checkedMul(1e-300); }, 0},
        {"times huge double", c(1), [](Currency a) { return a.checkedMul(1e300); }, std::nullopt},
        {"times NaN", c(1), [](Currency a) { return a.checkedMul(std::nan("")); }, std::nullopt},
        {"divide", c(10000), [](Currency a) { return a.checkedDiv(c(30000)); }, 3333},
        {"divide rounds up", c(20000), [](Currency a) { return a.checkedDiv(c(30000)); }, 6667},
        {"divide tie down", c(1), [](Currency a) { return a.checkedDiv(c(20000)); }, 0},
        {"divide tie up", c(3), [](Currency a) { return a.checkedDiv(c(-20000)); }, -2},
        {"divide by zero", c(1), [](Currency a) { return a.checkedDiv(Currency()); }, std::nullopt},
        {"divide past max", c(RawMax), [](Currency a) { return a.checkedDiv(c(5000)); }, std::nullopt},
        {"divide by double", c(10000), [](Currency a) { return a.checkedDiv(8.0); }, 1250},
        {"divide by double tie", c(5), [](Currency a) { return a.checkedDiv(2.0); }, 2},
        {"divide by small double", c(10000), [](Currency a) { return a.checkedDiv(1e-6); }, 10000000000},
        {"divide by tiny double", c(1), [](Currency a) { return a.checkedDiv(1e-30); }, std::nullopt},
        {"divide by huge double", c(RawMax), [](Currency a) { return a.checkedDiv(1e300); }, 0},
        {"divide by double zero", c(1), [](Currency a) { return a.checkedDiv(0.0); }, std::nullopt},
    };
    for (const Case& t : cases) {
        const std::optional<Currency> got = t.op(t.left);
        // ASSERT ends the test on a mismatch, so below it a result in got means that t.raw holds a
        // value and may be dereferenced.
        ASSERT_EQ(got.has_value(), t.raw.has_value()) << t.what;
        if (got) {
            EXPECT_EQ(got->raw(), *t.raw) << t.what;
        }
    }
}

TEST(CurrencyArithmetic, OperatorsThrowWhatTheCheckedFormsReport)
{
    const Currency max = c(RawMax);
    // Turns a throw into a value that can be compared. No throw gives nullopt, which equals none
    // of the kinds; an exception of another type passes through and fails the test.
    const auto kindOf = [](const std::function<void()>& f) -> std::optional<CurrencyError::Kind> {
        try {
            f();
        } catch (const CurrencyError& e) {
            return e.kind();
        }
        return std::nullopt;
    };
    using K = CurrencyError::Kind;
    EXPECT_EQ(kindOf([&] { (void)(max + c(1)); }), K::Overflow);
    // -max - c(1) would still fit, being exactly RawMin; the second unit is what overflows.
    EXPECT_EQ(kindOf([&] { (void)(-max - c(2)); }), K::Overflow);
    EXPECT_EQ(kindOf([&] { (void)(-c(RawMin)); }), K::Overflow);
    EXPECT_EQ(kindOf([&] { (void)(max * 2); }), K::Overflow);
    EXPECT_EQ(kindOf([&] { (void)(max * 1.5); }), K::Overflow);
    EXPECT_EQ(kindOf([&] { (void)(c(1) / Currency()); }), K::DivisionByZero);
    EXPECT_EQ(kindOf([&] { (void)(c(1) / 0.0); }), K::DivisionByZero);
    // Dividing by 0.0001 multiplies the amount by 10000, so a quotient can overflow although the
    // divisor is not zero.
    EXPECT_EQ(kindOf([&] { (void)(max / c(1)); }), K::Overflow);

    Currency total = c(10000);
    total += c(5000);
    total -= c(20000);
    EXPECT_EQ(total.raw(), -5000);
    EXPECT_EQ((total * 3).raw(), -15000);
    EXPECT_EQ((total / 2.0).raw(), -2500);
    EXPECT_LT(total, Currency());
}

TEST(CurrencyDisplay, RoundsHalfAwayFromZero)
{
    struct Case
    {
        Currency value;
        int decimals;
        bool thousands;
        QString text;
    };
    // The double is first brought to four decimals, half to even, before any display rounding; the
    // inputs in this table have no more than four, so that step changes nothing.
    const auto d = [](double v) {
        return Currency::fromDouble(v);
    };
    // 1.005 is held exactly as raw 10050, so two decimals meet a true tie and show 1.01. A
    // negative amount that rounds to zero loses its minus sign. The number of decimals is held
    // between 0 and 4: asking for 9 shows 0.2500 and asking for -1 shows 0.25 as 0.
    const Case cases[] = {
        {d(1.005), 2, false, u"1.01"_s},
        {d(-1.005), 2, false, u"-1.01"_s},
        {d(2.5), 0, false, u"3"_s},
        {d(-2.5), 0, false, u"-3"_s},
        {d(1.0049), 2, false, u"1.00"_s},
        {d(1234.5), 2, true, u"1,234.50"_s},
        {d(1234.5), 2, false, u"1234.50"_s},
        {d(-1234567.891), 2, true, u"-1,234,567.89"_s},
        {d(999.9999), 2, true, u"1,000.00"_s},
        {d(123456), 0, true, u"123,456"_s},
        {d(12345.6789), 4, true, u"12,345.6789"_s},
        {d(-0.004), 2, false, u"0.00"_s},
        {d(-0.0004), 0, false, u"0"_s},
        {d(-0.005), 2, false, u"-0.01"_s},
        {Currency(), 0, true, u"0"_s},
        {d(0.5), 0, false, u"1"_s},
        {d(0.25), 9, false, u"0.2500"_s},
        {d(0.25), -1, false, u"0"_s},
        {c(RawMax), 4, true, u"922,337,203,685,477.5807"_s},
        {c(RawMin), 0, true, u"-922,337,203,685,478"_s},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(t.value.toString(t.decimals, t.thousands), t.text) << t.value.raw() << " / " << t.decimals;
        // round() lands on exactly the shown value, wherever that fits.
        if (t.value.raw() != RawMin) {
            // The text is parsed back, grouping commas included, and must equal the rounded
            // amount. RawMin is left out because its text at 0 decimals, -922,337,203,685,478,
            // lies below the smallest amount.
            EXPECT_EQ(t.value.round(t.decimals).raw(), Currency::fromText(t.text).raw())
                << t.text.toStdString();
        }
    }
    // The text can show 922,337,203,685,478 for this amount, but no Currency can hold it, so
    // round() throws where toString() succeeds.
    EXPECT_THROW((void)c(RawMax).round(0), CurrencyError);
}

// Works on the double itself, so neither the four decimals nor the range of Currency applies: six
// decimals and 1e20 are both written out. Ties again follow the decimal digits, so 9.995 gives
// 10.00. The sign is dropped when no digit other than zero remains, -1 decimals counts as 0, and
// NaN or an infinity gives an empty text.
TEST(CurrencyFormatDecimalText, FormatsAnyDoubleHalfAwayFromZero)
{
    struct Case
    {
        double value;
        int decimals;
        bool thousands;
        QString text;
    };
    const Case cases[] = {
        {1.005, 2, false, u"1.01"_s},
        {-1.005, 2, true, u"-1.01"_s},
        {0.1 + 0.2, 6, false, u"0.300000"_s},
        {0.5, 0, false, u"1"_s},
        {-0.5, 0, false, u"-1"_s},
        {0.4, 0, false, u"0"_s},
        {-0.4, 0, false, u"0"_s},
        {-0.004, 2, true, u"0.00"_s},
        {-0.0000004, 6, false, u"0.000000"_s},
        {-0.0000005, 6, false, u"-0.000001"_s},
        {0.1234565, 6, false, u"0.123457"_s},
        {9.995, 2, true, u"10.00"_s},
        {999999.9996, 3, true, u"1,000,000.000"_s},
        {1234.5, 2, true, u"1,234.50"_s},
        {123, 0, true, u"123"_s},
        {-123456, 0, true, u"-123,456"_s},
        {1e20, 0, true, u"100,000,000,000,000,000,000"_s},
        {1.5e20, 1, false, u"150000000000000000000.0"_s},
        {1e-300, 2, false, u"0.00"_s},
        {-1e-300, 2, false, u"0.00"_s},
        {0.0, 0, true, u"0"_s},
        {-0.0, 3, true, u"0.000"_s},
        {2.5, -1, false, u"3"_s},
        {std::numeric_limits<double>::quiet_NaN(), 2, false, QString()},
        {-std::numeric_limits<double>::infinity(), 2, false, QString()},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(wj::money::formatDecimalText(t.value, t.decimals, t.thousands), t.text)
            << t.value << " / " << t.decimals;
    }
}

} // namespace
