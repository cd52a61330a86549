#include "payroll/datafilter.h"
#include "payroll/datareplace.h"
#include "payroll/payrollgridmodel.h"
#include "testsupport/dbfixture.h"
#include "testsupport/formuladifferential.h"

#include <gtest/gtest.h>

namespace wj::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using wj::test::FormulaMonth;

std::string str(const QString& s)
{
    return s.toStdString();
}

// The month of wj::test::FormulaMonth; a formula goes into 结果 through the
// month's calculation (计算) and through 数据替换.
class FormulaAgreementTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        month = std::make_unique<FormulaMonth>(db());
        ASSERT_TRUE(month->error().isEmpty()) << str(month->error());
    }

    // What both ways store for person P01, the same whatever the rows hold
    // apart from the items set; "refused" when the way refuses.
    struct Stored
    {
        std::string calculated;
        std::string replaced;
    };
    Stored storedForEveryone(const QString& formula)
    {
        const auto first = [](const FormulaMonth::Outcome& o) {
            return o.refused ? std::string("refused") : str(o.stored.value(0).section(u'=', 1));
        };
        return {first(month->calculated(formula)), first(month->replaced(formula))};
    }

    std::unique_ptr<FormulaMonth> month;
};

// A quotient multiplied back by its divisor is the number it started from:
// a day's pay times the days, truncated, is the month's pay (the evaluator
// once stored 999 for 1000 / 30 × 30 through 计算, and PostgreSQL's numeric,
// dividing at its own precision, 4999 for 5000 / 21.75 × 21.75 through
// 数据替换). Figures that were exact do not move.
TEST_P(FormulaAgreementTest, AQuotientMultipliedBackStaysWholeOnEveryPath)
{
    const struct
    {
        const char16_t* formula;
        const char* pay;      // 基本工资 of every person
        const char* days;     // 出勤天数 of every person
        const char* expected; // stored by both ways, 2 decimals
    } cases[] = {
        {u"int(基本工资/30*30)", "1000", "0", "1000.00"},
        {u"int(基本工资/21.75*21.75)", "4500", "0", "4500.00"},
        {u"int(基本工资/21.75*21.75)", "5000", "0", "5000.00"},
        {u"int(基本工资/21.75*21.75)", "6000", "0", "6000.00"},
        {u"int(基本工资/21.75*21.75)", "8000", "0", "8000.00"},
        {u"int(基本工资/22*22)", "6000", "0", "6000.00"},
        {u"int(基本工资/7*7)", "10", "0", "10.00"},
        {u"int(基本工资/1.005*1.005)", "200", "0", "200.00"},
        {u"int(基本工资/0.07*0.07)", "-20", "0", "-20.00"},
        {u"iff(基本工资/22*22>=基本工资,1,0)", "6000", "0", "1.00"},
        {u"iff(基本工资/30*30=基本工资,1,0)", "1000", "0", "1.00"},
        {u"int(基本工资/30*出勤天数)", "1000", "30", "1000.00"},
        {u"int(基本工资/21.75*出勤天数)", "6000", "21.75", "6000.00"},
        {u"int(基本工资/21.75*出勤天数)", "4500", "21.75", "4500.00"},
        {u"int((出勤天数+基本工资)/21.75*21.75)", "-11", "0", "-11.00"},
        // stored through the item's two decimals, not through int()
        {u"基本工资/3*3", "100", "0", "100.00"},
        // what must not move
        {u"int(基本工资*0.57)", "300", "0", "171.00"},
        {u"int(基本工资/3)", "1000", "0", "333.00"},
        {u"round(基本工资/3,2)", "100", "0", "33.33"},
        {u"int(2.9999)", "0", "0", "2.00"},
        {u"int(基本工资/3*3-0.0001)", "100", "0", "99.00"},
        // what the evaluator refuses, every way refuses
        {u"iff(exp(基本工资/10)>1,1,0)", "1000", "0", "refused"},
        {u"基本工资/(出勤天数-出勤天数)", "1000", "30", "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(QString::fromUtf16(c.formula)) + " at " + c.pay + ", " + c.days);
        ASSERT_TRUE(month->setEveryRow(u"基本工资"_s, QString::fromLatin1(c.pay)));
        ASSERT_TRUE(month->setEveryRow(u"出勤天数"_s, QString::fromLatin1(c.days)));
        const Stored s = storedForEveryone(QString::fromUtf16(c.formula));
        EXPECT_EQ(s.calculated, c.expected);
        EXPECT_EQ(s.replaced, c.expected);
    }
}

// val() reads the text's digits as the evaluator does: the last digit of an
// 18-digit ID number held in a text item (SQLite's REAL kept 15 of them), and
// sixteen nines after the point, which a REAL rounds up to 1.
TEST_P(FormulaAgreementTest, ValReadsEveryDigitOfALongDigitText)
{
    const struct
    {
        const char16_t* formula;
        const char* note; // 备注 of every person
        const char* expected;
    } cases[] = {
        {u"val(备注)-int(val(备注)/10)*10", "110101199003071234", "4.00"},
        {u"val(备注)-int(val(备注)/10)*10", "999999999999999999", "9.00"},
        {u"int(val(\"0.9999999999999999\"))", "", "0.00"},
        {u"int(val(备注))", "0.9999999999999999", "0.00"},
        {u"iff(val(备注)=110101199003071234,1,0)", "110101199003071234", "1.00"},
        {u"iff(val(备注)>110101199003071233,1,0)", "110101199003071234", "1.00"},
        {u"val(备注)*100", " -1.5e1x", "-1500.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(QString::fromUtf16(c.formula)) + " at " + c.note);
        ASSERT_TRUE(month->setEveryRow(u"备注"_s, QString::fromLatin1(c.note)));
        const Stored s = storedForEveryone(QString::fromUtf16(c.formula));
        EXPECT_EQ(s.calculated, c.expected);
        EXPECT_EQ(s.replaced, c.expected);
    }
}

// An amount another program wrote as 170.99999999999997 (shown 171.00; SQLite
// keeps the double as it came) is 171 to every condition, as to a formula.
TEST_P(FormulaAgreementTest, ConditionsJudgeAStoredAmountAsAFormulaDoes)
{
    ASSERT_TRUE(month->setRow(u"P09"_s, u"基本工资"_s, 170.99999999999997));
    const QString pay = u"F_"_s + QString::number(month->itemId(u"基本工资"_s));
    const double held =
        db().scalar(u"SELECT "_s + pay + u" FROM WA_WjData WHERE cPsn_Num = 'P09'"_s).valueOr().toDouble();
    // SQLite holds the double; PostgreSQL's numeric(18,2) rounds it on the way in.
    EXPECT_EQ(held == 171.0, !isSqlite());
    const FormulaMonth::Outcome calculated = month->calculated(u"iff(基本工资=171.00,1,0)"_s);
    ASSERT_FALSE(calculated.refused) << str(calculated.message);
    EXPECT_TRUE(calculated.stored.contains(u"P09=1.00"_s)) << str(calculated.stored.join(u' '));

    // 数据替换 under the condition 基本工资 = 171.00.
    const ChangeWindowData& data = month->data();
    const FilterRow equal{false, u"基本工资"_s, u"="_s, u"171.00"_s};
    DataReplace replace(db(), month->grade(), month->login(), data);
    const DataReplace::Outcome out =
        replace.replace({u"结果"_s, u"7"_s, {equal}}, [](const QString&) { return true; });
    EXPECT_EQ(out.SelState, 1) << str(out.message);
    EXPECT_EQ(out.iReplCount, 1);
    const auto replaced = db().scalar(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = 'P09' AND F_"_s +
                                      QString::number(month->itemId(u"结果"_s)) + u" = 7"_s);
    EXPECT_EQ(replaced.valueOr().toInt(), 1);

    // 数据筛选: the rows the grid shows under each operator.
    QStringList shown;
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
        const shell::CondSql filter =
            BuildDataFilter({FilterRow{false, u"基本工资"_s, QString::fromLatin1(op), u"171"_s}},
                            data.departments(), data.gridItems(), db().dialect());
        ASSERT_TRUE(filter.error.isEmpty()) << str(filter.error);
        PayrollGridModel model(db());
        ASSERT_TRUE(model.open(data.gridQuery(filter)).ok());
        bool found = false;
        for (int r = 0; r < model.rowCount(); ++r)
            found = found || model.text(r, 0) == u"P09";
        shown << QString::fromLatin1(op) + (found ? u":P09"_s : u":-"_s);
    }
    EXPECT_EQ(str(shown.join(u' ')), "=:P09 <>:- <:- >:- <=:P09 >=:P09");
}

// Quotients multiplied back and subtracted or compared, the last digits of
// long digit texts, a rate on an 18-digit number and the widest amounts: each
// way stores the exact figure (worked out by hand for P01, where every row
// holds the values set), or refuses where the figure is past the item's width.
TEST_P(FormulaAgreementTest, ExactArithmeticStoresTheExactFigureOnEveryWay)
{
    const struct
    {
        const char16_t* formula;
        const char* pay;  // 基本工资 of every person
        const char* days; // 出勤天数
        const char* note; // 备注
        const char* expected;
    } cases[] = {
        {u"int(基本工资/30*出勤天数-基本工资)", "1000", "30", "", "0.00"},
        {u"iff(基本工资-基本工资/30*出勤天数>0,0,200)", "1000", "30", "", "200.00"},
        {u"iff(基本工资/30*出勤天数-基本工资=0,1,0)", "1000", "30", "", "1.00"},
        {u"基本工资/30*出勤天数-基本工资*出勤天数/30", "1000", "30", "", "0.00"},
        {u"int((基本工资/21.75*出勤天数-基本工资)*1.5)", "6000", "21.75", "", "0.00"},
        {u"int((基本工资/21.75*出勤天数-基本工资)*1.5)", "4500", "21.75", "", "0.00"},
        {u"基本工资-基本工资/7/3*3*7", "10", "0", "", "0.00"},
        {u"val(备注)-int(val(备注)/100)*100", "0", "0", "6222021234567890123", "23.00"},
        {u"val(备注)-int(val(备注)/10)*10", "0", "0", "6222021234567890123", "3.00"},
        {u"val(备注)*1.05-int(val(备注)*1.05/10)*10", "0", "0", "110101199003071234", "5.70"},
        {u"val(备注)-(val(备注)/1.005*1.005)/7*7", "0", "0", "110101199003071234", "0.00"},
        {u"iff(val(备注)/1.005*1.005=val(备注),1,0)", "0", "0", "110101199003071234", "1.00"},
        {u"基本工资/21.75", "5000000000000.01", "0", "", "229885057471.26"},
        {u"基本工资*100+0.99", "9999999999999.99", "0", "", "999999999999999.99"},
        {u"基本工资*100+0.995", "9999999999999.99", "0", "", "refused (past the item's width: 1000000000000000.00)"},
        // str() as the product prints: no sign on a value that rounds to 0
        {u"len(str(-0.00001))", "0", "0", "", "1.00"},
        {u"iff(str(-0.5)=\"-0.5\",1,0)+iff(str(0.5)=\"0.5\",2,0)", "0", "0", "", "3.00"},
        {u"iff(str(基本工资/3)=\"333.3333\",1,0)", "1000", "0", "", "1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(QString::fromUtf16(c.formula)) + " at " + c.pay + ", " + c.days + ", " + c.note);
        ASSERT_TRUE(month->setEveryRow(u"基本工资"_s, QString::fromLatin1(c.pay)));
        ASSERT_TRUE(month->setEveryRow(u"出勤天数"_s, QString::fromLatin1(c.days)));
        ASSERT_TRUE(month->setEveryRow(u"备注"_s, QString::fromLatin1(c.note)));
        const std::optional<wj::test::FormulaNode> tree =
            wj::test::parseFormula(QString::fromUtf16(c.formula), month->textItems());
        ASSERT_TRUE(tree);
        EXPECT_EQ(str(wj::test::formulaFigure(*tree, month->rows().front(), QDate::currentDate()).shown()),
                  c.expected);
        const std::optional<QString> difference = month->differenceFromReference(*tree);
        EXPECT_FALSE(difference) << str(*difference);
    }
}

// Generated formulas over every function of the language, nested, over rows
// of every kind: every way (计算, 数据替换 set-based and row by row) stores the
// figure the generator's own exact arithmetic gives, or refuses where a row
// refuses; where a root or an exponential is not exact the ways agree. A
// longer run of other seeds: bench/formulaagreement_bench.
TEST_P(FormulaAgreementTest, GeneratedFormulasStoreTheExactFigureOnEveryWay)
{
    wj::test::FormulaGenerator generate(20240315);
    int exact = 0;
    const int formulas = 120;
    for (int i = 0; i < formulas; ++i) {
        const wj::test::FormulaNode formula = generate.next();
        const std::optional<QString> difference = month->differenceFromReference(formula);
        EXPECT_FALSE(difference) << str(*difference);
        exact += month->lastExpected() == wj::test::ReferenceFigure::Kind::Stored ? 1 : 0;
    }
    // Most of the seed's formulas have exact figures: the comparison is of figures.
    EXPECT_GT(exact, formulas / 2);
}

WJ_INSTANTIATE_DB_TEST(FormulaAgreementTest);

} // namespace
} // namespace wj::payroll::test
