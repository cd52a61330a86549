/*
 * Runs the change table's builder on seeded months and compares the table it returns with what it
 * leaves in the work table. The detail tests cover which persons are listed, department rights,
 * the order of the month labels and January against the prior year's database; the summary test
 * covers grouping, order and totals. A refused build is still a successful Result, so refusal is
 * looked at separately. The last test checks the comparison of two amounts without a database.
 */
#include "reports/tables/changetable.h"

#include "reports/tables/tests/changefixture.h"

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

TEST_P(ChangeTableTest, TheDetailListsWhatChangedByAHundredthWithThreeRowsAPerson)
{
    // Ten persons go in and five come out: 0002 is unchanged, 0003 and 0007 differ only below a
    // hundredth, and 0009 and 0010 are stopped or transferred in both months.
    detailMonths();
    ChangeTableBuilder b = builderFor({basic, allowance});
    const Result<ChangeBuild> built = b.BuildChangeDetail(3);
    ASSERT_OK(built);
    ASSERT_FALSE(built->refusal);
    const ChangeTable& t = built->table;
    EXPECT_EQ(t.headers(), (QStringList{u"人员"_s, u"部门"_s, u"月份"_s, u"基本工资"_s, u"津贴"_s}));
    // The lines go by person number, not by department. A month without a value prints empty but
    // counts as zero in the difference: 0 - 600.00 = -600.00. The listed persons have no 津贴, hence
    // the closing bar.
    EXPECT_EQ(lines(t), (QStringList{
                            u"P|0001 甲|办公室|2024.2|1,000.00|"_s,
                            u"M|0001 甲|办公室|2024.3|1,100.00|"_s,
                            u"D|0001 甲|办公室|差额|100.00|"_s,
                            u"P|0004 丁|财务部|2024.2|500.00|"_s,
                            u"M|0004 丁|财务部|2024.3|500.01|"_s,
                            u"D|0004 丁|财务部|差额|0.01|"_s,
                            u"P|0005 戊|办公室|2024.2||"_s,
                            u"M|0005 戊|办公室|2024.3|700.00|"_s,
                            u"D|0005 戊|办公室|差额|700.00|"_s,
                            u"P|0006 己|办公室|2024.2|600.00|"_s,
                            u"M|0006 己|办公室|2024.3||"_s,
                            u"D|0006 己|办公室|差额|-600.00|"_s,
                            u"P|0008 辛|办公室|2024.2|900.00|"_s,
                            u"M|0008 辛|办公室|2024.3|950.00|"_s,
                            u"D|0008 辛|办公室|差额|50.00|"_s,
                        }));
    EXPECT_EQ(t.Label1(), u"人数：5"_s);
    // With three rows a person, 0006, the fourth listed, starts at index 3 * 3 = 9.
    EXPECT_EQ(t.rows[9].key, u"0006"_s);
    EXPECT_EQ(bar, (QList<int>{60, 80, 100}));

    // The work table holds the three rows of each listed person, the
    // difference as month 93, placeholders Null.
    EXPECT_EQ(workRows(), 15);
    const Result<db::Rows> gone =
        db().rows(u"SELECT iYear, iMonth, F_%1, cPsn_Name FROM %2 WHERE cPsn_Num = '0006' ORDER BY iMonth"_s.arg(basic).arg(kTable));
    ASSERT_OK(gone);
    ASSERT_EQ(gone->size(), 3);
    EXPECT_EQ((*gone)[0][0].toInt(), 2024);
    EXPECT_EQ((*gone)[0][1].toInt(), 2);
    EXPECT_DOUBLE_EQ((*gone)[0][2].toDouble(), 600.0);
    EXPECT_EQ((*gone)[1][1].toInt(), 3);
    // The source row of month 3 still holds 600.00, but a stopped month is stored as Null, not as
    // its amount or 0.
    EXPECT_TRUE((*gone)[1][2].isNull());
    EXPECT_EQ((*gone)[2][1].toInt(), kDifferenceMonth);
    EXPECT_DOUBLE_EQ((*gone)[2][2].toDouble(), -600.0);
    EXPECT_EQ((*gone)[2][3].toString(), u"己"_s);
}

