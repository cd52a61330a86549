/*
 * Connects the condition wizard to the main window. Once that window is ready, one wizard is built
 * and three hooks are registered on the window's registry; calling a hook gives the wizard its
 * opening values and then runs it for that hook's report kind. A run that gets through both steps
 * comes back through showResult, which picks the window class for the kind and shows it. The
 * callbacks hold the module run and the main window by plain pointer, so both must outlive the
 * wizard and the hooks.
 */
#include "reports/analysis/ui/conditioninstall.h"

#include "reports/analysis/ui/conditionresultwindow.h"
#include "reports/analysis/ui/conditionsteps.h"
#include "reports/manager/reporthooks.h"
#include "setup/datarights.h"
#include "setup/ui/setupinstall.h"
#include "shell/moduleregistries.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

#include <memory>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = ConditionReportKind;

void showResult(shell::ModuleRun& m, WjbRun& run, Kind kind, ConditionResultRequest request)
{
    ConditionResultServices s = reportWindowServices(m, &run);
    ConditionResultWindow* window = nullptr;
    // A kind added to the enum needs its own case here, otherwise window is still null when it
    // reaches showReportWindow.
    switch (kind) {
    case Kind::Summary:
        window = new frmTJHZB3(std::move(s), std::move(request));
        break;
    case Kind::Statistics:
        window = new frmTJTJB3(std::move(s), std::move(request));
        break;
    case Kind::Detail:
        window = new frmTJMXB3(std::move(s), std::move(request));
        break;
    }
    showReportWindow(*m.mainWindow(), window);
}

} // namespace

void installConditionWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"analysis.conditions"_s, [](shell::ModuleRun& moduleRun) {
        shell::ModuleRun* m = &moduleRun;
        shell::MDIMain* main = moduleRun.mainWindow();
        shell::WindowRegistry& registry = main->registry();
        ConditionWizardEnv env;
        env.db = &moduleRun.model();
        env.session = &moduleRun.session();
        // Evaluated when the wizard asks, between its two steps, so the rights are not fixed at
        // start-up.
        env.deptRights = [m] { return setup::loginRights(setup::categoryEnv(*m))->GetAuthList(true); };
        env.reportMenus = [main](bool open) {
            main->menus().SetReportMenus(open);
            main->menus().setReportTask(open);
        };
        env.hideManager = [main] { main->registry().call(hooks::HideTableManager); };
        env.showResult = [m](Kind kind, ConditionResultRequest request) {
            if (WjbRun* run = m->mainWindow()->registry().call(hooks::Run).value_or(nullptr))
                showResult(*m, *run, kind, std::move(request));
        };
        env.parent = main;
        // Shared because the three handlers copy open: they must reach the same wizard, which
        // keeps first steps between openings.
        auto wizard = std::make_shared<ConditionWizard>(std::move(env));
        // The open category and the run's work table are those of each opening; so
        // is the task gate, which the run makes only after its main window.
        const auto open = [wizard, m](Kind kind, const WizardRequest& r) {
            wizard->setOpening(m->state().gGrade.cWjGradeNum,
                               m->mainWindow()->registry().call(hooks::Run).value_or(nullptr), m->taskGate());
            wizard->run(kind, r);
        };
        registry.add(hooks::ConditionSummary, [open](const WizardRequest& r) { open(Kind::Summary, r); });
        registry.add(hooks::ConditionStatistics, [open](const WizardRequest& r) { open(Kind::Statistics, r); });
        registry.add(hooks::ConditionDetail, [open](const WizardRequest& r) { open(Kind::Detail, r); });
    });
}

} // namespace wj::reports
