#pragma once

#include "platform/core/result.h"
#include "platform/db/columnfigures.h"
#include "reports/manager/wjbrun.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// Reads the run's work table as the views show it: one month's rows, within
// the chosen departments (none chosen: all), a page at a time, and the totals
// and extremes of its number columns. Reads C_0, C_1, … of the last build.
class WorkTableReader
{
public:
    // orderColumn: C_n to sort by first; -1 for departments, then persons (or person categories).
    WorkTableReader(db::SuiteDatabase& db, const WjbRun& run, int month, QStringList departments = {},
                    int orderColumn = -1);

    Result<qsizetype> count();
    // Rows first … first + count − 1, each its C_0 … values.
    Result<QList<QVariantList>> page(qsizetype first, qsizetype count);
    // SUM, MIN and MAX of each number column, Null for the others.
    Result<db::ColumnFigures> figures();

private:
    QString where(QVariantList& params) const;

    db::SuiteDatabase& m_db;
    const WjbRun& m_run;
    int m_month;
    QStringList m_departments;
    int m_orderColumn;
};

} // namespace wj::reports
