/*
 * Hangs two handlers on the main window's registry once that window is ready: one opens the
 * summary window, the other runs the department chooser and returns its answer. Both read the
 * module's state when they are called, so they work with the category open at that moment.
 */
#include "reports/tables/ui/summaryinstall.h"

#include "platform/ui/messageservice.h"
#include "reports/manager/reporthooks.h"
#include "reports/tables/ui/frmbmwjhzb3.h"
#include "reports/tables/ui/summarydialogs.h"
#include "setup/datarights.h"
#include "setup/ui/setupinstall.h"
#include "shell/moduleregistries.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

void installSummaryWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"reports.tables.summary"_s, [](shell::ModuleRun& moduleRun) {
        // The handlers outlive this function and keep this plain pointer, so the ModuleRun must
        // exist as long as they can be called.
        shell::ModuleRun* m = &moduleRun;
        shell::WindowRegistry& registry = moduleRun.mainWindow()->registry();
        registry.add(hooks::DeptSummary, [m](const TableWindowRequest& request) {
            shell::MDIMain* main = m->mainWindow();
            // No answer from the hook and a null run end the same way: no window is opened.
            WjbRun* run = main->registry().call(hooks::Run).value_or(nullptr);
            if (!run)
                return;
            showReportWindow(*main, new frmBMWjHZB3(reportWindowServices<SummaryWindowServices>(*m, run), request));
        });
        registry.add(hooks::DeptRangePicker, [m](const PickerRequest& request) {
            const shell::RunState& state = m->state();
            const SummaryChoiceContext context{state.gGrade.cWjGradeNum, request.id, m->session().gcMachine,
                                               state.gGrade.cDepLevel};
            const shell::AuthList rights = setup::loginRights(setup::categoryEnv(*m))->GetAuthList(true);
            frmSelectDepartment dialog(m->model(), context, rights, state.gcAccName, m->mainWindow());
            // The tree has to be loaded before exec. A cancel is then read from the choice itself,
            // since exec's result is not used.
            dialog.load();
            ui::MessageService::current().exec(dialog);
            DeptRangeAnswer answer;
            answer.choice = dialog.choice();
            answer.gbOptCancel = dialog.choice().gbOptCancel;
            return answer;
        });
    });
}

} // namespace wj::reports
