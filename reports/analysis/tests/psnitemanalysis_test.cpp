/*
 * Fills the person table (kind 5) and the category table (kind 6) from rows the tests insert
 * themselves, and compares the grids cell by cell. Both fixtures work alike: SetUp prepares the
 * account and a selection, data() or summary() inserts amounts, and table() builds an
 * AnalysisTable over the same connection. A test then adjusts sel, calls FillAnalysisTable and
 * reads grid() and heads(). Amounts have to be stored before the fill, and a changed selection
 * takes effect at the next fill.
 */
#include "reports/analysis/analysistable.h"
#include "reports/analysis/psnitemanalysis.h"
#include "reports/manager/tests/reportsfixture.h"

#include <tuple>

namespace wj::reports::test {
namespace {

using money::Decimal;
using shell::AuthList;

// These numbers are also column suffixes: data() writes net pay to F_3, and summary() writes net,
// gross and tax to FG_3, FG_1 and FG_6. A changed constant has to be followed in those INSERT
// statements.
constexpr int kGross = 1;  // 应发合计
constexpr int kNetPay = 3; // 实发合计
constexpr int kTax = 6;    // 代扣税

// Joins the cells of a row with a bar, so an empty cell shows as nothing between two bars. text()
// takes the column before the row; first = 1 leaves out the heading row.
QStringList rowsOf(const AnalysisGrid& g, int first = 0)
{
    QStringList rows;
    for (int r = first; r < g.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.cols(); ++c)
            cells << g.text(c, r);
        rows << cells.join(u'|');
    }
    return rows;
}

// Category 001 of 2005, business month 3; 01 总部 over 0101 财务科, 02 门市.
class PsnItemTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this check
        // the inserts below would still run.
        if (IsSkipped())
            return;
        basic = item(u"基本工资"_s);
        // Filed out of number order: the table lists them by number.
        for (const auto& [psn, name, dept] : QList<std::tuple<QString, QString, QString>>{
                 {u"0003"_s, u"王五"_s, u"0101"_s},
                 {u"0001"_s, u"张三"_s, u"0101"_s},
                 {u"0004"_s, u"赵六"_s, u"02"_s},
                 {u"0002"_s, u"李四"_s, u"0101"_s},
                 {u"0005"_s, u"钱七"_s, u"0101"_s}})
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                     "VALUES ('001', ?, ?, ?, 1)"_s,
                                     {psn, name, dept}));
        // Over months 1 to 3 person 0001 gets 1000 + 1100 = 2100 net and 600 basic pay; the
        // stopped month 2 would have added another 1000 and 600.
        data(u"0001"_s, u"张三"_s, u"0101"_s, 1, 1000, 600);
        data(u"0001"_s, u"张三"_s, u"0101"_s, 2, 1000, 600, 1, 0); // pay stopped
        data(u"0001"_s, u"张三"_s, u"0101"_s, 3, 1100);
        data(u"0002"_s, u"李思"_s, u"0101"_s, 1, 500); // named otherwise than in the file
        // Amounts follow the department of the monthly row, not the one in WA_psn: 300 + 300 count
        // for 02 and 800 for 0101, though the person is filed under 0101.
        data(u"0003"_s, u"王五"_s, u"02"_s, 1, 300);
        data(u"0003"_s, u"王五"_s, u"02"_s, 2, 300);
        data(u"0003"_s, u"王五"_s, u"0101"_s, 3, 800);
        data(u"0004"_s, u"赵六"_s, u"02"_s, 1, 400);
        data(u"0005"_s, u"钱七"_s, u"0101"_s, 2, 700, 0, 0, -1); // transferred out, flagged -1
        sel.gSelItems = {{u"实发合计"_s, kNetPay}, {u"基本工资"_s, basic}};
        sel.gSelDept = {u"总部"_s, 1, u"01"_s};
        sel.giAnaBeginMonth = 1;
        sel.giAnaEndMonth = 3;
    }
    // One month's pay row in WA_WjData; category, year and person category are fixed. A failed
    // ASSERT_TRUE returns from data() alone: the test is marked as failed but goes on.
    void data(const QString& psn, const QString& name, const QString& dept, int month, double net, double base = 0,
              int stopped = 0, int transferred = 0)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, bTFBZ, bDCBZ, F_3, "_s
                                     + F(u"基本工资"_s) + u") VALUES ('001', ?, ?, ?, 1, 2005, ?, ?, ?, ?, ?)"_s,
                                 {psn, name, dept, month, stopped, transferred, net, base}));
    }
    AnalysisTable table() { return AnalysisTable({&db(), u"001"_s, 3, 2005}, standardAnalysisKinds()); }

    int basic = 0;
    AnalysisSelection sel;
};