TEST_P(ChangeTableTest, RightsKeepOtherDepartmentsOutOfBothMonthsAndNoChangeSaysSo)
{
    detailMonths();
    ChangeTableBuilder within = builderFor({basic, allowance}, shell::AuthList::departments({u"02"_s}));
    const Result<ChangeBuild> built = within.BuildChangeDetail(3);
    ASSERT_OK(built);
    EXPECT_EQ(lines(built->table), (QStringList{u"P|0004 丁|财务部|2024.2|500.00|"_s, u"M|0004 丁|财务部|2024.3|500.01|"_s,
                                                u"D|0004 丁|财务部|差额|0.01|"_s}));
    EXPECT_EQ(workRows(), 3);

    // 津贴 alone did not change in 财务部.
    ChangeTableBuilder allowanceOnly = builderFor({allowance}, shell::AuthList::departments({u"02"_s}));
    const Result<ChangeBuild> none = allowanceOnly.BuildChangeDetail(3);
    ASSERT_OK(none);
    // Nothing to list is not a refusal: the table comes back empty with its own text, and the
    // three rows of the build before are gone from the work table.
    EXPECT_TRUE(none->table.empty());
    EXPECT_EQ(none->table.emptyText(), u"所选项目没有变动数据"_s);
    EXPECT_EQ(none->table.Label1(), u"人数：0"_s);
    EXPECT_EQ(workRows(), 0);
}

TEST_P(ChangeTableTest, MonthTenSortsAsTextAboveMonthNine)
{
    person(u"0001"_s, u"甲"_s, u"01"_s);
    data(9, u"0001"_s, u"甲"_s, u"01"_s, 100.00);
    data(10, u"0001"_s, u"甲"_s, u"01"_s, 200.00);
    ChangeTableBuilder b = builderFor({basic});
    const Result<ChangeBuild> built = b.BuildChangeDetail(10);
    ASSERT_OK(built);
    // As text 2024.10 sorts before 2024.9, because 1 comes before 9, so the current month stands
    // first. The difference is still month 10 less month 9.
    EXPECT_EQ(lines(built->table), (QStringList{u"M|0001 甲|办公室|2024.10|200.00"_s, u"P|0001 甲|办公室|2024.9|100.00"_s,
                                                u"D|0001 甲|办公室|差额|100.00"_s}));
}

