/*
 * Turns the month gate's answer into the notice above a summary report: empty when the month
 * passes, the gate's own text when refused, a logged failure otherwise.
 */
#include "reports/manager/monthnotice.h"

#include "payroll/monthgate.h"
#include "platform/core/log.h"
#include "shell/statustexts.h"

namespace wj::reports {

QString summaryMonthNotice(db::SuiteDatabase& db, const shell::MonthScope& month)
{
    const Status vouched = payroll::monthChecked(db, month);
    // A refusal is also not ok, so it must be tested before the general failure.
    if (vouched.is(ErrorKind::Refused))
        return vouched.error().text().simplified();
    if (!vouched.ok())
        return shell::failureText(lcReports(), vouched.error(), QStringLiteral("the month's marks"));
    return {};
}

} // namespace wj::reports
