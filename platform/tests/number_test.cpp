#include "platform/formula/number.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using wj::formula::Number;

Number num(const char* text)
{
    return *Number::fromText(QString::fromLatin1(text));
}

std::string str(const Number& n)
{
    return n.toString().toStdString();
}

// Values past 128 bits go on in arbitrary precision and come back once they
// fit: the arithmetic stays exact whichever form an operand has.
TEST(NumberTest, StaysExactAcrossTheWidthOfItsParts)
{
    const Number big = num("1000000000000000000000000000000"); // 10^30
    const Number product = *big.times(big);                      // past 2^127
    EXPECT_EQ(str(*product.dividedBy(big)), "1000000000000000000000000000000");
    EXPECT_EQ(str(*product.minus(*product.minus(num("1")))), "1");
    EXPECT_EQ(product.compare(*product.plus(num("0.000000000000000001"))), -1);

    // Thirteen prime divisors, then their product: the denominator outgrows 64 bits and back.
    Number x = num("5000");
    const int primes[] = {3, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};
    for (int p : primes)
        x = *x.dividedBy(Number::fromInt(p));
    EXPECT_TRUE(x.isExact());
    for (int p : primes)
        x = *x.times(Number::fromInt(p));
    EXPECT_EQ(str(x), "5000");
    ASSERT_TRUE(x.fraction()) << "back in 128 bits";

    EXPECT_EQ(str(num("-170141183460469231731687303715884105728").negated()),
              "170141183460469231731687303715884105728");
    EXPECT_EQ(str(num("123456789012345678901234567890.123456789").floor()), "123456789012345678901234567890");
    EXPECT_EQ(str(num("-123456789012345678901234567890.5").floor()), "-123456789012345678901234567891");
    EXPECT_EQ(str(*num("123456789012345678901234567890.125").rounded(2)), "123456789012345678901234567890.13");
    EXPECT_EQ(num("1e40").toFixed(0).size(), 41);
}

// Text in: every digit, exponents applied exactly; nothing for no number or one too large.
TEST(NumberTest, ReadsTextExactly)
{
    EXPECT_EQ(str(num("6222021234567890123")), "6222021234567890123");
    EXPECT_EQ(str(num("  -0.000000000000000000000000000000000000001e2 ")), "-0.0000000000000000000000000000000000001");
    EXPECT_EQ(str(num("1.5e1")), "15");
    EXPECT_EQ(str(num("0")), "0");
    EXPECT_EQ(str(num("-.5")), "-0.5");
    for (const char* bad : {"", "-", ".", "1e", "1e+", "1x", "e5"})
        EXPECT_FALSE(Number::fromText(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(Number::fromText(u"1e100000"_s)) << "too large to hold";
}

// Out: stored figures round once, half away from zero, from the exact value.
TEST(NumberTest, StoresRoundedOnceFromTheExactValue)
{
    const struct
    {
        Number value;
        int places;
        const char* stored; // nullptr: does not fit
    } cases[] = {
        {*num("5000000000000.01").dividedBy(num("21.75")), 2, "229885057471.26"},
        {*num("1").dividedBy(num("3")), 18, "0.333333333333333333"},
        {*num("2").dividedBy(num("3")), 0, "1"},
        {*num("-2").dividedBy(num("3")), 2, "-0.67"},
        {num("-0.004"), 2, "0"},
        {num("9999999999999999999999999999999999.995"), 2, nullptr},
        {*num("1e30").times(num("1e30")), 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(c.value) + " to " + std::to_string(c.places));
        const std::optional<wj::money::Decimal> d = c.value.toDecimal(c.places);
        if (!c.stored) {
            EXPECT_FALSE(d);
            continue;
        }
        ASSERT_TRUE(d);
        EXPECT_EQ(d->toString().toStdString(), c.stored);
        EXPECT_TRUE(d->isExact());
    }
    EXPECT_EQ(str(*num("1").dividedBy(num("3"))), "0.333333333333333");
    EXPECT_EQ(num("-2.5").toFixed(0).toStdString(), "-3");
    EXPECT_EQ(num("-0.00001").toFixed(4).toStdString(), "0.0000");
}

// A root that is not exact makes an inexact value, judged at 15 significant
// digits; sums keep nothing below the larger operand's 15th digit.
TEST(NumberTest, OnlyRootsAndExponentialsThatAreNotExactAreInexact)
{
    const Number two = num("2");
    const Number root = *two.squareRoot();
    EXPECT_FALSE(root.isExact());
    EXPECT_EQ(root.times(root)->compare(two), 0);
    EXPECT_TRUE(root.times(root)->minus(two)->isZero());
    EXPECT_EQ(str(*root.plus(*num("1").dividedBy(num("3")))), "1.74754689570643");
    EXPECT_TRUE(num("0.0004").squareRoot()->isExact());
    EXPECT_EQ(str(*num("0.0004").squareRoot()), "0.02");
    EXPECT_TRUE(num("0").exponential()->isExact());
    EXPECT_FALSE(num("1").exponential()->isExact());
    EXPECT_FALSE(num("-1").squareRoot());
}

} // namespace