TEST_P(PsnItemTest, KindFiveListsThePersonsOfTheDepartmentWithTheirSums)
{
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    const AnalysisGrid& g = t.grid();
    EXPECT_EQ(t.giPrnTableNum(), 26);
    // 0002 and 0005 have a row in the range and so are listed, but the differing name and the
    // transfer flag keep their amounts out. 0004 belongs to 02, which is not under 01. The total
    // is 2100 + 800 = 2900.
    EXPECT_EQ(rowsOf(g), (QStringList{
                             u" 编　号| 姓　名 |实发合计|基本工资"_s,
                             u"0001|张三|2,100.00|600.00"_s,
                             u"0002|李四||"_s,
                             u"0003|王五|800.00|"_s,
                             u"0005|钱七||"_s,
                             u" 合 计 ||2,900.00|600.00"_s,
                         }));
    EXPECT_EQ(g.fixedCols(), 2);
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.colWidth(1), 1000);
    EXPECT_EQ(g.colWidth(2), 1200);
    EXPECT_EQ(g.alignment(0, 1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(g.alignment(1, 1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(g.alignment(2, 1), Qt::AlignRight | Qt::AlignVCenter);
    const AnalysisHeads& h = t.heads();
    EXPECT_EQ(h.title, u"员工工资项目统计表"_s);
    EXPECT_EQ(h.head1, (AnaLabel{u"部门：总部"_s, true}));
    EXPECT_FALSE(h.head2.visible);
    EXPECT_FALSE(h.cmbVisible);
    EXPECT_EQ(h.thisDate.text, u"2005 年 度 1 月 -- 3 月"_s);

    // Month 3 alone: only those with a row in it.
    sel.giAnaBeginMonth = 3;
    // The same object is filled again, so the rows of the first fill must be gone. The basic pay
    // of 0001 is zero in month 3 and shows as an empty cell.
    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    EXPECT_EQ(rowsOf(t.grid(), 1), (QStringList{u"0001|张三|1,100.00|"_s, u"0003|王五|800.00|"_s,
                                                u" 合 计 ||1,900.00|"_s}));
}

TEST_P(PsnItemTest, KindFiveMatchesNumbersAndNamesWithoutRegardToCase)
{
    for (const auto& [psn, name] : QList<std::pair<QString, QString>>{{u"A006"_s, u"Tom Lee"_s}, {u"b007"_s, u"Ann"_s}})
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                 "VALUES ('001', ?, ?, '0101', 1)"_s,
                                 {psn, name}));
    // A006 comes to 100 + 30 + 20 = 150 net and 20 basic pay, leaving out the 40 and the 70. The
    // totals become 2100 + 800 + 150 = 3050 and 600 + 20 = 620.
    data(u"a006"_s, u"TOM LEE"_s, u"0101"_s, 1, 100);
    data(u"a006"_s, u"TOM LEE"_s, u"0199"_s, 2, 40); // a department Department lacks: not added
    data(u"a006"_s, u"TOM LEE"_s, u"0101"_s, 3, 30);
    data(u"A006"_s, u"tom lee"_s, u"0101"_s, 3, 20, 20);
    data(u"a006"_s, u"Tom Li"_s, u"0101"_s, 3, 70); // another name under the number: not added
    data(u"B007"_s, u"Anne"_s, u"0101"_s, 1, 90);   // listed by its number, no row carries the name
    // SQLite's pass runs with a small page cache; the connection gets its own back.
    const QVariant cache = db().isSqlite() ? db().scalar(u"PRAGMA cache_size"_s).valueOr() : QVariant();
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    if (db().isSqlite())
        EXPECT_EQ(db().scalar(u"PRAGMA cache_size"_s).valueOr(), cache);
    EXPECT_EQ(rowsOf(t.grid(), 1), (QStringList{
                                       u"0001|张三|2,100.00|600.00"_s,
                                       u"0002|李四||"_s,
                                       u"0003|王五|800.00|"_s,
                                       u"0005|钱七||"_s,
                                       u"A006|Tom Lee|150.00|20.00"_s,
                                       u"b007|Ann||"_s,
                                       u" 合 计 ||3,050.00|620.00"_s,
                                   }));
}

TEST_P(PsnItemTest, KindFiveWithinTheRights)
{
    // 02 holds persons, but the chosen 01 has none the operator may see: the total row alone.
    sel.depts = AuthList::departments({u"02"_s});
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    EXPECT_EQ(rowsOf(t.grid(), 1), (QStringList{u" 合 计 |||"_s}));

    // The whole unit (an empty code): everyone the operator may see.
    sel.gSelDept = {u"全部"_s, 0, QString()};
    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    // With 02 alone permitted, 0003 shows the 300 + 300 earned there and not the 800 of month 3 in
    // 0101.
    EXPECT_EQ(rowsOf(t.grid(), 1), (QStringList{u"0003|王五|600.00|"_s, u"0004|赵六|400.00|"_s,
                                                u" 合 计 ||1,000.00|"_s}));

    // 02 itself, and a forbidden item is no column.
    sel.gSelDept = {u"门市"_s, 1, u"02"_s};
    // gSelItems still names 基本工资; the right to kNetPay alone removes its column, heading included,
    // at the next fill. The department right set above stays in force.
    sel.items = AuthList::items({kNetPay});
    ASSERT_OK(t.FillAnalysisTable(5, sel, false));
    EXPECT_EQ(rowsOf(t.grid()), (QStringList{u" 编　号| 姓　名 |实发合计"_s, u"0003|王五|600.00"_s,
                                             u"0004|赵六|400.00"_s, u" 合 计 ||1,000.00"_s}));
}

// TEST_P bodies run only once their suite is instantiated, which this line does.
WJ_INSTANTIATE_DB_TEST(PsnItemTest);

// Person categories 1 工人, 2 干部, 3 临时 of the account; the summary of 001.
class GrdItemTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        builder->personCategory(2, u"干部"_s).personCategory(3, u"临时"_s);
        // Each category listed here gets a row in this order, even one without amounts, as 临时
        // shows below.
        sel.gPsnGrds = {{1, u"工人"_s}, {2, u"干部"_s}, {3, u"临时"_s}};
        sel.gSelItems = {{u"实发合计"_s, kNetPay}};
        sel.giAnaBeginMonth = 1;
        sel.giAnaEndMonth = 2;
    }
    // One row of WA_WjHZB: head count and amounts of a department, person category and month. The
    // parameters come in another order than the columns, so the value list below rearranges them.
    void summary(int month, int grade, qint64 persons, double net, const QString& dept = u"01"_s,
                 double gross = 0, double tax = 0)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3, FG_1, FG_6) VALUES ('001', ?, ?, ?, 2005, ?, ?, ?, ?)"_s,
                                 {dept, grade, persons, month, net, gross, tax}));
    }
    AnalysisTable table() { return AnalysisTable({&db(), u"001"_s, 3, 2005}, standardAnalysisKinds()); }

    AnalysisSelection sel;
};