TEST_P(ChangeTableTest, JanuaryComparesWithDecemberOfThePriorYearsDatabase)
{
    lastYear = std::make_unique<wj::test::ScratchDatabase>(GetParam());
    ASSERT_TRUE(lastYear->unavailable().isEmpty()) << lastYear->unavailable().toStdString();
    db::SuiteDatabase prior;
    ASSERT_TRUE(lastYear->open(prior));
    wj::test::PayrollMonthBuilder priorBuilder(prior);
    priorBuilder.category(u"001"_s).month(2023, 12).department(u"01"_s, u"办公室"_s).personCategory(1, u"工人"_s);
    priorBuilder.number(u"基本工资"_s, 2);
    ASSERT_TRUE(priorBuilder.ok()) << priorBuilder.error().toStdString();
    // The two years are matched by F_<id>, so 基本工资 must have the same id in both databases or the
    // test would compare the wrong columns.
    ASSERT_EQ(priorBuilder.itemId(u"基本工资"_s), basic);
    // Written directly because data() also fills the column of 津贴, an item this database does not
    // have.
    ASSERT_TRUE(prior.execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, "
                              "iMonth, bTFBZ, bDCBZ, F_%1) VALUES ('001', '0001', '甲', '01', 1, 2023, 12, 0, 0, 1000), "
                              "('001', '0006', '己', '01', 1, 2023, 12, 0, 0, 600)"_s.arg(basic)));
    person(u"0001"_s, u"甲"_s, u"01"_s);
    person(u"0005"_s, u"戊"_s, u"01"_s);
    person(u"0006"_s, u"己"_s, u"01"_s);
    data(1, u"0001"_s, u"甲"_s, u"01"_s, 1100.00);
    data(1, u"0005"_s, u"戊"_s, u"01"_s, 700.00);

    ChangeTableBuilder b = builderFor({basic});
    const Result<ChangeBuild> built = b.BuildChangeDetail(1);
    ASSERT_OK(built);
    ASSERT_FALSE(built->refusal);
    // 0001 is changed, 0005 has no December row and 0006 no January row.
    EXPECT_EQ(lines(built->table), (QStringList{
                                       u"P|0001 甲|办公室|2023.12|1,000.00"_s,
                                       u"M|0001 甲|办公室|2024.1|1,100.00"_s,
                                       u"D|0001 甲|办公室|差额|100.00"_s,
                                       u"P|0005 戊|办公室|2023.12|"_s,
                                       u"M|0005 戊|办公室|2024.1|700.00"_s,
                                       u"D|0005 戊|办公室|差额|700.00"_s,
                                       u"P|0006 己|办公室|2023.12|600.00"_s,
                                       u"M|0006 己|办公室|2024.1|"_s,
                                       u"D|0006 己|办公室|差额|-600.00"_s,
                                   }));
    // The difference belongs to the current year, even where its only amount comes from 2023.
    const Result<db::Rows> years = db().rows(u"SELECT DISTINCT iYear FROM "_s + kTable + u" WHERE iMonth = 93"_s);
    ASSERT_OK(years);
    ASSERT_EQ(years->size(), 1);
    EXPECT_EQ((*years)[0][0].toInt(), 2024);

    // An item the prior year lacks refuses before the work table is touched.
    ChangeTableBuilder both = builderFor({basic, allowance});
    const Result<ChangeBuild> missing = both.BuildChangeDetail(1);
    ASSERT_OK(missing);
    EXPECT_EQ(missing->refusal, ChangeRefusal::PriorYearColumns);
    EXPECT_EQ(missing->refusalText(), u"选择了上年工资数据库不存在的项目！"_s);
    // The 9 rows, three each for three persons, are those of the first build.
    EXPECT_EQ(workRows(), 9);

    // Without the prior year's account nothing is rebuilt either.
    lastYear.reset();
    // The same builder is used again: its callback now finds lastYear empty and returns false,
    // which ends in this refusal.
    const Result<ChangeBuild> noYear = b.BuildChangeDetail(1);
    ASSERT_OK(noYear);
    EXPECT_EQ(noYear->refusal, ChangeRefusal::NoPriorYear);
    EXPECT_EQ(noYear->refusalText(), u"无法打开上年工资数据库！"_s);
    EXPECT_EQ(workRows(), 9);
}

