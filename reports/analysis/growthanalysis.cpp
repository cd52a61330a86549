/*
 * Compares this year's pay with last year's, month by month and per person, in a grid that the
 * window and the print head both draw on. BuildGrowthHeader sets up the columns once;
 * FillGrowthTable then empties the rows and fills them for a selection. The selection becomes a
 * list of item ids with signs, which is read from both years' databases into months, and the total
 * row is built from the finished month rows. A failure in this year's data ends the fill, while
 * one in last year's only makes that year count 0.
 */
#include "reports/analysis/growthanalysis.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "reports/analysis/analysisstore.h"
#include "shell/printservice.h"

#include <QHash>
#include <QSet>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Currency;
using money::Decimal;

namespace {

constexpr int kColumns = 10;
// Decimals kept for an amount per person before the difference of the two years is taken; the grid
// is given kShown.
constexpr int kMoney = 4;
constexpr int kShown = 2;

// One month's persons and amount of one year.
struct YearMonth
{
    qint64 persons = 0;
    Decimal amount;
};

// What the month figures are made of: the ids read and the sign each adds with.
struct Definition
{
    // Parallel lists: an id and its sign are added or dropped together.
    QList<int> ids;
    QList<int> signs;
};

// A single item is taken without asking for permission, because fillTable has already refused one
// that is not permitted.
Definition definitionOf(const AnalysisSelection& sel)
{
    Definition d;
    if (sel.gSelItem.name != GrowthAnalysis::kTotalName) {
        d.ids << sel.gSelItem.iWjItem_id;
        d.signs << 1;
        return d;
    }
    // Items the operator may not see drop out, so two operators can get different totals. Plus
    // items of 5000 and 300 and a minus item of 200 give 5100.
    for (const ItemRec& i : sel.gTotalAddItems)
        if (sel.items.contains(i.iWjItem_id)) {
            d.ids << i.iWjItem_id;
            d.signs << 1;
        }
    for (const ItemRec& i : sel.gTotalSubItems)
        if (sel.items.contains(i.iWjItem_id)) {
            d.ids << i.iWjItem_id;
            d.signs << -1;
        }
    return d;
}

// The year's months by number; the amounts of the definition's items added with their signs.
Result<QHash<int, YearMonth>> readYear(db::SuiteDatabase& db, const QString& category, int lastMonth,
                                       const QString& deptCode, const Definition& d, const shell::AuthList& depts)
{
    const Result<QList<SummaryMonth>> read =
        AnalysisStore(db).departmentMonths(category, lastMonth, deptCode, d.ids, depts);
    if (!read.ok())
        return read.error();
    QHash<int, YearMonth> out;
    // Rows of the same month add up, and a month without rows gets no entry. The sums are matched
    // to d.ids by position, so the ids must reach the store in this order.
    for (const SummaryMonth& m : *read) {
        YearMonth& y = out[m.month];
        y.persons += m.persons;
        for (qsizetype i = 0; i < d.ids.size(); ++i)
            y.amount += d.signs[i] > 0 ? m.sums.value(i) : -m.sums.value(i);
    }
    return out;
}

// Last year's months. Its summary may lack an item's column: by item the
// month then counts 0, as a failed read does; by the definition only that item
// counts 0 (PriorItemValue).
QHash<int, YearMonth> readPriorYear(db::SuiteDatabase* prior, const QString& category, int lastMonth,
                                    const QString& deptCode, const Definition& d, bool byTotal,
                                    const shell::AuthList& depts)
{
    // An empty result is enough for "counts 0", since the caller looks months up with a default.
    if (!prior || !prior->isOpen())
        return {};
    QSet<QString> columns;
    // Both sides are upper-cased, so the spelling of the column names in the database does not
    // matter.
    for (const db::ColumnInfo& c : prior->columns(u"WA_WjHZB"_s))
        columns.insert(c.name.toUpper());
    // Keeps the signs beside the ids that remain: with a minus item's column missing last year,
    // the plus items are still added and nothing is subtracted.
    Definition present;
    for (qsizetype i = 0; i < d.ids.size(); ++i) {
        if (columns.contains(db::ident::itemGroupColumn(d.ids[i]).toUpper())) {
            present.ids << d.ids[i];
            present.signs << d.signs[i];
        } else if (!byTotal) {
            return {};
        }
    }
    Result<QHash<int, YearMonth>> read = readYear(*prior, category, lastMonth, deptCode, present, depts);
    // Logged but not returned, so this year's figures still appear.
    if (!read.ok()) {
        logged(lcReports(), read.error(), u"reading last year's summary (counted 0)"_s);
        return {};
    }
    return std::move(*read);
}

// The amount per person as computed; shown rounded to money.
Decimal perPerson(const Decimal& amount, qint64 persons)
{
    // Zero persons give 0 instead of a division by zero; callers check the persons themselves
    // where the cell should stay blank.
    return persons > 0 ? amount / Decimal::fromInt(persons) : Decimal();
}

Decimal shownPerPerson(const Decimal& amount, qint64 persons)
{
    return perPerson(amount, persons).round(kMoney);
}

} // namespace

