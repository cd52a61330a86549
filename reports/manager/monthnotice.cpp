#include "reports/manager/monthnotice.h"

#include "payroll/monthgate.h"
#include "platform/core/log.h"
#include "shell/statustexts.h"

namespace wj::reports {

QString summaryMonthNotice(db::SuiteDatabase& db, const shell::MonthScope& month)
{
    const Result<payroll::MonthVerdict> verdict = payroll::monthVerdict(db, month);
    if (!verdict.ok())
        return shell::failureText(lcReports(), verdict.error(), QStringLiteral("the month's marks"));
    return payroll::monthRefusalText(*verdict).simplified();
}

} // namespace wj::reports
