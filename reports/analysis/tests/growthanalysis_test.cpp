/*
 * Checks the month-by-month growth table that sets this year's payroll summary against last
 * year's, the two held in separate databases. The fixture opens a second scratch database for 2004
 * with a narrower summary table; the tests insert rows on both sides, adjust the shared selection
 * and compare whole rows of text. The growth() helper builds a fresh analysis per call, header
 * before table, so a change to the selection or the data shows at the next call. Other tests cover
 * the heads, the rate arithmetic and the blank grid left by a failed fill.
 */
#include "reports/analysis/growthanalysis.h"
#include "reports/analysis/tests/gridlines.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/printservice.h"

namespace wj::reports::test {
namespace {

using shell::AuthList;

// The number is also the one in the summary's column name: 1 goes with FG_1, 3 with FG_3 and 6
// with FG_6, the columns the insert helpers below write.
constexpr int kGross = 1; // 应发合计
constexpr int kNetPay = 3; // 实发合计
constexpr int kTax = 6;   // 代扣税

// Business month 2 of 2005; last year's summary in a database of its own that
// has 应发合计 and 实发合计 but neither 代扣税 nor 基本工资.
class GrowthAnalysisTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base SetUp returns from that function alone; without this check the rest
        // of the setup would still run.
        if (IsSkipped())
            return;
        lastYear = std::make_unique<wj::test::ScratchDatabase>(GetParam());
        ASSERT_TRUE(lastYear->unavailable().isEmpty()) << lastYear->unavailable().toStdString();
        ASSERT_TRUE(lastYear->open(prior));
        ASSERT_TRUE(prior.execute(u"CREATE TABLE Department (cDepCode VARCHAR(12), cDepName VARCHAR(50))"_s));
        ASSERT_TRUE(prior.execute(u"INSERT INTO Department VALUES ('01', '总部'), ('0101', '财务科'), ('02', '门市')"_s));
        // No FG_6 here: the payroll total test relies on last year's table lacking the tax column.
        ASSERT_TRUE(prior.execute(u"CREATE TABLE WA_WjHZB (cWjGradeNum VARCHAR(3), cDept_Num VARCHAR(12), "
                                  "iPsnGrd_id INTEGER, iPsnAmt INTEGER, iYear INTEGER, iMonth INTEGER, "
                                  "FG_1 NUMERIC(18,2), FG_3 NUMERIC(18,2))"_s));
        // Starting choice: net pay over 全部, which carries an empty code. A test that narrows the
        // department has to put 全部 back before a later check that needs it.
        sel.gSelItem = {u"实发合计"_s, kNetPay};
        sel.gSelDept = {u"全部"_s, 0, QString()};
    }
    // The amounts bind as net, gross, tax to match the column list FG_3, FG_1, FG_6, which is not
    // in numeric order. A failed ASSERT leaves this helper but does not stop the calling test.
    void thisYear(int month, const QString& dept, int persons, double net, double gross = 0, double tax = 0)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3, FG_1, FG_6) VALUES ('001', ?, 1, ?, 2005, ?, ?, ?, ?)"_s,
                                 {dept, persons, month, net, gross, tax}));
    }
    // The year 2004 is the one before the 2005 given to the analysis, so these rows form the
    // comparison side.
    void priorYear(int month, const QString& dept, int persons, double net, double gross = 0)
    {
        ASSERT_TRUE(prior.execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                  "FG_3, FG_1) VALUES ('001', ?, 1, ?, 2004, ?, ?, ?)"_s,
                                  {dept, persons, month, net, gross}));
    }
    QStringList growth(int giMonth = 2)
    {
        GrowthAnalysis g({&db(), &prior, u"001"_s, giMonth, 2005});
        g.BuildGrowthHeader();
        const Status s = g.FillGrowthTable(sel);
        // EXPECT because GoogleTest's fatal assertions cannot be used in a function that returns a
        // value; after a failed fill the grid is still returned for comparison.
        EXPECT_TRUE(s.ok()) << s.error().text().toStdString();
        return gridLines(g.grid());
    }

    // Declared before the connection opened on it: members are destroyed in reverse order, so
    // prior goes first and the scratch database after it.
    std::unique_ptr<wj::test::ScratchDatabase> lastYear;
    db::SuiteDatabase prior;
    AnalysisSelection sel;
};

