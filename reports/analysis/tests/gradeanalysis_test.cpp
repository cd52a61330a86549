/*
 * Checks the person category tables: kind 7 crosses departments with categories over a month
 * range, in either nesting, and kind 8 shows one item per category month by month. Tests write
 * rows with summary(), set the selection sel, fill an AnalysisTable and compare gridLines(), whose
 * first line is the captions. SetUp has to add the categories and items first, because summary()
 * writes to the column of 津贴. The last test works on wage data from the builder instead and
 * compares the totals with a SUM over the same summary table.
 */
#include "reports/analysis/analysistable.h"
#include "reports/analysis/tests/gridlines.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/printservice.h"

namespace wj::reports::test {
namespace {

using shell::AuthList;

constexpr int kNetPay = 3; // 实发合计

// Person categories 工人 (1) and 干部 (2); 津贴 an item of three decimals.
class GradeAnalysisTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // The base SetUp can skip the test but ends only itself, so the builder must not be used
        // past this point.
        if (IsSkipped())
            return;
        builder->personCategory(2, u"干部"_s).number(u"津贴"_s, 3).number(u"加班费"_s, 0);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        sel.gPsnGrds = {{1, u"工人"_s}, {2, u"干部"_s}};
    }
    // Writes one summary row; net goes to FG_3, the column of kNetPay, and allowance to that of
    // 津贴, whose id is known only at run time. An allowance left out is stored as 0, and a sum of 0
    // shows as an empty cell.
    void summary(int month, const QString& dept, int grade, int persons, double net, double allowance = 0,
                 const QString& category = u"001"_s)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3, FG_"_s
                                     + QString::number(item(u"津贴"_s)) + u") VALUES (?, ?, ?, ?, 2005, ?, ?, ?)"_s,
                                 {category, dept, grade, persons, month, net, allowance}));
    }
    AnalysisTable table(int giMonth = 3) { return AnalysisTable({&db(), u"001"_s, giMonth, 2005}, standardAnalysisKinds()); }

    AnalysisSelection sel;
};

TEST_P(GradeAnalysisTest, KindSevenCrossesDepartmentsWithPersonCategoriesInBothNestings)
{
    // Departments 01 and 0101 chosen, months 1 to 1.
    summary(1, u"0101"_s, 1, 2, 2000);
    // This is a row of 01 itself. 总部 also takes in the row of 0101, so those 2 persons show under
    // both departments.
    summary(1, u"01"_s, 2, 1, 3000);
    // Not counted: outside the range, another category, a department
    // Department does not know, a department outside the chosen ones.
    summary(2, u"0101"_s, 1, 5, 5000);
    summary(1, u"0101"_s, 1, 5, 5000, 0, u"002"_s);
    summary(1, u"0199"_s, 1, 5, 5000);
    summary(1, u"02"_s, 2, 5, 5000);
    sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}};
    sel.gSelItems = {{u"实发合计"_s, kNetPay}};
    sel.giAnaBeginMonth = 1;
    sel.giAnaEndMonth = 1;

    struct Case
    {
        // Passed on to FillAnalysisTable: false lists the categories within each department, true
        // the departments within each category.
        bool isCheck;
        QString title;
        QStringList rows;
    };
    // Both nestings must end in the same total, 2 + 1 = 3 persons and 2,000 + 3,000 = 5,000.00,
    // because 财务科 is inside 总部 and may not be added again. A pair without rows keeps its line with
    // empty cells.
    const QList<Case> cases{
        {false,
         u"分类统计表 (按部门)"_s,
         {u" 部 门| 类 别 | 人 数|实发合计"_s, u" 总部|||"_s, u"|工人|2|2,000.00"_s, u"|干部|1|3,000.00"_s,
          u"  财务科|||"_s, u"|工人|2|2,000.00"_s, u"|干部||"_s, u" 合 计 ||3|5,000.00"_s}},
        {true,
         u"部门统计表 (按分类)"_s,
         {u" 类 别 | 部 门| 人 数|实发合计"_s, u"工人|||"_s, u"|总部|2|2,000.00"_s, u"|财务科|2|2,000.00"_s,
          u"干部|||"_s, u"|总部|1|3,000.00"_s, u"|财务科||"_s, u" 合 计 ||3|5,000.00"_s}},
    };
    for (const Case& c : cases) {
        AnalysisTable t = table();
        RecordingProgress progress;
        ASSERT_OK(t.FillAnalysisTable(7, sel, c.isCheck, &progress));
        const AnalysisGrid& g = t.grid();
        EXPECT_EQ(gridLines(g), c.rows) << c.isCheck;
        EXPECT_EQ(t.giPrnTableNum(), 28);
        EXPECT_EQ(g.fixedRows(), 1);
        EXPECT_EQ(g.fixedCols(), 2);
        EXPECT_EQ(g.colWidth(2), 1000);
        EXPECT_EQ(g.colWidth(3), 1200);
        EXPECT_EQ(g.alignment(1, 2), Qt::AlignLeft | Qt::AlignVCenter);
        // Only the two ends of the log are fixed; the steps between them are left open.
        EXPECT_EQ(progress.log.first(), u"begin"_s);
        EXPECT_EQ(progress.log.last(), u"end"_s);
        const AnalysisHeads& h = t.heads();
        EXPECT_EQ(h.title, c.title);
        EXPECT_EQ(h.thisDate, (AnaLabel{u"2005 年 度 1 月 -- 1 月"_s, true}));
        EXPECT_FALSE(h.head1.visible);
        EXPECT_FALSE(h.head2.visible);
        EXPECT_FALSE(h.cmbVisible);
    }
}

