/*
 * Runs the income declaration against a small payroll year and checks who is listed, what the
 * cells and totals show and which messages stop the build. A test changes options, columns or rows
 * through the helpers, calls Sds_Calc, or InitHeaderPayRate for a refill from the items grid, and
 * compares the DeclarationBuild it gets back. The expected figures rest on the rows SetUp writes,
 * and cell positions on the five columns of a new account followed by the added ones, so a change
 * to either shifts several tests.
 */
#include "tax/declarationreport.h"
#include "tax/tests/declarationfixture.h"

#include <gtest/gtest.h>

namespace wj::tax::test {
namespace {

// Persons inserted out of number order; the range is the year, the threshold 120000:
// 001 reaches it exactly with two tax rows, 002 changed department from 01 to 02
// in month 3, 003 has payroll but no tax rows, 004 stays a cent below, 005 is
// stopped in every month.
class DeclarationReportTest : public DeclarationTest
{
protected:
    void SetUp() override
    {
        DeclarationTest::SetUp();
        if (IsSkipped())
            return;
        // The item has to exist before the payroll rows, because its id names the F_ column they
        // write to. The tests build that name from the id for the same reason.
        builder->number(u"奖金"_s);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        bonus = builder->itemId(u"奖金"_s);
        filePerson(u"005"_s, u"孙七"_s, u"01"_s);
        filePerson(u"002"_s, u"李四"_s, u"02"_s);
        filePerson(u"001"_s, u"张三"_s, u"01"_s);
        filePerson(u"003"_s, u"王五"_s, u"01"_s);
        filePerson(u"004"_s, u"赵六"_s, u"01"_s);
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cMemo = '外派' WHERE cPsn_Num = '001'"_s));
        payrollRow(u"001"_s, u"张三"_s, 1, u"01"_s, {{bonus, 100}});
        // The Null must add nothing: the bonus of 001 stays 100.00 over both months.
        payrollRow(u"001"_s, u"张三"_s, 2, u"01"_s, {{bonus, QVariant()}});
        payrollRow(u"002"_s, u"李四"_s, 1, u"01"_s);
        payrollRow(u"002"_s, u"李四"_s, 2, u"01"_s);
        payrollRow(u"002"_s, u"李四"_s, 3, u"02"_s);
        payrollRow(u"003"_s, u"王五"_s, 1, u"01"_s, {{bonus, 500}});
        payrollRow(u"004"_s, u"赵六"_s, 1, u"01"_s);
        payrollRow(u"005"_s, u"孙七"_s, 1, u"01"_s, {}, 1);
        // Over both months 001 has 60000 + 60000 = 120000 taxable and 1000 + 2000.5 = 3000.50 tax.
        // The rates differ, so a rate added up by mistake would show as 45.
        taxRow(u"001"_s, u"张三"_s, 1, 62000, 60000, 20, 1000);
        taxRow(u"001"_s, u"张三"_s, 2, 62000, 60000, 25, 2000.5);
        taxRow(u"002"_s, u"李四"_s, 1, 132000, 130000, 30, 1234.5);
        taxRow(u"004"_s, u"赵六"_s, 1, 121999.99, 119999.99, 30, 900);
        // Far above the threshold, so that nothing but the stopped payroll row can keep 005 off
        // the list.
        taxRow(u"005"_s, u"孙七"_s, 1, 302000, 300000, 45, 9000);
        // The business month has tax rows: the month check passes.
        taxRow(u"001"_s, u"张三"_s, Month, 0, 0, 0, 0);
        // The range ends before the business month, which keeps the zero row above out of the
        // figures.
        setOption(u"bPayEnd"_s, u"4"_s);
    }

    // A sum of "√" marks a column to be totalled, and a check of "0" an unticked one. Ids start at
    // 6 in the tests because a new account already holds five columns.
    void addColumn(int id, const QString& name, const QString& table, const QString& field,
                   const QString& sum, const QString& check = u"1"_s)
    {
        ASSERT_TRUE(
            db().execute(u"INSERT INTO WA_RatePayItems (RateID, RateName, RateTable, RateField, RateIsSum, "
                         "RateAlign, RateDefault, RateCheck) VALUES (?, ?, ?, ?, ?, '7', '0', ?)"_s,
                         {id, name, table, field, sum, check}));
    }

