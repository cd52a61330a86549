/*
 * Checks two analysis tables built through AnalysisTable: kind 0 lists items by month for one
 * department, kind 1 lists departments and their persons for one item. Each fixture inserts its
 * rows into the test database, fills a selection and passes it to FillAnalysisTable(), after which
 * grid, heads and print head are read from the same object. The tests refill that object with
 * changed selections, so they also show that results do not carry over. The numbers are chosen to
 * expose rounding, the divisor of the monthly average and the effect of rights.
 */
#include "reports/analysis/analysistable.h"
#include "reports/analysis/itemdeptanalysis.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/printservice.h"

namespace wj::reports::test {
namespace {

using shell::AuthList;

constexpr int kNetPay = 3; // 实发合计

// The grid's texts of one row from column first to last, "|" between them.
QString line(const AnalysisGrid& g, int row, int first, int last)
{
    QStringList cells;
    for (int c = first; c <= last; ++c)
        cells << g.text(c, row);
    return cells.join(u'|');
}

// Keeps the calls in order, so a test can check that a run ends with "end" even when the fill
// fails.
class RecordingProgress : public AnalysisProgress
{
public:
    void AnaProgressBegin() override { log << u"begin"_s; }
    void AnaProgressSet(int v) override { log << QString::number(v); }
    void AnaProgressEnd() override { log << u"end"_s; }
    QStringList log;
};

class ItemDeptAnalysisTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        sel.gSelItems = {{u"实发合计"_s, kNetPay}, {u"基本工资"_s, item(u"基本工资"_s)}};
        // 0101 lies below 01, so its rows are counted in the first choice and again by themselves
        // in the second.
        sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}};
        // Month 1: 01 and 0101; month 2: 02 only; month 3: 0101.
        summary(1, u"01"_s, 2, 5000, 4000);
        summary(1, u"0101"_s, 1, 1234.56, 1000);
        // Department 02 belongs to neither choice; month 2 has to stay blank in both tables.
        summary(2, u"02"_s, 7, 700, 700);
        // Base pay is 0 here while net pay is not, which shows whether the average counts months
        // with a summary or months with an amount.
        summary(3, u"0101"_s, 3, 3000, 0);
    }
    void summary(int month, const QString& dept, int persons, double net, double base)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3, "_s
                                     + u"FG_"_s + QString::number(item(u"基本工资"_s))
                                     + u") VALUES ('001', ?, 1, ?, 2005, ?, ?, ?)"_s,
                                 {dept, persons, month, net, base}));
    }
    AnalysisTable table()
    {
        return AnalysisTable({&db(), u"001"_s, 3, 2005}, standardAnalysisKinds());
    }

    AnalysisSelection sel;
};

