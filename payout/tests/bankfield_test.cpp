/*
 * Checks how FieldRules turns one raw cell into the text of its bank file column, and whether that
 * text fits. Small helpers build the method, the column and the value, and a table of cases runs
 * them through format, comparing both the text and the fits flag. Two further tests cover amounts
 * at the ends of the Currency range and the rounding done by fixedText.
 */
#include "payout/bankfield.h"

#include <gtest/gtest.h>

#include <limits>

namespace wj::payout::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

// A literal that does not parse is reported with its text, but the test goes on: the ASSERT macros
// need a function returning void, and this one returns the amount.
Currency amount(const char* text)
{
    bool ok = false;
    const Currency c = Currency::fromText(QString::fromUtf8(text), &ok);
    EXPECT_TRUE(ok) << text;
    return c;
}

// The file type is set to Txt because these settings have to take effect: the dBase case below,
// built from the same kind of method, expects the plain format. The text fill members keep their
// defaults.
BankMethod numbers(bool fill, int code, bool grouping, bool point)
{
    BankMethod m;
    m.fileType = BankMethod::Txt;
    m.numberFill = fill;
    m.numberFillCode = code;
    m.grouping = grouping;
    m.dot = point;
    return m;
}

// Only the text fill is set; the file type and the number settings keep the defaults of
// BankMethod.
BankMethod texts(bool fill, int code)
{
    BankMethod m;
    m.textFill = fill;
    m.textFillCode = code;
    return m;
}

// Twelve wide with two decimals unless a case says otherwise. The cases about short fields pass a
// smaller width, such as 3, where .50 fits and 1.50 does not.
BankColumn numeric(int w = 12, int d = 2)
{
    BankColumn c;
    c.name = u"金额"_s;
    c.type = 0;
    c.length = w;
    c.dot = d;
    c.content = u"实发合计"_s;
    c.single = false;
    c.table = u"WA_WjData"_s;
    c.record = u"F_3"_s;
    return c;
}

// An empty record makes a fixed text column: single is true and no table is named. With a record,
// the column reads that field of WA_psn.
BankColumn character(const QString& content, const QString& record, int w)
{
    BankColumn c;
    c.name = content;
    c.type = 1;
    c.length = w;
    c.content = content;
    c.single = record.isEmpty();
    c.table = record.isEmpty() ? QString() : u"WA_psn"_s;
    c.record = record;
    return c;
}

// The cases fill the members by position, so their order matters. Where fits is false, text is the
// whole uncut value, as with the nine digits of an account in a field of 8. totalRow comes last
// with a default, so only the total row case has to give it.
struct FieldCase
{
    const char* what;
    std::optional<BankMethod> method; // empty: no method row
    int iBw;
    BankColumn column;
    RawCell value;
    const char* text; // "␣" stands for a blank
    bool fits;
    bool totalRow = false;
};

RawCell num(const char* t)
{
    return RawCell::ofNumber(amount(t));
}

RawCell txt(const char* t)
{
    return RawCell::ofText(QString::fromUtf8(t).replace(u'␣', u' '));
}

