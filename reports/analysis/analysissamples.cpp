/*
 * Prepares the small example table, captions and description for the highlighted analysis kind.
 * ShowSampleHead resets the grid, then a switch fills the heads and, except for kind 3, hands
 * columns and cells to lay, which sizes the grid before writing them. The caller's AnalysisSample
 * is changed in place and a kind assigns only part of it, so what it held before can show through.
 * Only kind 1 uses the year, month and item name passed in; the other samples are fixed text.
 */
#include "reports/analysis/analysissamples.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

// A text's index is the kind number that ShowSampleHead switches on, so inserting one in the
// middle would shift those behind it.
QStringList analysisListTexts()
{
    return {u"工资项目分析（按部门）"_s, u"员工工资汇总表（按部门）"_s, u"分部门各月工资构成分析"_s,
            u"工资增长情况"_s,           u"部门工资项目构成分析表"_s,   u"员工工资项目统计表"_s,
            u"分类统计表（按项目）"_s,   u"分类统计表（按部门）"_s,     u"分类统计表（按月）"_s};
}

namespace {

struct Column
{
    QString caption;
    int width;
};

struct Cell
{
    int col;
    int row;
    QString text;
};

// A grid of the given columns; rows, fixed rows and fixed columns only where given.
void lay(AnalysisGrid& g, const QList<Column>& columns, std::optional<int> rows, std::optional<int> fixedRows,
         std::optional<int> fixedCols, const QList<Cell>& cells = {})
{
    // An absent count keeps what the grid has, and clearCells does not reset counts: kinds 1 and 2
    // ask for no rows and start from those of the sample before.
    g.setCols(int(columns.size()));
    if (rows)
        g.setRows(*rows);
    if (fixedRows)
        g.setFixedRows(*fixedRows);
    if (fixedCols)
        g.setFixedCols(*fixedCols);
    // Writing each head also replaces the alignment the column kept from the sample before, since
    // clearCells leaves alignments alone.
    for (int c = 0; c < columns.size(); ++c)
        g.SetGridHead(c, columns[c].caption, columns[c].width);
    for (const Cell& cell : cells)
        g.SetGridCell(cell.col, cell.row, cell.text);
}

// With " " before, " 月" after and width 600, the captions are " 1 月", " 2 月" and " 3 月", each 600
// wide.
QList<Column> months(const QString& before, const QString& after, int width)
{
    QList<Column> out;
    for (int n = 1; n <= 3; ++n)
        out.append({before + QString::number(n) + after, width});
    return out;
}

// kRange and kAmounts serve kinds 4 to 7, so a change to either shows in all four samples.
const QString kRange = u"XXXX 年 度 1 月 -- X 月"_s;
const QList<Column> kAmounts{{u"代扣税"_s, 800}, {u"扣款合计"_s, 800}, {u"应发合计"_s, 800}, {u"实发合计"_s, 800}};

} // namespace