TEST_P(ItemDeptAnalysisTest, KindZeroSumsADepartmentWithItsSubDepartmentsMonthByMonth)
{
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(0, sel, false));
    const AnalysisGrid& g = t.grid();
    EXPECT_EQ(t.giPrnTableNum(), 22);
    EXPECT_EQ(line(g, 0, 0, 5), u" 项 目| 1 月| 2 月| 3 月| 月 均| 年 度 合 计"_s);
    // Month 1 is 5,000 + 1,234.56 and the year adds up to 9,234.56. The average divides by the two
    // months that have a summary, not by the three up to the business month: 4,617.28.
    EXPECT_EQ(line(g, 1, 0, 5), u"实发合计|6,234.56||3,000.00|4,617.28|9,234.56"_s);
    // Month 3 has a summary row with 0: the cell stays blank, but the month still counts in the
    // divisor, so 5,000 / 2 = 2,500.
    EXPECT_EQ(line(g, 2, 0, 5), u"基本工资|5,000.00|||2,500.00|5,000.00"_s);
    EXPECT_EQ(g.colWidth(0), 1000);
    EXPECT_EQ(g.colWidth(5), 1200);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.fixedCols(), 1);
    const AnalysisHeads& h = t.heads();
    EXPECT_EQ(h.title, u"工资项目分析表（按部门）"_s);
    EXPECT_EQ(h.head1, (AnaLabel{u"部门:"_s, true}));
    // The head count belongs to the business month, where 0101 has 3 persons. It is not a sum over
    // the months.
    EXPECT_EQ(h.head2, (AnaLabel{u"人数：3"_s, true}));
    EXPECT_EQ(h.thisDate, (AnaLabel{u"2005年度3月"_s, true}));
    EXPECT_EQ(h.cmb, (QStringList{u"总部"_s, u"财务科"_s}));
    EXPECT_EQ(h.cmbIndex, 0);

    shell::PrnHead head;
    t.fillPrintHead(head);
    EXPECT_EQ(head.cTitle, u"工资项目分析表（按部门）"_s);
    // The screen label ends at the colon because the name stands in cmb; for printing the two are
    // joined.
    EXPECT_EQ(head.cStr2, u"部门:总部"_s);
    EXPECT_EQ(head.cPsnAmt, u"人数：3"_s);
    EXPECT_EQ(head.cDate, u"2005年度3月"_s);
    EXPECT_EQ(head.cFlag, u"工资打印标志"_s);

    // Another department in cmb rebuilds the table for it alone.
    ASSERT_OK(t.chooseDept(1));
    // For 0101 alone the sum is 1,234.56 + 3,000 = 4,234.56, again over two months.
    EXPECT_EQ(line(t.grid(), 1, 0, 5), u"实发合计|1,234.56||3,000.00|2,117.28|4,234.56"_s);
    EXPECT_EQ(line(t.grid(), 2, 0, 5), u"基本工资|1,000.00|||500.00|1,000.00"_s);
    t.fillPrintHead(head);
    EXPECT_EQ(head.cStr2, u"部门:财务科"_s);
}

TEST_P(ItemDeptAnalysisTest, KindZeroEdges)
{
    // An item zero in every month shows its name alone; a department whose
    // business month has no summary says 人数：0.
    sel.gSelItems = {{u"奖金"_s, item(u"奖金"_s)}};
    sel.gSelDepts = {{u"门市"_s, 1, u"02"_s}};
    AnalysisTable t = table();
    // 门市 has a summary in month 2 but none in month 3, hence the count of 0.
    ASSERT_OK(t.FillAnalysisTable(0, sel, false));
    EXPECT_EQ(line(t.grid(), 1, 0, 5), u"奖金|||||"_s);
    EXPECT_EQ(t.heads().head2.text, u"人数：0"_s);

    // Rights: a row counts only when its own department is permitted, and a
    // forbidden item is no row.
    sel.gSelItems = {{u"实发合计"_s, kNetPay}, {u"基本工资"_s, item(u"基本工资"_s)}};
    sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}};
    sel.depts = AuthList::departments({u"01"_s});
    sel.items = AuthList::items({kNetPay});
    ASSERT_OK(t.FillAnalysisTable(0, sel, false));
    // The heading row and 实发合计; the forbidden 基本工资 leaves no blank row behind.
    EXPECT_EQ(t.grid().rows(), 2);
    // 0101 is below 01 but not permitted itself, so its amounts are missing, and month 3 with
    // them. One month remains and the average equals the sum.
    EXPECT_EQ(line(t.grid(), 1, 0, 5), u"实发合计|5,000.00|||5,000.00|5,000.00"_s);

    // A kind nobody registered (the growth analysis has its own window) builds
    // nothing and keeps the print table.
    const int before = t.giPrnTableNum();
    ASSERT_OK(t.FillAnalysisTable(3, sel, false));
    EXPECT_EQ(t.giPrnTableNum(), before);
    // The unknown kind reports success, and the earlier kind stays in force.
    EXPECT_EQ(t.kind(), 0);
}

WJ_INSTANTIATE_DB_TEST(ItemDeptAnalysisTest);

