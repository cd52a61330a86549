/*
 * Checks the department tables of kinds 2 and 4, one item month by month and several items over a
 * month range, against rows the tests insert into WA_WjHZB themselves. A test writes rows with
 * summary(), sets up the selection sel, calls FillAnalysisTable and compares the grid as text
 * through captions() and body(). The selection keeps its values between the fills of one test, so
 * a later step changes only what it needs, and a new fill replaces the grid of the one before. The
 * indent of department names is tested last, without the database.
 */
#include "reports/analysis/analysistable.h"
#include "reports/analysis/deptcompositionanalysis.h"
#include "reports/manager/tests/reportsfixture.h"
#include "shell/printservice.h"

namespace wj::reports::test {
namespace {

using shell::AuthList;

constexpr int kGross = 1;  // 应发合计
constexpr int kNetPay = 3; // 实发合计
constexpr int kTax = 6;    // 代扣税

// The grid's body rows from row 1, each row's cells joined by "|".
QStringList body(const AnalysisGrid& g)
{
    QStringList rows;
    // Row 0 holds the captions, which captions() reads. An empty cell leaves nothing between two
    // bars, so the expected strings also fix which cells are blank.
    for (int r = 1; r < g.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.cols(); ++c)
            cells << g.text(c, r);
        rows << cells.join(u'|');
    }
    return rows;
}

QString captions(const AnalysisGrid& g)
{
    QStringList cells;
    for (int c = 0; c < g.cols(); ++c)
        cells << g.caption(c);
    return cells.join(u'|');
}

// 01 总部 (level 1) over 0101 财务科 and 0102 人事科 (level 2), 02 门市; business month 3 of 2005.
class DeptCompositionTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base SetUp ends only that function, so this one has to stop by itself.
        if (IsSkipped())
            return;
        dept(u"0102"_s, u"人事科"_s, 2);
    }
    // A summary row of category 001, person category 1; values by item id, Null where absent.
    void summary(int month, const QString& dept, qint64 persons, const QList<std::pair<int, QVariant>>& values)
    {
        QString columns;
        QString marks;
        // The order must follow the question marks: department, persons, month, then the item
        // values as their columns are appended. Item ids go into the statement as column names;
        // the values are bound.
        QVariantList params{dept, persons, month};
        for (const auto& [id, value] : values) {
            columns += u", FG_"_s + QString::number(id);
            marks += u", ?"_s;
            params << value;
        }
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, "
                                 "iMonth"_s
                                     + columns + u") VALUES ('001', ?, 1, ?, 2005, ?"_s + marks + u')',
                                 params));
    }
    // Business month 3 gives kind 2 its three month columns.
    AnalysisTable table() { return AnalysisTable({&db(), u"001"_s, 3, 2005}, standardAnalysisKinds()); }
    static shell::SelDept d01() { return {u"总部"_s, 1, u"01"_s}; }
    static shell::SelDept d0101() { return {u"财务科"_s, 2, u"0101"_s}; }
    static shell::SelDept d0102() { return {u"人事科"_s, 2, u"0102"_s}; }

    AnalysisSelection sel;
};