TEST_P(ChangeTableTest, TheSummaryListsDepartmentsByNameThenCodeWithTheirTotals)
{
    // The person categories of a department add up: 01 has 1,000.00 + 500.00 = 1,500.00 in month
    // 2.
    sums(2, u"01"_s, 1, 1000.00);
    sums(2, u"01"_s, 2, 500.00);
    sums(3, u"01"_s, 1, 1000.00);
    sums(3, u"01"_s, 2, 600.00);
    // 02 is the same in both months, so it is neither listed nor counted in the totals.
    sums(2, u"02"_s, 1, 800.00);
    sums(3, u"02"_s, 1, 800.00);
    sums(2, u"03"_s, 1, 300.00);
    sums(3, u"03"_s, 1, 350.00);
    sums(3, u"04"_s, 1, 400.00);
    sums(2, u"05"_s, 1, 200.00);
    // A code the department list does not name: neither listed nor in the totals.
    sums(2, u"09"_s, 1, 100.00);
    sums(3, u"09"_s, 1, 877.77);

    ChangeTableBuilder b = builderFor({basic, allowance});
    const Result<ChangeBuild> built = b.BuildChangeSummary(3);
    ASSERT_OK(built);
    const ChangeTable& t = built->table;
    EXPECT_EQ(t.headers(), (QStringList{u"部门"_s, u"月份"_s, u"基本工资"_s, u"津贴"_s}));
    // Names come in character-code order, 人, 办, 后, and the two 办公室 stay apart by code. The totals
    // add the listed departments: 1,500.00 + 300.00 + 200.00 = 2,000.00 and 400.00 + 1,600.00 +
    // 350.00 = 2,350.00.
    EXPECT_EQ(lines(t), (QStringList{
                            u"P|人事部|2024.2||"_s,
                            u"M|人事部|2024.3|400.00|"_s,
                            u"D|人事部|差额|400.00|"_s,
                            u"P|办公室|2024.2|1,500.00|"_s,
                            u"M|办公室|2024.3|1,600.00|"_s,
                            u"D|办公室|差额|100.00|"_s,
                            u"P|办公室|2024.2|300.00|"_s,
                            u"M|办公室|2024.3|350.00|"_s,
                            u"D|办公室|差额|50.00|"_s,
                            u"P|后勤部|2024.2|200.00|"_s,
                            u"M|后勤部|2024.3||"_s,
                            u"D|后勤部|差额|-200.00|"_s,
                            u"P|部门合计|2024.2|2,000.00|"_s,
                            u"M|部门合计|2024.3|2,350.00|"_s,
                            u"D|部门合计|差额|350.00|"_s,
                        }));
    EXPECT_EQ(t.rows[3].key, u"01"_s);
    EXPECT_EQ(t.rows[6].key, u"03"_s);
    EXPECT_TRUE(t.rows[12].total && t.rows[14].total);
    // The label counts the four departments, while the work table's 15 rows include the three of
    // the totals.
    EXPECT_EQ(t.Label1(), u"部门数：4"_s);
    EXPECT_EQ(workRows(), 15);
    // Every total equals the sums of the summary rows it covers: the listed departments'.
    for (const auto& [row, month] : {std::pair{12, 2}, std::pair{13, 3}}) {
        // Works out the total straight from the source: 02 is left out as unchanged, 09 as a code
        // Department does not have.
        const double expected = db().scalar(u"SELECT SUM(FG_%1) FROM WA_WjHZB WHERE iMonth = ? AND cDept_Num <> '02' "
                                            "AND cDept_Num IN (SELECT cDepCode FROM Department)"_s.arg(basic),
                                            {month})
                                    .valueOr()
                                    .toDouble();
        EXPECT_EQ(t.amount(row, 2), Currency::fromDouble(expected)) << month;
    }

    // A month without summary rows on either side lists nothing.
    const Result<ChangeBuild> empty = b.BuildChangeSummary(6);
    // Month 6 is compared with month 5, and neither has rows, so even the total rows are left out.
    ASSERT_OK(empty);
    EXPECT_TRUE(empty->table.rows.isEmpty());
    EXPECT_EQ(empty->table.emptyText(), u"所选项目没有数据"_s);
    EXPECT_EQ(empty->table.Label1(), u"部门数：0"_s);
}

TEST(ChangeAmounts, TwoValuesAreOneWhenTheirTextsToTwoDecimalsAre)
{
    const auto c = [](double v) { return std::optional(Currency::fromDouble(v)); };
    // Amounts are rounded to two decimals, halves away from zero, and a missing value counts as 0.
    // So 0.004 equals a missing one, while 0.005 becomes 0.01 and does not, and -0.005 becomes
    // -0.01.
    const struct
    {
        std::optional<Currency> a;
        std::optional<Currency> b;
        bool same;
    } cases[] = {
        {c(1000.001), c(1000.004), true}, {c(1.005), c(1.010), true},     {c(500.00), c(500.01), false},
        {std::nullopt, c(0), true},       {std::nullopt, c(0.004), true}, {std::nullopt, c(0.005), false},
        {c(-0.005), c(0), false},         {c(2.345), c(2.35), true},
    };
    // A missing amount is printed as -1 in the failure text.
    for (const auto& k : cases)
        EXPECT_EQ(ChangeTableBuilder::sameAmount(k.a, k.b), k.same)
            << (k.a ? k.a->toDouble() : -1) << " " << (k.b ? k.b->toDouble() : -1);
}

// TEST_P bodies run only once the suite is instantiated with its parameters; ChangeAmounts is a
// plain TEST and needs none.
WJ_INSTANTIATE_DB_TEST(ChangeTableTest);

} // namespace
} // namespace wj::reports::test