// Business month 6, item 津贴 of three decimals; 01 (not an end department)
// above the end departments 0101 and 0102.
class PsnSumAnalysisTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        builder->number(u"津贴"_s, 3);
        dept(u"0102"_s, u"人事科"_s, 2);
        // An end department lists its persons below the subtotal; with the mark removed, 01 shows
        // a subtotal alone.
        ASSERT_TRUE(db().execute(u"UPDATE Department SET bDepEnd = 0 WHERE cDepCode = '01'"_s));
        allowance = item(u"津贴"_s);
        data(u"0001"_s, u"张三"_s, u"0101"_s, 3, 1234.56);
        data(u"0002"_s, u"李四"_s, u"0101"_s, 1, 100);
        // A stored 0 is different from a month without a row: it shows as 0.00 and counts in the
        // average.
        data(u"0002"_s, u"李四"_s, u"0101"_s, 2, 0);
        // July lies after business month 6. It fills its own hidden column but is left out of
        // average and year.
        data(u"0002"_s, u"李四"_s, u"0101"_s, 7, 50);
        // Three decimals, so that rounding to two makes a difference in the sums.
        data(u"0003"_s, u"王五"_s, u"0102"_s, 1, 2.675);
        // The row is marked in bTFBZ, and the expected figures show that it counts like the
        // others.
        data(u"0003"_s, u"王五"_s, u"0102"_s, 2, 10.005, 1);
        // Another category's rows never count.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, bTFBZ, bDCBZ, "_s
                                     + F(u"津贴"_s) + u") VALUES ('002', '0009', '外人', '0101', 1, 2005, 1, 0, 0, 999)"_s));
        sel.gSelItem = {u"津贴"_s, allowance};
        sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}, {u"人事科"_s, 2, u"0102"_s}};
    }
    void data(const QString& psn, const QString& name, const QString& dept, int month, double value, int stopped = 0)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, bTFBZ, bDCBZ, "_s
                                     + F(u"津贴"_s) + u") VALUES ('001', ?, ?, ?, 1, 2005, ?, ?, 0, ?)"_s,
                                 {psn, name, dept, month, stopped, value}));
    }
    AnalysisTable table() { return AnalysisTable({&db(), u"001"_s, 6, 2005}, standardAnalysisKinds()); }

    int allowance = 0;
    AnalysisSelection sel;
};

