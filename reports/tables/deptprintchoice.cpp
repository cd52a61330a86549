/*
 * Keeps the set of departments ticked for a continuous print and decides whether a run may start.
 * load() must come first: it builds the tree from the departments within the rights and ticks the
 * remembered codes. Clicks then change the set, and gSelDeptLevels() and check() read it. The set
 * holds bare codes; names, grades and order come from the tree.
 */
#include "reports/tables/deptprintchoice.h"

#include "platform/core/log.h"
#include "reports/manager/gridtext.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/tables/sheetstore.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

DeptPrintChoice::DeptPrintChoice(SheetStore& store, TableDefinitions& definitions, DeptPrintContext context)
    : m_store(store)
    , m_definitions(definitions)
    , m_context(std::move(context))
{
}

Status DeptPrintChoice::load()
{
    // Cleared before the first read, so a load that fails leaves nothing ticked.
    m_ticked.clear();
    const db::SuiteRecordset departments = m_store.categoryDepartments(m_context.category, m_context.rights);
    if (!departments.isOpen())
        return logged(lcReports(), departments.failure(), u"reading the category's departments"_s);
    // In code order, parents come first; a department whose parent is not the
    // category's hangs under the root.
    m_forest = setup::DeptForest(shell::deptTreeNodes(departments, m_context.codingRule));
    const Result<QStringList> remembered = m_definitions.rememberedDepts(
        m_context.category, m_context.tableId, m_context.machine, m_context.rights);
    if (!remembered.ok())
        return remembered.error();
    // A remembered code the tree lacks is dropped, so gSelDeptLevels() can find each ticked code
    // in the tree.
    for (const QString& code : *remembered)
        if (m_forest.contains(code))
            m_ticked.insert(code);
    return {};
}

void DeptPrintChoice::click(const QString& code)
{
    if (!m_forest.contains(code))
        return;
    // remove() answers false for a code not in the set, so one call both unticks and tells whether
    // to tick.
    if (!m_ticked.remove(code))
        m_ticked.insert(code);
}

QList<shell::SelDept> DeptPrintChoice::gSelDeptLevels() const
{
    // Walks the tree, not the set, because a QSet has no dependable order.
    QList<shell::SelDept> out;
    for (const QString& code : m_forest.codes())
        if (m_ticked.contains(code))
            out.append({m_forest.name(code), static_cast<quint8>(m_forest.grade(code)), code});
    return out;
}

int DeptPrintChoice::rowsPerPage(const QString& text)
{
    // A number beyond any page is as good as the largest; below 0, as -1.
    constexpr qint64 most = 1'000'000;
    const money::Decimal number = leadingNumber(text);
    const qint64 whole = number.toInt64().value_or(number.isNegative() ? -most : most);
    return int(std::clamp<qint64>(whole, -1, most));
}

DeptPrintChoice::Refusal DeptPrintChoice::check(const QString& rowsText, bool checkRows) const
{
    if (m_ticked.isEmpty())
        return Refusal::NoDepartment;
    if (checkRows) {
        // With 1 row a page, InsertPageSubtotals() would have P − 1 = 0 persons to a page. An
        // empty box reads as 0 and passes.
        const int p = rowsPerPage(rowsText);
        if (p == 1 || p < 0)
            return Refusal::TooFewRows;
    }
    return Refusal::None;
}

QString DeptPrintChoice::refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::NoDepartment:
        return u"未选择部门。"_s;
    case Refusal::TooFewRows:
        return u"每页打印的行数至少为2行!"_s;
    case Refusal::None:
        break;
    }
    return {};
}

} // namespace wj::reports