TEST_P(GrowthAnalysisTest, MonthsCompareThisYearWithLastAndTheTotalRowAverages)
{
    priorYear(1, u"0101"_s, 10, 10000);
    thisYear(1, u"0101"_s, 7, 7700);
    thisYear(1, u"02"_s, 5, 5500);
    thisYear(2, u"02"_s, 12, 12000);
    // Month 1 has 10 persons last year and 7 + 5 this year, so the average is 11; 13,200 / 12 =
    // 1,100 per person against 1,000. Month 2 has no last year: its persons still halve to 6, the
    // growth is the full amount and both rates stay blank. The total row averages the persons, (11
    // + 6) / 2 = 8.5, but adds the amounts.
    EXPECT_EQ(growth(), (QStringList{
                            u"1|11|10,000.00|13,200.00|3,200.00|32.00%|1,000.00|1,100.00|100.00|10.00%"_s,
                            u"2|6||12,000.00|12,000.00|||1,000.00|1,000.00|"_s,
                            u" 合 计 |8.5|10,000.00|25,200.00|15,200.00|152.00%|1,000.00|1,050.00|50.00|5.00%"_s,
                        }));

    // A chosen department covers its sub-departments only.
    sel.gSelDept = {u"总部"_s, 1, u"01"_s};
    // Department 02 drops out: (10 + 7) / 2 = 8.5 persons, and 7,700 against 10,000 is -23.00%,
    // although 7,700 / 7 still gives 1,100 per person.
    EXPECT_EQ(growth().value(0), u"1|8.5|10,000.00|7,700.00|-2,300.00|-23.00%|1,000.00|1,100.00|100.00|10.00%"_s);
    EXPECT_EQ(growth().value(1), u"2|||||||||"_s) << "a month with no data in either year stays empty";

    // Half-person averages: 10.5 and 6 make 8.2 (82.5 to even).
    ASSERT_TRUE(prior.execute(u"UPDATE WA_WjHZB SET iPsnAmt = 9"_s));
    sel.gSelDept = {u"全部"_s, 0, QString()};
    // Month 1 is (9 + 12) / 2 = 10.5 and month 2 is 12 / 2 = 6, so the total row averages 16.5 / 2
    // = 8.25, a tie that goes to the even 8.2.
    EXPECT_EQ(growth().value(2).section(u'|', 0, 1), u" 合 计 |8.2"_s);

    // Department rights hold in both years.
    sel.depts = AuthList::departments({u"02"_s});
    EXPECT_EQ(growth().value(0), u"1|2.5||5,500.00|5,500.00|||1,100.00|1,100.00|"_s);
}

TEST_P(GrowthAnalysisTest, ThePayrollTotalAndWhatLastYearLacks)
{
    priorYear(1, u"01"_s, 4, 900, 1000);
    thisYear(1, u"01"_s, 4, 1100, 1300, 200);
    // 工资总额 = 应发合计 − 代扣税 per summary row; last year has no 代扣税: 0 there.
    sel.gSelItem = {u"工资总额"_s, 0};
    sel.gTotalAddItems = {{u"应发合计"_s, kGross}};
    sel.gTotalSubItems = {{u"代扣税"_s, kTax}};
    // This year is 1,300 − 200 = 1,100 and last year 1,000 − 0 = 1,000, hence 10.00%. Reading net
    // pay by mistake would show up as 900 for last year.
    EXPECT_EQ(growth(1), (QStringList{u"1|4|1,000.00|1,100.00|100.00|10.00%|250.00|275.00|25.00|10.00%"_s,
                                      u" 合 计 |4|1,000.00|1,100.00|100.00|10.00%|250.00|275.00|25.00|10.00%"_s}));

    // An empty definition: persons only.
    sel.gTotalAddItems.clear();
    sel.gTotalSubItems.clear();
    EXPECT_EQ(growth(1).value(0), u"1|4||||||||"_s);

    // By an item last year's table lacks: last year counts 0 altogether.
    sel.gSelItem = {u"基本工资"_s, item(u"基本工资"_s)};
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjHZB SET "_s + u"FG_"_s + QString::number(item(u"基本工资"_s))
                             + u" = 800"_s));
    // Last year's 4 persons drop out along with the amount: the average is (0 + 4) / 2 = 2, not 4,
    // and 800 / 4 gives 200 per person.
    EXPECT_EQ(growth(1).value(0), u"1|2||800.00|800.00|||200.00|200.00|"_s);

    // Without last year's database at all, the same.
    GrowthAnalysis g({&db(), nullptr, u"001"_s, 1, 2005});
    g.BuildGrowthHeader();
    ASSERT_OK(g.FillGrowthTable(sel));
    EXPECT_EQ(gridLines(g.grid()).value(0), u"1|2||800.00|800.00|||200.00|200.00|"_s);
}

