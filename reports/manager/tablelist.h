#pragma once

#include "platform/core/result.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

struct WjbRun;
struct WjbTable;

// The category's tables in id order, their ids now the run's id list (the
// readers after an initialisation: ReloadTableDefs, ReloadList).
Result<QList<WjbTable>> readTableIds(db::SuiteDatabase& db, const QString& category, WjbRun& run);

// The payroll-table list's contents (frmSelectTable's List1) without a screen:
// the category's tables in id order, entry i standing for the table at
// position i of the run's id list.
class WjbTableList
{
public:
    // initWjbDefs: the engine's shared initialisation, which seeds a new
    // category's tables from its own items and names the work table.
    WjbTableList(db::SuiteDatabase& db, QString category, WjbRun& run, std::function<void()> initWjbDefs);

    // Load: the initialisation, then the tables.
    Status load();
    // ReloadList: the tables read again, without seeding; answers the entry to
    // select, the one at index when it still exists, else the first.
    Result<int> ReloadList(int index);

    const QStringList& names() const { return m_names; }
    // WjBNum.
    int WjBNum() const { return int(m_names.size()); }

private:
    Status read();

    db::SuiteDatabase& m_db;
    QString m_category;
    WjbRun& m_run;
    std::function<void()> m_init;
    QStringList m_names;
};

} // namespace wj::reports