// The databases are held as plain pointers and not owned, so they must outlive this object.
GrowthAnalysis::GrowthAnalysis(Env env)
    : m_env(std::move(env))
{}

// The grid has no heading row, so month rows start at row 0. Call this before the first fill,
// which does not set the columns.
void GrowthAnalysis::BuildGrowthHeader()
{
    m_grid.clear();
    m_grid.setFixedRows(0);
    m_grid.setFixedCols(1);
    m_grid.setCols(kColumns);
    m_grid.setRows(1);
    m_grid.setColAlignment(0, Qt::AlignHCenter | Qt::AlignVCenter);
    for (int c = 1; c < kColumns; ++c)
        m_grid.setColAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_heads.title = u"工资增长情况"_s;
    m_heads.thisDate = {QString::number(m_env.giAccYear) + u"年度"_s, true};
}

Status GrowthAnalysis::FillGrowthTable(const AnalysisSelection& sel)
{
    // The captions change before anything is read, so after a failed fill they name the new
    // selection over an empty table.
    m_heads.thisDate = {QString::number(m_env.giAccYear) + u"年度"_s, true};
    m_heads.head1 = {u"部门："_s + sel.gSelDept.name, true};
    m_itemCaption = sel.gSelItem.name;
    // The old rows go first, so that each early return in fillTable leaves an empty table and not
    // the previous selection's figures.
    m_grid.clearCells();
    m_grid.setRows(1);
    try {
        return fillTable(sel);
    } catch (const money::DecimalError&) {
        // Amounts beyond what the calculation holds: no half-filled table.
        m_grid.clearCells();
        m_grid.setRows(1);
        return Error::invalid(kOutOfRange);
    }
}

