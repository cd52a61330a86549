#pragma once

#include "platform/core/result.h"
#include "platform/db/condition.h"
#include "reports/analysis/conditionreport.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// A department step 2 offers.
struct ConditionDept
{
    QString code;
    QString name;
};

// The only SQL of the condition reports.
class ConditionReportStore
{
public:
    ConditionReportStore(db::SuiteDatabase& db, QString category);

    // The report table's columns, the account's items and the run's last build.
    Result<ConditionSource> source(ConditionReportKind kind, const WjbRun& run, const shell::AuthList& itemRights);
    // The category's departments within the rights, by code.
    Result<QList<ConditionDept>> departments(const shell::AuthList& rights);
    // The person categories' names, by id.
    Result<QStringList> grades();

    // Both result tables in one transaction: the first shows the category's
    // active rows of months 1 … lastMonth whose person file entry has the same
    // number and name, within the department rights, with the person columns
    // and the given items (a view, with a table of its bounds beside it); the
    // second holds its rows that meet the filter, indexed by month. The number
    // of rows of the second; a failure leaves neither table.
    Result<qint64> buildResultTables(const ResultTables& names, int lastMonth, const QList<int>& itemIds,
                                     const db::Condition& filter, bool zeroForNull, const shell::AuthList& depts);
    void dropResultTables(const ResultTables& names);

    // The summary's month: department name, person category, then one value per
    // column (Null for a column without aggregate), a row per group.
    Result<QList<QVariantList>> summaryMonth(const QString& table, const QList<ConditionColumn>& columns, int month);
    // The statistics' month: the number of rows, then each column's total.
    Result<QVariantList> statisticsMonth(const QString& table, const QList<ConditionColumn>& columns, int month);

    // The detail over the work table: a row per work-table row of the month
    // whose person is in the open category, meeting the condition, within the
    // department rights; the given columns C_n in order. orderColumn: C_n
    // ordering the rows, -1 for the person number.
    Result<QList<QVariantList>> detailMonth(const QString& workTable, const QList<int>& columns,
                                            const QList<BuildColumn>& built, const db::Condition& condition,
                                            const shell::AuthList& depts, int month, int orderColumn);
    // Whether the work table has a row, and whether some row meets the condition.
    Result<bool> workTableHasRows(const QString& workTable);
    Result<bool> detailMatches(const QString& workTable, const QList<BuildColumn>& built,
                               const db::Condition& condition);

private:
    db::SuiteDatabase& m_db;
    QString m_category;
};

} // namespace wj::reports
