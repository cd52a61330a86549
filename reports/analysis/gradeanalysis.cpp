/*
 * Fills two summary tables by person category, one crossing the categories with the chosen
 * departments and one spreading a single item over the months. The head functions clear the grid
 * and lay out the columns; the fill functions set only rows and cells, so a head has to be shown
 * first with the same selection and settings. A fill reads grouped summary rows, collects them
 * into Figures, writes the detail cells and then derives totals from cells already in the grid.
 * That order matters: a total taken before its details are written would miss them.
 */
#include "reports/analysis/gradeanalysis.h"

#include "platform/core/log.h"
#include "reports/analysis/summarygroupstore.h"
#include "shell/lookups.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using money::Decimal;

namespace {

const QString kTotalCaption = u" 合 计 "_s;
constexpr int kGridFontSize = 9;

// Logs the failure under the reports category and hands it on as the fill's status.
Status failed(const Error& error, const QString& what)
{
    return logged(lcReports(), error, what);
}

// The chosen items the operator may see, in column order.
QList<ItemRec> permittedItems(const AnalysisSelection& sel)
{
    // Both the head and the fill of kind 7 take their columns from here, so caption j + 3 and
    // amount j + 3 belong to the same item. A change made in only one of them would shift amounts
    // under foreign captions.
    QList<ItemRec> items;
    for (const ItemRec& i : sel.gSelItems)
        if (sel.items.contains(i.iWjItem_id))
            items << i;
    return items;
}

// FitFirstColWidth: column 0 widens to a caption that would not fit.
void fitFirstColWidth(AnalysisGrid& g, const QString& text)
{
    // The width is an estimate for the grid's font size, and the column never shrinks here, so the
    // longest caption decides.
    const int wanted = shell::TextWidthEst(text, kGridFontSize);
    if (wanted > g.colWidth(0))
        g.setColWidth(0, wanted);
}

// A department's (or the unit's) figures of one person category: persons per
// analysed month and the sum of each item.
struct Figures
{
    // False until the first group arrives; until then both lists are empty and must not be
    // indexed.
    bool made = false;
    QList<qint64> monthPersons;
    QList<Decimal> sums;
};

// Adds one summary group. The first group sizes the lists, so later groups must not carry more
// sums than it did. Persons stay separate by month because they are averaged later, while the
// amounts run together over the whole period.
void add(Figures& f, const SummaryGroup& group, int firstMonth, int months)
{
    if (!f.made) {
        f.made = true;
        f.monthPersons.resize(months);
        f.sums.resize(group.sums.size());
    }
    // Index 0 is the first analysed month: with firstMonth 3, a group of month 5 goes to index 2.
    const int m = group.month - firstMonth;
    if (m >= 0 && m < months)
        f.monthPersons[m] += group.persons;
    for (qsizetype i = 0; i < group.sums.size(); ++i)
        f.sums[i] += group.sums[i];
}

// Per person category, the figures of the department and every department
// whose code begins with its code; groups in department-code order.
QHash<int, Figures> figuresOf(const QList<SummaryGroup>& groups, const QString& code, int firstMonth, int months)
{
    // Sorted codes that share a prefix lie side by side, so a binary search finds the first and
    // the walk stops at the first code without it. For "01" it takes "01", "0101" and "0102" and
    // ends at "02". Groups in any other order would be missed without an error.
    QHash<int, Figures> out;
    auto it = std::lower_bound(groups.begin(), groups.end(), code,
                               [](const SummaryGroup& g, const QString& c) { return g.dept < c; });
    for (; it != groups.end() && it->dept.startsWith(code); ++it)
        add(out[it->grade], *it, firstMonth, months);
    return out;
}

// The kind-7 table being filled: a detail row's figures, and a top-level
// department's added into the total row.
struct GrdDeptFill
{
    // The total row's number has to be known before the first detail is written, since each
    // top-level row adds to it at once.
    AnalysisGrid& g;
    int items = 0;
    int totalRow = 0;