// May throw DecimalError from its arithmetic, so it is called only inside FillGrowthTable's try
// block.
Status GrowthAnalysis::fillTable(const AnalysisSelection& sel)
{
    const int n = m_env.giMonth;
    const bool byTotal = sel.gSelItem.name == kTotalName;
    if (!byTotal && !sel.items.contains(sel.gSelItem.iWjItem_id))
        return Error::invalid(u"the item is not permitted"_s, sel.gSelItem.name);
    // 全部 (the tree's root) takes every permitted department.
    // An empty code, not a null one: every code begins with it.
    const QString dept = sel.gSelDept.name == kAllDepts ? u""_s : sel.gSelDept.code;
    const Definition definition = definitionOf(sel);
    const Result<QHash<int, YearMonth>> thisYear =
        readYear(*m_env.db, m_env.category, n, dept, definition, sel.depts);
    if (!thisYear.ok())
        return logged(lcReports(), thisYear.error(), u"reading this year's summary"_s);
    const QHash<int, YearMonth> lastYear =
        readPriorYear(m_env.prior, m_env.category, n, dept, definition, byTotal, sel.depts);

    // Persons added over all months, that is person-months, which divide the year's amounts in the
    // total row.
    qint64 thisPersons = 0;
    qint64 lastPersons = 0;
    // Month m stands in row m - 1; a month missing in either year comes as zeros.
    for (int m = 1; m <= n; ++m) {
        const int r = m - 1;
        const YearMonth now = thisYear->value(m);
        const YearMonth before = lastYear.value(m);
        thisPersons += now.persons;
        lastPersons += before.persons;
        m_grid.SetGridCell(0, r, QString::number(m));
        // The mean of the two years' persons for the month: 10 last year and 11 now show as 10.5.
        m_grid.SetGridNumber(1, r, Decimal::fromInt(before.persons + now.persons) / Decimal::fromInt(2));
        m_grid.PutAnaAmount(2, r, before.amount, kShown);
        m_grid.PutAnaAmount(3, r, now.amount, kShown);
        m_grid.PutAnaAmount(4, r, now.amount - before.amount, kShown);
        // No rate can be given against 0, so the cell stays blank. From 1000 to 1200 the rate is
        // 1200 / 1000 - 1 = 0.2.
        if (!before.amount.isZero())
            m_grid.setText(5, r, percentText(now.amount / before.amount - Decimal::fromInt(1)));
        const Decimal lastEach = shownPerPerson(before.amount, before.persons);
        const Decimal thisEach = shownPerPerson(now.amount, now.persons);
        if (before.persons > 0)
            m_grid.PutAnaAmount(6, r, lastEach, kShown);
        if (now.persons > 0)
            m_grid.PutAnaAmount(7, r, thisEach, kShown);
        // One year with persons is enough for a difference; the other year then counts 0, although
        // its own cell stays blank.
        if (before.persons > 0 || now.persons > 0)
            m_grid.PutAnaAmount(8, r, thisEach - lastEach, kShown);
        // From the quotients as computed: last year's per person may round to
        // nothing (0.01 over 300 persons) while its amount is not 0.
        if (before.persons > 0 && now.persons > 0 && !before.amount.isZero())
            m_grid.setText(9, r, percentText(perPerson(now.amount, now.persons) / perPerson(before.amount, before.persons)
                                             - Decimal::fromInt(1)));
    }

    // With no heading row the total follows the last month directly: for 3 months it is row 3.
    const int t = n;
    m_grid.SetGridCell(0, t, u" 合 计 "_s);
    const Decimal now = Decimal::fromCurrency(m_grid.SumAnaCells(3, 0, 3, n - 1));
    const Decimal before = Decimal::fromCurrency(m_grid.SumAnaCells(2, 0, 2, n - 1));
    m_grid.PutAnaAmount(3, t, now, kShown);
    m_grid.PutAnaAmount(2, t, before, kShown);
    m_grid.PutAnaAmount(4, t, now - before, kShown);
    if (!before.isZero())
        m_grid.setText(5, t, percentText(now / before - Decimal::fromInt(1)));

    // Column 1's shown values are whole or halves: twice their sum is whole.
    qint64 halves = 0;
    qint64 counted = 0;
    for (int r = 0; r < n; ++r) {
        const Decimal v = m_grid.AnaCellSingle(1, r);
        // Months without persons in either year are left out of the average. Shown values 10.5, 11
        // and 0 give 43 halves over 2 months, so 43 / 4 = 10.75 becomes 10.8.
        if (v > Decimal()) {
            halves += (v * Decimal::fromInt(2)).toInt64().value_or(0);
            ++counted;
        }
    }
    if (counted > 0) {
        // CInt(sum × 10 / months) / 10, the CInt half to even.
        m_grid.SetGridNumber(1, t, roundedTenths(halves, 2 * counted));
        // An amount per person and month: 120000 paid to 10 persons over 3 months is 120000 / 30 =
        // 4000.
        const Decimal d = perPerson(now, thisPersons);
        const Decimal e = perPerson(before, lastPersons);
        m_grid.PutAnaAmount(7, t, d.round(kMoney), kShown);
        m_grid.PutAnaAmount(6, t, e.round(kMoney), kShown);
        m_grid.PutAnaAmount(8, t, d.round(kMoney) - e.round(kMoney), kShown);
        // Equal amounts leave the rate blank here, whereas a month row would show a rate of zero.
        if (d != e && !e.isZero())
            m_grid.setText(9, t, percentText(d / e - Decimal::fromInt(1)));
    }
    return {};
}

// Title and department come from the captions last set, so build and fill before printing; the
// date line adds the month, which the window's caption lacks.
void GrowthAnalysis::fillPrintHead(shell::PrnHead& head) const
{
    head.cDate = QString::number(m_env.giAccYear) + u"年度"_s + QString::number(m_env.giMonth) + u"月"_s;
    head.cFlag = u"工资H标志"_s;
    head.cTitle = m_heads.title;
    head.cDept = m_heads.head1.text;
}

} // namespace wj::reports
