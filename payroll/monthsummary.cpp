#include "payroll/monthsummary.h"

#include "payroll/summarystore.h"
#include "platform/core/log.h"
#include "shell/portalports.h"
#include "shell/statustexts.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

MonthSummary::MonthSummary(db::SuiteDatabase& db, ChangeWindowContext context, shell::TaskGate* tasks)
    : m_db(db)
    , m_context(std::move(context))
    , m_tasks(tasks)
{
}

MonthSummary::Outcome MonthSummary::DoSum(const QList<ChangeItem>& items)
{
    m_error.clear();
    const shell::StepTask step(m_tasks, u"WA0110"_s);
    if (!step.held())
        return Outcome::Refused;
    return [&] {
        const SummaryStore store(m_db, m_context);
        const Result<bool> hasRows = store.monthHasRows();
        if (!hasRows.ok()) {
            m_error = hasRows.error().text();
            return Outcome::Failed;
        }
        if (!hasRows.value())
            return Outcome::NoRows;
        if (const Status s = store.rebuild(items); !s.ok()) {
            m_error = s.is(ErrorKind::Refused) ? s.error().text()
                                               : shell::failureText(lcPayroll(), s.error(), u"summing stopped"_s);
            return Outcome::Failed;
        }
        return Outcome::Summed;
    }();
}

} // namespace wj::payroll
