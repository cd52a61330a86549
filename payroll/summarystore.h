#pragma once

#include "payroll/changecontext.h"
#include "platform/core/result.h"

#include <QList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

// The SQL of the monthly summary WA_WjHZB.
class SummaryStore
{
public:
    SummaryStore(db::SuiteDatabase& db, ChangeWindowContext context);

    // Replaces the month's summary rows by one row per department and person
    // category of the month's active rows and marks the month summed, in one
    // transaction: a failure keeps the old rows and the mark. Numbers sum with
    // Null as 0; text items stay Null. A month without an active row is left
    // without a summary, summed as it is. Whether it had active rows.
    Result<bool> rebuild(const QList<ChangeItem>& items) const;

private:
    db::SuiteDatabase& m_db;
    ChangeWindowContext m_context;
};

} // namespace wj::payroll
