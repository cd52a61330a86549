#pragma once

#include "platform/core/result.h"

#include <optional>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::portal {
class PortalLogin;
}

namespace wj::closing {

// The portal's last closed payroll period (PortalLogin.Parameter 202): read,
// and told a new value.
class PortalPeriod
{
public:
    virtual ~PortalPeriod() = default;
    // Empty when the portal could not say.
    virtual std::optional<int> stored() = 0;
    virtual Status store(int period) = 0;
};

// PortalPeriod over the login object.
class LoginPortalPeriod final : public PortalPeriod
{
public:
    explicit LoginPortalPeriod(portal::PortalLogin& login)
        : m_login(login)
    {}
    std::optional<int> stored() override;
    Status store(int period) override;

private:
    portal::PortalLogin& m_login;
};

// The last closed payroll period is the account's to say, not the portal's:
// the highest period of GL_mend whose payroll flag is set (0 when none). The
// month-end and the reversal tell the portal after their commit, and every
// start-up tells it again, so that a run killed in between is mended.
class ClosingPeriod
{
public:
    static Result<int> derive(db::SuiteDatabase& db);
    // Tells the portal the derived period when its value differs; answers the period.
    static Result<int> reconcile(db::SuiteDatabase& db, PortalPeriod& portal);
};

} // namespace wj::closing
