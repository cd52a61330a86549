#include "payroll/ui/payrollinstall.h"

#include "payroll/ui/frmmainwjbd_c.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/taskcls.h"
#include "shell/windowregistry.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace wj::payroll {

namespace {

// The operator's data rights in the open category, taken once when the window
// opens. The module always registers the rights service; a run without it (a
// test of the window alone) has no rights to apply.
ChangeWindowRights operatorRights(shell::ModuleRun& run)
{
    const shell::WindowRegistry& registry = run.mainWindow()->registry();
    if (!registry.has(shell::hooks::GetAuthList))
        return ChangeWindowRights::everything();
    const shell::AuthList items =
        registry.call(shell::hooks::GetAuthList, false).value_or(shell::AuthList::none());
    const shell::AuthList depts = registry.call(shell::hooks::GetAuthList, true).value_or(shell::AuthList::none());
    ChangeWindowRights rights;
    rights.allItems = items.isAll();
    rights.allDepartments = depts.isAll();
    for (int id : items.ids())
        rights.items.insert(id);
    for (const QString& code : depts.codes())
        rights.departments.insert(code);
    return rights;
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
            // The tax subsystem registers the month's rule and the rate dialog.
            const shell::WindowRegistry* registry = &r->mainWindow()->registry();
            if (registry->has(shell::hooks::TaxRuleOfMonth))
                s.taxRule = [registry] {
                    return registry->call(shell::hooks::TaxRuleOfMonth).value_or(shell::MonthTaxRule{});
                };
            if (registry->has(shell::hooks::ShowExchangeRate))
                s.showRateDialog = [registry] { registry->call(shell::hooks::ShowExchangeRate); };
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
