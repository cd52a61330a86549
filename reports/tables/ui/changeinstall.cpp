/*
 * Registers a start-up callback that adds the change window's opener once there is a main window;
 * a request then makes a new frmBDMX.
 */
#include "reports/tables/ui/changeinstall.h"

#include "platform/portal/portallogin.h"
#include "reports/manager/changereports.h"
#include "reports/manager/reporthooks.h"
#include "reports/tables/ui/frmbdmx.h"
#include "shell/moduleregistries.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

void installChangeWindow(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"reports.tables.change"_s, [](shell::ModuleRun& moduleRun) {
        // The opener is kept after this callback returns, so it captures a pointer, and the
        // ModuleRun must outlive the registry entry.
        shell::ModuleRun* m = &moduleRun;
        moduleRun.mainWindow()->registry().add(hooks::ChangeWindow, [m](const ChangeWindowRequest& request) {
            shell::MDIMain* main = m->mainWindow();
            // An unanswered hook and a null run both end here without a window.
            WjbRun* run = main->registry().call(hooks::Run).value_or(nullptr);
            if (!run)
                return;
            auto s = reportWindowServices<ChangeWindowServices>(*m, run);
            s.parameter10 = [m](QString& accountAndYear) {
                // Without a login this gives false and leaves accountAndYear alone.
                portal::PortalLogin* login = m->portalLogin();
                return login && login->Parameter(10, &accountAndYear);
            };
            showReportWindow(*main, new frmBDMX(std::move(s), request));
        });
    });
}

} // namespace wj::reports
