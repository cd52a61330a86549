/*
 * Fills two grids of payroll amounts by department: one item month by month with per-capita
 * figures, and several items summed over a span of months. For each grid the Show method clears it
 * and writes the headings, and the Fill method then writes the rows into the same column layout,
 * so the heading comes first. A fill reads the monthly summary once, and underDept gathers from it
 * each selected department together with those below it. Row 0 is the heading, the departments
 * follow in the order selected, and the total row comes after them.
 */
#include "reports/analysis/deptcompositionanalysis.h"

#include "platform/core/log.h"
#include "reports/analysis/analysisstore.h"
#include "shell/lookups.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

const QString kTotalCaption = u" 合 计 "_s;

// A department with those below it, month by month over the months read.
struct DeptMonths
{
    // Index 0 is the first month read: with months 3 to 5, month 5 is at index 2.
    QList<qint64> persons;       // per month
    QList<QList<Decimal>> sums;  // per month, per item
};

// groups are in department-code order: a department's own and its
// sub-departments' groups are the run of codes that begin with its code.
DeptMonths underDept(const QList<SummaryGroup>& groups, const QString& code, int first, int last, qsizetype items)
{
    const int months = last - first + 1;
    DeptMonths d;
    // Months without a group keep 0 persons and zero amounts, so callers can index each month
    // without a check.
    d.persons.fill(0, months);
    d.sums.fill(QList<Decimal>(items), months);
    // The binary search relies on the groups being sorted by code. For code 01 it lands on the
    // first group of 01, and the loop goes on through 0101 and 0102 and stops at 02.
    auto it = std::lower_bound(groups.begin(), groups.end(), code,
                               [](const SummaryGroup& g, const QString& c) { return g.dept < c; });
    for (; it != groups.end() && it->dept.startsWith(code); ++it) {
        const int m = it->month - first;
        if (m < 0 || m >= months)
            continue;
        d.persons[m] += it->persons;
        // Each group must carry at least as many sums as items says, in the order of the ids the
        // summary was read with.
        for (qsizetype i = 0; i < items; ++i)
            d.sums[m][i] += it->sums[i];
    }
    return d;
}

// Serves as the divisor of a monthly per-capita figure, so that months without persons do not
// lower it: persons of 3, 0 and 5 count as 2 months.
qint64 monthsWithPersons(const QList<qint64>& persons)
{
    return std::count_if(persons.begin(), persons.end(), [](qint64 p) { return p > 0; });
}

} // namespace

// Mixes full-width and ordinary spaces. Taking a full-width one as two ordinary ones, depths 1 to
// 4 indent by 4, 8, 12 and 16. Deeper levels look like depth 4.
QString deptDepthIndent(int depth)
{
    switch (depth) {
    case 0:
        return {};
    case 1:
        return u"　　"_s;
    case 2:
        return u"　　　　"_s;
    case 3:
        return QString(8, u' ') + u"　　"_s;
    default:
        return QString(12, u' ') + u"　　"_s;
    }
}

// For n = 6 the columns are 0 department, 1 average persons, 2 to 7 the months, 8 monthly
// per-capita, 9 year total, 10 yearly per-capita. FillDeptMonth uses the same offsets, so a change
// here must be made there too.
Status DeptMonthAnalysis::ShowDeptMonthHead(AnalysisBuild& b)
{
    AnalysisGrid& g = *b.grid;
    const int n = b.giMonth;
    g.clear();
    g.setRows(1);
    g.setFixedCols(1);
    g.SetGridHead(0, u" 部 门 "_s, 1000);
    g.SetGridHead(1, u" 平均人数"_s, 1000);
    for (int m = 1; m <= n; ++m)
        g.SetGridHead(m + 1, u"  "_s + QString::number(m) + u" 月"_s, 1200);
    g.SetGridHead(n + 2, u" 月 人 均"_s, 1200);
    g.SetGridHead(n + 3, u" 年 度 合 计"_s, 1500);
    g.SetGridHead(n + 4, u" 年 度 人 均"_s, 1500);
    AnalysisHeads& h = *b.heads;
    h.thisDate = {QString::number(b.giAccYear) + u"年度"_s + QString::number(n) + u"月"_s, true};
    h.head1 = {u"分析项目为："_s + b.sel->gSelItem.name, true};
    h.head2.visible = false;
    h.cmbVisible = false;
    return {};
}

