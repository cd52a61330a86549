/*
 * Registers the openers of three payroll windows and of the person chooser when the main window is
 * ready. The three windows share one template, which fetches the current run, bundles the services
 * and shows the window. The chooser instead gets an environment gathered afresh for each request
 * and hands its answer back to the caller.
 */
#include "reports/tables/ui/tablesinstall.h"

#include "reports/manager/reporthooks.h"
#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"
#include "reports/tables/ui/frmwjffb3.h"
#include "reports/tables/ui/frmwjfft3.h"
#include "reports/tables/ui/frmwjk.h"
#include "reports/tables/ui/frmwjk3.h"
#include "setup/datarights.h"
#include "setup/ui/setupinstall.h"
#include "shell/moduleregistries.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "shell/portalports.h"
#include "shell/windowregistry.h"

#include <memory>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// The notifier is passed on without ownership and must outlive the window that receives it. The
// store is left unset here. printJobNo looks up services() at each call instead of keeping what it
// returned when the window was made.
PayrollTableServices servicesOf(shell::ModuleRun& moduleRun, WjbRun* run, shell::Notifier* notifier)
{
    shell::ModuleRun* m = &moduleRun;
    auto s = reportWindowServices<PayrollTableServices>(moduleRun, run);
    s.notifier = notifier;
    s.printJobNo = [m](QString& text) -> std::optional<int> { return m->services().PrintJobNo(text); };
    return s;
}

// The category, month, names and rights are copied as they stand now, while isAccMaster asks the
// login each time it is called and answers false when there is no portal login.
CardChooserEnv cardChooserEnv(shell::ModuleRun& moduleRun)
{
    shell::ModuleRun* m = &moduleRun;
    CardChooserEnv env;
    env.db = &moduleRun.model();
    env.category = moduleRun.state().gGrade.cWjGradeNum;
    env.month = moduleRun.session().giMonth;
    env.accName = moduleRun.state().gcAccName;
    env.codingRule = moduleRun.state().gGrade.cDepLevel;
    env.depts = setup::loginRights(setup::categoryEnv(moduleRun))->GetAuthList(true);
    env.isAccMaster = [m] {
        portal::PortalLogin* login = m->portalLogin();
        return login && login->IsAccMaster();
    };
    return env;
}

template <typename Window>
void showWindow(shell::ModuleRun& moduleRun, shell::Notifier* notifier, const TableWindowRequest& request)
{
    shell::MDIMain* main = moduleRun.mainWindow();
    WjbRun* run = main->registry().call(hooks::Run).value_or(nullptr);
    if (!run)
        return;
    showReportWindow(*main, new Window(servicesOf(moduleRun, run, notifier), request));
}

} // namespace

void installTableWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"reports.tables"_s, [](shell::ModuleRun& moduleRun) {
        // Each of the three window handlers holds a share, which keeps the notifier alive as long
        // as one of them is registered. The windows themselves get only the plain pointer from
        // get().
        auto notifier = std::make_shared<shell::MessageServiceNotifier>();
        shell::ModuleRun* m = &moduleRun;
        shell::WindowRegistry& registry = moduleRun.mainWindow()->registry();
        registry.add(hooks::SignatureSheet, [m, notifier](const TableWindowRequest& request) {
            showWindow<frmWjFFB3>(*m, notifier.get(), request);
        });
        registry.add(hooks::PaySlips, [m, notifier](const TableWindowRequest& request) {
            showWindow<frmWjFFT3>(*m, notifier.get(), request);
        });
        registry.add(hooks::PayrollCard, [m, notifier](const TableWindowRequest& request) {
            showWindow<frmWjK3>(*m, notifier.get(), request);
        });
        registry.add(hooks::CardPicker, [m](const PickerRequest& request) {
            frmWjK dialog(cardChooserEnv(*m), m->session().gcAppPath, m->mainWindow());
            dialog.load();
            // From the table list the chooser shows only with a department right.
            if (dialog.HasDeptAuth() || !request.fromTableList)
                ui::MessageService::current().exec(dialog);
            // Returned whether or not the dialog was shown; when it was not, the answer is the one
            // load() left behind.
            return dialog.answer();
        });
    });
}

} // namespace wj::reports
