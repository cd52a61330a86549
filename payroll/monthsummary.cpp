#include "payroll/monthsummary.h"

#include "payroll/summarystore.h"
#include "shell/portalports.h"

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
    if (m_tasks) {
        m_tasks->TaskEnd(u"WA0302"_s);
        if (!m_tasks->TaskBegin(u"WA0110"_s)) {
            m_tasks->TaskBegin(u"WA0302"_s);
            return Outcome::Refused;
        }
    }
    const Outcome outcome = [&] {
        const SummaryStore store(m_db, m_context);
        const Result<bool> hasRows = store.monthHasRows();
        if (!hasRows.ok()) {
            m_error = hasRows.error().text();
            return Outcome::Failed;
        }
        if (!hasRows.value())
            return Outcome::NoRows;
        if (const Status s = store.rebuild(items); !s.ok()) {
            m_error = s.error().text();
            return Outcome::Failed;
        }
        return Outcome::Summed;
    }();
    if (m_tasks) {
        m_tasks->TaskEnd(u"WA0110"_s);
        m_tasks->TaskBegin(u"WA0302"_s);
    }
    return outcome;
}

} // namespace wj::payroll