TEST_P(GradeAnalysisTest, KindSevenAveragesPersonsOverTheRangeAndAddsTopLevelDepartmentsOnly)
{
    // 0101 and 02 both top level; months 1 to 3; 02's 干部 paid in months 1 and 3.
    summary(1, u"0101"_s, 1, 2, 1000, 1.001);
    summary(2, u"0101"_s, 1, 1, 1000, 2);
    summary(3, u"0101"_s, 1, 1, 1000, 0);
    summary(1, u"02"_s, 2, 3, 100.5, 0);
    summary(3, u"02"_s, 2, 2, 100.5, 0);
    sel.gSelDepts = {{u"财务科"_s, 2, u"0101"_s}, {u"门市"_s, 1, u"02"_s}};
    sel.gSelItems = {{u"津贴"_s, item(u"津贴"_s)}, {u"实发合计"_s, kNetPay}, {u"基本工资"_s, item(u"基本工资"_s)}};
    sel.giAnaBeginMonth = 1;
    sel.giAnaEndMonth = 3;
    AnalysisTable t = table();
    // The total adds the averages of the departments, 1.3 + 2.5 = 3.8; averaging the 9 persons
    // over 3 months would give 3.0. 基本工资 is chosen, but summary() does not write it, so its column
    // stays empty.
    ASSERT_OK(t.FillAnalysisTable(7, sel, false));
    // 0101: (2 + 1 + 1) × 10 / 3 = 13.3 → 1.3; 02: 5 × 10 / 2 = 25 → 2.5 (half to even 2.5 stays).
    EXPECT_EQ(gridLines(t.grid()),
              (QStringList{u" 部 门| 类 别 | 人 数|津贴|实发合计|基本工资"_s, u" 财务科|||||"_s,
                           u"|工人|1.3|3.001|3,000.00|"_s, u"|干部||||"_s, u" 门市|||||"_s, u"|工人||||"_s,
                           u"|干部|2.5||201.00|"_s, u" 合 计 ||3.8|3.001|3,201.00|"_s}));

    // Within the rights: 02's rows count nowhere, a forbidden item is no column.
    sel.depts = AuthList::departments({u"01"_s, u"0101"_s});
    sel.items = AuthList::items({kNetPay});
    ASSERT_OK(t.FillAnalysisTable(7, sel, false));
    EXPECT_EQ(gridLines(t.grid()).value(0), u" 部 门| 类 别 | 人 数|实发合计"_s);
    EXPECT_EQ(gridLines(t.grid()).value(6), u"|干部||"_s);
    EXPECT_EQ(gridLines(t.grid()).value(7), u" 合 计 ||1.3|3,000.00"_s);
}