TEST_P(GrowthAnalysisTest, HeadsPrintHeaderAndAFailedReadOfThisYear)
{
    thisYear(1, u"01"_s, 1, 100);
    GrowthAnalysis g({&db(), &prior, u"001"_s, 2, 2005});
    g.BuildGrowthHeader();
    ASSERT_OK(g.FillGrowthTable(sel));
    EXPECT_EQ(g.heads().title, u"工资增长情况"_s);
    EXPECT_EQ(g.heads().thisDate.text, u"2005年度"_s);
    EXPECT_EQ(g.heads().head1.text, u"部门：全部"_s);
    EXPECT_EQ(g.itemCaption(), u"实发合计"_s);
    EXPECT_EQ(g.grid().cols(), 10);
    EXPECT_EQ(g.grid().fixedRows(), 0);
    EXPECT_EQ(g.grid().fixedCols(), 1);
    shell::PrnHead head;
    g.fillPrintHead(head);
    EXPECT_EQ(head.cFlag, u"工资H标志"_s);
    // The date line in the heads gives the year alone; the printed one adds the business month.
    EXPECT_EQ(head.cDate, u"2005年度2月"_s);
    EXPECT_EQ(head.cTitle, u"工资增长情况"_s);
    EXPECT_EQ(head.cDept, u"部门：全部"_s);
    EXPECT_EQ(GrowthAnalysis::kPrintTable, 5);
    EXPECT_EQ(GrowthAnalysis::kMargins, 7);

    // This year's summary unreadable: the reason, and no table.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_WjHZB"_s));
    const Status failed = g.FillGrowthTable(sel);
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().text().isEmpty());
    // The same object was filled successfully above, so this also shows that a failed refill
    // clears the old rows, down to one row of ten blank cells.
    EXPECT_EQ(gridLines(g.grid()), QStringList{u"|||||||||"_s});
}

