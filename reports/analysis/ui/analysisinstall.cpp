/*
 * Registers the hooks that open the analysis list, the table window, the growth window and the
 * option dialogs, once the main window is ready. The hooks share one Windows object. Two windows
 * open in two steps: PrepareAnalysisList builds the list and AnalysisList runs it modally, while
 * GrowthPrepare builds the growth window and GrowthWindow shows it. If the first step fails, the
 * second does nothing. Choosing an analysis in the list leads to AnalysisDispatch, and
 * AnalysisOptions leads to showOptions, which runs one dialog over the selection.
 */
#include "reports/analysis/ui/analysisinstall.h"

#include "platform/ui/messageservice.h"
#include "reports/analysis/ui/analysispickers.h"
#include "reports/analysis/ui/conditioninstall.h"
#include "reports/analysis/ui/frmdheader_z.h"
#include "reports/analysis/ui/frmincrease_z.h"
#include "reports/analysis/ui/frmtable_z.h"
#include "reports/analysis/ui/frmwjfx_z.h"
#include "reports/analysis/ui/headmod_z.h"
#include "reports/manager/ui/reportsinstall.h"
#include "reports/manager/ui/reporttablewindow.h"
#include "shell/ui/messagenotifier.h"
#include "reports/manager/analysis.h"
#include "shell/moduleregistries.h"
#include "shell/ui/mdimain.h"
#include "platform/portal/portallogin.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <memory>
#include <optional>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// State shared by the hooks of one run. The windows and dialogs are held by QPointer, which turns
// null when its object is deleted, so a null test tells whether one still exists. The notifier and
// the header module are held by value and live as long as this struct.
struct Windows
{
    QPointer<frmTable_Z> table;
    QPointer<frmWjFX_Z> list;
    QPointer<frmDHeader_Z> growth;
    // The department pickers stay between uses with their ticks.
    QPointer<frmDepts_Z> depts;
    QPointer<frmDepts_Z> deptsWithSubs;
    // The growth analysis's options, kept likewise until the list closes.
    QPointer<frmIncrease_Z> increase;
    shell::MessageServiceNotifier notifier;
    // The two-level header module: the list's sample and the growth window.
    HeadMod_Z head;
};

void endAnalysisTask(shell::ModuleRun& moduleRun)
{
    endReportTask(moduleRun, u"WA04012"_s);
}

using Icon = ui::MessageService::Icon;

// The category's department tree within the rights; a failed read said and nothing.
std::optional<setup::DeptForest> deptForest(shell::ModuleRun& m, const AnalysisSelection& sel)
{
    Result<setup::DeptForest> forest =
        analysisDeptForest(m.model(), m.state().gGrade.cWjGradeNum, m.state().gGrade.cDepLevel, sel.depts);
    if (forest.ok())
        return std::move(*forest);
    // The error is shown here, so a caller that gets nullopt can give up without a message of its
    // own.
    ui::MessageService::current().message(u"工资分析数据读取失败："_s + forest.error().text(), Icon::Critical,
                                          u"工资分析表"_s);
    return std::nullopt;
}