    void detail(int row, bool topLevel, const Figures* f)
    {
        // A null f means the department has nobody and no pay in this category: the row keeps its
        // captions and its figures stay blank.
        if (f) {
            if (const std::optional<Decimal> average = averagePersons(f->monthPersons))
                g.SetGridNumber(2, row, *average);
            for (int j = 0; j < items; ++j)
                g.PutAnaAmount(j + 3, row, f->sums[j]);
        }
        if (!topLevel)
            return;
        // Only top-level departments: a chosen sub-department is already in its parent.
        g.AddAnaCellSingle(2, row, 2, totalRow);
        // Takes the amounts back from the row just written, so it must follow the writes above.
        for (int j = 0; j < items; ++j)
            g.AddAnaCellAmount(j + 3, row, j + 3, totalRow);
    }
};

// Both lists run parallel to gSelDepts: one department index serves the selection, the depths and
// the figures.
struct GrdDeptData
{
    QList<int> depths;
    // Per chosen department, its figures by person category.
    QList<QHash<int, Figures>> figures;
};

// Reads the whole period with one query and shares the rows out in memory, so a row can count for
// several chosen departments: its own and each one above it.
Result<GrdDeptData> readGrdDept(const AnalysisBuild& b, const QList<ItemRec>& items)
{
    const AnalysisSelection& sel = *b.sel;
    QList<int> ids;
    for (const ItemRec& i : items)
        ids << i.iWjItem_id;
    const Result<QList<SummaryGroup>> groups =
        SummaryGroupStore(*b.db).groups(b.category, sel.giAnaBeginMonth, sel.giAnaEndMonth, ids, sel.depts,
                                        SummaryGroupStore::Grouping::DeptGradeMonth);
    if (!groups.ok())
        return logged(lcReports(), groups.error(), u"reading the summary by department and person category"_s);
    GrdDeptData data;
    data.depths = deptWalkDepths(sel.gSelDepts);
    // March to May gives 3; a reversed range gives 0 instead of a negative list size.
    const int months = std::max(sel.giAnaEndMonth - sel.giAnaBeginMonth + 1, 0);
    for (const shell::SelDept& d : sel.gSelDepts)
        data.figures << figuresOf(*groups, d.code, sel.giAnaBeginMonth, months);
    return data;
}

// Expects the row after the last detail, which is the same row the totals were added into. A grid
// with nothing but its heading gets no fixed row.
void finishGrdDept(AnalysisGrid& g, int row)
{
    g.setFixedRows(g.rows() > 1 ? 1 : 0);
    g.SetGridCell(0, row, kTotalCaption);
    g.setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

Status GrdDeptAnalysis::ShowGrdDeptHead(AnalysisBuild& b)
{
    const AnalysisSelection& sel = *b.sel;
    const QList<ItemRec> items = permittedItems(sel);
    AnalysisGrid& g = *b.grid;
    g.clear();
    // Two caption columns and the persons come before the items, hence 3 more than the items.
    g.setCols(int(items.size()) + 3);
    g.setFixedCols(2);
    AnalysisHeads& h = *b.heads;
    h.thisDate = {QString::number(b.giAccYear) + u" 年 度 "_s + QString::number(sel.giAnaBeginMonth) + u" 月 -- "_s
                      + QString::number(sel.giAnaEndMonth) + u" 月"_s,
                  true};
    h.title = b.IsCheck ? u"部门统计表 (按分类)"_s : u"分类统计表 (按部门)"_s;
    h.head1.visible = false;
    h.head2.visible = false;
    h.cmbVisible = false;
    // IsCheck swaps the two caption columns here just as it swaps the nesting in fill(), so it
    // must not change between head and fill.
    g.SetGridHead(0, b.IsCheck ? u" 类 别 "_s : u" 部 门"_s, 1000);
    g.SetGridHead(1, b.IsCheck ? u" 部 门"_s : u" 类 别 "_s, 1000);
    g.SetGridHead(2, u" 人 数"_s, 1000);
    for (qsizetype j = 0; j < items.size(); ++j)
        g.SetGridHead(int(j) + 3, items[j].name, 1200);
    return {};
}

Status GrdDeptAnalysis::fill(AnalysisBuild& b)
{
    return b.IsCheck ? FillDeptGrd(b) : FillGrdDept(b);
}

namespace {

// Kind 7's blocks: a heading row for each department (or person category,
// byClass) followed by a detail row for each person category (or department).
Status fillGrdDeptBlocks(AnalysisBuild& b, bool byClass)
{
    ProgressRow progress(b.progress);
    progress.set(0);
    const AnalysisSelection& sel = *b.sel;
    const QList<ItemRec> items = permittedItems(sel);
    const Result<GrdDeptData> data = readGrdDept(b, items);
    // The grid is still untouched at this point, so a failed read leaves it as it was.
    if (!data.ok())
        return data.error();
    AnalysisGrid& g = *b.grid;
    g.setRows(1);
    const int outer = byClass ? sel.giPsnGrdCount() : sel.giSelDeptCount();
    const int inner = byClass ? sel.giSelDeptCount() : sel.giPsnGrdCount();
    // Each block takes its heading and inner detail rows, after the grid's heading row. With 2
    // outer and 3 inner entries the blocks fill rows 1 to 8 and the total is row 2 * 4 + 1 = 9,
    // which is also where row ends after the loops.
    GrdDeptFill fill{g, int(items.size()), outer * (inner + 1) + 1};
    int row = 1;
    for (int o = 0; o < outer; ++o) {
        const QString heading =
            byClass ? sel.gPsnGrds[o].name : AnaIndent(data->depths[o]) + sel.gSelDepts[o].name;
        fitFirstColWidth(g, heading);
        g.SetGridCell(0, row++, heading);
        for (int i = 0; i < inner; ++i) {
            // Whatever the nesting, dept indexes the chosen departments and the other index the
            // person categories.
            const int dept = byClass ? i : o;
            const PsnGrdRec& grade = sel.gPsnGrds[byClass ? o : i];
            // A department under a person category is named without indentation.
            g.SetGridCell(1, row, byClass ? sel.gSelDepts[dept].name : grade.name);
            const QHash<int, Figures>& figures = data->figures[dept];
            // Looks up without inserting; a category the department lacks is passed on as null.
            // Depth 0 marks the top-level departments that count in the total.
            const auto f = figures.constFind(grade.id);
            fill.detail(row++, data->depths[dept] == 0, f == figures.cend() ? nullptr : &*f);
        }
        progress.set(100 * (o + 1) / outer);
    }
    finishGrdDept(g, row);
    progress.set(100);
    return {};
}

} // namespace

Status GrdDeptAnalysis::FillGrdDept(AnalysisBuild& b)
{
    return fillGrdDeptBlocks(b, false);
}

Status GrdDeptAnalysis::FillDeptGrd(AnalysisBuild& b)
{
    return fillGrdDeptBlocks(b, true);
}

Status GrdMonthAnalysis::ShowGrdMonthHead(AnalysisBuild& b)
{
    const int n = b.giMonth;
    AnalysisGrid& g = *b.grid;
    g.clear();
    // Caption, average persons, n months and three closing columns. For business month 3 that is 8
    // columns: months in 2 to 4, then monthly per capita in 5, year total in 6 and yearly per
    // capita in 7.
    g.setCols(n + 5);
    g.setFixedRows(1);
    g.setFixedCols(1);
    AnalysisHeads& h = *b.heads;
    h.thisDate.visible = false;
    h.title = u"分类统计表 (按月)"_s;
    h.head1 = {u"分析项目："_s + b.sel->gSelItem.name, true};
    h.head2.visible = false;
    h.cmbVisible = false;
    g.SetGridHead(0, u"人员类别"_s, 1000);
    g.SetGridHead(1, u"平均人数 "_s, 1000);
    for (int m = 1; m <= n; ++m)
        g.SetGridHead(m + 1, u" "_s + QString::number(m) + u" 月"_s, 1200);
    g.SetGridHead(n + 2, u" 月人均"_s, 1000);
    g.SetGridHead(n + 3, u" 年度合计"_s, 1200);
    g.SetGridHead(n + 4, u" 年度人均"_s, 1200);
    return {};
}

namespace {

// One person category's row of kind 8; its person total.
qint64 fillGrdMonthRow(AnalysisGrid& g, int row, const Figures* f, int n, int dec)
{
    // A category without summary rows keeps its name and blank figures and adds no persons.
    if (!f)
        return 0;
    qint64 persons = 0;
    for (int m = 1; m <= n; ++m) {
        persons += f->monthPersons[m - 1];
        g.PutAnaAmount(m + 1, row, f->sums[m - 1], dec);
    }
    const std::optional<Decimal> average = averagePersons(f->monthPersons);
    // Summed from the month cells written in the loop above, so the loop has to be complete first.
    const Currency year = g.SumAnaCells(2, row, n + 1, row);
    g.PutAnaAmount(n + 3, row, year, dec);
    // Without average persons there is nothing to divide by: the year total stands and the
    // per-capita cells stay blank.
    if (!average)
        return persons;
    g.SetGridNumber(1, row, *average);
    // Months with no persons do not count as months worked. With 10 persons in each of 3 months
    // and 36000 for the year, the monthly figure is 36000 / (10 * 3) = 1200 and the yearly one
    // 36000 / 10 = 3600.
    const qint64 months = std::count_if(f->monthPersons.begin(), f->monthPersons.end(), [](qint64 p) { return p > 0; });
    const Decimal y = Decimal::fromCurrency(year);
    g.PutAnaAmount(n + 2, row, y / (*average * Decimal::fromInt(months)), dec);
    g.PutAnaAmount(n + 4, row, y / *average, dec);
    return persons;
}

} // namespace

Status GrdMonthAnalysis::FillGrdMonth(AnalysisBuild& b)
{
    ProgressRow progress(b.progress);
    progress.set(0);
    const AnalysisSelection& sel = *b.sel;
    // Refused before the read, so neither the grid nor the database is touched.
    if (!sel.items.contains(sel.gSelItem.iWjItem_id))
        return Error::invalid(u"the item is not permitted"_s, sel.gSelItem.name);
    const int n = b.giMonth;
    const Result<QList<SummaryGroup>> groups = SummaryGroupStore(*b.db).groups(
        b.category, 1, n, {sel.gSelItem.iWjItem_id}, sel.depts, SummaryGroupStore::Grouping::GradeMonth);
    if (!groups.ok())
        return failed(groups.error(), u"reading the summary by person category"_s);
    // Per person category, persons and the item's amount per month.
    QHash<int, Figures> figures;
    // Figures is used differently here: sums holds one amount per month, not one per item, so
    // these figures must not go through add().
    for (const SummaryGroup& group : *groups) {
        // Keeps month - 1 inside lists of n entries.
        if (group.month < 1 || group.month > n)
            continue;
        Figures& f = figures[group.grade];
        if (!f.made) {
            f.made = true;
            f.monthPersons.resize(n);
            f.sums.resize(n);
        }
        f.monthPersons[group.month - 1] += group.persons;
        f.sums[group.month - 1] += group.sums.value(0);
    }
    const int dec = shell::GetItemInfo(*b.db, sel.gSelItem.name).iDecimal;

    AnalysisGrid& g = *b.grid;
    const int grades = sel.giPsnGrdCount();
    // Row 0 is the heading and rows 1 to grades the categories, so 4 categories give 6 rows with
    // the total in row 5.
    const int t = grades + 1;
    g.setRows(grades + 2);
    qint64 persons = 0;
    for (int r = 1; r <= grades; ++r) {
        const PsnGrdRec& grade = sel.gPsnGrds[r - 1];
        g.SetGridCell(0, r, grade.name);
        const auto f = figures.constFind(grade.id);
        persons += fillGrdMonthRow(g, r, f == figures.cend() ? nullptr : &*f, n, dec);
        progress.set(100 * r / grades);
    }

    g.SetGridCell(0, t, kTotalCaption);
    // The total persons are the sum of the categories' averages in column 1, not an average worked
    // out anew from the months.
    g.SetGridNumber(1, t, g.SumAnaCellsSingle(1, 1, 1, grades));
    int monthsWithPay = 0;
    for (int c = 2; c <= n + 1; ++c) {
        const Currency sum = g.SumAnaCells(c, 1, c, grades);
        g.PutAnaAmount(c, t, sum, dec);
        // Only a month whose total is above zero counts as paid; one at zero or below does not
        // enter the divisor.
        if (sum > Currency())
            ++monthsWithPay;
    }
    const Currency year = g.SumAnaCells(n + 3, 1, n + 3, grades);
    g.PutAnaAmount(n + 3, t, year, dec);
    const Decimal y = Decimal::fromCurrency(year);
    // With no month paid the persons of the year divide; otherwise the months
    // paid times the average persons of those months.
    const Decimal divisor = monthsWithPay == 0
        ? Decimal::fromInt(persons)
        : Decimal::fromInt(monthsWithPay) * roundedTenths(persons, monthsWithPay);
    // The average is rounded to tenths before it multiplies: 61 persons over 3 paid months give
    // 20.3, so the divisor is 60.9, and 60900 shows as 1000. With a divisor of zero the cell stays
    // blank.
    if (divisor > Decimal())
        g.PutAnaAmount(n + 2, t, y / divisor, dec);
    // Divides by the persons as they stand in the total row, so the yearly figure can be checked
    // against the printed table.
    if (const Decimal shown = g.AnaCellSingle(1, t); shown > Decimal())
        g.PutAnaAmount(n + 4, t, y / shown, dec);
    g.setFixedRows(g.rows() > 1 ? 1 : 0);
    progress.set(100);
    return {};
}

} // namespace wj::reports
