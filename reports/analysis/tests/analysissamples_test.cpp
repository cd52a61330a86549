/*
 * Draws the sample of each analysis kind with ShowSampleHead and compares its texts, labels and
 * grid. One AnalysisSample passes through the kinds in ascending order, so an expected value may
 * be something an earlier kind wrote and the present one left. Small helpers flatten labels,
 * columns and cells to strings, which lets one comparison cover a whole grid. Kind 3 has a test of
 * its own, since it shows the header and moves the grid away from the top.
 */
#include "reports/analysis/analysissamples.h"

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The sign carries the visibility, so the text of a hidden label is compared as well; a label that
// is merely hidden keeps its old text.
QString label(const AnaLabel& l)
{
    return (l.visible ? u"+"_s : u"-"_s) + l.text;
}

// "caption/width" of every column.
QString columns(const AnalysisGrid& g)
{
    QStringList out;
    for (int c = 0; c < g.cols(); ++c)
        out << g.caption(c) + u'/' + QString::number(g.colWidth(c));
    return out.join(u'|');
}

// "(col,row)text" of every written body cell.
QString cells(const AnalysisGrid& g)
{
    QStringList out;
    // Row 0 is left out because columns() already covers the captions.
    for (int r = 1; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            if (!g.text(c, r).isEmpty())
                out << u"(%1,%2)"_s.arg(c).arg(r) + g.text(c, r);
    return out.join(u' ');
}

TEST(AnalysisSampleTest, EachKindDrawsItsSampleOverThePreviousState)
{
    // Drawn in kind order, each over the one before: what a kind leaves keeps the earlier state.
    struct Case
    {
        int kind;
        QString text1, title, head1, head2, thisDate;
        QString columns;
        int rows, fixedRows, fixedCols;
        QString cells;
    };
    const QString amounts = u"代扣税/800|扣款合计/800|应发合计/800|实发合计/800"_s;
    // Follow head2 to see the carried state: kind 1 writes 分析项目:津贴 and shows it, kind 2 hides it
    // without touching the text, and it stays hidden with that text up to kind 8. In the same way
    // kind 8 hides the date line that kind 7 showed. Reordering or removing a case changes what
    // later ones must expect.
    const QList<Case> cases{
        {0, u"按部门对工资项目进行全年数据的统计分析。"_s, u"工资项目分析表（按部门）"_s, u"+部门:人事部"_s,
         u"+人数:20"_s, u"+XXXX 年 X 月"_s,
         u" 项 目/700| 1 月/600| 2 月/600| 3 月/600| 月 均/600| 年 合 计/800"_s, 3, 1, 1,
         u"(0,1)实发合计 (0,2)基本工资"_s},
        {1, u"按部门对工资项目进行全年数据的统计分析。"_s, u"员工工资汇总表（按部门）"_s, u"-部门:人事部"_s,
         u"+分析项目:津贴"_s, u"+2005年6月"_s,
         u" 部 门/600| 编 号/600| 姓 名/600|  1 月/600|  2 月/600|  3 月/600|  4 月/600|  5 月/600|  6 月/600|"
         "  7 月/600|  8 月/600|  9 月/600|  10 月/600|  11 月/600|  12 月/600| 月 均/600| 年 度 合 计/600"_s,
         3, 1, 3, QString()},
        {2, u"对某一工资项目各月数据的部门构成情况进行分析。"_s, u"分部门各月工资构成分析"_s, u"+分析项目为:实发合计"_s,
         u"-分析项目:津贴"_s, u"+2005年6月"_s,
         u" 部 门 /800|平均人数/800|  1 月/600|  2 月/600|  3 月/600|月人均/600|年合计/600|年人均/600"_s, 4, 1, 1,
         u"(0,1)人事部 (0,2)财务部 (0,3)合计"_s},
        {4, u"在指定的分析区间对工资项目数据的部门构成情况进行分析。"_s, u"部门工资项目构成分析表"_s,
         u"-分析项目为:实发合计"_s, u"-分析项目:津贴"_s, u"+XXXX 年 度 1 月 -- X 月"_s,
         u"   部 门/1200| 人 数 /800|"_s + amounts, 4, 1, 1, u"(0,1)　人事部 (0,2)　行政部 (0,3)　合　计"_s},
        {5, u"在指定的分析区间对员工工资项目数据进行统计分析。"_s, u"员工工资项目统计表"_s, u"+部门：人事部"_s,
         u"-分析项目:津贴"_s, u"+XXXX 年 度 1 月 -- X 月"_s, u" 编　号/1000| 姓　名 /1000|"_s + amounts, 4, 1, 1,
         u"(0,1)001 (1,1)张明 (0,2)002 (1,2)李红 (0,3)合计"_s},
        {6, u"在指定的分析区间统计整个单位各类人员的工资发放情况。"_s, u"分类统计表 (按项目)"_s, u"-部门：人事部"_s,
         u"-分析项目:津贴"_s, u"+XXXX 年 度 1 月 -- X 月"_s,
         u" 类　别/1000| 平均人数/1000|"_s + amounts + u"|比重%/800|人均实发/800"_s, 4, 1, 1,
         u"(0,1)工人 (0,2)干部 (0,3)合计"_s},
        {7, u"在指定的分析区间统计各部门下类别人员的工资发放情况。"_s, u"分类统计表 (按部门)"_s, u"-部门：人事部"_s,
         u"-分析项目:津贴"_s, u"+XXXX 年 度 1 月 -- X 月"_s, u" 部 门/1000| 类 别 /1000| 人 数/1000|"_s + amounts,
         8, 1, 1, u"(0,1)人事部 (1,2)工人 (1,3)干部 (0,4)行政部 (1,5)工人 (1,6)干部 (0,7)合计"_s},
        {8, u"按月统计整个单位各类人员某一工资项目的发放情况。"_s, u"分类统计表 (按月)"_s, u"+分析项目：实发合计"_s,
         u"-分析项目:津贴"_s, u"-XXXX 年 度 1 月 -- X 月"_s,
         u"人员类别/1000|平均人数 /800|1月/800|2月/800|3月/800|月人均/800|年合计/800|年人均/800"_s, 4, 1, 1,
         u"(0,1)工人 (0,2)干部 (0,3)合计"_s},
    };
    AnalysisSample s;
    for (const Case& c : cases) {
        // The year, month and item name passed here come back in kind 1 as 2005年6月 and 分析项目:津贴;
        // other kinds show fixed placeholders such as XXXX.
        ShowSampleHead(c.kind, s, 2005, 6, u"津贴"_s);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(s.Text1, c.text1);
        EXPECT_EQ(s.heads.title, c.title);
        EXPECT_EQ(label(s.heads.head1), c.head1);
        EXPECT_EQ(label(s.heads.head2), c.head2);
        EXPECT_EQ(label(s.heads.thisDate), c.thisDate);
        EXPECT_EQ(columns(s.grid), c.columns);
        EXPECT_EQ(s.grid.rows(), c.rows);
        EXPECT_EQ(s.grid.fixedRows(), c.fixedRows);
        EXPECT_EQ(s.grid.fixedCols(), c.fixedCols);
        EXPECT_EQ(cells(s.grid), c.cells);
        EXPECT_FALSE(s.headerShown);
        EXPECT_TRUE(s.gridAtTop);
        // Both sides are booleans, so the check works in two directions: cell (1,1) must be
        // left-aligned for these four kinds and must not be for the rest.
        const bool nameLeft = c.kind == 1 || c.kind == 4 || c.kind == 5 || c.kind == 7;
        EXPECT_EQ(s.grid.alignment(1, 1) == (Qt::AlignLeft | Qt::AlignVCenter), nameLeft);
    }
}

TEST(AnalysisSampleTest, TheGrowthSampleShowsTheHeaderUntilAnotherKindIsDrawn)
{
    AnalysisSample s;
    // Kind 0 goes first so that there are captions and body texts which kind 3 has to clear.
    ShowSampleHead(0, s, 2005, 6, {});
    ShowSampleHead(3, s, 2005, 6, {});
    EXPECT_TRUE(s.headerShown);
    EXPECT_TRUE(s.gbHeadModOn);
    EXPECT_FALSE(s.gridAtTop);
    EXPECT_EQ(s.Text1, u"员工工资往年数据的对比分析。"_s);
    EXPECT_EQ(s.heads.title, QString());
    EXPECT_EQ(label(s.heads.thisDate), u"+XXXX 年度"_s);
    // With no fixed rows the body starts at row 0, so the numbering begins there and 合计 falls in
    // row 2.
    EXPECT_EQ(s.grid.text(0, 0), u" 1"_s);
    EXPECT_EQ(s.grid.text(0, 2), u"合计"_s);
    EXPECT_EQ(s.grid.text(0, 1), u" 2"_s);
    // Bound to the header afresh: kind 0's captions are gone.
    EXPECT_EQ(s.grid.text(1, 0), QString());
    EXPECT_EQ(s.grid.cols(), 10);
    EXPECT_EQ(s.grid.rows(), 3);
    EXPECT_EQ(s.grid.fixedRows(), 0);
    EXPECT_EQ(s.grid.fixedCols(), 1);

    // Going back has to undo the header flags and the grid's position, and to replace the row
    // number in (0,1) with the sample text.
    ShowSampleHead(0, s, 2005, 6, {});
    EXPECT_FALSE(s.headerShown);
    EXPECT_FALSE(s.gbHeadModOn);
    EXPECT_TRUE(s.gridAtTop);
    EXPECT_EQ(s.grid.text(0, 1), u"实发合计"_s);
    EXPECT_EQ(analysisListTexts().size(), 9);
    EXPECT_EQ(analysisListTexts().value(3), u"工资增长情况"_s);
}

} // namespace
} // namespace wj::reports::test
