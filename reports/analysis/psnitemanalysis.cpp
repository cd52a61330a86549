/*
 * Builds two tables over a range of months, one line per person or one per person category, each
 * closed by a total row. The Show methods set the column count and captions and the Fill methods
 * write into those columns by position, so Show must come first with the same selection. Totals
 * are added up from the grid's cells rather than from the store's values. The category table also
 * derives average persons, shares and amounts per person from its last item column, which is why
 * grdItemColumns serves both of its steps.
 */
#include "reports/analysis/psnitemanalysis.h"

#include "platform/core/log.h"
#include "reports/analysis/analysisstore.h"

#include <QHash>

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using money::Decimal;

namespace {

const QString kTotalCaption = u" 合 计 "_s;
const QString kNetPay = u"实发合计"_s;

QString rangeText(const AnalysisBuild& b)
{
    return QString::number(b.giAccYear) + u" 年 度 "_s + QString::number(b.sel->giAnaBeginMonth) + u" 月 -- "_s
           + QString::number(b.sel->giAnaEndMonth) + u" 月"_s;
}

// The average of one decimal made a whole number, half to even, as kind 6 keeps it.
qint64 wholePersons(const Decimal& average)
{
    // Worked in tenths: 2.5 gives 25, so whole is 2 with rest 5 and stays 2 as it is even; 3.5
    // goes up to 4, and 2.6 to 3. An average that cannot be expressed in tenths counts as 0.
    const qint64 tenths = average.unscaled(1).value_or(0);
    qint64 whole = tenths / 10;
    const qint64 rest = tenths % 10;
    if (rest > 5 || (rest == 5 && whole % 2 != 0))
        ++whole;
    return whole;
}

} // namespace

QList<ItemRec> grdItemColumns(const AnalysisSelection& sel)
{
    QList<ItemRec> items = permittedSelItems(sel);
    const auto net = std::find_if(items.begin(), items.end(), [](const ItemRec& i) { return i.name == kNetPay; });
    // A match means the list is not empty, so end() - 1 is valid. The item that was last moves
    // into the gap: net, A, B becomes B, A, net. Without a match the order stays, and the shares
    // refer to whichever item is last.
    if (net != items.end())
        std::iter_swap(net, items.end() - 1);
    return items;
}