TEST_P(DeptCompositionTest, KindTwoMonthByMonthWithPerCapitaColumnsAndTheTotal)
{
    summary(1, u"0101"_s, 2, {{kNetPay, 2000}});
    summary(3, u"0101"_s, 2, {{kNetPay, 2100}});
    summary(1, u"0102"_s, 1, {{kNetPay, 1000}});
    summary(2, u"0102"_s, 1, {{kNetPay, 1000}});
    summary(3, u"0102"_s, 1, {{kNetPay, 1050}});
    // A month after the business month is not read; every person category counts.
    summary(4, u"0101"_s, 9, {{kNetPay, 9999}});
    // The 1,000.00 of 0102 in month 2 must still show after its row moves to person category 2.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjHZB SET iPsnGrd_id = 2 WHERE cDept_Num = '0102' AND iMonth = 2"_s));
    sel.gSelItem = {u"实发合计"_s, kNetPay};
    sel.gSelDepts = {d01(), d0101(), d0102()};

    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(2, sel, false));
    const AnalysisGrid& g = t.grid();
    EXPECT_EQ(t.giPrnTableNum(), 24);
    EXPECT_EQ(captions(g), u" 部 门 | 平均人数|  1 月|  2 月|  3 月| 月 人 均| 年 度 合 计| 年 度 人 均"_s);
    // 总部 takes in the rows of 0101 and 0102: 3 + 1 + 3 = 7 persons over 3 months give 2.3. Per
    // capita is 7,150 / (3 × 2.3) = 1,036.23 a month and 7,150 / 2.3 = 3,108.70 a year, both from
    // the rounded 2.3. 财务科 has no row in month 2 and divides by 2 months: 4,100 / (2 × 2) =
    // 1,025.00. The total counts 总部 alone, as the other two are inside it.
    EXPECT_EQ(body(g), (QStringList{
                           u"总部|2.3|3,000.00|1,000.00|3,150.00|1,036.23|7,150.00|3,108.70"_s,
                           u"　　财务科|2|2,000.00||2,100.00|1,025.00|4,100.00|2,050.00"_s,
                           u"　　人事科|1|1,000.00|1,000.00|1,050.00|1,016.67|3,050.00|3,050.00"_s,
                           u" 合 计 |2.3|3,000.00|1,000.00|3,150.00|1,036.23|7,150.00|3,108.70"_s,
                       }));
    EXPECT_EQ(g.colWidth(2), 1200);
    EXPECT_EQ(g.colWidth(6), 1500);
    EXPECT_EQ(g.fixedCols(), 1);
    EXPECT_EQ(g.alignment(0, 2), Qt::AlignLeft | Qt::AlignVCenter);
    const AnalysisHeads& h = t.heads();
    EXPECT_EQ(h.title, u"分部门各月工资构成分析"_s) << "the window's own title stands";
    EXPECT_EQ(h.head1, (AnaLabel{u"分析项目为：实发合计"_s, true}));
    EXPECT_FALSE(h.head2.visible);
    EXPECT_FALSE(h.cmbVisible);
    EXPECT_EQ(h.thisDate, (AnaLabel{u"2005年度3月"_s, true}));
    shell::PrnHead head;
    t.fillPrintHead(head);
    EXPECT_EQ(head.cTitle, u"分部门各月工资构成分析"_s);
    EXPECT_EQ(head.cStr2, u"分析项目为：实发合计"_s);

    // Sub-departments alone are top-level rows, both in the total; the total's
    // per-capita cells take the months in which either had persons.
    sel.gSelDepts = {d0101(), d0102()};
    ASSERT_OK(t.FillAnalysisTable(2, sel, false));
    // Without 01 in the choice the names lose their indent. The total adds the two averages, 2 + 1
    // = 3 persons, so 7,150 / (3 × 3) = 794.44 and 7,150 / 3 = 2,383.33.
    EXPECT_EQ(body(t.grid()), (QStringList{
                                  u"财务科|2|2,000.00||2,100.00|1,025.00|4,100.00|2,050.00"_s,
                                  u"人事科|1|1,000.00|1,000.00|1,050.00|1,016.67|3,050.00|3,050.00"_s,
                                  u" 合 计 |3|3,000.00|1,000.00|3,150.00|794.44|7,150.00|2,383.33"_s,
                              }));

    // A department without rows shows its name only and leaves the total alone.
    sel.gSelDepts = {d0101(), {u"门市"_s, 1, u"02"_s}};
    ASSERT_OK(t.FillAnalysisTable(2, sel, false));
    EXPECT_EQ(body(t.grid()), (QStringList{
                                  u"财务科|2|2,000.00||2,100.00|1,025.00|4,100.00|2,050.00"_s,
                                  u"门市|||||||"_s,
                                  u" 合 计 |2|2,000.00||2,100.00|1,025.00|4,100.00|2,050.00"_s,
                              }));
}

TEST_P(DeptCompositionTest, KindTwoTakesTheItemsDecimalsAndCountsBeyondSixteenBits)
{
    builder->number(u"津贴"_s, 0);
    // The id is not fixed as for the constants above, so it is asked for by name once the item
    // exists.
    const int allowance = item(u"津贴"_s);
    summary(1, u"0101"_s, 2, {{allowance, 2000}});
    summary(3, u"0101"_s, 2, {{allowance, 2100}});
    summary(1, u"0102"_s, 1, {{allowance, 1000}});
    summary(2, u"0102"_s, 1, {{allowance, 1000}});
    summary(3, u"0102"_s, 1, {{allowance, 1050}});
    // 40,000 persons in each of two months of 02: 80,000 person-months.
    summary(1, u"02"_s, 40000, {{allowance, 4000000}});
    summary(2, u"02"_s, 40000, {{allowance, 4000000}});
    sel.gSelItem = {u"津贴"_s, allowance};
    sel.gSelDepts = {d01(), d0101(), d0102(), {u"门市"_s, 1, u"02"_s}};
    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(2, sel, false));
    // 门市 has 80,000 / 2 = 40,000 persons, more than a signed 16-bit count holds, and 8,000,000 /
    // (2 × 40,000) = 100. The total has 40,000 + 2.3 persons, and 8,007,150 / (3 × 40,002.3) =
    // 66.7 shows as 67. Amounts lose their decimals here, the persons keep one.
    EXPECT_EQ(body(t.grid()), (QStringList{
                                  u"总部|2.3|3,000|1,000|3,150|1,036|7,150|3,109"_s,
                                  u"　　财务科|2|2,000||2,100|1,025|4,100|2,050"_s,
                                  u"　　人事科|1|1,000|1,000|1,050|1,017|3,050|3,050"_s,
                                  u"门市|40000|4,000,000|4,000,000||100|8,000,000|200"_s,
                                  u" 合 计 |40002.3|4,003,000|4,001,000|3,150|67|8,007,150|200"_s,
                              }));

    // An item the operator may not see is refused.
    sel.items = AuthList::items({kGross});
    EXPECT_FALSE(t.FillAnalysisTable(2, sel, false).ok());
}

