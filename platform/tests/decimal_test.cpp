/*
 * Checks exact decimal arithmetic for money by comparing texts. dec() turns a literal into a
 * Decimal and str() turns a result back, so the tables state inputs and expected results as plain
 * strings. The tests go from reading and converting through the four operations, rounding and
 * comparison to the exactness mark and overflow. Two limits run through them: 36 significant
 * digits for a value and 18 for a quotient that does not come out. They share no state and can run
 * in any order.
 */
#include "platform/money/decimal.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::money::Currency;
using wj::money::Decimal;
using wj::money::DecimalError;

namespace {

// A text that cannot be read is reported without stopping the test, because the ASSERT macros need
// a function returning void. The default Decimal, which is zero, stands in so that the caller can
// go on.
Decimal dec(const char* text)
{
    const auto d = Decimal::fromText(QString::fromLatin1(text));
    if (!d)
        ADD_FAILURE() << "not a decimal: " << text;
    return d.value_or(Decimal());
}

// Comparing the text is stricter than comparing the values: 1.50 equals 1.5 as a Decimal, but the
// text also shows that trailing zeros are gone.
std::string str(const Decimal& d)
{
    return d.toString().toStdString();
}

TEST(DecimalTest, ReadsTextExactlyAndRefusesWhatIsNoNumber)
{
    // Results come in one normal form: no trailing zeros, no exponent, a zero before a bare point
    // and no minus on zero, so -0.00 reads as 0. The 37-digit input at the end loses its last
    // digit, a 5, and the 6 before it becomes 7.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"-0.00", "0"},
        {"1234.5600", "1234.56"},
        {".85", "0.85"},
        {"+12", "12"},
        {" 7.5 ", "7.5"},
        {"1e3", "1000"},
        {"2.5E-2", "0.025"},
        {"0.123456789012345678901234", "0.123456789012345678901234"},
        {"123456789012345678901234567890.123456", "123456789012345678901234567890.123456"},
        // 36 significant digits are kept; the next is rounded half away from zero.
        {"1.234567890123456789012345678901234565", "1.23456789012345678901234567890123457"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(str(dec(in)), out) << in;
    for (const char* bad : {"", "-", ".", "1.2.3", "12a", "1e", "abc", "1 2"})
        EXPECT_FALSE(Decimal::fromText(QString::fromLatin1(bad))) << bad;
}

TEST(DecimalTest, ConvertsDatabaseValuesWithoutBinaryNoise)
{
    // The double sum is 0.30000000000000004, so the conversion has to round to fewer than the 17
    // digits that would show it.
    EXPECT_EQ(str(*Decimal::fromVariant(QVariant(0.1 + 0.2))), "0.3");
    EXPECT_EQ(str(*Decimal::fromVariant(QVariant(2345.67))), "2345.67");
    EXPECT_EQ(str(*Decimal::fromVariant(QVariant(u"4712.643678"_s))), "4712.643678");
    EXPECT_EQ(str(*Decimal::fromVariant(QVariant(qint64(-42)))), "-42");
    // A null gives no value, whether the variant has no type at all or is a typed null double; it
    // is not read as zero.
    EXPECT_FALSE(Decimal::fromVariant(QVariant()));
    EXPECT_FALSE(Decimal::fromVariant(QVariant(QMetaType::fromType<double>())));
    // Currency counts ten-thousandths, so raw 12345 is 1.2345. On the way back 1.00005 is 10000.5
    // raw units and goes away from zero to 10001, the negative likewise to -10001.
    EXPECT_EQ(str(Decimal::fromCurrency(Currency::fromRaw(12345))), "1.2345");
    EXPECT_EQ(Decimal::fromText(u"1.00005"_s)->toCurrency(), Currency::fromRaw(10001));
    EXPECT_EQ(Decimal::fromText(u"-1.00005"_s)->toCurrency(), Currency::fromRaw(-10001));
    EXPECT_FALSE(Decimal::fromText(u"1e20"_s)->toCurrency());
}

TEST(DecimalTest, AddsSubtractsAndMultipliesExactly)
{
    EXPECT_EQ(str(dec("0.1") + dec("0.2")), "0.3");
    EXPECT_EQ(str(dec("100000000000000000") + dec("0.000000000000000001")), "100000000000000000.000000000000000001");
    EXPECT_EQ(str(dec("5000.01") - dec("5000")), "0.01");
    EXPECT_EQ(str(dec("1666.67") * dec("3")), "5000.01");
    EXPECT_EQ(str(dec("123456789.123456789") * dec("987654321.987654321")),
              "121932631356500531.347203169112635269");
    EXPECT_EQ(str(dec("-2.5") * dec("0.4")), "-1");
    // Operands of 36 digits each keep 18 of them, and the product is not wrapped.
    const Decimal big = dec("123456789012345678.123456789012345678");
    // Cut to 18 digits, each factor is 123456789012345678, whose square is a whole number of 35
    // digits, hence a text of 35 characters without a point.
    EXPECT_EQ((big * big).toString().left(18), u"152415787532388365"_s);
    EXPECT_EQ((big * big).toString().size(), 35);
}

TEST(DecimalTest, DividesToEighteenSignificantDigitsHalfAwayFromZero)
{
    EXPECT_EQ(str(dec("20.5") / dec("21.75")), "0.942528735632183908");
    // The product starts from the quotient already rounded to 18 digits: 0.942528735632183908 *
    // 5000 = 4712.64367816091954.
    EXPECT_EQ(str(dec("20.5") / dec("21.75") * dec("5000")), "4712.64367816091954");
    EXPECT_EQ(str(dec("1") / dec("3")), "0.333333333333333333");
    EXPECT_EQ(str(dec("2") / dec("3")), "0.666666666666666667");
    EXPECT_EQ(str(dec("-2") / dec("3")), "-0.666666666666666667");
    EXPECT_EQ(str(dec("175") / dec("8")), "21.875");
    EXPECT_EQ(str(dec("1") / dec("0.0000001")), "10000000");
    // A quotient that comes out is kept whole, here with 24 digits. Zeros right after the point do
    // not count towards the 18: the next result has 24 decimals, six of them such zeros.
    EXPECT_EQ(str(dec("123456789012345678901234") / dec("1")), "123456789012345678901234");
    EXPECT_EQ(str(dec("0.000001") / dec("7")), "0.000000142857142857142857");
    // checkedDiv() answers a zero divisor with an empty result, the operator with an exception.
    EXPECT_FALSE(dec("1").checkedDiv(Decimal()));
    EXPECT_THROW((void)(dec("1") / Decimal()), DecimalError);
}

TEST(DecimalTest, RoundsHalfAwayFromZeroAndTruncatesTowardZero)
{
    // A negative count of decimals works left of the point: 1235 at -1 is 123.5 tens, so it rounds
    // to 1240 and truncates to 1230. Extra decimals add nothing, so 12.3 at 4 stays 12.3.
    struct Case
    {
        const char* value;
        int decimals;
        const char* rounded;
        const char* truncated;
    };
    const Case cases[] = {
        {"2.675", 2, "2.68", "2.67"},       {"-2.675", 2, "-2.68", "-2.67"},  {"98.445", 2, "98.45", "98.44"},
        {"0.015", 2, "0.02", "0.01"},       {"25.5", 0, "26", "25"},          {"-25.5", 0, "-26", "-25"},
        {"1234.56", -1, "1230", "1230"},    {"1235", -1, "1240", "1230"},     {"0.4", 0, "0", "0"},
        {"9.999", 2, "10", "9.99"},         {"12.3", 4, "12.3", "12.3"},
        // Both sides of 2^64 (18446744073709551616), where the ways differ.
        {"18446744073709551.615", 2, "18446744073709551.62", "18446744073709551.61"},
        {"18446744073709551.616", 2, "18446744073709551.62", "18446744073709551.61"},
        {"-18446744073709551.625", 2, "-18446744073709551.63", "-18446744073709551.62"},
        {"-9999999999999999999.5", 0, "-10000000000000000000", "-9999999999999999999"},
        {"999999999999999999.95", 1, "1000000000000000000", "999999999999999999.9"},
        {"0.1844674407370955161", 18, "0.184467440737095516", "0.184467440737095516"},
        {"0.18446744073709551625", 19, "0.1844674407370955163", "0.1844674407370955162"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(dec(c.value).round(c.decimals)), c.rounded) << c.value << " " << c.decimals;
        EXPECT_EQ(str(dec(c.value).truncate(c.decimals)), c.truncated) << c.value << " " << c.decimals;
    }
    // Given a count, toString() pads with zeros, unlike round(), and a negative value that rounds
    // to nothing loses its sign.
    EXPECT_EQ(dec("1234.5").toString(2), u"1234.50"_s);
    EXPECT_EQ(dec("-0.004").toString(2), u"0.00"_s);
    EXPECT_EQ(dec("0.0000001").toString(), u"0.0000001"_s);
}

// Coefficients that fit 64 bits take shorter ways than longer ones: both sides
// of that border (2^64 = 18446744073709551616) and of 18 and 36 digits give
// the same exact results (rounding and truncating: in the table above).
TEST(DecimalTest, GivesTheSameResultsOnBothSidesOfSixtyFourBits)
{
    const std::pair<const char*, int> digits[] = {
        {"0.5", 0},   {"9", 1}, {"10", 2}, {"9999999999999999999", 19}, {"10000000000000000000", 20},
        {"18446744073709551615", 20}, {"18446744073709551616", 20}, {"-123456789012345678901.5", 21},
    };
    for (const auto& [value, n] : digits)
        EXPECT_EQ(dec(value).integerDigits(), n) << value;
    // Sums of different scales: exact while 37 digits hold both, rounded beyond.
    EXPECT_EQ(str(dec("1") + dec("0.00000000000000000000000000000000001")), "1.00000000000000000000000000000000001");
    EXPECT_EQ(str(dec("1") + dec("0.000000000000000000000000000000000001")), "1");
    EXPECT_EQ(str(dec("12.5") - dec("0.125")), "12.375");
    EXPECT_EQ(str(dec("-0.125") + dec("12")), "11.875");
    // Products of two 18-digit factors are exact; longer ones too where they fit.
    EXPECT_EQ(str(dec("999999999999999999") * dec("999999999999999999")), "999999999999999998000000000000000001");
    EXPECT_EQ(str(dec("-0.999999999999999999") * dec("1000000000000000000")), "-999999999999999999");
    EXPECT_EQ(str(dec("0.5") * dec("0")), "0");
    // Quotients: 18 significant digits, half away from zero, on either side.
    EXPECT_EQ(str(dec("18446744073709551615") / dec("18446744073709551614")), "1");
    // (no more than 36 decimals: 17 of the digits remain)
    EXPECT_EQ(str(dec("1") / dec("18446744073709551615")), "0.000000000000000000054210108624275222");
    // The quotient starts 27.10505431213761085, one digit more than fits, so the 8 before that 5
    // goes up to 9.
    EXPECT_EQ(str(dec("-5") / dec("0.18446744073709551615")), "-27.1050543121376109");
    // Both dividends are multiples of 3, one just below 2^64 and one just above, and the exact
    // quotient keeps its 19 digits.
    EXPECT_EQ(str(dec("18446744073709551615") / dec("3")), "6148914691236517205");
    EXPECT_EQ(str(dec("18446744073709551618") / dec("3")), "6148914691236517206");
    EXPECT_EQ(str(dec("2") / dec("-18446744073709551616")), "-0.000000000000000000108420217248550443");
}

TEST(DecimalTest, ComparesByValueWhateverTheScale)
{
    EXPECT_EQ(dec("1.50"), dec("1.5"));
    EXPECT_LT(dec("-3"), dec("-2.9999"));
    EXPECT_GT(dec("500.01"), dec("500"));
    EXPECT_LT(dec("0.000000000000000000000000000001"), dec("0.000000000000000000000000000002"));
    EXPECT_GT(dec("100000000000000000000000000000000000"), dec("0.1"));
}

// A quotient that does not come out within its 18 digits, a root or an
// exponential that is not exact, a sum or product rounded beyond 36 digits
// and whatever is computed from them are not exact; settled() rounds those
// alone to 15 significant digits, an exact value never moves.
TEST(DecimalTest, KnowsWhetherItIsExactAndSettlesOnlyWhatIsNot)
{
    const Decimal three = dec("3");
    // 1000 / 30 is held as 33.3333333333333333, and times 30 that gives 999.999999999999999; 15
    // digits bring it back to 1000. The exact 0.9999999999999999 has 16 digits and would turn into
    // 1 by the same rounding, so the mark has to decide and not the digits.
    const struct
    {
        const char* what;
        Decimal value;
        bool exact;
        const char* settled;
    } cases[] = {
        {"1000 / 30 * 30", dec("1000") / dec("30") * dec("30"), false, "1000"},
        {"5000 / 21.75 * 21.75", dec("5000") / dec("21.75") * dec("21.75"), false, "5000"},
        {"-20 / 0.07 * 0.07", dec("-20") / dec("0.07") * dec("0.07"), false, "-20"},
        {"1 / 3", dec("1") / three, false, "0.333333333333333"},
        {"a third rounded to 2, still computed from one", (dec("100") / three).round(2), false, "33.33"},
        {"its negation", -(dec("2") / three), false, "-0.666666666666667"},
        {"a sum with it", dec("1") / three + dec("1"), false, "1.33333333333333"},
        {"175 / 8", dec("175") / dec("8"), true, "21.875"},
        {"1 / 0.0000001", dec("1") / dec("0.0000001"), true, "10000000"},
        {"an 18-digit number", dec("110101199003071234"), true, "110101199003071234"},
        {"its tenth", dec("110101199003071234") / dec("10"), true, "11010119900307123.4"},
        {"0.9999999999999999", dec("0.9999999999999999"), true, "0.9999999999999999"},
        {"300 * 0.57", dec("300") * dec("0.57"), true, "171"},
        {"sqr(0.0004)", *dec("0.0004").squareRoot(), true, "0.02"},
        {"sqr(2)", *dec("2").squareRoot(), false, "1.4142135623731"},
        {"exp(0)", *dec("0").exponential(), true, "1"},
        {"exp(1)", *dec("1").exponential(), false, "2.71828182845905"},
        {"37 digits of a product", dec("123456789012345678.9") * dec("1234567890123456789"), false,
         "152415787532388000000000000000000000"},
        {"a 40-digit text", dec("1.234567890123456789012345678901234567891"), false, "1.23456789012346"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.isExact(), c.exact) << c.what;
        EXPECT_EQ(str(c.value.settled()), c.settled) << c.what;
        // Settling does not clear the mark: a value that was inexact before stays so after.
        EXPECT_EQ(c.value.settled().isExact(), c.exact) << c.what;
    }
    // At the top of the range, where the rounding would carry past 36 digits, the value stays.
    const Decimal top = dec("999999999999999999999999999999999999").marked(true);
    // Rounded to 15 digits, 36 nines would become 10^36, a number of 37 digits. marked(true) means
    // inexact and marked(false) exact, as the two checks below show.
    EXPECT_EQ(str(top.settled()), "999999999999999999999999999999999999");
    EXPECT_TRUE((dec("1") / three).marked(false).isExact());
    EXPECT_FALSE(dec("1").marked(true).isExact());
}

TEST(DecimalTest, ReportsOverflowInsteadOfWrapping)
{
    // 36 nines: doubled or multiplied by 10 they need 37 whole digits. Decimals can be rounded
    // away, whole digits cannot, so the checked calls return nothing and the operator throws.
    const Decimal huge = dec("999999999999999999999999999999999999");
    EXPECT_FALSE(huge.checkedAdd(huge));
    EXPECT_FALSE(huge.checkedMul(dec("10")));
    EXPECT_FALSE(huge.checkedDiv(dec("0.01")));
    EXPECT_THROW((void)(huge * huge), DecimalError);
    EXPECT_FALSE(Decimal::fromText(u"1e40"_s));
}

} // namespace
