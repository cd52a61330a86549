/*
 * Pins down the payroll text helpers with tables of cases: number formatting, the byte-counting
 * string functions and the limit on typed amounts. Each row gives an input and the exact result,
 * and a failure message names the input so that the row can be found. The formatting table runs
 * through both public formatters, which differ only in the thousands commas.
 */
#include "shell/texthelpers.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;

namespace {

// Puts the type name before the text, so a failure tells the number 0 from the string "0". An
// invalid variant has no type name, hence the fallback.
std::string show(const QVariant& v)
{
    return std::string(v.metaType().name() ? v.metaType().name() : "invalid") + " " +
           v.toString().toStdString();
}

TEST(TextHelpersFormat, AmountsAndDecimals)
{
    enum Kind
    {
        Amount,
        Decimal
    };
    const QVariant nullDouble{QMetaType::fromType<double>()};
    struct Case
    {
        Kind kind;
        QVariant value;
        int decimals;
        QVariant expected;
    };
    // The less obvious rows: 1.005 has no exact binary form and lies just below it, yet has to
    // round up to 1.01; -0.004 must lose its sign once it rounds to zero; "12,34" has a misplaced
    // comma and so counts as text; a typed null double has to keep its type.
    const Case cases[] = {
        {Amount, 1234.5, 2, u"1,234.50"_s},
        {Amount, 0, 0, u"0"_s},
        {Amount, 0.0, 2, u"0.00"_s},
        {Amount, 1234.5, 7, QVariant()},
        {Amount, 1234.5, -1, QVariant()},
        {Amount, -1234567.891, 2, u"-1,234,567.89"_s},
        {Amount, 1.005, 2, u"1.01"_s},
        {Amount, -0.004, 2, u"0.00"_s},
        {Amount, 2.5, 0, u"3"_s},
        {Amount, 1234567, 0, u"1,234,567"_s},
        {Amount, qint64{1234567890123}, 1, u"1,234,567,890,123.0"_s},
        {Amount, 0.1234565, 6, u"0.123457"_s},
        {Amount, QVariant(), 2, QVariant()},
        {Amount, nullDouble, 2, nullDouble},
        {Amount, u"abc"_s, 2, u"abc"_s},
        {Amount, u""_s, 2, u""_s},
        {Amount, u"inf"_s, 2, u"inf"_s},
        {Amount, u"12,34"_s, 2, u"12,34"_s},
        {Amount, u"12.5"_s, 2, u"12.50"_s},
        {Amount, u" -1,234.5 "_s, 1, u"-1,234.5"_s},
        {Amount, QDate(2024, 1, 31), 2, QDate(2024, 1, 31)},
        {Decimal, 1234.5, 2, u"1234.50"_s},
        {Decimal, -1234567.891, 0, u"-1234568"_s},
        {Decimal, u"1,234.5"_s, 2, u"1234.50"_s},
        {Decimal, -0.0000004, 6, u"0.000000"_s},
        {Decimal, 1.5, 6, u"1.500000"_s},
        {Decimal, 1.5, 7, QVariant()},
        {Decimal, QVariant(), 0, QVariant()},
    };
    for (const Case& t : cases) {
        const QVariant got =
            t.kind == Amount ? FormatAmount(t.value, t.decimals) : FormatDecimal(t.value, t.decimals);
        const std::string where = show(t.value) + " / " + std::to_string(t.decimals);
        // QVariant can call numbers of different types equal, so type and nullness are compared
        // apart from the value.
        EXPECT_EQ(got.metaType(), t.expected.metaType()) << where;
        EXPECT_EQ(got.isNull(), t.expected.isNull()) << where;
        EXPECT_EQ(got, t.expected) << where << " -> " << show(got);
    }
}

TEST(TextHelpersForwarding, ShellNamesReachTheGbkFunctions)
{
    // In GBK the line takes 2+2+1+1 = 6 bytes. Three bytes from the left would split 资, so it is
    // dropped, while three from the right put a space for its half. MidByte at byte 4, the second
    // half of 资 counting from 1, is expected to give the whole character and then a.
    const QString line = u"工资ab"_s;
    EXPECT_EQ(AnsiLen(line), 6);
    EXPECT_EQ(AnsiLeft(line, 3), u"工"_s);
    EXPECT_EQ(AnsiRight(line, 3), u" ab"_s);
    EXPECT_EQ(MidByte(line, 4, 3), u"资a"_s);
    EXPECT_EQ(PadRightStr(line, u".", 8), u"工资ab.."_s);
    EXPECT_EQ(ReverseText(line), u"ba资工"_s);
}

TEST(CheckNumLenTest, CutsTheFractionRefusesALongIntegerPartAndFormatsWithTwoDecimals)
{
    struct Case
    {
        QString typed;
        QString text;
        bool cut;
        bool refused;
    };
    // "1.235" has three decimals, so nothing is cut and it rounds to 1.24, while "1.23456" is
    // first cut to 1.234 and gives 1.23. The sign takes one of the 13 places: "-123456789012" just
    // fits.
    const Case cases[] = {
        {u"123.4"_s, u"123.40"_s, false, false},
        {u"1.23456"_s, u"1.23"_s, true, false},
        {u"0.1234"_s, u"0.12"_s, true, false},
        {u"1.235"_s, u"1.24"_s, false, false},
        {u"500"_s, u"500.00"_s, false, false},
        {u"500."_s, u"500.00"_s, false, false},
        {u"1234567890123"_s, u"1234567890123.00"_s, false, false},
        {u"-123456789012.5"_s, u"-123456789012.50"_s, false, false},
        {u"12345678901234"_s, QString(), false, true},
        {u"12345678901234.5"_s, QString(), false, true},
        {u"abc"_s, u"abc"_s, false, false},
    };
    for (const Case& c : cases) {
        const NumLen got = CheckNumLen(c.typed);
        EXPECT_EQ(got.refused, c.refused) << c.typed.toStdString();
        EXPECT_EQ(got.cut, c.cut) << c.typed.toStdString();
        if (!c.refused)
            EXPECT_EQ(got.text, c.text) << c.typed.toStdString();
    }
}

} // namespace
