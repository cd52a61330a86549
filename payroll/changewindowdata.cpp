/*
 * Holds the payroll window's state and answers questions about it. OpenWindowData must run first:
 * it refreshes the mode, reads the lists and counts through the store, and derives the visible
 * items, column decimals and tax item from them. Lookups, command states and grid queries then
 * work on this loaded state without reading again. Rights narrow the grid, while the full item
 * list stays available for calculations.
 */
#include "payroll/changewindowdata.h"

#include "payroll/monthrows.h"
#include "shell/grade.h"
#include "shell/monthstatistics.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// A QSet iterates in no fixed order; sorting gives the same department list, and so the same
// query, every time.
QStringList sortedDepartments(const ChangeWindowRights& rights)
{
    QStringList codes(rights.departments.cbegin(), rights.departments.cend());
    codes.sort();
    return codes;
}

} // namespace

// The store copies the context before it is moved into m_context, which relies on m_store being
// declared first in the class. The store's copy does not follow the closed month that
// OpenWindowData later updates.
ChangeWindowData::ChangeWindowData(db::SuiteDatabase& db, ChangeWindowContext context, ChangeWindowRights rights)
    : m_store(db, context)
    , m_context(std::move(context))
    , m_rights(std::move(rights))
{
}

Status ChangeWindowData::OpenWindowData()
{
    // The mode follows the month as it stands now: another workstation may
    // have closed or reopened it since the log-on. A category without its row
    // keeps the mode it was given.
    const Result<shell::ClosedMonth> closed = shell::readClosedMonth(m_store.database(), m_context.category);
    if (!closed.ok() && !closed.is(ErrorKind::NoRow))
        return closed.error();
    if (closed.ok()) {
        m_context.lastMonth = closed->month;
        m_context.lastYear = closed->year;
    }
    // The grid's query joins the month to the person file: planned on
    // statistics that miss a new month, it would do so row by row.
    shell::freshenMonthStatistics(m_store.database(), m_context.category, m_context.month);
    const auto items = m_store.items();
    if (!items.ok())
        return items.error();
    const auto formulas = m_store.formulas();
    if (!formulas.ok())
        return formulas.error();
    const auto departments = m_store.departments();
    if (!departments.ok())
        return departments.error();
    const auto grades = m_store.personCategories();
    if (!grades.ok())
        return grades.error();
    if (const Status counted = readCounts(); !counted.ok())
        return counted;

    // The lists are replaced only after every read that can fail has succeeded, so a failed
    // reopening keeps the earlier lists and counts. The mode may already have changed by then.
    m_items = *items;
    m_formulas = *formulas;
    m_departments = *departments;
    m_grades = *grades;

    m_gridItems.clear();
    for (const ChangeItem& item : m_items)
        if (m_rights.seesItem(item.id))
            m_gridItems.append(item);
    // The leading person columns get 0 decimals, so the list is indexed by grid column: the first
    // visible item sits at index kPersonColumns.
    m_colDecimals = QList<int>(kPersonColumns, 0);
    for (const ChangeItem& item : m_gridItems)
        m_colDecimals << item.decimals;

    // Cleared first, because a reopening may find no tax base. The lookup uses m_items and
    // therefore has to follow its assignment.
    m_taxItem.clear();
    if (const auto taxId = m_store.taxBaseItemId())
        if (const ChangeItem* item = itemById(*taxId))
            m_taxItem = item->name;
    m_storedOrder = m_store.storedOrder();
    return {};
}

// The first match wins, and an unknown name gives null. The pointer is valid only until
// OpenWindowData replaces the list.
const ChangeItem* ChangeWindowData::itemByName(const QString& name) const
{
    for (const ChangeItem& item : m_items)
        if (item.name == name)
            return &item;
    return nullptr;
}

const ChangeItem* ChangeWindowData::itemById(int id) const
{
    for (const ChangeItem& item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

int ChangeWindowData::ItemIdOfName(const QString& name) const
{
    const ChangeItem* item = itemByName(name);
    return item ? item->id : -1;
}

bool ChangeWindowData::IsNumericItem(const QString& name) const
{
    const ChangeItem* item = itemByName(name);
    return item && item->isNumber();
}

bool ChangeWindowData::IsFixedColumn(const QString& caption)
{
    return payroll::IsFixedColumn(caption);
}

bool ChangeWindowData::CheckItemWidths() const
{
    // A length of 16 still passes and 17 fails; text items are not limited here.
    for (const ChangeItem& item : m_items)
        if (item.isNumber() && item.length > 16)
            return false;
    return true;
}

QString ChangeWindowData::widthMessage()
{
    return u"  工资项目宽度超长。  "_s;
}

Status ChangeWindowData::readCounts()
{
    const auto rows = m_store.activeRowCount();
    if (!rows.ok())
        return rows.error();
    const auto persons = m_store.personRowCount();
    if (!persons.ok())
        return persons.error();
    // Both counts are assigned together after both reads, so a failure never leaves one new and
    // one old.
    m_numofwj = *rows;
    m_numOfPsn = *persons;
    return {};
}

Status ChangeWindowData::CompleteMonthRows()
{
    // Nothing is rewritten, so the counts read at opening still hold.
    return {};
}

QList<std::pair<QString, bool>> ChangeWindowData::commandStates() const
{
    const bool edit = !IsViewData();
    // Page edit needs at least one formula, one joined person row and one active row; a zero in
    // one of these disables it even in edit mode.
    const bool pageEdit = edit && FormulaCount() > 0 && m_numOfPsn > 0 && m_numofwj > 0;
    QList<std::pair<QString, bool>> out;
    for (const QString& name : {u"mnuRefresh"_s, u"mnuDynCal"_s, u"mnuItemSet1"_s, u"mnuReplace"_s, u"mnuCount"_s,
                                u"mnuItemFilter"_s, u"mnuDoSum"_s, u"itemset"_s, u"replace"_s, u"calculate"_s,
                                u"DoSum"_s, u"check"_s})
        out.append({name, edit});
    out.append({u"mnuPageEdit"_s, pageEdit});
    out.append({u"DataInput"_s, pageEdit});
    return out;
}

GridQuery ChangeWindowData::gridQuery(const shell::CondSql& filter) const
{
    GridQuery q(m_context, IsViewData(), m_gridItems);
    q.setFilter(filter);
    // Without a department restriction no list is set. A restricted operator with no departments
    // still gets an empty list passed on.
    if (!m_rights.allDepartments)
        q.setDepartments(sortedDepartments(m_rights));
    // The captions come from the query itself, so the remembered order is matched against the
    // columns this operator sees.
    q.setOrder(GridOrder::parse(m_storedOrder, q.captions()));
    return q;
}

GridOrder ChangeWindowData::rememberedOrder() const
{
    return GridOrder::parse(m_storedOrder, gridQuery().captions());
}

} // namespace wj::payroll