TEST_P(DeptCompositionTest, KindFourSumsTheRangeWithinTheRightsAndKnownDepartments)
{
    // Month 3 lies before the range 4 to 6, so neither its persons nor its amounts may turn up.
    summary(3, u"01"_s, 5, {{kGross, 9999}, {kTax, 1}});
    summary(4, u"01"_s, 2, {{kGross, 4000}, {kTax, QVariant()}});
    summary(6, u"0101"_s, 3, {{kGross, 6000}, {kTax, 50}});
    // A department the suite does not know counts for none of its prefixes.
    summary(5, u"0199"_s, 7, {{kGross, 7777}, {kTax, 7}});
    sel.gSelItems = {{u"应发合计"_s, kGross}, {u"代扣税"_s, kTax}};
    sel.gSelDepts = {d01(), d0101()};
    sel.giAnaBeginMonth = 4;
    sel.giAnaEndMonth = 6;

    AnalysisTable t = table();
    ASSERT_OK(t.FillAnalysisTable(4, sel, false));
    const AnalysisGrid& g = t.grid();
    EXPECT_EQ(t.giPrnTableNum(), 25);
    EXPECT_EQ(captions(g), u" 部 门| 人 数 |应发合计|代扣税"_s);
    // 总部 adds its own row of month 4 and that of 0101 in month 6: 5 persons over the 2 months that
    // have any give 2.5, not 5 / 3 over the whole range. The null tax of month 4 adds nothing to
    // the 50.00.
    EXPECT_EQ(body(g), (QStringList{u"总部|2.5|10,000.00|50.00"_s, u"　　财务科|3|6,000.00|50.00"_s,
                                    u" 合 计 |2.5|10,000.00|50.00"_s}));
    EXPECT_EQ(g.colWidth(0), 1200);
    EXPECT_EQ(g.colWidth(1), 1000);
    EXPECT_EQ(g.colWidth(3), 1200);
    EXPECT_EQ(g.fixedRows(), 1);
    const AnalysisHeads& h = t.heads();
    EXPECT_EQ(h.title, u"部门工资项目构成分析表"_s);
    EXPECT_EQ(h.thisDate.text, u"2005 年 度 4 月 -- 6 月"_s);
    EXPECT_FALSE(h.head1.visible);
    EXPECT_FALSE(h.head2.visible);

    // Rights: only rows of permitted departments count; a forbidden item is no column.
    sel.depts = AuthList::departments({u"01"_s});
    sel.items = AuthList::items({kGross});
    ASSERT_OK(t.FillAnalysisTable(4, sel, false));
    EXPECT_EQ(captions(t.grid()), u" 部 门| 人 数 |应发合计"_s);
    // A right to 01 does not reach down to 0101. 总部 falls back to its own 2 persons and 4,000.00,
    // and 财务科 keeps its row with empty cells.
    EXPECT_EQ(body(t.grid()), (QStringList{u"总部|2|4,000.00"_s, u"　　财务科||"_s, u" 合 计 |2|4,000.00"_s}));
}

TEST(DeptDepthIndent, ByRelativeDepth)
{
    // Depths 1 and 2 take two full-width spaces a level. Depths 3 and 4 take four plain spaces for
    // each level after the first, 8 and 12, and then two full-width ones.
    const QList<std::pair<int, QString>> cases{
        {0, QString()},
        {1, u"　　"_s},
        {2, u"　　　　"_s},
        {3, u"        　　"_s},
        {4, u"            　　"_s},
    };
    for (const auto& [depth, indent] : cases)
        EXPECT_EQ(deptDepthIndent(depth), indent) << depth;
}

WJ_INSTANTIATE_DB_TEST(DeptCompositionTest);

} // namespace
} // namespace wj::reports::test
