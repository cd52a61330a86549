#include "reports/analysis/ui/conditioninstall.h"

#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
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

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>

#include <array>
#include <memory>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = ConditionReportKind;
using Icon = ui::MessageService::Icon;

// Each report's step 1 stays loaded while it is hidden: after its step 2 was
// closed with the close box, or after the department-rights refusal.
struct KeptSteps
{
    std::array<QPointer<ConditionStep1>, 3> step1;
};

void endReportTask(shell::ModuleRun& m)
{
    if (shell::TaskGate* gate = m.taskGate())
        gate->TaskEnd(u"WA04011"_s);
    if (shell::MDIMain* main = m.mainWindow()) {
        main->menus().SetReportMenus(false);
        main->menus().setReportTask(false);
    }
}

void showResult(shell::ModuleRun& m, WjbRun& run, Kind kind, ConditionResultRequest request)
{
    shell::MDIMain* main = m.mainWindow();
    ConditionResultServices s;
    s.db = &m.model();
    s.session = &m.session();
    s.state = &m.state();
    s.run = &run;
    s.calendar = &m.calendar();
    s.print = m.printRun();
    s.main = main;
    s.endReportTask = [mr = &m] { endReportTask(*mr); };
    ConditionResultWindow* window = nullptr;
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
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = main->addChildWindow(window);
    window->load();
    sub->showMaximized();
}

void runWizard(shell::ModuleRun& m, KeptSteps& kept, Kind kind, const WizardRequest& request)
{
    shell::MDIMain* main = m.mainWindow();
    ui::MessageService& say = ui::MessageService::current();
    WjbRun* run = main->registry().call(hooks::Run).value_or(nullptr);
    if (!run)
        return;
    const QString category = m.state().gGrade.cWjGradeNum;
    ConditionReportStore store(m.model(), category);
    QPointer<ConditionStep1>& step1 = kept.step1[std::size_t(kind)];
    if (!step1) {
        Result<ConditionSource> source = store.source(kind, *run, request.strField);
        if (!source.ok()) {
            logged(lcReports(), source.error(), u"reading the condition report's columns"_s);
            say.message(source.error().text(), Icon::Critical, kConditionTitle);
            return;
        }
        step1 = new ConditionStep1(std::move(source).value(), main);
    }
    step1->reset();
    say.exec(*step1);
    const std::optional<ConditionColumns> columns = step1->confirmed();
    if (!columns) {
        delete step1.data();
        return;
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const shell::AuthList depts = setup::loginRights(setup::categoryEnv(m))->GetAuthList(true);
    if (depts.isNone()) {
        say.message(kNoDeptRightsText, Icon::Warning, ui::MessageService::defaultTitle());
        return;
    }
    const Result<QList<ConditionDept>> deptList = store.departments(depts);
    const Result<QStringList> grades = store.grades();
    if (!deptList.ok() || !grades.ok()) {
        const Error& e = deptList.ok() ? grades.error() : deptList.error();
        logged(lcReports(), e, u"reading the departments and person categories"_s);
        say.message(e.text(), Icon::Critical, kConditionTitle);
        return;
    }
    ConditionReport report(store, step1->choice().source());
    const ConditionReport::Context context{m.session().giMonth, depts, run->gcWjbTempTable};
    ConditionStep2 step2(report, *columns, *deptList, *grades, context, m.session().gcAppPath, main);
    say.exec(step2);
    const std::optional<ConditionReport::Confirmed> confirmed = step2.confirmed();
    if (!confirmed) {
        // The summary's and statistics' step 1 outlives a close box; the detail's does not.
        if (!step2.closedByBox() || kind == Kind::Detail)
            delete step1.data();
        return;
    }
    ConditionResultRequest result;
    result.source = step1->choice().source();
    result.columns = *columns;
    result.TJstr = confirmed->TJstr;
    result.FieldDept = depts;
    result.tables = confirmed->tables;
    result.condition = confirmed->condition;
    delete step1.data();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    main->registry().call(hooks::HideTableManager);

    shell::TaskGate* gate = m.taskGate();
    if (gate && !gate->TaskBegin(u"WA04011"_s)) {
        store.dropResultTables(result.tables);
        return;
    }
    main->menus().SetReportMenus(true);
    main->menus().setReportTask(true);
    showResult(m, *run, kind, std::move(result));
}

} // namespace

void installConditionWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"analysis.conditions"_s, [](shell::ModuleRun& moduleRun) {
        auto kept = std::make_shared<KeptSteps>();
        shell::ModuleRun* m = &moduleRun;
        shell::WindowRegistry& registry = moduleRun.mainWindow()->registry();
        registry.add(hooks::ConditionSummary,
                     [m, kept](const WizardRequest& r) { runWizard(*m, *kept, Kind::Summary, r); });
        registry.add(hooks::ConditionStatistics,
                     [m, kept](const WizardRequest& r) { runWizard(*m, *kept, Kind::Statistics, r); });
        registry.add(hooks::ConditionDetail,
                     [m, kept](const WizardRequest& r) { runWizard(*m, *kept, Kind::Detail, r); });
    });
}

} // namespace wj::reports
