/*
 * Connects the cash list and its two dialogs, denominations and person filter, to the main
 * window's hook registry. Opening the list reads the operator's department rights and the current
 * grade and period, and hands the window callbacks for both dialogs. The denominations dialog can
 * also be reached by its own hook, without the list. The list and the dialogs work on the same
 * store and the same cash state, which is how a choice made in one can reach the others.
 */
#include "payout/ui/cashinstall.h"

#include "payout/cashstate.h"
#include "payout/cashstore.h"
#include "payout/ui/frmfq_x.h"
#include "payout/ui/frmfqpme_x.h"
#include "payout/ui/frmquery.h"
#include "platform/ui/messageservice.h"
#include "shell/gridtreehelpers.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace wj::payout {

namespace {

// The operator's departments in the open category, taken when the list opens.
shell::AuthList departmentRights(const shell::WindowRegistry& registry)
{
    // A missing rights hook means no restriction, while a hook that returns nothing is taken as no
    // departments, so a failed query never widens what is shown.
    if (!registry.has(shell::hooks::GetAuthList))
        return shell::AuthList::all();
    return registry.call(shell::hooks::GetAuthList, true).value_or(shell::AuthList::none());
}

// Shared by the two hooks and used by the window's callbacks. The rights start as "all" and are
// replaced each time the list is opened.
struct CashRun
{
    shell::ModuleRun* run = nullptr;
    CashState* state = nullptr;
    std::unique_ptr<CashStore> store;
    QPointer<frmfq_x> window;
    shell::AuthList rights = shell::AuthList::all();
};

void showDenominations(CashRun& c)
{
    shell::ModuleRun& run = *c.run;
    frmfqpme_x::Services s;
    s.store = c.store.get();
    s.state = c.state;
    s.context = {run.grade().cWjGradeNum, run.login().giMonth, run.grade().iLastMonth, run.grade().iInteger_DW};
    s.calendar = &run.calendar();
    // Without a print run there is no print head to share, so the dialog gets a null pointer.
    s.printHead = run.printRun() ? &run.printRun()->service.gPrnHead : nullptr;
    // Null when the dialog is called through its hook while no cash list is open.
    s.cashWindow = c.window;
    frmfqpme_x dialog(std::move(s), run.mainWindow());
    // The dialog is shown only if its data could be loaded; otherwise the call ends here.
    if (dialog.load())
        ui::MessageService::current().exec(dialog);
}

void showPersonFilter(CashRun& c)
{
    shell::ModuleRun& run = *c.run;
    frmQuery::Services s;
    s.store = c.store.get();
    s.state = c.state;
    s.context.grade = run.grade().cWjGradeNum;
    s.context.giMonth = run.login().giMonth;
    s.context.iPsn_len = run.grade().iPsn_len;
    s.context.cDepLevel = run.grade().cDepLevel;
    s.context.unitName = run.login().gcAccName;
    // These are the rights taken when the list was opened, not a new query, so filter and list
    // cover the same departments.
    s.context.rights = c.rights;
    s.context.selSubDepts = run.state().gbSelSubDepts;
    // Passed as a pointer into the module's state, so what is set there lasts after the dialog has
    // closed.
    s.context.tableFilter = &run.state().tableFilter;
    frmQuery dialog(std::move(s), run.mainWindow());
    dialog.load();
    ui::MessageService::current().exec(dialog);
}

} // namespace

void registerCashHooks(shell::WindowRegistry& registry, shell::ModuleRun& run, CashState& state)
{
    auto c = std::make_shared<CashRun>();
    c->run = &run;
    c->state = &state;
    c->store = std::make_unique<CashStore>(run.model());
    shell::WindowRegistry* r = &registry;
    registry.add(shell::hooks::CashList, [c, r] {
        shell::ModuleRun& m = *c->run;
        c->rights = departmentRights(*r);
        frmfq_x::Services s;
        s.store = c->store.get();
        s.state = c->state;
        s.context.grade = m.grade().cWjGradeNum;
        s.context.gradeName = m.grade().cWjGradeName;
        s.context.unitName = m.login().gcAccName;
        s.context.giMonth = m.login().giMonth;
        s.context.iLastMonth = m.grade().iLastMonth;
        s.context.iInteger_DW = m.grade().iInteger_DW;
        s.context.cDepLevel = m.grade().cDepLevel;
        s.context.rights = c->rights;
        s.login = &m.login();
        s.main = m.mainWindow();
        s.tasks = m.taskGate();
        s.print = m.printRun();
        // The callbacks hold a plain pointer and do not keep the CashRun alive; the registered
        // hooks do, so they have to stay registered while the window exists.
        CashRun* cr = c.get();
        s.showDenominations = [cr] { showDenominations(*cr); };
        s.showPersonFilter = [cr] { showPersonFilter(*cr); };
        auto* window = new frmfq_x(std::move(s));
        // The list is filled before the window is shown.
        window->Wj_FQ();
        c->window = window;
        m.mainWindow()->showChildWindow(window);
    });
    registry.add(shell::hooks::Denominations, [c] { showDenominations(*c); });
}

void installCashWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(QStringLiteral("cash"), [](shell::ModuleRun& run) {
        // The state outlives the windows and the main window: it is the module's.
        static CashState state;
        // Since the state is static, each main window that becomes ready is given the same one,
        // and a second window sees what was set through the first.
        registerCashHooks(run.mainWindow()->registry(), run, state);
    });
}

} // namespace wj::payout
