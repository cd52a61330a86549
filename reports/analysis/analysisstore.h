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
    // Hundredths: a year of a hundred thousand persons is held at once.
    std::array<qint64, 12> cents{};
    quint16 present = 0; // bit m: month m + 1 has a value

    // Month m + 1's value.
    std::optional<money::Decimal> month(int m) const
    {
        if (!(present & (1u << m)))
            return std::nullopt;
        return money::Decimal::fromUnscaled(cents[size_t(m)], 2);
    }
};

// One group of the category's summary over a month range: its department or
// its person category (whichever the read groups by), its month, its persons
// and, per asked item, its sum.
struct SummaryGroup
{
    QString dept;
    int grade = 0;
    int month = 0;
    qint64 persons = 0;
    QList<money::Decimal> sums;
};

enum class SummaryGrouping
{
    // By department and month, departments of Department only, in code order.
    DeptMonth,
    // By person category and month, in category order.
    GradeMonth,
};

// A person of the personnel file and the sums of the asked items over the
// person's payroll rows that carry the file's number and name.
struct PersonItemSums
{
    QString psn;
    QString name;
    QList<money::Decimal> sums;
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
    // department and its sub-departments (code as prefix, departments of
    // Department), or for every row when the code is empty; one entry per
    // month that has rows, in month order; item sums in the order of itemIds.
    Result<QList<SummaryMonth>> departmentMonths(const QString& category, int lastMonth, const QString& deptCode,
                                                 const QList<int>& itemIds, const shell::AuthList& depts);

    // Every payroll row of the category (any month, any flag) whose department
    // is in the suite's department list, as one line per department, person
    // number and name, ordered by department code and person number.
    Result<QList<PersonMonths>> personMonths(const QString& category, int itemId, const shell::AuthList& depts);

    // The category's summary of months first to last in one grouped read.
    Result<QList<SummaryGroup>> summaryGroups(const QString& category, int first, int last,
                                              const QList<int>& itemIds, const shell::AuthList& depts,
                                              SummaryGrouping grouping);

    // The persons of the category's file who have payroll rows of months first
    // to last in the department or below it, in number order; their sums over
    // those of the rows that carry their file's number and name and whose
    // department is in Department, a row with pay stopped or transferred out
    // counting 0.
    Result<QList<PersonItemSums>> personItemSums(const QString& category, int first, int last,
                                                 const QString& deptCode, const QList<int>& itemIds,
                                                 const shell::AuthList& depts);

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
