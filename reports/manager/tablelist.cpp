/*
 * Reads a category's payroll tables and refreshes two lists from the same result, the names held
 * here and the ids in the shared run. load runs the optional initialisation first; ReloadList goes
 * straight to the read.
 */
#include "reports/manager/tablelist.h"

#include "platform/core/log.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/wjbrun.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

WjbTableList::WjbTableList(db::SuiteDatabase& db, QString category, WjbRun& run, std::function<void()> initWjbDefs)
    : m_db(db)
    , m_category(std::move(category))
    , m_run(run)
    , m_init(std::move(initWjbDefs))
{
}

Status WjbTableList::load()
{
    if (m_init)
        m_init();
    return read();
}

Result<int> WjbTableList::ReloadList(int index)
{
    if (Status read = this->read(); !read.ok())
        return read.error();
    // With no tables left the answer is still 0, which then stands for no entry.
    return index >= 0 && index < WjBNum() ? index : 0;
}

Result<QList<WjbTable>> readTableIds(db::SuiteDatabase& db, const QString& category, WjbRun& run)
{
    const Result<QList<WjbTable>> tables = TableDefinitions(db).tables(category);
    if (!tables.ok())
        return logged(lcReports(), tables.error(), u"reading the category's payroll tables"_s);
    // Cleared only after a good read, so a failed one leaves the old ids matching the old names.
    run.tableIds.clear();
    for (const WjbTable& t : *tables)
        run.tableIds << t.id;
    return tables;
}

Status WjbTableList::read()
{
    const Result<QList<WjbTable>> tables = readTableIds(m_db, m_category, m_run);
    if (!tables.ok())
        return tables.error();
    m_names.clear();
    for (const WjbTable& t : *tables)
        m_names << t.name;
    return {};
}

} // namespace wj::reports
