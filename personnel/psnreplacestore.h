#pragma once

#include "personnel/personrecord.h"
#include "platform/core/result.h"
#include "shell/monthwrite.h"

#include <QSet>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::personnel {

// The column or columns a replace writes.
enum class ReplaceTarget
{
    Foreign, // WA_psn.bForeign
    Taxed,   // WA_psn.bTaxBz
    InTime,  // WA_psn.dInTime
    Extra,   // WA_psn.M<n>
    Dept,    // WA_psn.cDept_num and the month row's cDept_Num
    Grade,   // WA_psn.iPsnGrd_id and the month row's iPsnGrd_id
    Stopped, // the month row's bTFBZ
};

// The SQL of the bulk replace. The persons are those of the month that the
// query selects, transferred-out persons left out; the filter's columns are
// PersonStore::filterColumn's.
class PsnReplaceStore
{
public:
    explicit PsnReplaceStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // How many persons the replace would change. Invalid for a column the
    // filter may not name, Database for a failing statement.
    Result<int> count(const ListQuery& query);
    // The codes of the category's leaf departments within the rights: what 部门 may write.
    Result<QSet<QString>> departments(const QString& category, const shell::AuthList& rights);
    // One UPDATE per table, WA_psn first, in one transaction: all of them or
    // nothing, and nothing once the month is closed.
    Result<shell::MonthWritten> write(const ListQuery& query, int accYear, ReplaceTarget target, int extraNo,
                                      const QVariant& value);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::personnel