TEST_P(GradeAnalysisTest, KindEightPerPersonCategoryMonthByMonth)
{
    summary(1, u"0101"_s, 1, 8, 8000);
    summary(2, u"0101"_s, 1, 5, 5000);
    summary(2, u"02"_s, 1, 3, 3000);
    summary(3, u"02"_s, 1, 9, 9000);
    // After the business month: not read.
    summary(4, u"02"_s, 1, 9, 9000);
    // Kind 8 takes its item from gSelItem, not gSelItems. No departments are chosen, so 0101 and
    // 02 both count and month 2 has 5 + 3 = 8 persons.
    sel.gSelItem = {u"实发合计"_s, kNetPay};
    AnalysisTable t = table();
    RecordingProgress progress;
    ASSERT_OK(t.FillAnalysisTable(8, sel, false, &progress));
    // (8 + 8 + 9) × 10 / 3 = 83.3 → 8.3; 25,000 / (3 × 8.3) and 25,000 / 8.3.
    EXPECT_EQ(gridLines(t.grid()),
              (QStringList{u"人员类别|平均人数 | 1 月| 2 月| 3 月| 月人均| 年度合计| 年度人均"_s,
                           u"工人|8.3|8,000.00|8,000.00|9,000.00|1,004.02|25,000.00|3,012.05"_s,
                           u"干部|||||||"_s,
                           u" 合 计 |8.3|8,000.00|8,000.00|9,000.00|1,004.02|25,000.00|3,012.05"_s}));
    EXPECT_EQ(t.giPrnTableNum(), 29);
    EXPECT_EQ(t.grid().colWidth(1), 1000);
    EXPECT_EQ(t.grid().colWidth(4), 1200);
    EXPECT_EQ(t.grid().colWidth(5), 1000);
    EXPECT_EQ(progress.log.last(), u"end"_s);
    const AnalysisHeads& h = t.heads();
    EXPECT_EQ(h.title, u"分类统计表 (按月)"_s);
    EXPECT_EQ(h.head1, (AnaLabel{u"分析项目：实发合计"_s, true}));
    EXPECT_FALSE(h.thisDate.visible);
    EXPECT_FALSE(h.head2.visible);
    // The date line is hidden in the heads, yet the print head still gets the year.
    shell::PrnHead head;
    t.fillPrintHead(head);
    EXPECT_EQ(head.cDate, u"2005 年"_s);
    EXPECT_EQ(head.cStr2, u"分析项目：实发合计"_s);

    // Department rights: the unit is the permitted departments.
    sel.depts = AuthList::departments({u"0101"_s});
    ASSERT_OK(t.FillAnalysisTable(8, sel, false));
    // Only the rows of 0101 in months 1 and 2 remain: 13 × 10 / 2 = 65 → 6.5 persons, then 13,000
    // / (2 × 6.5) = 1,000.00 and 13,000 / 6.5 = 2,000.00.
    EXPECT_EQ(gridLines(t.grid()).value(1), u"工人|6.5|8,000.00|5,000.00||1,000.00|13,000.00|2,000.00"_s);

    // A forbidden item is refused.
    sel.items = AuthList::items({item(u"基本工资"_s)});
    // Kind 7 can leave out a forbidden column, but kind 8 has just this one item, so the fill
    // fails.
    EXPECT_FALSE(t.FillAnalysisTable(8, sel, false).ok());
}

// Covers the divisors of the total row. Its monthly per-capita cell divides by the persons times
// the months whose column total is above zero, and needs another divisor when there is no such
// month.
TEST_P(GradeAnalysisTest, KindEightTotalRowRules)
{
    struct Summary
    {
        int month;
        int grade;
        int persons;
        double amount;
    };
    struct Case
    {
        const char* what;
        QList<Summary> rows;
        QString total;
    };
    // In the first case each category is averaged over its own single month, so the persons are 10
    // + 5 = 15 and 800 / (1 × 15) = 53.33. In the second, 干部 has (4 + 6) / 2 = 5 persons; the
    // monthly cell is -200 / 10 = -20.00, 10 being 4 + 6, and the yearly one -200 / 5 = -40.00.
    // The 0 of month 3 shows as an empty cell.
    const QList<Case> cases{
        // Month 2's column total is negative: M is 1, the divisor 1 × 15.0.
        {"a month paid below zero is no month paid",
         {{1, 1, 10, 1000}, {2, 2, 5, -200}},
         u" 合 计 |15|1,000.00|-200.00||53.33|800.00|53.33"_s},
        // No month paid at all: Y / P.
        {"no month paid", {{2, 2, 4, -200}, {3, 2, 6, 0}}, u" 合 计 |5||-200.00||-20.00|-200.00|-40.00"_s},
        // No person in any month: the persons and the per-capita cells stay empty.
        {"no persons", {{1, 1, 0, 500}}, u" 合 计 ||500.00||||500.00|"_s},
    };
    sel.gSelItem = {u"实发合计"_s, kNetPay};
    for (const Case& c : cases) {
        // Rows left from the case before would be added to the new ones.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB"_s));
        for (const Summary& s : c.rows)
            summary(s.month, u"0101"_s, s.grade, s.persons, s.amount);
        AnalysisTable t = table();
        ASSERT_OK(t.FillAnalysisTable(8, sel, false));
        EXPECT_EQ(gridLines(t.grid()).value(3), c.total) << c.what;
    }

    // An item of no decimals shows every amount, per-capita included, without.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB"_s));
    // summary() does not write 加班费, so this row is inserted directly.
    const QString overtime = u"FG_"_s + QString::number(item(u"加班费"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "_s
                                 + overtime + u") VALUES ('001', '01', 2, 3, 2005, 1, 1000.4)"_s));
    sel.gSelItem = {u"加班费"_s, item(u"加班费"_s)};
    // Business month 1 leaves a single month column. 1,000.4 / 3 = 333.47 then shows as 333.
    AnalysisTable t = table(1);
    ASSERT_OK(t.FillAnalysisTable(8, sel, false));
    EXPECT_EQ(gridLines(t.grid()), (QStringList{u"人员类别|平均人数 | 1 月| 月人均| 年度合计| 年度人均"_s, u"工人|||||"_s,
                                            u"干部|3|1,000|333|1,000|333"_s, u" 合 计 |3|1,000|333|1,000|333"_s}));
}

