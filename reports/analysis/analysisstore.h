#pragma once

#include "platform/core/result.h"
#include "platform/money/decimal.h"
#include "shell/authlist.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// One month of a department's summary: its persons and, per asked item, its sum.
struct SummaryMonth
{
    int month = 0;
    qint64 persons = 0;
    QList<money::Decimal> sums;
};

// One person's value of an item per month, each rounded to two decimals; a
// month without a row (or with a Null value) holds nothing.
struct PersonMonths
{
    QString dept;
    QString psn;
    std::optional<QString> name;
    std::array<std::optional<money::Decimal>, 12> months;
};

// The analyses' reads. Every read keeps to the department rights: a row counts
// only when its own department is permitted.
class AnalysisStore
{
public:
    explicit AnalysisStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The category's summary (WA_WjHZB) of months 1 to lastMonth for the
    // department and its sub-departments (code as prefix), one entry per month
    // that has rows, in month order; item sums in the order of itemIds.
    Result<QList<SummaryMonth>> departmentMonths(const QString& category, int lastMonth, const QString& deptCode,
                                                 const QList<int>& itemIds, const shell::AuthList& depts);

    // Every payroll row of the category (any month, any flag) whose department
    // is in the suite's department list, as one line per department, person
    // number and name, ordered by department code and person number.
    Result<QList<PersonMonths>> personMonths(const QString& category, int itemId, const shell::AuthList& depts);

    // The codes of the departments marked as end departments.
    Result<QSet<QString>> endDepartments();

    // The stored column widths of a kind: (caption, width) in key order.
    Result<QList<std::pair<QString, int>>> columnWidths(const QString& category, int kind);
    // The kind's widths replaced by one row per column, in one transaction:
    // a failure keeps the old rows.
    Status saveColumnWidths(const QString& category, int kind, const QList<std::pair<QString, int>>& widths);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::reports