void ShowSampleHead(int kind, AnalysisSample& s, int giAccYear, int giMonth, const QString& gSelItemName)
{
    AnalysisGrid& g = s.grid;
    AnalysisHeads& h = s.heads;
    s.gbHeadModOn = false;
    // Kind 3 sets these flags itself and calls clear, which also drops widths and alignments. An
    // unknown kind gets this reset too, before the switch returns.
    if (kind != 3) {
        g.clearCells();
        s.headerShown = false;
        s.gridAtTop = true;
    }
    switch (kind) {
    case 0:
        s.Text1 = u"按部门对工资项目进行全年数据的统计分析。"_s;
        h.title = u"工资项目分析表（按部门）"_s;
        h.head1 = {u"部门:人事部"_s, true};
        h.head2 = {u"人数:20"_s, true};
        h.thisDate = {u"XXXX 年 X 月"_s, true};
        lay(g, QList<Column>{{u" 项 目"_s, 700}} + months(u" "_s, u" 月"_s, 600)
                   + QList<Column>{{u" 月 均"_s, 600}, {u" 年 合 计"_s, 800}},
            3, 1, 1, {{0, 1, u"实发合计"_s}, {0, 2, u"基本工资"_s}});
        break;
    case 1: {
        h.title = u"员工工资汇总表（按部门）"_s;
        h.head1.visible = false;
        h.head2 = {u"分析项目:"_s + gSelItemName, true};
        h.thisDate = {QString::number(giAccYear) + u"年"_s + QString::number(giMonth) + u"月"_s, true};
        QList<Column> columns{{u" 部 门"_s, 600}, {u" 编 号"_s, 600}, {u" 姓 名"_s, 600}};
        for (int n = 1; n <= 12; ++n)
            columns.append({u"  "_s + QString::number(n) + u" 月"_s, 600});
        columns.append({u" 月 均"_s, 600});
        columns.append({u" 年 度 合 计"_s, 600});
        lay(g, columns, {}, {}, 3);
        break;
    }
    case 2:
        s.Text1 = u"对某一工资项目各月数据的部门构成情况进行分析。"_s;
        h.title = u"分部门各月工资构成分析"_s;
        h.head1 = {u"分析项目为:实发合计"_s, true};
        h.head2.visible = false;
        lay(g, QList<Column>{{u" 部 门 "_s, 800}, {u"平均人数"_s, 800}} + months(u"  "_s, u" 月"_s, 600)
                   + QList<Column>{{u"月人均"_s, 600}, {u"年合计"_s, 600}, {u"年人均"_s, 600}},
            {}, 1, 1, {{0, 1, u"人事部"_s}, {0, 2, u"财务部"_s}, {0, 3, u"合计"_s}});
        break;
    case 3:
        s.Text1 = u"员工工资往年数据的对比分析。"_s;
        h.title.clear();
        h.head1 = {u"部门:人事部"_s, true};
        h.head2.visible = false;
        h.thisDate.text = u"XXXX 年度"_s;
        // The two-level header stands over the grid and moves it down; the
        // grid is bound to it afresh: ten columns, one fixed, no fixed row.
        s.headerShown = true;
        s.gbHeadModOn = true;
        s.gridAtTop = false;
        // clear keeps the fixed counts, so both are set below. With no fixed row, row 0 is an
        // ordinary row and takes the first line of the sample.
        g.clear();
        g.setCols(10);
        g.setRows(3);
        g.setFixedRows(0);
        g.setFixedCols(1);
        g.SetGridCell(0, 0, u" 1"_s);
        g.SetGridCell(0, 1, u" 2"_s);
        g.SetGridCell(0, 2, u"合计"_s);
        break;
    case 4:
        s.Text1 = u"在指定的分析区间对工资项目数据的部门构成情况进行分析。"_s;
        h.title = u"部门工资项目构成分析表"_s;
        h.head1.visible = false;
        h.head2.visible = false;
        h.thisDate.text = kRange;
        lay(g, QList<Column>{{u"   部 门"_s, 1200}, {u" 人 数 "_s, 800}} + kAmounts, 4, 1, 1,
            {{0, 1, u"　人事部"_s}, {0, 2, u"　行政部"_s}, {0, 3, u"　合　计"_s}});
        break;
    case 5:
        s.Text1 = u"在指定的分析区间对员工工资项目数据进行统计分析。"_s;
        h.title = u"员工工资项目统计表"_s;
        h.head1 = {u"部门：人事部"_s, true};
        h.head2.visible = false;
        h.thisDate.text = kRange;
        lay(g, QList<Column>{{u" 编　号"_s, 1000}, {u" 姓　名 "_s, 1000}} + kAmounts, 4, 1, {},
            {{0, 1, u"001"_s}, {0, 2, u"002"_s}, {1, 1, u"张明"_s}, {1, 2, u"李红"_s}, {0, 3, u"合计"_s}});
        break;
    case 6:
        s.Text1 = u"在指定的分析区间统计整个单位各类人员的工资发放情况。"_s;
        h.title = u"分类统计表 (按项目)"_s;
        h.head1.visible = false;
        h.head2.visible = false;
        h.thisDate = {kRange, true};
        lay(g, QList<Column>{{u" 类　别"_s, 1000}, {u" 平均人数"_s, 1000}} + kAmounts
                   + QList<Column>{{u"比重%"_s, 800}, {u"人均实发"_s, 800}},
            4, 1, {}, {{0, 1, u"工人"_s}, {0, 2, u"干部"_s}, {0, 3, u"合计"_s}});
        g.setFixedCols(1);
        break;
    case 7:
        s.Text1 = u"在指定的分析区间统计各部门下类别人员的工资发放情况。"_s;
        h.title = u"分类统计表 (按部门)"_s;
        h.head1.visible = false;
        h.head2.visible = false;
        h.thisDate = {kRange, true};
        // A department's name has a row to itself in column 0 and its categories follow in column
        // 1: 人事部 in row 1, 工人 and 干部 in rows 2 and 3. Cells reach row 7 although four rows are
        // asked for, so the sample needs the grid to grow as they are written.
        lay(g, QList<Column>{{u" 部 门"_s, 1000}, {u" 类 别 "_s, 1000}, {u" 人 数"_s, 1000}} + kAmounts, 4, 1, {},
            {{0, 1, u"人事部"_s}, {1, 2, u"工人"_s}, {1, 3, u"干部"_s}, {0, 4, u"行政部"_s}, {1, 5, u"工人"_s},
             {1, 6, u"干部"_s}, {0, 7, u"合计"_s}});
        break;
    case 8:
        s.Text1 = u"按月统计整个单位各类人员某一工资项目的发放情况。"_s;
        h.title = u"分类统计表 (按月)"_s;
        h.head1 = {u"分析项目：实发合计"_s, true};
        h.head2.visible = false;
        h.thisDate.visible = false;
        // The empty prefix gives "1月" to "3月"; 2 + 3 + 3 makes 8 columns.
        lay(g, QList<Column>{{u"人员类别"_s, 1000}, {u"平均人数 "_s, 800}} + months({}, u"月"_s, 800)
                   + QList<Column>{{u"月人均"_s, 800}, {u"年合计"_s, 800}, {u"年人均"_s, 800}},
            4, 1, {}, {{0, 1, u"工人"_s}, {0, 2, u"干部"_s}, {0, 3, u"合计"_s}});
        break;
    default:
        return;
    }
    // Must follow lay, whose SetGridHead has right-aligned column 1; the columns after it stay
    // right-aligned.
    if (kind == 1 || kind == 4 || kind == 5 || kind == 7)
        g.setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace wj::reports