// One option dialog over the run's selection; true when it was confirmed.
bool showOptions(Windows& windows, shell::ModuleRun& m, AnalysisDialog dialog, AnalysisSelection& sel)
{
    QWidget* main = m.mainWindow();
    const QString category = m.state().gGrade.cWjGradeNum;
    switch (dialog) {
    case AnalysisDialog::Depts:
    case AnalysisDialog::DeptsByClass:
    case AnalysisDialog::DeptsWithSubs: {
        // Depts and DeptsByClass share one picker, which prepare() sets up for the one or the
        // other; DeptsWithSubs has its own, built with withLine set.
        const bool withLine = dialog == AnalysisDialog::DeptsWithSubs;
        QPointer<frmDepts_Z>& kept = withLine ? windows.deptsWithSubs : windows.depts;
        // The department tree is read here only while there is no picker yet; later uses go
        // straight to prepare().
        if (!kept) {
            const std::optional<setup::DeptForest> forest = deptForest(m, sel);
            if (!forest)
                return false;
            // An empty tree is announced, and the picker is opened all the same.
            if (forest->isEmpty())
                ui::MessageService::current().message(u"未设置部门，请先设置部门！"_s, Icon::Information,
                                                      u"部门设置"_s);
            kept = new frmDepts_Z(*forest, m.state().gcAccName, withLine, sel.gbSelSubDepts, main);
        }
        kept->prepare(dialog == AnalysisDialog::DeptsByClass);
        ui::MessageService::current().exec(*kept);
        if (!kept->confirmed())
            return false;
        // Worked on as a local list: gSelDepts receives it after sub-departments are added and the
        // rights applied, so a failing AddSubDepts leaves the earlier departments in place.
        QList<shell::SelDept> chosen = kept->gSelDepts();
        sel.gbSelSubDepts = kept->gbSelSubDepts();
        if (sel.gbSelSubDepts && !shell::AddSubDepts(m.model(), category, chosen))
            return false;
        // Sub-departments added from the category's list keep to the rights too.
        chosen.removeIf([&sel](const shell::SelDept& d) { return !sel.depts.contains(d.code); });
        sel.gSelDepts = chosen;
        // Taken over for the by-class dialog alone; the other two uses leave the last Checkclass
        // as it was.
        if (dialog == AnalysisDialog::DeptsByClass)
            sel.Checkclass = kept->Checkclass();
        return true;
    }
    case AnalysisDialog::Items: {
        // This picker and those for one item and for months are built anew on each call, and a
        // cancel skips the assignment of their results.
        frmItemsSel_Z picker(sel.gAllItems, sel.giAnaKind, main);
        ui::MessageService::current().exec(picker);
        if (picker.confirmed())
            sel.gSelItems = picker.gSelItems();
        return picker.confirmed();
    }
    case AnalysisDialog::OneItem: {
        frmOneItemSel_Z picker(sel.gAllItems, sel.giAnaKind, m.session().gcAppPath, main);
        ui::MessageService::current().exec(picker);
        if (picker.confirmed())
            sel.gSelItem = picker.gSelItem();
        return picker.confirmed();
    }
    case AnalysisDialog::Months: {
        frmBEMonth_Z picker(sel.giAnaBeginMonth, sel.giAnaEndMonth, m.session().giMonth, main);
        ui::MessageService::current().exec(picker);
        if (picker.confirmed()) {
            sel.giAnaBeginMonth = picker.giAnaBeginMonth();
            sel.giAnaEndMonth = picker.giAnaEndMonth();
        }
        return picker.confirmed();
    }
    case AnalysisDialog::DeptMonths: {
        // Read again on each call, because this picker is not kept.
        const std::optional<setup::DeptForest> forest = deptForest(m, sel);
        if (!forest)
            return false;
        frmDeptBEMonth_Z picker(m.model(), sel.depts, *forest, m.state().gcAccName, sel.gSelDept,
                                sel.giAnaBeginMonth, sel.giAnaEndMonth, m.session().giMonth, main);
        ui::MessageService::current().exec(picker);
        if (picker.confirmed()) {
            sel.gSelDept = picker.gSelDept();
            sel.giAnaBeginMonth = picker.giAnaBeginMonth();
            sel.giAnaEndMonth = picker.giAnaEndMonth();
        }
        return picker.confirmed();
    }
    case AnalysisDialog::Increase: {
        // The tree is needed for building the dialog alone. Unlike the other cases, this one
        // copies nothing into sel after a confirmation.
        if (!windows.increase) {
            const std::optional<setup::DeptForest> forest = deptForest(m, sel);
            if (!forest)
                return false;
            windows.increase = new frmIncrease_Z(m.model(), sel, *forest, m.state().gcAccName,
                                                 m.state().gGrade.cWjGradeName, m.session().gcAppPath, main);
        }
        windows.increase->prepare();
        ui::MessageService::current().exec(*windows.increase);
        return windows.increase->confirmed();
    }
    }
    // Reached for a value outside the cases above, each of which returns by itself.
    return false;
}

} // namespace