// Every row of the formatting's edge-case table, plus the cases the pay-out
// decisions add: values that would change in their field are refused, names,
// accounts and other texts are cut or filled as their rules say.
TEST(BankFieldTest, CellsBecomeTheTextsTheBankFileCarries)
{
    const BankMethod blankGroupPoint = numbers(true, 1, true, true);
    const BankMethod blankPoint = numbers(true, 1, false, true);
    const BankMethod blankNoPoint = numbers(true, 1, false, false);
    const BankMethod zeroGroupPoint = numbers(true, 0, true, true);
    const BankMethod zeroPoint = numbers(true, 0, false, true);
    const BankMethod zeroNoPoint = numbers(true, 0, false, false);
    const BankMethod groupPoint = numbers(false, 0, true, true);
    const BankMethod point = numbers(false, 0, false, true);
    const BankMethod noPoint = numbers(false, 0, false, false);
    BankMethod dbf = point;
    dbf.fileType = BankMethod::Dbf;
    // Widths count GBK bytes, two for a Chinese character. The name 张三丰 takes 6 bytes and the
    // field holds 5, so a cut leaves two characters in 4 bytes and one byte over, which stays
    // unused or becomes a blank.
    const BankColumn name = character(u"人员姓名"_s, u"cPsn_Name"_s, 5);
    const BankColumn account = character(u"账号"_s, u"cAccount"_s, 8);
    const BankColumn number = character(u"人员编号"_s, u"cPsn_Num"_s, 4);
    const BankColumn unit = character(u"1234"_s, {}, 6);

    // Filled amounts come out one character shorter than the column: at width 12, 1234.50 gets
    // four zeros and makes 11 characters, and at width 10 it gets two blanks and makes 9. That is
    // why 1,234,567.50, exactly 12 characters long, is refused in a filled column of 12. The zero
    // pattern of an empty cell, 0,000,000.00, uses the full 12.
    const std::vector<FieldCase> cases{
        {"blank fill, grouping, point", blankGroupPoint, 0, numeric(), num("1234.5"), "␣␣␣1,234.50", true},
        {"the first digit would be lost", blankGroupPoint, 0, numeric(), num("1234567.5"), "1,234,567.50", false},
        {"comma after the minus removed", blankGroupPoint, 0, numeric(), num("-234.5"), "␣␣␣␣-234.50", true},
        {"blank fill, zero", blankPoint, 0, numeric(), num("0"), "␣␣␣␣␣␣␣0.00", true},
        {"blank fill, W 10", blankPoint, 0, numeric(10), num("1234.5"), "␣␣1234.50", true},
        {"blank fill, W 10, no point", blankNoPoint, 0, numeric(10), num("1234.5"), "␣␣␣123450", true},
        {"zero fill, grouping", zeroGroupPoint, 0, numeric(), num("1234.5"), "0001,234.50", true},
        {"zero fill, commas in the zeros", zeroGroupPoint, 0, numeric(), num("100"), "00000100.00", true},
        {"zero fill", zeroPoint, 0, numeric(), num("1234.5"), "00001234.50", true},
        {"zero fill, no point", zeroNoPoint, 0, numeric(), num("1234.5"), "00000123450", true},
        {"zero fill loses the sign", zeroPoint, 0, numeric(), num("-234.5"), "-234.50", false},
        {"grouping only", groupPoint, 0, numeric(), num("1234.5"), "1,234.50", true},
        {"point only", point, 0, numeric(), num("1234.5"), "1234.50", true},
        {"point only, D 0", point, 0, numeric(12, 0), num("1234.5"), "1235.", true},
        {"no point", noPoint, 0, numeric(), num("1234.5"), "123450", true},
        {"plain: no method", std::nullopt, 0, numeric(), num("1234.5"), "1234.50", true},
        {"plain: dBase", dbf, 0, numeric(), num("-1234.5"), "-1234.50", true},
        {"plain: W 3 D 2 keeps .50", std::nullopt, 0, numeric(3), num("0.5"), ".50", true},
        {"plain: W 3 D 2 refuses 1.5", std::nullopt, 0, numeric(3), num("1.5"), "1.50", false},
        {"plain: a non-number", std::nullopt, 0, numeric(), txt("abc"), "abc", false},
        {"plain: long account refused", std::nullopt, 0, account, txt("123456789"), "123456789", false},
        {"plain: long number keeps its end", std::nullopt, 0, number, txt("000123"), "0123", true},
        {"plain: name keeps its start", std::nullopt, 0, name, txt("张三丰"), "张三", true},
        {"plain: trimmed", std::nullopt, 0, number, txt("␣12␣"), "12", true},
        {"text fill: name cut gets a blank", texts(true, 0), 0, name, txt("张三丰"), "张三␣", true},
        {"text fill: short name padded", texts(true, 0), 0, name, txt("李四"), "李四␣", true},
        {"no text fill: name keeps its end", texts(false, 0), 0, name, txt("张三丰"), "␣三丰", true},
        {"account, zeros in front", texts(true, 0), 0, account, txt("1234"), "00001234", true},
        {"account, blanks after", texts(true, 1), 1, account, txt("1234"), "1234␣␣␣␣", true},
        {"account too long refused", texts(true, 1), 1, account, txt("123456789"), "123456789", false},
        {"other text filled in front", texts(true, 1), 1, unit, txt("AB"), "␣␣␣␣AB", true},
        {"other text cut to its end", texts(true, 0), 0, unit, txt("ABCDEFGH"), "CDEFGH", true},
        {"empty, zero pattern", zeroGroupPoint, 0, numeric(), RawCell::empty(), "0,000,000.00", true},
        {"empty, places", blankGroupPoint, 0, numeric(), RawCell::empty(), "␣␣␣␣␣␣␣␣␣␣␣␣", true},
        {"empty, plain format", point, 0, numeric(12, 3), RawCell::empty(), "0.000", true},
        {"empty, zeros", texts(true, 0), 0, unit, RawCell::empty(), "000000", true},
        {"empty, blanks", texts(true, 1), 0, unit, RawCell::empty(), "␣␣␣␣␣␣", true},
        {"empty, no layout", texts(false, 0), 0, unit, RawCell::empty(), "", true},
        {"total row not cut", blankGroupPoint, 0, numeric(), num("1234567.5"), "1,234,567.50", true, true},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FieldRules rules(c.method, c.iBw);
        const FieldRules::Cell cell = rules.format(c.column, c.value, c.totalRow);
        QString expected = QString::fromUtf8(c.text);
        expected.replace(u'␣', u' ');
        // Both sides are compared as UTF-8, so a mismatch prints as readable text.
        EXPECT_EQ(cell.text.toStdString(), expected.toStdString());
        EXPECT_EQ(cell.fits, c.fits);
    }
}

