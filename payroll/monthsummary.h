#pragma once

#include "payroll/changecontext.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class TaskGate;
}

namespace wj::payroll {

// Summing the business month into WA_WjHZB (DoSum without the window): one
// rebuild of the month's summary rows under the task "WA0110", taken beside
// the window's own.
class MonthSummary
{
public:
    enum class Outcome {
        Summed,   // the month's summary was rebuilt
        Refused,  // "WA0110" was refused (the gate showed why); nothing changed
        NoRows,   // the month has no active rows: summed as empty, its old summary gone
        Failed,   // the database refused; the old summary stays, error() says why
    };

    MonthSummary(db::SuiteDatabase& db, ChangeWindowContext context, shell::TaskGate* tasks);

    // items: tblitem, the category's items.
    Outcome DoSum(const QList<ChangeItem>& items);
    QString error() const { return m_error; }

    static QString noRowsMessage() { return QStringLiteral("  没有本月工资数据，不能生成汇总表！  "); }

private:
    db::SuiteDatabase& m_db;
    ChangeWindowContext m_context;
    shell::TaskGate* m_tasks;
    QString m_error;
};

} // namespace wj::payroll