TEST_P(PsnSumAnalysisTest, KindOneShowsSubtotalsPersonsAndTheirTotal)
{
    AnalysisTable t = table();
    RecordingProgress progress;
    ASSERT_OK(t.FillAnalysisTable(1, sel, false, &progress));
    const AnalysisGrid& g = t.grid();
    EXPECT_EQ(t.giPrnTableNum(), 23);
    EXPECT_EQ(progress.log.first(), u"begin"_s);
    EXPECT_EQ(progress.log.last(), u"end"_s);
    EXPECT_TRUE(progress.log.contains(u"100"_s));

    // Columns: 部门, 编号, 姓名, months 1..3 shown here, then 月均 and 年度合计 (7 in between hidden).
    const auto row = [&](int r) -> QString { return line(g, r, 0, 5) + u'|' + g.text(9, r) + u'|' + line(g, r, 15, 16); };
    // Sums are built from the rounded months: 102.68 + 10.01 + 1,234.56 = 1,347.25, where the raw
    // values would give 1,347.24. The average for 王五 is 12.69 / 2 = 6.345, shown as 6.35. The
    // closing row counts the persons once, although 总部 already contains both departments below it.
    const QStringList expected{
        u"  总部|||102.68|10.01|1,234.56|50.00|449.08|1,347.25"_s,
        u"    财务科|||100.00|0.00|1,234.56|50.00|444.85|1,334.56"_s,
        u"|0001|张三|||1,234.56||1,234.56|1,234.56"_s,
        u"|0002|李四|100.00|0.00||50.00|50.00|100.00"_s,
        u"    人事科|||2.68|10.01|||6.35|12.69"_s,
        u"|0003|王五|2.68|10.01|||6.35|12.69"_s,
        u"   合计|||102.68|10.01|1,234.56|50.00|449.08|1,347.25"_s,
    };
    ASSERT_EQ(g.rows(), expected.size() + 1);
    for (int r = 1; r <= expected.size(); ++r)
        EXPECT_EQ(row(r), expected[r - 1]) << "row " << r;
    EXPECT_EQ(line(g, 0, 0, 3), u" 部 门| 编 号| 姓 名|  1 月"_s);
    EXPECT_EQ(g.colWidth(8), 1200) << "June is shown";
    // The column stays in the grid with width 0, so its text can still be read above.
    EXPECT_EQ(g.colWidth(9), 0) << "July is after the business month";
    EXPECT_EQ(g.colWidth(16), 1500);
    EXPECT_EQ(g.fixedCols(), 3);
    // The arguments are column, then row: this is the name 张三.
    EXPECT_EQ(g.alignment(2, 3), Qt::AlignLeft | Qt::AlignVCenter);
    const AnalysisHeads& h = t.heads();
    EXPECT_EQ(h.title, u"员工工资汇总表（按部门）"_s);
    EXPECT_FALSE(h.head1.visible);
    EXPECT_FALSE(h.cmbVisible);
    EXPECT_EQ(h.head2, (AnaLabel{u"分析项目:津贴"_s, true}));
    EXPECT_EQ(h.thisDate, (AnaLabel{u"2005年6月"_s, true}));

    shell::PrnHead head;
    t.fillPrintHead(head);
    EXPECT_EQ(head.cStr2, QString()) << "Head1 hidden: an empty second line";
    EXPECT_EQ(head.cPsnAmt, u"分析项目:津贴"_s);
    // The heads can be changed after the fill, and the print head follows their present state.
    t.heads().thisDate.visible = false;
    t.fillPrintHead(head);
    EXPECT_EQ(head.cDate, u"2005 年"_s) << "a hidden period line prints the year";
}

TEST_P(PsnSumAnalysisTest, KindOneWithinTheDepartmentRightsAndWithoutPersons)
{
    sel.depts = AuthList::departments({u"0102"_s});
    sel.gSelDepts = {{u"人事科"_s, 2, u"0102"_s}};
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(1, sel, false));
    QStringList rows;
    // The months after February are left out here: 王五 has no rows in them.
    for (int r = 1; r < t.grid().rows(); ++r)
        rows << line(t.grid(), r, 0, 4) + u'|' + line(t.grid(), r, 15, 16);
    EXPECT_EQ(rows, (QStringList{u"    人事科|||2.68|10.01|6.35|12.69"_s, u"|0003|王五|2.68|10.01|6.35|12.69"_s,
                                 u"   合计|||2.68|10.01|6.35|12.69"_s}));

    // Even with 01 chosen the forbidden rows count nowhere.
    sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}};
    ASSERT_OK(t.FillAnalysisTable(1, sel, false));
    // The subtotal of 总部 shrinks to what 0102 contributes.
    EXPECT_EQ(line(t.grid(), 1, 0, 4), u"  总部|||2.68|10.01"_s);
    EXPECT_EQ(t.grid().rows(), 3) << "01 is no end department: its subtotal and the total";

    // A department without persons: no body row at all.
    sel.depts = AuthList::all();
    sel.gSelDepts = {{u"门市"_s, 1, u"02"_s}};
    ASSERT_OK(t.FillAnalysisTable(1, sel, false));
    // The heading row alone: without persons the subtotal and the closing total disappear as well.
    EXPECT_EQ(t.grid().rows(), 1);

    // A forbidden item is refused, the progress row gone all the same.
    sel.items = AuthList::items({kNetPay});
    RecordingProgress progress;
    EXPECT_FALSE(t.FillAnalysisTable(1, sel, false, &progress).ok());
    EXPECT_EQ(progress.log.last(), u"end"_s);
}

WJ_INSTANTIATE_DB_TEST(PsnSumAnalysisTest);

} // namespace
} // namespace wj::reports::test