TEST_P(GrdItemTest, KindSixSharesAddUpToAHundredPercent)
{
    summary(1, 1, 2, 2000);
    summary(2, 1, 2, 2000, u"02"_s);
    summary(1, 2, 1, 4000);
    summary(2, 2, 1, 4000);
    summary(3, 2, 9, 9999); // outside the range
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(6, sel, false));
    EXPECT_EQ(t.giPrnTableNum(), 27);
    // The head count is an average over months, not a sum: 工人 has 2 persons in month 1 and 2 in
    // month 2, giving 2, and 4000 / 2 = 2000 per person. The shares are 4000 and 8000 of 12000.
    EXPECT_EQ(rowsOf(t.grid()), (QStringList{
                                    u" 类　别| 平均人数|实发合计|比重%|人均实发"_s,
                                    u"工人|2|4,000.00|33.33%|2,000.00"_s,
                                    u"干部|1|8,000.00|66.67%|8,000.00"_s,
                                    u"临时|||0.00%|"_s,
                                    u" 合 计 |3|12,000.00|100.00%|4,000.00"_s,
                                }));
    EXPECT_EQ(t.grid().fixedCols(), 1);
    EXPECT_EQ(t.grid().colWidth(4), 1200);
    const AnalysisHeads& h = t.heads();
    EXPECT_EQ(h.title, u"分类统计表 (按项目)"_s);
    EXPECT_EQ(h.thisDate, (AnaLabel{u"2005 年 度 1 月 -- 2 月"_s, true}));
    EXPECT_FALSE(h.head1.visible);
    EXPECT_FALSE(h.head2.visible);

    // The whole unit is the departments the operator may see.
    sel.depts = AuthList::departments({u"01"_s});
    ASSERT_OK(t.FillAnalysisTable(6, sel, false));
    // Without 02, 工人 keeps one row with 2 persons in month 1. The average stays 2 and is not
    // halved for the month that has no row.
    EXPECT_EQ(rowsOf(t.grid(), 1), (QStringList{u"工人|2|2,000.00|20.00%|1,000.00"_s,
                                                u"干部|1|8,000.00|80.00%|8,000.00"_s, u"临时|||0.00%|"_s,
                                                u" 合 计 |3|10,000.00|100.00%|3,333.33"_s}));
}