// The ends of the amount range, rounded to fewer decimals, lie outside it: in a
// field too short they are refused like any amount that does not fit.
TEST(BankFieldTest, TheEndsOfTheAmountRangeAreRefusedInAShortField)
{
    // A raw unit is a ten-thousandth, so the top is 922337203685477.5807. Rounded to no decimals
    // it becomes 922337203685478, and to one decimal 922337203685477.6, both above what a Currency
    // can hold. The formatting therefore cannot put the rounded value back into a Currency.
    const Currency top = Currency::fromRaw(std::numeric_limits<qint64>::max());
    const Currency bottom = Currency::fromRaw(std::numeric_limits<qint64>::min());
    const std::optional<BankMethod> none;
    // The refused text keeps its decimal point even where the method writes none, as in the zero
    // filled case. The last case passes the amount as a text: in a numeric column it is read as a
    // number and grouped like one.
    const struct
    {
        const char* what;
        std::optional<BankMethod> method;
        BankColumn column;
        RawCell value;
        const char* text;
    } cases[] = {
        {"top, no method, 0 decimals", none, numeric(8, 0), RawCell::ofNumber(top), "922337203685478."},
        {"bottom, no method, 1 decimal", none, numeric(8, 1), RawCell::ofNumber(bottom), "-922337203685477.6"},
        {"top, point written", numbers(false, 0, false, true), numeric(8, 1), RawCell::ofNumber(top),
         "922337203685477.6"},
        {"bottom, zero filled", numbers(true, 0, false, false), numeric(8, 0), RawCell::ofNumber(bottom),
         "-922337203685478."},
        {"top as a text", numbers(false, 0, true, true), numeric(8, 0),
         RawCell::ofText(u"922337203685477.5807"_s), "922,337,203,685,478."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FieldRules::Cell cell = FieldRules(c.method, 0).format(c.column, c.value);
        EXPECT_FALSE(cell.fits);
        EXPECT_EQ(cell.text.toStdString(), c.text);
    }
}

// The amount 1.005 lies exactly halfway and goes to 1.01, which a binary double would miss, as it
// stores slightly less than 1.005. A negative amount that rounds to zero loses its minus sign. The
// fourth argument, 0 here, drops the zero before the point, giving .50. Six decimals exceed the
// four a Currency stores, so 1234567.891 is padded with zeros.
TEST(BankFieldTest, FixedTextRoundsHalfAwayFromZero)
{
    EXPECT_EQ(fixedText(amount("1.005"), 2, false), u"1.01"_s);
    EXPECT_EQ(fixedText(amount("-1.005"), 2, false), u"-1.01"_s);
    EXPECT_EQ(fixedText(amount("-0.004"), 2, false), u"0.00"_s);
    EXPECT_EQ(fixedText(amount("0.5"), 2, true, 0), u".50"_s);
    EXPECT_EQ(fixedText(amount("1234567.891"), 6, true), u"1,234,567.891000"_s);
}

} // namespace
} // namespace wj::payout::test