    // Each call gives a new report, so no state of an earlier build carries over. The refill test
    // keeps one in a variable because it builds on it twice.
    DeclarationReport report(const shell::AuthList& depts = shell::AuthList::all(),
                             const shell::AuthList& items = shell::AuthList::all())
    {
        return DeclarationReport(*declStore, {u"001"_s, Month, depts, items});
    }

    static QStringList numbers(const DeclarationBuild& b)
    {
        // Position 1 is the person's number as long as the year column stands first.
        QStringList out;
        for (const QStringList& r : b.grid.persons)
            out << r.value(1);
        return out;
    }

    int bonus = 0;
};

TEST_P(DeclarationReportTest, WhoIsListed)
{
    struct Case
    {
        const char* name;
        QList<std::pair<QString, QString>> options;
        shell::AuthList depts;
        QStringList listed;
    };
    const QString bonusSetting = u"WA_WjData.F_"_s + QString::number(bonus);
    // Beginning in month 2 leaves 001 with 60000, above 50000, while 002 has payroll in months 2
    // and 3 but its only tax row in month 1. With the bonus as the amount, 001 meets 100 exactly,
    // and 003 is missing despite its 500 because it has no tax rows. For department 01, 002 drops
    // out since its row of month 3 is in 02.
    const QList<Case> cases = {
        {"the threshold is inclusive", {}, shell::AuthList::all(), {u"001"_s, u"002"_s}},
        {"a cent above 001's sum", {{u"bPayMaxMoney"_s, u"120001"_s}}, shell::AuthList::all(), {u"002"_s}},
        {"begin after end", {{u"bPayBegin"_s, u"4"_s}, {u"bPayEnd"_s, u"1"_s}}, shell::AuthList::all(), {}},
        {"no tax rows in the range",
         {{u"bPayBegin"_s, u"2"_s}, {u"bPayMaxMoney"_s, u"50000"_s}},
         shell::AuthList::all(),
         {u"001"_s}},
        {"a payroll item as the amount",
         {{u"bPayOne"_s, bonusSetting}, {u"bPayMaxMoney"_s, u"100"_s}},
         shell::AuthList::all(),
         {u"001"_s}},
        {"the department of the latest row", {}, shell::AuthList::departments({u"01"_s}), {u"001"_s}},
        {"a department he may not see", {}, shell::AuthList::departments({u"0101"_s}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four options are set anew before a case overrides some, so the cases do not depend
        // on their order.
        setOption(u"bPayBegin"_s, u"1"_s);
        setOption(u"bPayEnd"_s, u"4"_s);
        setOption(u"bPayMaxMoney"_s, u"120000"_s);
        setOption(u"bPayOne"_s, u"wa_sds.yIncomForTax"_s);
        for (const auto& [name, value] : c.options)
            setOption(name, value);
        const DeclarationBuild b = report(c.depts).Sds_Calc();
        // An empty list is still Shown; NoData is kept for the month check.
        ASSERT_EQ(b.outcome, DeclarationBuild::Outcome::Shown)
            << (b.message ? b.message->text.toStdString() : "");
        EXPECT_EQ(numbers(b), c.listed);
        // The totals row is there exactly when somebody is listed.
        EXPECT_EQ(b.grid.totals.isEmpty(), c.listed.isEmpty());
    }
}

TEST_P(DeclarationReportTest, CellsTotalsAndUntickedColumns)
{
    // The columns draw on the department, tax, payroll and person tables. The unticked one and the
    // one whose field does not exist have to keep their titles and show empty cells, without
    // stopping the build.
    addColumn(6, u"部门名称"_s, u"department"_s, u"cdepname"_s, {});
    addColumn(7, u"收入额合计"_s, u"wa_sds"_s, u"yIncom_sum"_s, u"√"_s, u"0"_s);
    addColumn(8, u"税率"_s, u"wa_sds"_s, u"iRate_tax"_s, u"√"_s);
    addColumn(9, u"奖金"_s, u"WA_WjData"_s, u"F_"_s + QString::number(bonus), u"√"_s);
    addColumn(10, u"备注"_s, u"wa_psn"_s, u"cMemo"_s, {});
    addColumn(11, u"不存在"_s, u"wa_psn"_s, u"cNoSuch"_s, {});
    const DeclarationBuild b = report().Sds_Calc();
    ASSERT_EQ(b.outcome, DeclarationBuild::Outcome::Shown)
        << (b.message ? b.message->text.toStdString() : "");
    QStringList titles;
    for (const DeclarationColumn& c : b.grid.columns)
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{u"税款所属期"_s, u"人员编号"_s, u"人员姓名"_s, u"应纳税所得额"_s,
                                   u"扣缴所得税额"_s, u"部门名称"_s, u"收入额合计"_s, u"税率"_s, u"奖金"_s,
                                   u"备注"_s, u"不存在"_s}));
    // Person 002 has three payroll rows and one tax row: a plain join of the two would turn
    // 130000.00 into 390000.00.
    const QList<QStringList> expected = {
        {u"2024"_s, u"001"_s, u"张三"_s, u"120000.00"_s, u"3000.50"_s, u"办公室"_s, QString(), u"25.00"_s,
         u"100.00"_s, u"外派"_s, QString()},
        // Listed once, in the department of its latest row, its tax rows counted once.
        {u"2024"_s, u"002"_s, u"李四"_s, u"130000.00"_s, u"1234.50"_s, u"车间"_s, QString(), u"30.00"_s,
         QString(), QString(), QString()},
    };
    EXPECT_EQ(b.grid.persons, expected);
    // The taxable amounts give 120000 + 130000 = 250000 and the taxes 3000.50 + 1234.50 = 4235.
    // The rate shows the higher of 25 and 30, not their sum.
    EXPECT_EQ(b.grid.totals,
              (QStringList{QString(), u"合计"_s, QString(), u"250000.00"_s, u"4235.00"_s, QString(),
                           QString(), u"30.00"_s, u"100.00"_s, QString(), QString()}));
    // SetUp sets only the end, so the 1 is the begin month a new account starts with.
    EXPECT_EQ(b.beginMonth, 1);
    EXPECT_EQ(b.endMonth, 4);
}

TEST_P(DeclarationReportTest, AThresholdMetToTheCentIsReachedOnEveryBackend)
{
    // Four months that make exactly 120000.00, in taxable income and in the bonus.
    filePerson(u"006"_s, u"周八"_s, u"01"_s);
    // The running sums are 65077.87, 94420.49 and 120000.00. Most such amounts have no exact
    // binary form, so a sum of doubles can end a hair below the threshold; the person has to be
    // listed all the same.
    const QList<double> cents = {31897.42, 33180.45, 29342.62, 25579.51};
    for (int m = 1; m <= 4; ++m) {
        payrollRow(u"006"_s, u"周八"_s, m, u"01"_s, {{bonus, cents[m - 1]}});
        // The income is 0, so only the taxable amount can reach the threshold.
        taxRow(u"006"_s, u"周八"_s, m, 0, cents[m - 1], 10, 1);
    }
    const QString bonusSetting = u"WA_WjData.F_"_s + QString::number(bonus);
    // By the bonus 006 stands alone, since 001 has 100 and 003 has 500.
    const QList<std::pair<QString, QStringList>> cases = {
        {u"wa_sds.yIncomForTax"_s, {u"001"_s, u"002"_s, u"006"_s}},
        {bonusSetting, {u"006"_s}},
    };
    for (const auto& [setting, listed] : cases) {
        SCOPED_TRACE(setting.toStdString());
        setOption(u"bPayOne"_s, setting);
        const DeclarationBuild b = report().Sds_Calc();
        ASSERT_EQ(b.outcome, DeclarationBuild::Outcome::Shown)
            << (b.message ? b.message->text.toStdString() : "");
        EXPECT_EQ(numbers(b), listed);
    }
}

TEST_P(DeclarationReportTest, APersonEnteredTwiceIsOneRowCountedOnce)
{
    // 张三 twice, 李四 a second time untaxed: the persons and totals of a single entry each.
    // The second 张三 has no memo: the entry that has one shows.
    filePerson(u"001"_s, u"张三"_s, u"01"_s);
    filePerson(u"002"_s, u"李四"_s, u"01"_s);
    // Both entries share the number, so the department picks out the second one; the first is
    // filed in 02.
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET bTaxBz = 0 WHERE cPsn_Num = '002' AND cDept_num = '01'"_s));
    addColumn(6, u"备注"_s, u"wa_psn"_s, u"cMemo"_s, {});
    const DeclarationBuild b = report().Sds_Calc();
    ASSERT_EQ(b.outcome, DeclarationBuild::Outcome::Shown)
        << (b.message ? b.message->text.toStdString() : "");
    // Counting the two entries of 001 separately would double its figures to 240000.00 and
    // 6001.00.
    const QList<QStringList> expected = {
        {u"2024"_s, u"001"_s, u"张三"_s, u"120000.00"_s, u"3000.50"_s, u"外派"_s},
        {u"2024"_s, u"002"_s, u"李四"_s, u"130000.00"_s, u"1234.50"_s, QString()},
    };
    EXPECT_EQ(b.grid.persons, expected);
    EXPECT_EQ(b.grid.totals,
              (QStringList{QString(), u"合计"_s, QString(), u"250000.00"_s, u"4235.00"_s, QString()}));
}

TEST_P(DeclarationReportTest, AnItemColumnHeMayNotSeeStaysEmptyAndAnAmountHeMayNotSeeRefuses)
{
    addColumn(6, u"奖金"_s, u"WA_WjData"_s, u"F_"_s + QString::number(bonus), u"√"_s);
    // The operator may see item 3 alone, so the test needs the bonus to have another id.
    DeclarationBuild b = report(shell::AuthList::all(), shell::AuthList::items({3})).Sds_Calc();
    ASSERT_EQ(b.outcome, DeclarationBuild::Outcome::Shown);
    ASSERT_EQ(b.grid.persons.size(), 2);
    // Position 5 is the added column, where 001 would otherwise show 100.00. The total is empty
    // too, as it would give the hidden amount away.
    EXPECT_EQ(b.grid.persons[0].value(5), QString());
    EXPECT_EQ(b.grid.totals.value(5), QString());

    // Now the hidden item decides who is listed. Emptying a cell would not hide that, so the whole
    // build is refused.
    setOption(u"bPayOne"_s, u"WA_WjData.F_"_s + QString::number(bonus));
    b = report(shell::AuthList::all(), shell::AuthList::items({3})).Sds_Calc();
    EXPECT_EQ(b.outcome, DeclarationBuild::Outcome::Refused);
    ASSERT_TRUE(b.message);
    EXPECT_EQ(b.message->text, u"此操作员没有访问此项目的权限！"_s);
    EXPECT_EQ(b.message->title, u"个人纳税所得申报表"_s);
    EXPECT_EQ(b.message->icon, DeclarationMessage::Icon::Warning);
}

TEST_P(DeclarationReportTest, TheMonthCheckStopsWithoutTaxRowsOrPayrollOfTheMonth)
{
    // This also removes the zero row that SetUp adds for the month check.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS WHERE iSD_month = ?"_s, {Month}));
    // A payroll row of the month alone lets the build go on.
    payrollRow(u"004"_s, u"赵六"_s, Month, u"01"_s);
    EXPECT_EQ(report().Sds_Calc().outcome, DeclarationBuild::Outcome::Shown);
    // payrollRow writes a fixed 0 to bTFBZ, so the mark is set afterwards. The month's payroll row
    // no longer counts as active, and with the tax rows gone too the check finds nothing.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE iMonth = ?"_s, {Month}));
    const DeclarationBuild b = report().Sds_Calc();
    EXPECT_EQ(b.outcome, DeclarationBuild::Outcome::NoData);
    ASSERT_TRUE(b.message);
    EXPECT_EQ(b.message->text, u"当前没有工资数据"_s);
    EXPECT_EQ(b.message->title, u"个人所得税"_s);
    EXPECT_EQ(b.message->icon, DeclarationMessage::Icon::Information);
}

TEST_P(DeclarationReportTest, TheRefillShowsOnlyMarkedRowsAndFiltersOnTheStoredTaxableColumn)
{
    addColumn(6, u"税率"_s, u"wa_sds"_s, u"iRate_tax"_s, u"√"_s);
    // The settings name the item; the refill filters on the stored 应纳税所得额 row.
    setOption(u"bPayOne"_s, u"WA_WjData.F_"_s + QString::number(bonus));
    // Rows 3 and 5 lack the "Y", so the name and the withheld tax must be missing from the result
    // while the other columns keep their order.
    const QList<ItemsGridRow> rows = {
        {u"1"_s, u"税款所属期"_s, {}, u"Y"_s, u"iYear"_s, u"4"_s, u"WA_WjData.iYear"_s},
        {u"2"_s, u"人员编号"_s, {}, u"Y"_s, u"cPsn_Num"_s, u"1"_s, u"WA_WjData.cPsn_Num"_s},
        {u"3"_s, u"人员姓名"_s, {}, QString(), u"cPsn_Name"_s, u"1"_s, u"WA_WjData.cPsn_Name"_s},
        {u"4"_s, u"应纳税所得额"_s, u"√"_s, u"Y"_s, u"yIncomForTax"_s, u"1"_s, u"wa_sds.yIncomForTax"_s},
        {u"5"_s, u"扣缴所得税额"_s, u"√"_s, QString(), u"yTax"_s, u"1"_s, u"wa_sds.yTax"_s},
        {u"6"_s, u"税率"_s, u"√"_s, u"Y"_s, u"iRate_tax"_s, u"7"_s, u"wa_sds.iRate_tax"_s},
    };
    DeclarationReport r = report();
    // The bonus named in the option reaches 120000 for nobody, so finding 001 and 002 below proves
    // that the filter used this column instead.
    EXPECT_EQ(r.GetTaxableColumn(), u"yIncomForTax"_s);
    const DeclarationBuild b = r.InitHeaderPayRate(rows);
    ASSERT_EQ(b.outcome, DeclarationBuild::Outcome::Shown)
        << (b.message ? b.message->text.toStdString() : "");
    QStringList titles;
    for (const DeclarationColumn& c : b.grid.columns)
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{u"税款所属期"_s, u"人员编号"_s, u"应纳税所得额"_s, u"税率"_s}));
    EXPECT_EQ(b.grid.persons, (QList<QStringList>{{u"2024"_s, u"001"_s, u"120000.00"_s, u"25.00"_s},
                                                  {u"2024"_s, u"002"_s, u"130000.00"_s, u"30.00"_s}}));
    // The refill's totals carry no rate.
    EXPECT_EQ(b.grid.totals, (QStringList{QString(), u"合计"_s, u"250000.00"_s, QString()}));