Status DeptMonthAnalysis::FillDeptMonth(AnalysisBuild& b)
{
    ProgressRow progress(b.progress);
    progress.set(0);
    const AnalysisSelection& sel = *b.sel;
    AnalysisGrid& g = *b.grid;
    const int n = b.giMonth;
    // Refused before the database is read; the item shown has to be among the selection's items.
    if (!sel.items.contains(sel.gSelItem.iWjItem_id))
        return Error::invalid(u"the item is not permitted"_s, sel.gSelItem.name);
    const Result<QList<SummaryGroup>> read = AnalysisStore(*b.db).summaryGroups(
        b.category, 1, n, {sel.gSelItem.iWjItem_id}, sel.depts, SummaryGrouping::DeptMonth);
    if (!read.ok())
        return logged(lcReports(), read.error(), u"reading the departments' monthly summary"_s);
    const int dec = shell::GetItemInfo(*b.db, sel.gSelItem.name).iDecimal;

    const int count = sel.giSelDeptCount();
    const int total = count + 1;
    // Runs parallel to gSelDepts: depths[i] belongs to department i.
    const QList<int> depths = deptWalkDepths(sel.gSelDepts);
    // The persons of the top-level rows together, month by month, for the total's per-capita cells.
    QList<qint64> topPersons(n, 0);
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        const shell::SelDept& d = sel.gSelDepts[i];
        const DeptMonths months = underDept(*read, d.code, 1, n, 1);
        for (int m = 1; m <= n; ++m)
            g.PutAnaAmount(m + 1, row, months.sums[m - 1][0], dec);
        // The year is added up from the month cells just written, columns 2 to n + 1, so this must
        // come after the loop above.
        const Decimal year = Decimal::fromCurrency(g.SumAnaCells(2, row, n + 1, row));
        const qint64 counted = monthsWithPersons(months.persons);
        const std::optional<Decimal> average = averagePersons(months.persons);
        if (average)
            g.SetGridNumber(1, row, *average);
        const QString caption = deptDepthIndent(depths[i]) + d.name;
        g.FitFirstColWidth(caption);
        g.SetGridCell(0, row, caption);
        g.PutAnaAmount(n + 3, row, year, dec);
        // Without persons there is nothing to divide by, and the two per-capita cells are not
        // written.
        if (average && average->signum() > 0) {
            // A year of 120000 with an average of 10 persons over 6 counted months gives 120000 /
            // (6 * 10) = 2000 a month, and below 120000 / 10 = 12000 a year.
            g.PutAnaAmount(n + 2, row, year / (Decimal::fromInt(counted) * *average), dec);
            g.PutAnaAmount(n + 4, row, year / *average, dec);
        }
        // A top-level row already contains its sub-departments, so adding those as well would
        // count them twice. The per-capita columns are not added, since quotients do not sum; they
        // are worked out anew after the loop.
        if (depths[i] == 0) {
            g.AddAnaCellSingle(1, row, 1, total);
            for (int c = 2; c <= n + 1; ++c)
                g.AddAnaCellAmount(c, row, c, total, dec);
            g.AddAnaCellAmount(n + 3, row, n + 3, total, dec);
            for (int m = 0; m < n; ++m)
                topPersons[m] += months.persons[m];
        }
        progress.set(100 * row / std::max(count, 1));
    }
    g.SetGridCell(0, total, kTotalCaption);
    // The total's per-capita cells as a row's, over the months in which the
    // top-level rows had persons and the average the total shows.
    const Decimal average = g.AnaCellSingle(1, total);
    // A month counts once if some top-level row had persons in it: one department staffed in
    // months 1 to 3 and another in 4 to 6 make 6 months, not 3.
    const qint64 counted = monthsWithPersons(topPersons);
    if (average.signum() > 0 && counted > 0) {
        const Decimal year = Decimal::fromCurrency(g.AnaCellAmount(n + 3, total));
        g.PutAnaAmount(n + 2, total, year / (Decimal::fromInt(counted) * average), dec);
        g.PutAnaAmount(n + 4, total, year / average, dec);
    }
    progress.set(100);
    return {};
}

