/*
 * Brings the portal's last closed period in line with the account's: derive() asks the account's
 * database, and reconcile() compares that with the portal's value, which LoginPortalPeriod reads
 * and writes as Parameter 202.
 */
#include "closing/closingperiod.h"

#include "closing/closingstore.h"
#include "platform/portal/portallogin.h"

namespace wj::closing {

std::optional<int> LoginPortalPeriod::stored()
{
    const QString text = m_login.Parameter(202);
    if (m_login.ErrNum() != portal::PortalLogin::NoError)
        return std::nullopt;
    return text.toInt();
}

Status LoginPortalPeriod::store(int period)
{
    if (m_login.Parameter(202, QVariant(period)))
        return {};
    return Error{ErrorKind::Other, QStringLiteral("PortalLogin.Parameter(202)"), m_login.ErrText()};
}

Result<int> ClosingPeriod::derive(db::SuiteDatabase& db)
{
    return ClosingStore(db).lastClosedPeriod();
}

Result<int> ClosingPeriod::reconcile(db::SuiteDatabase& db, PortalPeriod& portal)
{
    const Result<int> period = derive(db);
    if (!period.ok())
        return period;
    // An empty stored() differs from any number, 0 included, so a portal that could not say is
    // told as well.
    if (portal.stored() != period.value())
        if (const Status told = portal.store(period.value()); !told.ok())
            return told.error();
    return period;
}

} // namespace wj::closing
