#include "payroll/ui/payrollinstall.h"

#include "payroll/ui/frmmainwjbd_c.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/taskcls.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace wj::payroll {

namespace {

// The operator's data rights in the open category.
// Seam: the operator-rights work (DataRights) fills this; until it is on main
// every operator sees the whole category, as the account master does.
ChangeWindowRights operatorRights(shell::ModuleRun& /*run*/)
{
    return ChangeWindowRights::everything();
}

} // namespace

void installPayrollWindows()
{
    shell::startUpHooks().mainWindowReady.push_back([](shell::ModuleRun& run) {
        shell::ModuleRun* r = &run;
        auto open = std::make_shared<QPointer<frmMainWjBD_c>>();
        run.mainWindow()->registry().add(shell::hooks::PayrollChange, [r, open] {
            frmMainWjBD_c::Services s;
            s.db = &r->model();
            s.grade = &r->grade();
            s.login = &r->login();
            s.main = r->mainWindow();
            s.tasks = r->taskGate();
            s.rights = operatorRights(*r);
            s.retry = [](db::ErrorClass cls, const QString& reason) {
                return shell::retryOnLock()(cls, reason) != shell::LockDecision::GiveUp;
            };
            auto* window = new frmMainWjBD_c(std::move(s));
            if (!window->load()) {
                delete window;
                return;
            }
            QMdiSubWindow* sub = r->mainWindow()->addChildWindow(window);
            sub->showMaximized();
            *open = window;
        });
        run.mainWindow()->registry().add(shell::hooks::PayrollChangeMenuState, [open](bool state) {
            if (*open)
                (*open)->bMnuState = state;
        });
    });
}

} // namespace wj::payroll
