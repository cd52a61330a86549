/*
 * Fills the grid and headings of two monthly tables by department. For each table the Show method
 * sets headings and the Fill method reads the store and writes the cells; PsnSumAnalysis lays out
 * its columns in the Show step, so that must run first, while FillItemDept lays out its own. Both
 * work on the grid, heads and selection that AnalysisBuild points to. Failed reads are logged and
 * returned before any amounts are written.
 */
#include "reports/analysis/itemdeptanalysis.h"

#include "platform/core/log.h"
#include "reports/analysis/analysisstore.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

const QString kTotalCaption = u"   合计"_s;

Status failed(const Error& error, const QString& what)
{
    return logged(lcReports(), error, what);
}

} // namespace

Status ItemDeptAnalysis::ShowItemDeptHead(AnalysisBuild& b)
{
    AnalysisHeads& h = *b.heads;
    h.title = u"工资项目分析表（按部门）"_s;
    h.head1 = {u"部门:"_s, true};
    h.head2.visible = true;
    h.thisDate = {QString::number(b.giAccYear) + u"年度"_s + QString::number(b.giMonth) + u"月"_s, true};
    h.cmb.clear();
    for (const shell::SelDept& d : b.sel->gSelDepts)
        h.cmb << d.name;
    h.cmbVisible = true;
    // The list follows the order of gSelDepts, so its index can be passed straight to
    // FillItemDept; -1 marks an empty list.
    h.cmbIndex = h.cmb.isEmpty() ? -1 : 0;
    return {};
}

Status ItemDeptAnalysis::FillItemDept(AnalysisBuild& b, int index)
{
    const AnalysisSelection& sel = *b.sel;
    AnalysisGrid& g = *b.grid;
    const int months = b.giMonth;
    const QList<ItemRec> items = permittedSelItems(sel);

    g.clear();
    // One name column, the months, then average and total: with business month 5 there are 8
    // columns, the average in 6 and the total in 7.
    g.setCols(months + 3);
    g.setFixedCols(1);
    g.setRows(int(items.size()) + 1);
    g.SetGridHead(0, u" 项 目"_s, 1000);
    for (int m = 1; m <= months; ++m)
        g.SetGridHead(m, u" "_s + QString::number(m) + u" 月"_s, 1200);
    g.SetGridHead(months + 1, u" 月 均"_s, 1200);
    g.SetGridHead(months + 2, u" 年 度 合 计"_s, 1200);
    // With no valid department the table stays a bare header with empty item rows.
    if (index < 0 || index >= sel.gSelDepts.size())
        return {};

    // The ids keep the order of the rows, so sums[i] belongs to the item in grid row i + 1.
    QList<int> ids;
    for (const ItemRec& i : items)
        ids << i.iWjItem_id;
    const Result<QList<SummaryMonth>> read = AnalysisStore(*b.db).departmentMonths(
        b.category, months, sel.gSelDepts[index].code, ids, sel.depts);
    if (!read.ok())
        return failed(read.error(), u"reading the department's monthly summary"_s);

    // Months without summary rows leave their cells empty and say 人数：0; the
    // business month's count is the one left showing.
    qint64 withPersons = 0;
    // Walks the read months alongside the calendar, which needs them in ascending order. With rows
    // for months 1 and 3, month 2 finds month 3 waiting, leaves next where it is, and month 3 then
    // takes it.
    qsizetype next = 0;
    for (int m = 1; m <= months; ++m) {
        const SummaryMonth* month = next < read->size() && (*read)[next].month == m ? &(*read)[next++] : nullptr;
        if (!month) {
            b.heads->head2.text = u"人数：0"_s;
            continue;
        }
        b.heads->head2.text = u"人数："_s + QString::number(month->persons);
        for (qsizetype i = 0; i < items.size(); ++i)
            g.PutAnaAmount(m, int(i) + 1, month->sums[i]);
        // Only months with persons count towards the average: a total of 9000 over five months,
        // two of them without persons, gives 3000.
        if (month->persons > 0)
            ++withPersons;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int row = int(i) + 1;
        g.SetGridCell(0, row, items[i].name);
        // Summed from the grid's month cells, not from the values read, so the total agrees with
        // what the row holds.
        const money::Currency total = g.SumAnaCells(1, row, months, row);
        g.PutAnaAmount(months + 2, row, total);
        if (withPersons > 0)
            g.PutAnaAmount(months + 1, row, Decimal::fromCurrency(total) / Decimal::fromInt(withPersons));
    }
    g.setFixedRows(g.rows() > 1 ? 1 : 0);
    return {};
}

Status PsnSumAnalysis::ShowPsnSumHead(AnalysisBuild& b)
{
    AnalysisGrid& g = *b.grid;
    g.clear();
    // Three fixed text columns, twelve months in 3 to 14, the average in 15 and the total in 16.
    // FillPsnSum and writeLine use these positions as constants, so they must change together.
    g.setCols(17);
    g.setFixedCols(3);
    AnalysisHeads& h = *b.heads;
    h.thisDate = {QString::number(b.giAccYear) + u"年"_s + QString::number(b.giMonth) + u"月"_s, true};
    h.title = u"员工工资汇总表（按部门）"_s;
    h.head1.visible = false;
    h.cmbVisible = false;
    h.head2 = {u"分析项目:"_s + b.sel->gSelItem.name, true};
    g.SetGridHead(0, u" 部 门"_s, 1500);
    g.SetGridHead(1, u" 编 号"_s, 1000);
    g.SetGridHead(2, u" 姓 名"_s, 1000);
    for (int m = 1; m <= 12; ++m)
        g.SetGridHead(m + 2, u"  "_s + QString::number(m) + u" 月"_s, 1200);
    g.SetGridHead(15, u" 月 均"_s, 1200);
    g.SetGridHead(16, u" 年 度 合 计"_s, 1500);
    return {};
}