// Per-person amounts too small to show: the rate comes from the quotients as
// computed, (this year / persons) / (last year / persons) − 1, and last year's
// 0.01 over 300 persons no longer divides by a rounded 0.
TEST_P(GrowthAnalysisTest, ThePerPersonRateComesFromTheUnroundedQuotients)
{
    struct Case
    {
        const char* what;
        int lastPersons;
        double last;
        int thisPersons;
        double now;
        QStringList rows;
    };
    // In the third case 0.01 / 300 against 0.05 / 100 is a ratio of 15, so the per-person rate is
    // 1400.00% while the amounts alone give 400.00%. Both quotients round to 0.00 and show as
    // blanks. With last year at 0 there is nothing to divide by, and both rates stay blank.
    const QList<Case> cases = {
        {"0.02 then 0.05 over 300", 300, 0.02, 300, 0.05,
         {u"1|300|0.02|0.05|0.03|150.00%||||150.00%"_s, u" 合 计 |300|0.02|0.05|0.03|150.00%||||150.00%"_s}},
        {"0.01 over 300 rounds to nothing per person", 300, 0.01, 300, 0.05,
         {u"1|300|0.01|0.05|0.04|400.00%||||400.00%"_s, u" 合 计 |300|0.01|0.05|0.04|400.00%||||400.00%"_s}},
        {"fewer persons this year", 300, 0.01, 100, 0.05,
         {u"1|200|0.01|0.05|0.04|400.00%||||1400.00%"_s, u" 合 计 |200|0.01|0.05|0.04|400.00%||||1400.00%"_s}},
        {"last year nothing at all", 300, 0, 300, 0.05,
         {u"1|300||0.05|0.05|||||"_s, u" 合 计 |300||0.05|0.05|||||"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the fixture's two databases; rows left from the previous case would be
        // added to the next one's sums.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB"_s));
        ASSERT_TRUE(prior.execute(u"DELETE FROM WA_WjHZB"_s));
        priorYear(1, u"01"_s, c.lastPersons, c.last);
        thisYear(1, u"01"_s, c.thisPersons, c.now);
        EXPECT_EQ(growth(1), c.rows);
    }
}

// A 全部 analysis takes every row of either year's summary: a department
// that last year's Department no longer lists still counts there.
TEST_P(GrowthAnalysisTest, AllDepartmentsCountEveryRowAsPlainSqlDoes)
{
    priorYear(1, u"01"_s, 10, 10000);
    priorYear(1, u"03"_s, 2, 3000); // not in last year's Department
    priorYear(2, u"03"_s, 2, 3100);
    thisYear(1, u"0101"_s, 11, 12000);
    thisYear(2, u"09"_s, 3, 4500); // not in this year's Department
    // Recomputes persons and amount straight from the table, without a department condition. It
    // needs no year condition because this test gives each database rows of a single year.
    const auto plain = [](db::SuiteDatabase& d, int month) {
        const db::Rows r = d.rows(u"SELECT SUM(iPsnAmt), SUM(FG_3) FROM WA_WjHZB WHERE cWjGradeNum = '001' "
                                  "AND iMonth = ?"_s,
                                  {month})
                               .valueOr();
        return r.isEmpty() ? std::pair<int, double>{} : std::pair{r[0][0].toInt(), r[0][1].toDouble()};
    };
    const QStringList rows = growth();
    // Two months and the total row. ASSERT, since the loop below indexes into the list.
    ASSERT_EQ(rows.size(), 3);
    for (int month = 1; month <= 2; ++month) {
        SCOPED_TRACE(month);
        const QStringList cells = rows[month - 1].split(u'|');
        const auto [lastPersons, last] = plain(prior, month);
        const auto [thisPersons, now] = plain(db(), month);
        EXPECT_EQ(cells[1], QString::number((lastPersons + thisPersons) / 2.0));
        EXPECT_EQ(cells[2], QLocale(QLocale::English).toString(last, 'f', 2));
        EXPECT_EQ(cells[3], QLocale(QLocale::English).toString(now, 'f', 2));
    }
    // 13,000 / 12 = 1,083.33 and 12,000 / 11 = 1,090.91: the amount falls by 7.69% while the
    // amount per person rises by 0.70%.
    EXPECT_EQ(rows[0], u"1|11.5|13,000.00|12,000.00|-1,000.00|-7.69%|1,083.33|1,090.91|7.58|0.70%"_s);
    EXPECT_EQ(rows[1], u"2|2.5|3,100.00|4,500.00|1,400.00|45.16%|1,550.00|1,500.00|-50.00|-3.23%"_s);

    // Rights still hold under 全部.
    sel.depts = AuthList::departments({u"01"_s, u"0101"_s});
    // Department 03 no longer counts for last year, which leaves 10 persons and 10,000; with this
    // year's 11 persons the average is 10.5.
    EXPECT_EQ(growth().value(0), u"1|10.5|10,000.00|12,000.00|2,000.00|20.00%|1,000.00|1,090.91|90.91|9.09%"_s);
}

TEST(GrowthPercentTest, PercentShowsTwoDecimalsHalfAwayFromZero)
{
    // The ratios are given as text so that no binary rounding comes in before the decimal does its
    // own. -0.000051 is -0.0051% and rounds to -0.01%, while 0.000049 is 0.0049% and rounds to
    // 0.00%.
    const QList<std::pair<const char*, QString>> cases{
        {"0.32", u"32.00%"_s}, {"1.52", u"152.00%"_s}, {"-0.000051", u"-0.01%"_s}, {"0.000049", u"0.00%"_s},
        {"123.456789", u"12345.68%"_s}};
    for (const auto& [ratio, shown] : cases)
        EXPECT_EQ(percentText(*money::Decimal::fromText(QString::fromLatin1(ratio))), shown) << ratio;
}

WJ_INSTANTIATE_DB_TEST(GrowthAnalysisTest);

// SQLite keeps an amount beyond numeric(18,2); a rate of it beyond the
// calculation's range empties the table and says so, and throws nothing.
class GrowthAnalysisSqliteTest : public GrowthAnalysisTest
{};

TEST_P(GrowthAnalysisSqliteTest, ARateOutOfRangeEmptiesTheTableAndSaysSo)
{
    // A summary as an older file may hold it: no rounding to the column's width.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_WjHZB"_s));
    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_WjHZB (cWjGradeNum VARCHAR(3), cDept_Num VARCHAR(12), "
                             "iPsnGrd_id INTEGER, iPsnAmt INTEGER, iYear INTEGER, iMonth INTEGER, "
                             "FG_1 NUMERIC(18,2), FG_3 NUMERIC(18,2), FG_6 NUMERIC(18,2))"_s));
    priorYear(1, u"01"_s, 300, 0.01);
    // Against last year's 0.01 this makes a ratio of about 9e37, which is what drives the rate out
    // of range.
    thisYear(1, u"01"_s, 300, 9e35);
    GrowthAnalysis g({&db(), &prior, u"001"_s, 1, 2005});
    g.BuildGrowthHeader();
    Status s;
    EXPECT_NO_THROW(s = g.FillGrowthTable(sel));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, GrowthAnalysis::kOutOfRange);
    EXPECT_EQ(gridLines(g.grid()), QStringList{u"|||||||||"_s});
}

// GoogleTest instantiates parameters per suite, so the derived fixture gets its own list and the
// tests of the base fixture are not run again through it.
WJ_INSTANTIATE_SQLITE_TEST(GrowthAnalysisSqliteTest);

} // namespace
} // namespace wj::reports::test
