/*
 * Rebuilds the month's summary while holding a task and turns the store's result into an outcome
 * for the caller.
 */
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
    // A named local, so that it lives until the return value below has been computed, rebuild
    // included.
    const shell::StepTask step(m_tasks, u"WA0110"_s);
    if (!step.held())
        return Outcome::Refused;
    return [&] {
        const SummaryStore store(m_db, m_context);
        const Result<bool> summed = store.rebuild(items);
        if (!summed.ok()) {
            // A refusal carries its own text for the operator; other errors go through failureText
            // with the payroll log category.
            m_error = summed.is(ErrorKind::Refused)
                          ? summed.error().text()
                          : shell::failureText(lcPayroll(), summed.error(), u"summing stopped"_s);
            return Outcome::Failed;
        }
        return summed.value() ? Outcome::Summed : Outcome::NoRows;
    }();
}

} // namespace wj::payroll
