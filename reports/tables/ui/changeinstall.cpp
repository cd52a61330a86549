#include "reports/tables/ui/changeinstall.h"

#include "platform/portal/portallogin.h"
#include "reports/manager/changereports.h"
#include "reports/manager/reporthooks.h"
#include "reports/tables/ui/frmbdmx.h"
#include "shell/moduleregistries.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

#include <QMdiSubWindow>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

void installChangeWindow(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"reports.tables.change"_s, [](shell::ModuleRun& moduleRun) {
        shell::ModuleRun* m = &moduleRun;
        moduleRun.mainWindow()->registry().add(hooks::ChangeWindow, [m](const ChangeWindowRequest& request) {
            shell::MDIMain* main = m->mainWindow();
            WjbRun* run = main->registry().call(hooks::Run).value_or(nullptr);
            if (!run)
                return;
            ChangeWindowServices s;
            s.db = &m->model();
            s.session = &m->session();
            s.state = &m->state();
            s.run = run;
            s.calendar = &m->calendar();
            s.print = m->printRun();
            s.main = main;
            s.endReportTask = [m] {
                if (shell::TaskGate* gate = m->taskGate())
                    gate->TaskEnd(u"WA04011"_s);
                if (shell::MDIMain* mdi = m->mainWindow()) {
                    mdi->menus().SetReportMenus(false);
                    mdi->menus().setReportTask(false);
                }
            };
            s.parameter10 = [m](QString& accountAndYear) {
                portal::PortalLogin* login = m->portalLogin();
                return login && login->Parameter(10, &accountAndYear);
            };
            auto* window = new frmBDMX(std::move(s), request);
            window->setAttribute(Qt::WA_DeleteOnClose);
            QMdiSubWindow* sub = main->addChildWindow(window);
            window->load();
            sub->showMaximized();
        });
    });
}

} // namespace wj::reports