// Item j stands in column j + 2. FillDeptItem derives its items from the selection by the same
// call, so the selection must not change between the two or amounts land under the wrong heading.
Status DeptItemAnalysis::ShowDeptItemHead(AnalysisBuild& b)
{
    AnalysisGrid& g = *b.grid;
    const QList<ItemRec> items = permittedSelItems(*b.sel);
    g.clear();
    g.setCols(int(items.size()) + 2);
    g.setFixedCols(1);
    AnalysisHeads& h = *b.heads;
    h.head1.visible = false;
    h.head2.visible = false;
    h.cmbVisible = false;
    // Only the text is assigned, so thisDate keeps the visibility it had.
    h.thisDate.text = QString::number(b.giAccYear) + u" 年 度 "_s + QString::number(b.sel->giAnaBeginMonth)
                      + u" 月 -- "_s + QString::number(b.sel->giAnaEndMonth) + u" 月"_s;
    h.title = u"部门工资项目构成分析表"_s;
    g.SetGridHead(0, u" 部 门"_s, 1200);
    g.SetGridHead(1, u" 人 数 "_s, 1000);
    for (qsizetype j = 0; j < items.size(); ++j)
        g.SetGridHead(int(j) + 2, items[j].name, 1200);
    return {};
}

// Amounts are summed over the months from giAnaBeginMonth to giAnaEndMonth, while the persons are
// averaged over them.
Status DeptItemAnalysis::FillDeptItem(AnalysisBuild& b)
{
    ProgressRow progress(b.progress);
    progress.set(0);
    const AnalysisSelection& sel = *b.sel;
    AnalysisGrid& g = *b.grid;
    g.setRows(g.fixedRows() + 1);
    const int first = sel.giAnaBeginMonth;
    const int last = sel.giAnaEndMonth;
    const QList<ItemRec> items = permittedSelItems(sel);
    const Result<QList<SummaryGroup>> read = AnalysisStore(*b.db).summaryGroups(
        b.category, first, last, itemIdsOf(items), sel.depts, SummaryGrouping::DeptMonth);
    if (!read.ok())
        return logged(lcReports(), read.error(), u"reading the departments' summary"_s);

    const int count = sel.giSelDeptCount();
    const int total = count + 1;
    const QList<int> depths = deptWalkDepths(sel.gSelDepts);
    for (int i = 0; i < count; ++i) {
        const int row = i + 1;
        const shell::SelDept& d = sel.gSelDepts[i];
        const DeptMonths months = underDept(*read, d.code, first, last, items.size());
        for (qsizetype j = 0; j < items.size(); ++j) {
            Decimal sum;
            for (const QList<Decimal>& month : months.sums)
                sum += month[j];
            g.PutAnaAmount(int(j) + 2, row, sum);
        }
        // Without an average the cell is not written.
        if (const std::optional<Decimal> average = averagePersons(months.persons))
            g.SetGridNumber(1, row, *average);
        const QString caption = deptDepthIndent(depths[i]) + d.name;
        g.FitFirstColWidth(caption);
        g.SetGridCell(0, row, caption);
        // Only top-level rows enter the total, as their amounts already include the departments
        // below them.
        if (depths[i] == 0) {
            g.AddAnaCellSingle(1, row, 1, total);
            for (qsizetype j = 0; j < items.size(); ++j)
                g.AddAnaCellAmount(int(j) + 2, row, int(j) + 2, total);
        }
        progress.set(100 * row / std::max(count, 1));
    }
    if (g.rows() > 1)
        g.setFixedRows(1);
    // Written even when no department is selected; the total then stands in row 1, directly under
    // the heading.
    g.SetGridCell(0, total, kTotalCaption);
    progress.set(100);
    return {};
}

} // namespace wj::reports