TEST_P(GrdItemTest, KindSixPutsNetPayLastAndLetsTheLargestShareTakeTheRounding)
{
    // Chosen 实发合计, 应发合计, 代扣税: 实发合计 trades places with the last.
    sel.gSelItems = {{u"实发合计"_s, kNetPay}, {u"应发合计"_s, kGross}, {u"代扣税"_s, kTax}};
    EXPECT_EQ(grdItemColumns(sel), (QList<ItemRec>{{u"代扣税"_s, kTax}, {u"应发合计"_s, kGross},
                                                   {u"实发合计"_s, kNetPay}}));

    struct Case
    {
        const char* what;
        QList<double> net; // per category, month 1, one person each
        QStringList shares;
    };
    // Three rounded thirds make 99.99, so the first of the equal shares takes the missing 0.01.
    // For -1, 2 and 2 out of 3 the rounded shares are -33.33, 66.67 and 66.67, together 100.01, so
    // the first of the two largest gives up 0.01.
    const QList<Case> cases{
        {"equal thirds: the first is the largest", {1000, 1000, 1000}, {u"33.34%"_s, u"33.33%"_s, u"33.33%"_s}},
        {"a negative share never takes the difference", {-1, 2, 2}, {u"-33.33%"_s, u"66.66%"_s, u"66.67%"_s}},
    };
    for (const Case& c : cases) {
        // Rows left from the previous case would be added to this one's sums.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB"_s));
        for (int grade = 1; grade <= 3; ++grade)
            summary(1, grade, 1, c.net[grade - 1], u"01"_s, 100, 10);
        AnalysisTable t = table();
        ASSERT_OK(t.FillAnalysisTable(6, sel, false));
        const AnalysisGrid& g = t.grid();
        EXPECT_EQ(rowsOf(g).value(0), u" 类　别| 平均人数|代扣税|应发合计|实发合计|比重%|人均实发"_s);
        // With three items the share column is 5 instead of 3. Row 4 is the total, whose tax is 3
        // * 10 = 30.
        QStringList shares;
        for (int r = 1; r <= 3; ++r)
            shares << g.text(5, r);
        EXPECT_EQ(shares, c.shares) << c.what;
        EXPECT_EQ(g.text(5, 4), u"100.00%"_s) << c.what;
        EXPECT_EQ(g.text(2, 4), u"30.00"_s) << c.what;
    }
}

TEST_P(GrdItemTest, KindSixAveragesAndTheirEmptyCases)
{
    // 3 and 2 persons: 2.5, kept as a whole number half to even.
    summary(1, 1, 3, 3000);
    summary(2, 1, 2, 2000);
    // Amounts without persons: a share, but no per-person figure anywhere.
    summary(1, 2, 0, 5000);
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(6, sel, false));
    // Amounts are divided by the rounded head count: 5000 / 2 = 2500, where 2.5 persons would give
    // 2000.
    EXPECT_EQ(rowsOf(t.grid(), 1), (QStringList{u"工人|2|5,000.00|50.00%|2,500.00"_s, u"干部||5,000.00|50.00%|"_s,
                                                u"临时|||0.00%|"_s, u" 合 计 |2|10,000.00|100.00%|5,000.00"_s}));

    // No persons at all: the total's 人均实发 stays empty.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjHZB SET iPsnAmt = 0"_s));
    ASSERT_OK(t.FillAnalysisTable(6, sel, false));
    EXPECT_EQ(rowsOf(t.grid(), 4), (QStringList{u" 合 计 ||10,000.00|100.00%|"_s}));

    // Nothing in the range: names only, no share.
    sel.giAnaBeginMonth = sel.giAnaEndMonth = 3;
    ASSERT_OK(t.FillAnalysisTable(6, sel, false));
    // With no amounts there is no total to take a share of, so the share cells are blank, unlike
    // the 0.00% of 临时 above.
    EXPECT_EQ(rowsOf(t.grid(), 1), (QStringList{u"工人||||"_s, u"干部||||"_s, u"临时||||"_s, u" 合 计 ||||"_s}));
}

TEST(PercentText, TwoDecimalsHalfAwayFromZero)
{
    // 0.42345 is 42.345 percent, exactly half way; half to even would give 42.34 instead.
    const QList<std::pair<Decimal, QString>> cases{
        {Decimal::fromUnscaled(42345, 5), u"42.35%"_s},
        {Decimal::fromUnscaled(-42345, 5), u"-42.35%"_s},
        {Decimal::fromInt(1), u"100.00%"_s},
        {Decimal(), u"0.00%"_s},
    };
    for (const auto& [share, text] : cases)
        EXPECT_EQ(percentText(share), text) << share.toString().toStdString();
}

WJ_INSTANTIATE_DB_TEST(GrdItemTest);

} // namespace
} // namespace wj::reports::test
