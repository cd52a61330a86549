/*
 * Answers the module's period questions by asking the portal services each time, keeping no copy
 * of the calendar.
 */
#include "shell/portalcalendar.h"

#include "platform/portal/portalservices.h"

namespace wj::shell {

int PortalCalendar::periodOfDate(const QDate& date) const
{
    return m_services.PeriodOfDate(date);
}

QString PortalCalendar::periodText(int period) const
{
    // Periods count from 1 and entries from 0: period 1 reads entry 0.
    return m_services.Calendar().value(period - 1).text;
}

} // namespace wj::shell
