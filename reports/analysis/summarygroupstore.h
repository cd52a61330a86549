#pragma once

#include "platform/core/result.h"
#include "platform/money/decimal.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// One group of the monthly summary: a department (empty when not grouped by
// department), a person category and a month, its persons and, per asked
// item, its sum.
struct SummaryGroup
{
    QString dept;
    int grade = 0;
    int month = 0;
    qint64 persons = 0;
    QList<money::Decimal> sums;
};

// The monthly summary WA_WjHZB of a category read once, grouped, for the
// analyses that cross person categories with departments or months. Rows
// count only when their own department is permitted.
class SummaryGroupStore
{
public:
    enum class Grouping
    {
        // By department, person category and month; only departments that
        // Department knows, as the department-prefix rule reads them.
        DeptGradeMonth,
        // By person category and month, whatever the department.
        GradeMonth,
    };

    explicit SummaryGroupStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Months firstMonth to lastMonth; item sums in the order of itemIds. By
    // department the groups come in department-code order, so a department's
    // sub-departments follow it.
    Result<QList<SummaryGroup>> groups(const QString& category, int firstMonth, int lastMonth,
                                       const QList<int>& itemIds, const shell::AuthList& depts, Grouping grouping);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::reports