TEST_P(GradeAnalysisTest, TotalsEqualTheSummaryTheyAddUp)
{
    builder->persons(300).copyMonths(3).sumMonths(1, 3);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    const int base = item(u"基本工资"_s);
    // Adds up in SQL, so that the table's own sums are not checked against themselves. A SUM over
    // no rows is null and counts as 0.
    const auto summed = [this, base](const QString& where) {
        const Result<QVariant> v =
            db().scalar(u"SELECT SUM(FG_"_s + QString::number(base)
                        + u") FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth BETWEEN 1 AND 3"_s + where);
        EXPECT_TRUE(v.ok());
        return money::Decimal::fromVariant(v.valueOr()).value_or(money::Decimal()).round(2);
    };
    // A cell without a value also counts as 0 and would match an empty sum, which is why the
    // overall sum is first checked not to be zero.
    const auto shown = [](const AnalysisGrid& g, int col, int row) {
        return g.value(col, row).value_or(money::Decimal());
    };
    // 0101 lies inside 01, so the total can equal the plain sum only if its rows are not added
    // twice.
    sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}, {u"门市"_s, 1, u"02"_s}};
    sel.gSelItems = {{u"基本工资"_s, base}};
    sel.gSelItem = {u"基本工资"_s, base};
    sel.giAnaBeginMonth = 1;
    sel.giAnaEndMonth = 3;

    struct Case
    {
        AuthList depts;
        QString where;
    };
    const QList<Case> cases{{AuthList::all(), QString()},
                            {AuthList::departments({u"02"_s}), u" AND cDept_Num = '02'"_s}};
    for (const Case& c : cases) {
        sel.depts = c.depts;
        const money::Decimal all = summed(c.where);
        ASSERT_FALSE(all.isZero());
        for (const bool isCheck : {false, true}) {
            AnalysisTable t = table();
            ASSERT_OK(t.FillAnalysisTable(7, sel, isCheck));
            // Column 3 is the first item, after two label columns and the persons; the last row is
            // the total.
            EXPECT_EQ(shown(t.grid(), 3, t.grid().rows() - 1), all) << isCheck << c.where.toStdString();
        }
        AnalysisTable t = table();
        ASSERT_OK(t.FillAnalysisTable(8, sel, false));
        // The captions take row 0 and each category one row, so with 2 categories the total is row
        // 3. Columns 2 to 4 are the months, hence m + 1 below, 5 is the monthly per-capita and 6
        // the year's total.
        const int total = sel.giPsnGrdCount() + 1;
        EXPECT_EQ(shown(t.grid(), 6, total), all) << c.where.toStdString();
        for (int m = 1; m <= 3; ++m)
            EXPECT_EQ(shown(t.grid(), m + 1, total), summed(c.where + u" AND iMonth = "_s + QString::number(m)))
                << m;
    }
}

WJ_INSTANTIATE_DB_TEST(GradeAnalysisTest);

} // namespace
} // namespace wj::reports::test