    // The next build shows every stored row again.
    setOption(u"bPayOne"_s, u"wa_sds.yIncomForTax"_s);
    // The same object builds again, with the five columns of a new account and the added one: the
    // marks passed to the refill were not kept.
    EXPECT_EQ(r.Sds_Calc().grid.columns.size(), 6);
}

TEST_P(DeclarationReportTest, ResultNamesAndCellTexts)
{
    // The column's id is appended to a payroll item's field, so F_3 in column 7 becomes F_37,
    // while a tax field keeps its name.
    EXPECT_EQ(DeclarationReport::resultName(u"F_3"_s, 7), u"F_37"_s);
    EXPECT_EQ(DeclarationReport::resultName(u"yIncomForTax"_s, 4), u"yIncomForTax"_s);
    EXPECT_EQ(DeclarationReport::cellText(QVariant(1234.5), true), u"1234.50"_s);
    // Passed as text because a double cannot hold 1234567.005 exactly; the half cent has to round
    // up to .01.
    EXPECT_EQ(DeclarationReport::cellText(QVariant(u"1234567.005"_s), true), u"1234567.01"_s);
    // Null stays an empty cell and does not become 0.00.
    EXPECT_EQ(DeclarationReport::cellText(QVariant(), true), QString());
    EXPECT_EQ(DeclarationReport::cellText(QVariant(u" 张三 "_s), false), u"张三"_s);
    EXPECT_EQ(DeclarationReport::cellText(QVariant(QDate(2024, 3, 1)), false), u"2024-03-01"_s);
}

// TEST_P bodies run only for the parameters an instantiation supplies, so the tests above depend
// on this line.
WJ_INSTANTIATE_DB_TEST(DeclarationReportTest);

} // namespace
} // namespace wj::tax::test