void installAnalysisWindows(shell::ModuleRegistries& registries)
{
    installConditionWindows(registries);
    registries.startUp().whenMainWindowReady(u"analysis"_s, [](shell::ModuleRun& moduleRun) {
        // The lambdas hold this pointer by value, so Windows lives as long as one of them does. m
        // and main are captured as plain pointers and have to outlive the hooks.
        auto windows = std::make_shared<Windows>();
        shell::MDIMain* main = moduleRun.mainWindow();
        shell::WindowRegistry& registry = main->registry();
        shell::ModuleRun* m = &moduleRun;

        registry.add(hooks::AnalysisTable, [windows, m, main](const AnalysisTableRequest& request) {
            // One instance: a second opening rebuilds the open window.
            if (windows->table) {
                windows->table->reopen(request);
                windows->table->show();
                return;
            }
            frmTable_Z::Services s;
            s.db = &m->model();
            s.session = &m->session();
            s.state = &m->state();
            // Null when no Analysis hook answers; the window is then not opened.
            s.sel = main->registry().call(hooks::Analysis).value_or(nullptr);
            s.print = m->printRun();
            s.main = main;
            s.windows = &main->registry();
            s.endReportTask = [m] { endAnalysisTask(*m); };
            // Looks for the list when called, not now, because the list may have been deleted or
            // rebuilt by then.
            s.hideAnalysisList = [windows] {
                if (windows->list)
                    windows->list->hide();
            };
            // Gives null once the list is gone, so whoever uses the progress has to check for it.
            s.progress = [windows]() -> AnalysisProgress* { return windows->list.data(); };
            if (!s.sel)
                return;
            auto* window = new frmTable_Z(std::move(s), request);
            // Qt deletes the window when it closes, which clears windows->table and makes the next
            // request build a new one. The pointer is stored before load(), and the window is
            // shown before it loads.
            window->setAttribute(Qt::WA_DeleteOnClose);
            windows->table = window;
            main->showChildWindow(window);
            window->load();
        });

        // The growth window: prepared (last year's database opened, the table
        // built) before the task, shown after it.
        registry.add(hooks::GrowthPrepare, [windows, m, main] {
            // Deleting null does nothing, so the first call needs no test. The pointer is null
            // afterwards and is set again only after a successful load, so a failed preparation
            // leaves GrowthWindow nothing to show.
            delete windows->growth.data();
            frmDHeader_Z::Services s;
            s.db = &m->model();
            s.session = &m->session();
            s.state = &m->state();
            s.sel = main->registry().call(hooks::Analysis).value_or(nullptr);
            // The login is looked up at each call; without one the answer is false.
            s.parameter10 = [m](QString& accountAndYear) {
                portal::PortalLogin* login = m->portalLogin();
                return login && login->Parameter(10, &accountAndYear);
            };
            s.print = m->printRun();
            s.main = main;
            s.windows = &main->registry();
            s.headMod = &windows->head;
            s.endReportTask = [m] { endAnalysisTask(*m); };
            s.hideAnalysisList = [windows] {
                if (windows->list)
                    windows->list->hide();
            };
            if (!s.sel)
                return false;
            auto* window = new frmDHeader_Z(std::move(s));
            window->setAttribute(Qt::WA_DeleteOnClose);
            if (!window->dbHeaderForm_Load()) {
                delete window;
                return false;
            }
            windows->growth = window;
            return true;
        });
        registry.add(hooks::GrowthWindow, [windows, main] {
            if (windows->growth)
                main->showChildWindow(windows->growth);
        });

        registry.add(hooks::AnalysisOptions, [windows, m](AnalysisDialog dialog, AnalysisSelection& sel) {
            return showOptions(*windows, *m, dialog, sel);
        });

        // 工资分析表: the list made ready (or refused and gone), then shown modally.
        registry.add(shell::hooks::PrepareAnalysisList, [windows, m, main] {
            delete windows->list.data();
            delete windows->increase.data();
            frmWjFX_Z::Services s;
            s.session = &m->session();
            s.state = &m->state();
            s.sel = main->registry().call(hooks::Analysis).value_or(nullptr);
            // A missing InitAnalysis hook counts as not ready.
            s.checkAnaReady = [main] { return main->registry().call(shell::hooks::InitAnalysis).value_or(false); };
            s.giveBack = [m] { endAnalysisTask(*m); };
            // The selection is fetched anew for each dispatch, and a missing one ends as Cancelled
            // before any analysis starts.
            s.dispatch = [windows, m](int kind, OpenerCaller& caller) {
                AnalysisSelection* sel = m->mainWindow()->registry().call(hooks::Analysis).value_or(nullptr);
                if (!sel)
                    return AnalysisOutcome::Cancelled;
                return AnalysisDispatch(analysisEnv(*m, windows->notifier), *sel, kind, &caller);
            };
            s.headMod = &windows->head;
            auto* list = new frmWjFX_Z(std::move(s), main);
            // Stored before Wj_FX() runs, so hooks called from there already find the list. If
            // Wj_FX() refuses, the delete below clears the pointer again and AnalysisList returns
            // at once.
            windows->list = list;
            // Its kept dialogs go with the list: the department pickers keep their
            // ticks and the growth options their state while it is open, not beyond.
            QObject::connect(list, &QDialog::finished, list, [windows] {
                delete windows->depts.data();
                delete windows->deptsWithSubs.data();
                delete windows->increase.data();
            });
            if (!list->Wj_FX()) {
                delete list;
                return false;
            }
            return true;
        });
        registry.add(shell::hooks::AnalysisList, [windows] {
            if (!windows->list)
                return;
            ui::MessageService::current().exec(*windows->list);
        });
    });
}

} // namespace wj::reports
