#pragma once

#include "shell/grade.h"

namespace wj::portal {
class PortalServices;
}

namespace wj::shell {

// The accounting calendar of the login's year, as the portal services keep it.
class PortalCalendar final : public PeriodCalendar
{
public:
    explicit PortalCalendar(portal::PortalServices& services) : m_services(services) {}
    int periodOfDate(const QDate& date) const override;
    QString periodText(int period) const override;

private:
    portal::PortalServices& m_services;
};

} // namespace wj::shell