namespace {

using Months = std::array<std::optional<Decimal>, 12>;

Months monthsOf(const PersonMonths& p)
{
    Months months;
    for (int m = 0; m < 12; ++m)
        months[m] = p.month(m);
    return months;
}

// A month nobody has a value for stays empty instead of becoming zero, which keeps it blank on the
// line and out of the average.
void addInto(Months& sum, const PersonMonths& add)
{
    for (int m = 0; m < 12; ++m)
        if (const std::optional<Decimal> v = add.month(m))
            sum[m] = sum[m].value_or(Decimal()) + *v;
}

// A shown line: month cells with two decimals ("0.00" for zero, empty for
// nothing), then the average and the total of the months up to the business month.
void writeLine(AnalysisGrid& g, int row, const QString& dept, const QString& psn, const QString& name,
               const Months& months, int giMonth)
{
    g.setText(0, row, dept);
    g.setText(1, row, psn);
    g.setText(2, row, name);
    Decimal total;
    int counted = 0;
    for (int m = 0; m < 12; ++m) {
        if (!months[m])
            continue;
        g.setAmount(m + 3, row, *months[m], 2);
        // m counts from 0, so this takes in months 1 to giMonth. With giMonth 3 and the values
        // 100, empty, 200, the total is 300 and the average 150, because the empty month is not
        // counted. A zero amount is counted.
        if (m < giMonth) {
            total += *months[m];
            ++counted;
        }
    }
    if (counted > 0) {
        g.setAmount(15, row, total / Decimal::fromInt(counted), 2);
        g.setAmount(16, row, total, 2);
    }
}

} // namespace

Status PsnSumAnalysis::FillPsnSum(AnalysisBuild& b)
{
    ProgressRow progress(b.progress);
    progress.set(0);
    const AnalysisSelection& sel = *b.sel;
    AnalysisGrid& g = *b.grid;
    // The item is checked against the permitted ones before any reading, so a selection that no
    // longer fits the rights ends in an error.
    if (!sel.items.contains(sel.gSelItem.iWjItem_id))
        return Error::invalid(u"the item is not permitted"_s, sel.gSelItem.name);
    AnalysisStore store(*b.db);
    const Result<QList<PersonMonths>> persons = store.personMonths(b.category, sel.gSelItem.iWjItem_id, sel.depts);
    if (!persons.ok())
        return failed(persons.error(), u"reading the persons' months"_s);
    const Result<QSet<QString>> ends = store.endDepartments();
    if (!ends.ok())
        return failed(ends.error(), u"reading the end departments"_s);

    QSet<QString> chosen;
    for (const shell::SelDept& d : sel.gSelDepts)
        chosen.insert(d.code);

    // The persons are in department-code order: a department's persons are the
    // range of codes that begin with its code.
    const auto firstOf = [&](const QString& code) {
        // The comparison must be the one the persons are sorted by, or the search can land in the
        // wrong place.
        return std::lower_bound(persons->begin(), persons->end(), code,
                                [](const PersonMonths& p, const QString& c) { return p.dept < c; });
    };
    int row = 1;
    Months total;
    bool any = false;
    const qsizetype count = sel.gSelDepts.size();
    for (qsizetype i = 0; i < count; ++i) {
        const shell::SelDept& d = sel.gSelDepts[i];
        auto it = firstOf(d.code);
        const auto begin = it;
        Months sub;
        // Codes sharing a prefix stand next to each other: for "01" the walk takes "01", "0101"
        // and "0102" and stops at "02". The subtotal covers every person in the range, shown or
        // not.
        while (it != persons->end() && it->dept.startsWith(d.code))
            addInto(sub, *it++);
        const auto end = it;
        // A chosen department without persons in its range gets no line at all.
        if (begin != end) {
            any = true;
            writeLine(g, row++, QString(2 * d.level, u' ') + d.name, {}, {}, sub, b.giMonth);
            // Persons are listed only under end departments. A higher department shows just its
            // subtotal, so a person is not listed again at each level above.
            if (ends->contains(d.code)) {
                for (auto p = begin; p != end; ++p) {
                    // Only a person of a chosen department shows, and only those shown are totalled.
                    if (!p->name || !chosen.contains(p->dept))
                        continue;
                    writeLine(g, row++, {}, p->psn, *p->name, monthsOf(*p), b.giMonth);
                    // The total is built from person lines, not subtotals, since the subtotal of a
                    // department already contains those of its sub-departments and adding them
                    // would count people twice.
                    addInto(total, *p);
                }
            }
        }
        progress.set(int(100 * (i + 1) / count));
    }
    if (any)
        writeLine(g, row++, kTotalCaption, {}, {}, total, b.giMonth);
    g.setRows(std::max(row, 1));
    progress.set(100);

    g.setColAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
    // Months after the business month are hidden by zero width, their cells staying filled: for
    // month 9 these are columns 12 to 14.
    for (int m = b.giMonth + 1; m <= 12; ++m)
        g.setColWidth(m + 2, 0);
    return {};
}

} // namespace wj::reports
