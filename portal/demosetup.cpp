/*
 * Builds the demo in order and stops at the first step that fails, returning that step's error
 * text. One SystemAdmin sets up the system side. For each year, a login as the new user then
 * supplies the connection string through which that year's account is opened and filled.
 */
#include "portal/demosetup.h"

#include "platform/db/suitedatabase.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/suitefolders.h"
#include "platform/portal/systemadmin.h"
#include "platform/portal/ui/desktoppictures.h"
#include "platform/suite/demodata.h"

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

QString createDemo(const QString& server)
{
    // The desktop's pictures come with the suite; the demo brings ones drawn for it.
    writeDesktopPictures(resFolder());
    SystemAdmin admin;
    if (!admin.open(server))
        return admin.lastError();
    // A user demo already there ends the run as a success; only the pictures call above is
    // repeated.
    if (admin.userExists(u"demo"_s))
        return {};
    // Reads lastError() right after the failed step, before another call on admin can change it.
    const auto ok = [&](bool done) { return done ? QString() : admin.lastError(); };
    if (QString e = ok(admin.createUser(u"demo"_s, u"演示操作员"_s, QString())); !e.isEmpty())
        return e;
    for (int year = 2024; year <= 2026; ++year) {
        if (QString e = ok(admin.createAccountYear(u"001"_s, u"演示单位"_s, year)); !e.isEmpty())
            return e;
        // makeSupervisor takes an account but no year, so the first pass is enough.
        if (year == 2024)
            if (QString e = ok(admin.makeSupervisor(u"demo"_s, u"001"_s)); !e.isEmpty())
                return e;
        if (QString e = ok(admin.createPeriods(u"001"_s, year)); !e.isEmpty())
            return e;
        if (QString e = ok(admin.grantAccountYear(u"demo"_s, u"001"_s, year)); !e.isEmpty())
            return e;
        // Logs on with the empty password given to createUser, dated within the year: 2025 gives
        // 2025-01-15.
        PortalLogin login;
        if (!login.Login(u"WA"_s, u"001"_s, QString::number(year), u"demo"_s, QString(),
                         u"%1-01-15"_s.arg(year), server))
            return login.ErrText();
        db::SuiteDatabase account;
        if (!account.open(login.ConnectString()))
            return account.lastError();
        login.ExitLogin();
        if (const Status made = suite::createDemoAccount(account, year); !made.ok())
            return made.error().text();
    }
    return {};
}

} // namespace wj::portal
