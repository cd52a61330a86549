// The exact reference the generated formulas are held to
// (testsupport/formulareference.h): its figures follow from the arithmetic
// itself, not from the product.
#include "testsupport/formuladifferential.h"
#include "testsupport/formulareference.h"

#include <gtest/gtest.h>

namespace wj::test {
namespace {

using namespace Qt::Literals::StringLiterals;

std::string str(const QString& s)
{
    return s.toStdString();
}

const QSet<QString> kTextItems{u"备注"_s, u"编号"_s};

ReferenceRow row(const QString& pay, const QString& note = {})
{
    return {u"P01"_s, u"办公室"_s, u"工人"_s, {{u"基本工资"_s, pay}, {u"备注"_s, note}}};
}

// The figure, "refused (…)" or "inexact (…)".
std::string figure(const QString& formula, const ReferenceRow& r)
{
    const std::optional<FormulaNode> tree = parseFormula(formula, kTextItems);
    if (!tree)
        return "unparsed";
    return str(formulaFigure(*tree, r, QDate(2024, 3, 15)).shown());
}

std::string kind(const QString& formula, const ReferenceRow& r)
{
    const std::string f = figure(formula, r);
    return f.substr(0, f.find(' '));
}

// cents as the item shows them: "-12.05".
std::string cents(qint64 c)
{
    const qint64 a = c < 0 ? -c : c;
    return (c < 0 ? "-" : "") + std::to_string(a / 100) + '.' + (a % 100 < 10 ? "0" : "") + std::to_string(a % 100);
}

TEST(FormulaReference, AQuotientMultipliedBackIsExactlyTheNumberItCameFrom)
{
    const char* amounts[] = {"1000", "4500", "0.01", "-20", "123456.78", "9999999999999.99", "-9999999999999.99",
                             "6222021234567890123", "110101199003071234"};
    const char* divisors[] = {"30", "21.75", "22", "7", "1.005", "0.07", "3", "0.57"};
    for (const char* x : amounts)
        for (const char* d : divisors) {
            SCOPED_TRACE(std::string(x) + " by " + d);
            const ReferenceRow r = row(QString::fromLatin1(x));
            const QString by = QString::fromLatin1(d);
            EXPECT_EQ(figure(u"基本工资/"_s + by + u"*"_s + by + u"-基本工资"_s, r), "0.00");
            EXPECT_EQ(figure(u"iff(基本工资/"_s + by + u"*"_s + by + u"=基本工资,1,0)"_s, r), "1.00");
            EXPECT_EQ(figure(u"int(基本工资/"_s + by + u"*30-基本工资*30/"_s + by + u")"_s, r), "0.00");
            EXPECT_EQ(figure(u"基本工资/"_s + by + u"/7*7*"_s + by + u"-基本工资"_s, r), "0.00");
        }
}

// Every digit of 15 to 19 digit texts: printed back whole by str(), the last
// two by the remainder of 100 (floored: a negative number's is positive).
TEST(FormulaReference, ValKeepsEveryDigitOfALongDigitText)
{
    for (const char* digits : {"123456789012345", "999999999999999999", "110101199003071234", "6222021234567890123",
                               "-6222021234567890123", "9223372036854775807"}) {
        SCOPED_TRACE(digits);
        const ReferenceRow r = row(u"0"_s, QString::fromLatin1(digits));
        EXPECT_EQ(figure(u"iff(str(val(备注))=备注,1,0)"_s, r), "1.00");
        const qint64 v = QByteArray(digits).toLongLong();
        EXPECT_EQ(figure(u"val(备注)-int(val(备注)/100)*100"_s, r), cents((v % 100 + 100) % 100 * 100));
        EXPECT_EQ(figure(u"iff(val(备注)-1<val(备注),1,0)"_s, r), "1.00");
    }
    const struct
    {
        const char* note;
        const char* expected;
    } leading[] = {{" -1.5e1x", "-15.00"}, {"abc", "0.00"},   {"1e5", "100000.00"}, {".5", "0.50"},
                   {"5.", "5.00"},        {"+3", "3.00"},    {"\t 2e-2", "0.02"},   {"-", "0.00"},
                   {"1e", "1.00"},        {"12.5abc", "12.50"}, {"", "0.00"}};
    for (const auto& c : leading)
        EXPECT_EQ(figure(u"val(备注)"_s, row(u"0"_s, QString::fromLatin1(c.note))), c.expected) << c.note;
}

// round() and the store both round half away from zero, wherever the half falls.
TEST(FormulaReference, RoundingIsHalfAwayFromZero)
{
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        // k + 0.5 and k + 0.005 (as (2k+1)/2 and (2k+1)/200), either sign.
        const QString half = u"("_s + QString::number(2 * k + 1) + u"/2)"_s;
        EXPECT_EQ(figure(u"round"_s + half, row(u"0"_s)), cents((k + 1) * 100));
        EXPECT_EQ(figure(u"round(-"_s + half + u")"_s, row(u"0"_s)), cents(-(k + 1) * 100));
        const QString cent = QString::number(2 * k + 1) + u"/200"_s;
        EXPECT_EQ(figure(cent, row(u"0"_s)), cents(k + 1));
        EXPECT_EQ(figure(u"-"_s + cent, row(u"0"_s)), cents(-(k + 1)));
        EXPECT_EQ(figure(u"(2*"_s + QString::number(k) + u"+0.99999)/200"_s, row(u"0"_s)), cents(k));
        EXPECT_EQ(figure(u"round("_s + cent + u"*100,0)/100"_s, row(u"0"_s)), cents(k + 1));
    }
    // The places argument taken whole toward zero, within 0 to 18.
    EXPECT_EQ(figure(u"round(1.2345,2.9)"_s, row(u"0"_s)), "1.23");
    EXPECT_EQ(figure(u"round(1.5,-1)"_s, row(u"0"_s)), "2.00");
    EXPECT_EQ(figure(u"round(1.5,-0.9)"_s, row(u"0"_s)), "2.00");
    EXPECT_EQ(figure(u"round(2/3,25)*3"_s, row(u"0"_s)), "2.00");
    EXPECT_EQ(figure(u"int(round(2/3,25)*3000000000000000000)"_s, row(u"0"_s)),
              "refused (past the item's width: 2000000000000000001.00)");
}

// Fixed formulas whose figures follow from their arithmetic; what refuses;
// what depends on a root or an exponential that is not exact.
TEST(FormulaReference, FixedFormulas)
{
    const struct
    {
        const char16_t* formula;
        const char* pay; // 基本工资
        const char* note; // 备注
        const char* expected;
    } cases[] = {
        {u"int(-0.5)", "0", "", "-1.00"},
        {u"int(2.9999)+int(-2.0001)", "0", "", "-1.00"},
        {u"abs(-基本工资)", "12.5", "", "12.50"},
        {u"-(-基本工资)*2", "0.125", "", "0.25"},
        {u"基本工资*0.1+iff(人员类别=\"工人\",200,0)", "1000", "", "300.00"},
        {u"iff(部门=\"办公室\",1,0)+iff(部门<>\"办公室\",2,0)+iff(人员类别<>\"工人\",4,0)", "0", "", "1.00"},
        {u"iff(1<2 or 1/0=1,4,5)", "0", "", "4.00"},
        {u"iff(1>2 and 1/0=1,4,5)", "0", "", "5.00"},
        {u"iff(1>2,sqr(2),3)", "0", "", "3.00"},
        {u"iff(基本工资,7,8)", "0.01", "", "7.00"},
        {u"iff(\"ABC\"=\"abc\",1,0)+iff(\"a\"<\"B\",2,0)", "0", "", "3.00"},
        {u"len(\"Ab中文\")+len(trim(\" x \"))", "0", "", "5.00"},
        {u"len(substr(\"abcdef\",-1,4))", "0", "", "2.00"},
        {u"val(substr(备注,2.9,3.9))", "0", "6222021234567890123", "222.00"},
        {u"day(\"\")+month(\"2024-03-15\")*100+year(\"2024-03-15\")", "0", "", "2324.00"},
        {u"day()+month()*100", "0", "", "315.00"},
        {u"len(str(-0.00001))", "0", "", "1.00"},
        {u"iff(str(-0.5)=\"-0.5\",1,0)", "0", "", "1.00"},
        {u"val(str(2/3)+\"1\")", "0", "", "0.67"},
        {u"val(str(-2/3))*10000", "0", "", "-6667.00"},
        {u"sqr(0.25)+sqr(基本工资)", "1000000", "", "1000.50"},
        {u"exp(0)", "0", "", "1.00"},
        {u"1/0", "0", "", "refused (division by zero)"},
        {u"1/(基本工资-基本工资)", "1000", "", "refused (division by zero)"},
        {u"sqr(-4)", "0", "", "refused (sqr() of a negative number)"},
        {u"len(substr(\"abc\",1,-1))", "0", "", "refused (substr() of a negative length)"},
        {u"day(\"2024-02-30\")", "0", "", "refused (day() of an invalid date)"},
        {u"sqr(2)", "0", "", "inexact (sqr())"},
        {u"int(sqr(基本工资)*sqr(基本工资)-基本工资)", "2", "", "inexact (sqr())"},
        {u"exp(基本工资/1000)", "1", "", "inexact (exp())"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(figure(QString::fromUtf16(c.formula), row(QString::fromLatin1(c.pay), QString::fromLatin1(c.note))),
                  c.expected)
            << str(QString::fromUtf16(c.formula));
    // A row without a department or category compares false either way.
    EXPECT_EQ(figure(u"iff(部门=\"办公室\" or 部门<>\"办公室\" or 人员类别<>\"工人\",1,0)"_s,
                     {u"P01"_s, {}, {}, {}}),
              "0.00");
    EXPECT_EQ(kind(u"基本工资*基本工资*基本工资"_s, row(u"9999999999999.99"_s)), "inexact");
}

// The trees the generator makes come back from their text unchanged, so the
// product parses the formula the reference computes.
TEST(FormulaReference, GeneratedFormulasReadBackAsTheirTrees)
{
    FormulaGenerator generate(7);
    for (int i = 0; i < 300; ++i) {
        const QString text = render(generate.next());
        const std::optional<FormulaNode> back = parseFormula(text, kTextItems);
        ASSERT_TRUE(back) << str(text);
        EXPECT_EQ(str(render(*back)), str(text));
    }
}

} // namespace
} // namespace wj::test