Status PsnItemAnalysis::ShowPsnItemHead(AnalysisBuild& b)
{
    AnalysisGrid& g = *b.grid;
    const QList<ItemRec> items = permittedSelItems(*b.sel);
    g.clear();
    g.setCols(int(items.size()) + 2);
    AnalysisHeads& h = *b.heads;
    h.cmbVisible = false;
    h.head1 = {u"部门："_s + b.sel->gSelDept.name, true};
    h.head2.visible = false;
    h.thisDate.text = rangeText(b);
    h.title = u"员工工资项目统计表"_s;
    g.SetGridHead(0, u" 编　号"_s, 1000);
    g.SetGridHead(1, u" 姓　名 "_s, 1000);
    for (qsizetype j = 0; j < items.size(); ++j)
        g.SetGridHead(int(j) + 2, items[j].name, 1200);
    g.setFixedCols(2);
    g.setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    g.setColAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Status PsnItemAnalysis::FillPsnItem(AnalysisBuild& b)
{
    ProgressRow progress(b.progress);
    progress.set(0);
    const AnalysisSelection& sel = *b.sel;
    AnalysisGrid& g = *b.grid;
    const QList<ItemRec> items = permittedSelItems(sel);
    const Result<QList<PersonItemSums>> persons = AnalysisStore(*b.db).personItemSums(
        b.category, sel.giAnaBeginMonth, sel.giAnaEndMonth, sel.gSelDept.code, itemIdsOf(items), sel.depts);
    if (!persons.ok())
        return logged(lcReports(), persons.error(), u"reading the persons' item sums"_s);
    const int p = int(persons->size());
    // One header row, p persons and the total row at p + 1.
    g.setRows(p + 2);
    // Looked up once per column, outside the person loop, as the value is the same for every row.
    QList<int> decimals;
    for (qsizetype j = 0; j < items.size(); ++j)
        decimals << g.columnDecimals(int(j) + 2);
    for (int r = 1; r <= p; ++r) {
        const PersonItemSums& person = (*persons)[r - 1];
        g.SetGridCell(0, r, person.psn);
        g.SetGridCell(1, r, person.name);
        for (qsizetype j = 0; j < items.size(); ++j)
            g.PutAnaAmount(int(j) + 2, r, person.sums[j], decimals[j]);
        // Progress moves only every 256 rows, to spare an update per person.
        if (r % 256 == 0)
            progress.set(100 * r / p);
    }
    const int total = p + 1;
    g.SetGridCell(0, total, kTotalCaption);
    for (int c = 2; c <= int(items.size()) + 1; ++c)
        g.PutAnaAmount(c, total, g.SumAnaCells(c, 1, c, p));
    g.setFixedRows(1);
    progress.set(100);
    return {};
}

Status GrdItemAnalysis::ShowGrdItemHead(AnalysisBuild& b)
{
    AnalysisGrid& g = *b.grid;
    const QList<ItemRec> items = grdItemColumns(*b.sel);
    const int k = int(items.size());
    g.clear();
    // Category and average persons come first, then k items from column 2, then share and amount
    // per person. With three items these are columns 2 to 4, 5 and 6.
    g.setCols(k + 4);
    g.setFixedCols(1);
    AnalysisHeads& h = *b.heads;
    h.thisDate = {rangeText(b), true};
    h.title = u"分类统计表 (按项目)"_s;
    h.cmbVisible = false;
    h.head1.visible = false;
    h.head2.visible = false;
    g.SetGridHead(0, u" 类　别"_s, 1000);
    g.SetGridHead(1, u" 平均人数"_s, 1000);
    for (int j = 0; j < k; ++j)
        g.SetGridHead(j + 2, items[j].name, 1200);
    g.SetGridHead(k + 2, u"比重%"_s, 1200);
    g.SetGridHead(k + 3, u"人均实发"_s, 1200);
    return {};
}

Status GrdItemAnalysis::FillGrdItem(AnalysisBuild& b)
{
    ProgressRow progress(b.progress);
    progress.set(0);
    const AnalysisSelection& sel = *b.sel;
    AnalysisGrid& g = *b.grid;
    const QList<ItemRec> items = grdItemColumns(sel);
    const int k = int(items.size());
    const int grades = sel.giPsnGrdCount();
    const int total = grades + 1;
    // Grid column of the last item, the one shares and amounts per person are based on.
    const int last = k + 1;
    const int first = sel.giAnaBeginMonth;
    // Both ends count, so months 3 to 5 give 3; a reversed range gives 0 instead of a negative
    // size.
    const int months = std::max(sel.giAnaEndMonth - first + 1, 0);
    g.setRows(grades + 2);
    const Result<QList<SummaryGroup>> read = AnalysisStore(*b.db).summaryGroups(
        b.category, first, sel.giAnaEndMonth, itemIdsOf(items), sel.depts, SummaryGrouping::GradeMonth);
    if (!read.ok())
        return logged(lcReports(), read.error(), u"reading the person categories' summary"_s);

    // Each person category's persons month by month and its item sums.
    struct GradeSums
    {
        QList<qint64> persons;
        QList<Decimal> sums;
    };
    QHash<int, GradeSums> byGrade;
    for (const SummaryGroup& group : *read) {
        GradeSums& s = byGrade[group.grade];
        // An empty persons list marks an entry that operator[] has just created; both lists need
        // their full size before the additions below.
        if (s.persons.isEmpty()) {
            s.persons.fill(0, months);
            s.sums.resize(k);
        }
        // Months become slots from the start of the range: with first 3, month 4 goes to slot 1.
        // This relies on the store returning no month outside the range.
        s.persons[group.month - first] += group.persons;
        for (int j = 0; j < k; ++j)
            s.sums[j] += group.sums[j];
    }

    for (int r = 1; r <= grades; ++r) {
        const PsnGrdRec& grade = sel.gPsnGrds[r - 1];
        g.SetGridCell(0, r, grade.name);
        const auto found = byGrade.constFind(grade.id);
        // A category without summary rows keeps its name and otherwise empty cells.
        if (found == byGrade.cend()) {
            progress.set(100 * r / grades);
            continue;
        }
        const QList<qint64>& persons = found->persons;
        const QList<Decimal>& sums = found->sums;
        for (int j = 0; j < k; ++j)
            g.PutAnaAmount(j + 2, r, sums[j]);
        if (const std::optional<Decimal> average = averagePersons(persons)) {
            const qint64 whole = wholePersons(*average);
            g.SetGridNumber(1, r, Decimal::fromInt(whole));
            // The amount per person divides by the whole number shown in column 1, not by the
            // finer average. An average that rounds to 0 leaves the cell empty, and k > 0 guards
            // sums[k - 1].
            if (whole > 0 && k > 0)
                g.PutAnaAmount(k + 3, r, sums[k - 1] / Decimal::fromInt(whole));
        }
        progress.set(100 * r / grades);
    }
    g.setFixedRows(1);

    g.SetGridCell(0, total, kTotalCaption);
    // Adds the rounded averages of the rows above, so the persons column adds up as displayed.
    g.SetGridNumber(1, total, g.SumAnaCellsSingle(1, 1, 1, grades));
    Currency netTotal;
    for (int c = 2; c <= last; ++c) {
        const Currency sum = g.SumAnaCells(c, 1, c, grades);
        g.PutAnaAmount(c, total, sum);
        if (c == last)
            netTotal = sum;
    }
    const Decimal shownTotal = Decimal::fromCurrency(g.AnaCellAmount(last, total));
    // Without items, column last is the persons column and no share makes sense; with a zero total
    // the division below would fail.
    if (k == 0 || shownTotal.isZero()) {
        progress.set(100);
        return {};
    }
    // Each share is shown rounded; the largest positive one takes what the
    // rounding lost, so that the shown shares add up to 100%.
    int largestRow = 0;
    // Starts at zero, so a negative or zero share is never picked; of equal shares the first row
    // wins.
    Decimal largest;
    Decimal shownSum;
    for (int r = 1; r <= grades; ++r) {
        const Decimal share = Decimal::fromCurrency(g.AnaCellAmount(last, r)) / shownTotal;
        g.SetGridCell(k + 2, r, percentText(share));
        if (share > largest) {
            largest = share;
            largestRow = r;
        }
        // Rounded as a percentage with two decimals, then turned back into a fraction, to learn
        // what the shown figures add up to.
        shownSum += (share * Decimal::fromInt(100)).round(2) / Decimal::fromInt(100);
    }
    if (largestRow > 0) {
        // With three equal shares shownSum is 0.9999, so the first row gets a third plus 0.0001
        // and the other two keep 33.33%.
        g.SetGridCell(k + 2, largestRow, percentText(largest + Decimal::fromInt(1) - shownSum));
        g.SetGridCell(k + 2, total, percentText(Decimal::fromInt(1)));
        const Decimal persons = g.AnaCellSingle(1, total);
        if (persons.signum() > 0)
            g.setAmount(k + 3, total, Decimal::fromCurrency(netTotal) / persons, AnalysisGrid::kStandardDecimals);
    }
    progress.set(100);
    return {};
}

} // namespace wj::reports
