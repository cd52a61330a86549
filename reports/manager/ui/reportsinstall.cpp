/*
 * Connects the payroll reports to the main window. When that window is ready, an Engine is made
 * for the module run and functions are registered under hook names, through which the menus and
 * other windows open report tables, lists, dialogs and commands. The functions share the Engine:
 * its run state, its opener, and pointers to the list and manager windows so that each is open
 * only once. The small builders above the installation gather database, session, state and
 * services into the environment each part needs. InitWjbDefs has to succeed before ShowWjB1 opens
 * anything.
 */
#include "reports/manager/ui/reportsinstall.h"

#include "platform/core/log.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/portalservices.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/analysis.h"
#include "reports/manager/changereports.h"
#include "reports/manager/tableuse.h"
#include "reports/manager/ui/frmnewtable.h"
#include "reports/manager/ui/frmregentbl.h"
#include "reports/manager/ui/frmselecttable.h"
#include "reports/manager/ui/frmtablemanager.h"
#include "reports/manager/ui/frmuseredit.h"
#include "reports/manager/ui/frmwjbdepts.h"
#include "reports/manager/ui/frmxzlm.h"
#include "reports/manager/ui/reportcommands.h"
#include "reports/manager/ui/reportsort.h"
#include "reports/manager/ui/reporttablewindow.h"
#include "reports/manager/ui/wjbtablewindow.h"
#include "setup/datarights.h"
#include "setup/ui/setupinstall.h"
#include "shell/lookups.h"
#include "shell/moduleregistries.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/taskcls.h"
#include "shell/ui/windowhelpers.h"
#include "shell/tabledefinitionhooks.h"
#include "shell/windowregistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QThread>

#include <memory>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

// The hourglass is set on the calling window, so without one there is nothing to do.
void WindowCaller::waitBegin()
{
    if (m_window)
        shell::WaitBegin(m_window);
}

// Needs no window, so a wait is ended even when m_window is null.
void WindowCaller::waitEnd()
{
    shell::WaitEnd();
}

void WindowCaller::hideWindow()
{
    if (m_window)
        m_window->hide();
}

void WindowCaller::showWindow()
{
    if (m_window)
        m_window->show();
}

namespace {

// The portal's named lock over the report dictionary.
const QString kDictionaryLock = u"WARPTDEF"_s;

// The engine of one module run: its state and the opener over it.
struct Engine
{
    // The opener is given pointers to run and notifier. Members are destroyed in reverse order, so
    // keeping these two above madeOpener lets them outlive it.
    WjbRun run;
    shell::MessageServiceNotifier notifier;
    // Made at its first use: the run's task gate exists only once the login is through.
    std::function<OpenerEnv()> openerEnv;
    std::unique_ptr<WjbOpener> madeOpener;
    // Use this instead of madeOpener, which is null until the first call. The environment is built
    // once here, and later calls get the same opener.
    WjbOpener& opener()
    {
        if (!madeOpener)
            madeOpener = std::make_unique<WjbOpener>(openerEnv());
        return *madeOpener;
    }
    // The last InitWjbDefs read the category's tables; after a failure (said) nothing opens.
    bool initialised = false;
    // These pointers become null by themselves when the window is deleted, and both windows are
    // deleted on closing. A non-null pointer therefore means the window still exists, though it
    // may be hidden.
    QPointer<frmSelectTable> tableList;
    QPointer<frmTableManager> manager;
    std::unique_ptr<UserReportLauncher> userReports;
    AnalysisSelection analysis;
};

// A Yes/No question with the information icon; true on Yes.
bool askYesNo(const QString& text, const QString& title)
{
    return ui::MessageService::current().message(text, ui::MessageService::Icon::Information, title,
                                                 ui::MessageService::Buttons::YesNo)
           == ui::MessageService::Answer::Yes;
}

// The report menus and the report task of the main window, on or off together.
std::function<void(bool)> reportMenus(shell::MDIMain* main)
{
    return [main](bool open) {
        main->menus().SetReportMenus(open);
        main->menus().setReportTask(open);
    };
}

// Looks up the login on each call, because it can appear after this function was made. Without a
// login the answer is true: a run is reported as ended only when a login says so.
RunLiveness runLiveness(shell::ModuleRun& moduleRun)
{
    shell::ModuleRun* m = &moduleRun;
    return [m](const QString& machine, const QString& tag) {
        portal::PortalLogin* login = m->portalLogin();
        return !login || login->RunIsLive(machine, tag);
    };
}

// The result points into engine and moduleRun and copies neither, so both must outlive it. The
// task gate is read at this moment, which is why Engine puts off the call until the opener is
// first needed.
OpenerEnv openerEnv(Engine& engine, shell::ModuleRun& moduleRun)
{
    shell::MDIMain* main = moduleRun.mainWindow();
    shell::ModuleRun* m = &moduleRun;
    OpenerEnv env;
    env.db = &moduleRun.model();
    env.session = &moduleRun.session();
    env.state = &moduleRun.state();
    env.run = &engine.run;
    env.notifier = &engine.notifier;
    env.ask = &askYesNo;
    env.tasks = moduleRun.taskGate();
    env.reportMenus = reportMenus(main);
    // A function rather than a stored result, so the rights are worked out for the category open
    // at the time of each call.
    env.rights = [m] { return setup::loginRights(setup::categoryEnv(*m)); };
    env.windows = &main->registry();
    env.isLive = runLiveness(moduleRun);
    env.iniFile = shell::GetWinDir() + u"/talwen.ini"_s;
    env.newFragment = &portal::PortalServices::NewTempName;
    return env;
}

// This workstation's table use in the open category, for the definition dialogs.
TableUse tableUse(shell::ModuleRun& moduleRun)
{
    return TableUse(moduleRun.model(), moduleRun.state().gGrade.cWjGradeNum, moduleRun.session().gcMachine,
                    moduleRun.session().gcSessionTag, runLiveness(moduleRun));
}

ReportCommandEnv reportCommandEnv(shell::ModuleRun& moduleRun)
{
    shell::ModuleRun* m = &moduleRun;
    ReportCommandEnv env;
    // Returns the widget inside the MDI frame, not the frame, since the commands recognise a
    // window by the widget's object name. It gives null when there is no main window or no open
    // child.
    env.activeForm = [m]() -> QObject* {
        shell::MDIMain* main = m->mainWindow();
        QMdiSubWindow* sub = main ? main->mdiArea()->currentSubWindow() : nullptr;
        return sub ? sub->widget() : nullptr;
    };
    // Read once when the environment is built; it stays null if there is no print run by then, and
    // the commands then have no service to print with.
    env.print = moduleRun.printRun() ? &moduleRun.printRun()->service : nullptr;
    env.session = &moduleRun.session();
    env.gcAccName = [m] { return m->state().gcAccName; };
    return env;
}

DeptDialogEnv dialogEnv(shell::ModuleRun& moduleRun)
{
    DeptDialogEnv env;
    env.db = &moduleRun.model();
    env.session = &moduleRun.session();
    env.state = &moduleRun.state();
    // Unlike the opener's environment, this holds a finished list: the departments permitted when
    // the dialog opens, which stay the same while it is shown.
    env.rights = setup::loginRights(setup::categoryEnv(moduleRun))->GetAuthList(true);
    return env;
}

// The main window as the caller of the portal's openings: the hourglass only.
class MainCaller final : public WindowCaller
{
public:
    using WindowCaller::WindowCaller;
    // The main window must stay on screen while a report opens, so hiding and showing are emptied
    // and only the wait calls of the base class remain.
    void hideWindow() override {}
    void showWindow() override {}
};

// PortalLogin.Parameter 10 of the run's login.
AccountParameter parameter10Of(shell::ModuleRun& moduleRun)
{
    shell::ModuleRun* m = &moduleRun;
    return [m](QString& accountAndYear) {
        portal::PortalLogin* login = m->portalLogin();
        return login && login->Parameter(10, &accountAndYear);
    };
}

// Built anew for each change report, so the task gate and the pointers are those of the moment it
// opens.
ChangeReportEnv changeEnv(Engine& engine, shell::ModuleRun& moduleRun)
{
    shell::MDIMain* main = moduleRun.mainWindow();
    shell::ModuleRun* m = &moduleRun;
    ChangeReportEnv env;
    env.db = &moduleRun.model();
    env.session = &moduleRun.session();
    env.state = &moduleRun.state();
    env.run = &engine.run;
    env.notifier = &engine.notifier;
    env.tasks = moduleRun.taskGate();
    env.reportMenus = reportMenus(main);
    env.rights = [m] { return setup::loginRights(setup::categoryEnv(*m)); };
    env.calendar = &moduleRun.calendar();
    env.parameter10 = parameter10Of(moduleRun);
    env.windows = &main->registry();
    return env;
}

} // namespace

// Holds a pointer to notifier, which must outlive the result. The main window must exist, as it is
// used without a test.
AnalysisEnv analysisEnv(shell::ModuleRun& moduleRun, shell::Notifier& notifier)
{
    shell::MDIMain* main = moduleRun.mainWindow();
    shell::ModuleRun* m = &moduleRun;
    AnalysisEnv env;
    env.windows = &main->registry();
    env.tasks = moduleRun.taskGate();
    env.notifier = &notifier;
    env.reportMenus = reportMenus(main);
    // Account and year are read from the session when the question is asked, not when the
    // environment is made.
    env.lastYearExists = [m] {
        const shell::Session& s = m->session();
        return LastYearAccExists(parameter10Of(*m), s.gcAccId, s.giAccYear);
    };
    return env;
}

void installReportWindows(shell::ModuleRegistries& registries)
{
    // Everything below runs once the main window is ready, because the registry and menus used
    // here belong to it.
    registries.startUp().whenMainWindowReady(u"reports"_s, [](shell::ModuleRun& moduleRun) {
        // Shared by the functions registered below, so the Engine lives as long as the registry
        // holds one of them.
        auto engine = std::make_shared<Engine>();
        shell::MDIMain* main = moduleRun.mainWindow();
        shell::WindowRegistry& registry = main->registry();
        shell::ModuleRun* m = &moduleRun;
        // Captures the plain pointer on purpose: this function is stored inside the Engine, and a
        // shared pointer here would make the Engine own itself and never be freed.
        engine->openerEnv = [e = engine.get(), m] { return openerEnv(*e, *m); };

        // The outcome is kept for ShowWjB1, which opens nothing while it is false. A later
        // successful call sets it to true again.
        registry.add(shell::hooks::InitWjbDefs,
                     [engine] { engine->initialised = engine->opener().InitWjbDefs().ok(); });
        registry.add(shell::hooks::ShowWjB1, [engine, main](int index, const QString& name) {
            if (!engine->initialised)
                return;
            // Lives only for this call, so the opener must be finished with it on return.
            MainCaller caller(main);
            engine->opener().ShowWjB1(index, name, caller);
        });
        // This hook and OpenFromTableList differ only in the entry they pass to the opener.
        // Without a caller there is no window to show the wait on, and nothing opens.
        registry.add(hooks::ShowWjB, [engine](int index, const QString& name, OpenerCaller* caller) {
            if (caller)
                engine->opener().open(OpenEntry::ReportTree, index, name, *caller);
        });
        registry.add(hooks::OpenFromTableList, [engine](int index, const QString& name, OpenerCaller* caller) {
            if (caller)
                engine->opener().open(OpenEntry::TableList, index, name, *caller);
        });
        registry.add(hooks::Run, [engine] { return &engine->run; });

        registry.add(shell::hooks::TableList, [engine, m, main] {
            // Only one list is kept: a second request brings the open one to the front. After it
            // has been closed the pointer is null and a new one is made.
            if (engine->tableList) {
                engine->tableList->raise();
                return;
            }
            TableListServices s;
            s.db = &m->model();
            s.state = &m->state();
            s.run = &engine->run;
            s.initWjbDefs = [engine] { (void)engine->opener().InitWjbDefs(); };
            s.windows = &main->registry();
            // Reads category and session when called, so it releases the use held under the
            // category open at that moment.
            s.releaseTableUse = [m] {
                const shell::Session& session = m->session();
                TableUse(m->model(), m->state().gGrade.cWjGradeNum, session.gcMachine, session.gcSessionTag, {})
                    .ReleaseTableUse();
            };
            auto* list = new frmSelectTable(std::move(s), main);
            // Makes the list delete itself on closing, which is also what resets
            // engine->tableList.
            list->setAttribute(Qt::WA_DeleteOnClose);
            engine->tableList = list;
            list->load();
            list->show();
        });
        {
            UserEditServices u;
            u.db = &m->model();
            u.state = &m->state();
            u.print = m->printRun();
            u.main = main;
            u.tbr = &main->toolbarCaptions();
            u.tasks = m->taskGate();
            u.reportMenus = reportMenus(main);
            // The launcher is kept in the Engine, but the second argument builds a fresh
            // environment on each call, so a report sees the current category and rights.
            engine->userReports = std::make_unique<UserReportLauncher>(std::move(u), [m] {
                UserReportEnv env;
                env.db = &m->model();
                env.category = m->state().gGrade.cWjGradeNum;
                const std::shared_ptr<setup::DataRights> rights = setup::loginRights(setup::categoryEnv(*m));
                // The flag selects the list: false gives the permitted items, true the permitted
                // departments. The analysis hook further down uses it in the same way.
                env.items = rights->GetAuthList(false);
                env.depts = rights->GetAuthList(true);
                // The dictionary is the account's, shared by every workstation:
                // its rows are replaced under the portal's lock, waited for a second.
                env.lockDictionary = [m] {
                    portal::PortalLogin* login = m->portalLogin();
                    return login
                           && shell::takeNamedLock(*login, m->session().gcMachine, kDictionaryLock, 10,
                                                   [] { QThread::msleep(100); });
                };
                // Ends the portal task under the name the lock was taken with. Without a login
                // there is nothing to end.
                env.unlockDictionary = [m] {
                    if (portal::PortalLogin* login = m->portalLogin())
                        login->Task(portal::PortalLogin::TaskEnd, kDictionaryLock);
                };
                return env;
            });
        }
        registry.add(shell::hooks::TableManager, [engine, m, main] {
            // A manager left hidden by a user report shows again, its tree read anew.
            if (engine->manager) {
                engine->manager->refreshTree();
                engine->manager->show();
                engine->manager->raise();
                return;
            }
            TableManagerServices s;
            s.env.db = &m->model();
            s.env.session = &m->session();
            s.env.state = &m->state();
            s.env.run = &engine->run;
            s.env.notifier = &engine->notifier;
            s.env.ask = &askYesNo;
            s.env.tasks = m->taskGate();
            s.env.isAccMaster = [m] {
                portal::PortalLogin* login = m->portalLogin();
                return login && login->IsAccMaster();
            };
            s.env.windows = &main->registry();
            // A plain pointer to the launcher the Engine owns. The launcher is made above, before
            // this hook can be called.
            s.userReports = engine->userReports.get();
            auto* manager = new frmTableManager(std::move(s), main);
            manager->setAttribute(Qt::WA_DeleteOnClose);
            engine->manager = manager;
            manager->load();
            manager->show();
        });
        // Closing deletes the manager, while HideTableManager keeps it with its state for the next
        // request to show.
        registry.add(hooks::CloseTableManager, [engine] {
            if (engine->manager)
                engine->manager->close();
        });
        registry.add(hooks::HideTableManager, [engine] {
            if (engine->manager)
                engine->manager->hide();
        });
        // Hands out the Engine's own selection and not a copy, so changes made through the pointer
        // are seen by InitAnalysis and ShowAnalysis.
        registry.add(hooks::Analysis, [engine] { return &engine->analysis; });
        // Loads the analysis selection for the open category and month. It returns true only when
        // that is ready; otherwise the user is told the reason and the caller should not go on.
        registry.add(shell::hooks::InitAnalysis, [engine, m] {
            const std::shared_ptr<setup::DataRights> rights = setup::loginRights(setup::categoryEnv(*m));
            AnalysisLoadEnv env;
            env.db = &m->model();
            env.category = m->state().gGrade.cWjGradeNum;
            env.giMonth = m->session().giMonth;
            env.depts = rights->GetAuthList(true);
            env.items = rights->GetAuthList(false);
            QString reason;
            const AnalysisReady ready = InitAnalysis(env, engine->analysis, &reason);
            if (ready == AnalysisReady::Ready)
                return true;
            const AnalysisMessage said =
                analysisReadyMessage(ready, m->session().giBizYear, m->session().giBizMonth, reason);
            engine->notifier.notify(said.text, static_cast<shell::Notifier::Icon>(said.icon), said.title);
            return false;
        });
        registry.add(shell::hooks::ShowAnalysis, [engine, m](const shell::AnalysisRequest& request) {
            const AnalysisEnv env = analysisEnv(*m, engine->notifier);
            // Set before the dispatch, which receives the selection and would otherwise see the
            // node of the request before.
            engine->analysis.nodeText = request.nodeText;
            // A cancelled options dialog is reported as false and leaves the report manager open,
            // so the user can choose again.
            const bool cancelled = optionsCancelled(AnalysisDispatch(env, engine->analysis, request.kind));
            // The report manager, busy while it waits here, closes itself on its own path.
            if (!cancelled && engine->manager && !engine->manager->busy())
                engine->manager->close();
            return !cancelled;
        });
        registry.add(hooks::CloseUserEdit, [engine] { engine->userReports->close(); });
        registry.add(shell::hooks::UnloadTableList, [engine] {
            if (engine->tableList)
                engine->tableList->close();
        });
        registry.add(hooks::ColumnChoice, [m, main](const ColumnChoiceRequest& request) {
            const Result<QList<ColumnLine>> lines =
                ColumnChoice::candidates(m->model(), m->state().gGrade.cWjGradeNum, request.strField);
            if (!lines.ok()) {
                logged(lcReports(), lines.error(), u"reading the items of the column choice"_s);
                // A read failure is answered like a cancelled dialog, with state 2 and no columns,
                // so callers need no separate error path.
                return ColumnChoiceAnswer{2, {}, {}};
            }
            // The dialog is a local object. exec returns when it has ended, and the answer is
            // copied out before it is destroyed.
            frmXZLM dialog(*lines, request.iWjB_id, main);
            dialog.load();
            ui::MessageService::current().exec(dialog);
            return dialog.answer();
        });
        registry.add(hooks::ShowBDMXB, [engine, m](const ChangeReportRequest&) {
            (void)ShowBDMXB(changeEnv(*engine, *m));
        });
        registry.add(hooks::ShowBDHZB, [engine, m](const ChangeReportRequest&) {
            (void)ShowBDHZB(changeEnv(*engine, *m));
        });

        // The dialog works on the request it is given, and its choice is wrapped in the answer
        // type that the hook's callers expect.
        registry.add(hooks::DeptPicker, [m, main](const PickerRequest& request) {
            frmWjBDepts_Z dialog(dialogEnv(*m), request, main);
            dialog.load();
            ui::MessageService::current().exec(dialog);
            return DeptPickAnswer{dialog.choice()};
        });
        registry.add(hooks::PersonPicker, [m, main](const PickerRequest& request) {
            frmWjBDeptsDetail dialog(dialogEnv(*m), request, main);
            dialog.load();
            ui::MessageService::current().exec(dialog);
            return PersonPickAnswer{dialog.choice(), dialog.persons()};
        });
        // Opens a further table window for a request. It is shown only after its data has loaded,
        // so a failure leaves no empty window behind.
        registry.add(hooks::FurtherTable, [engine, m, main](const TableWindowRequest& request) {
            auto* window = new WjbTableWindow(reportWindowServices(*m, &engine->run), request);
            if (!window->load()) {
                // The report task is ended here because no window remains to do it. The window has
                // not been given to the main window yet, so it must also be deleted by hand.
                endReportTask(*m);
                delete window;
                return;
            }
            window->setAttribute(Qt::WA_DeleteOnClose);
            main->showChildWindow(window);
        });

        registry.add(shell::hooks::EditTableDefinition, [m, main](const shell::TableEditRequest& request) {
            // Prepared as "not saved, name unchanged", so each early return below gives the caller
            // a valid answer.
            shell::TableEditAnswer answer{false, request.storedName};
            TableUse use = tableUse(*m);
            const QString category = m->state().gGrade.cWjGradeNum;
            // Checked before the table is registered as being modified: a table in use is refused
            // with a message, and the dialog is never built.
            if (const std::optional<EditorMessage> refused =
                    refuseTablesInUse(m->model(), use, category, {request.tableId})) {
                shell::MessageServiceNotifier().notify(refused->text, refused->icon, refused->title);
                return answer;
            }
            // Held while the dialog is open, released on every way out.
            if (const Status held = use.RegisterTableUse(request.tableId, Modifying); !held.ok())
                return answer;
            // If load() fails the dialog is not shown, but control still reaches the release
            // below.
            frmNewTable dialog(m->model(), category, request.tableId, request.storedName, request.nodeText, main);
            if (dialog.load())
                ui::MessageService::current().exec(dialog);
            use.ReleaseTableUse();
            answer.saved = dialog.saved();
            // The name is taken from the editor only after a save; otherwise the stored name stays
            // in the answer, whatever was typed.
            if (answer.saved)
                answer.name = dialog.editor().name();
            return answer;
        });
        // The four report commands on the window in front replace the shell's page setup.
        auto commands = std::make_shared<ReportCommands>(reportCommandEnv(moduleRun));
        registry.add(shell::hooks::PageSetup, [commands] { commands->mnuPageSetup_Click(); });
        registry.add(shell::hooks::Print, [commands] { commands->mnuPrint_Click(); });
        registry.add(shell::hooks::Preview, [commands] { commands->mnuPreview_Click(); });
        registry.add(shell::hooks::Trans, [commands] { commands->mnuTrans_Click(); });

        ReportSortEnv sortEnv;
        // Borrows the front-window lookup of the report commands, so sorting and printing act on
        // the same window.
        sortEnv.activeForm = reportCommandEnv(moduleRun).activeForm;
        sortEnv.run = &engine->run;
        // Looks up the decimals by item name at each call, so a changed item definition is taken
        // into account.
        sortEnv.itemDecimals = [m](const QString& name) { return shell::GetItemInfo(m->model(), name).iDecimal; };
        registry.add(shell::hooks::SortReportGrid,
                     [sortEnv, engine](int order, int column) { SortReportGrid(sortEnv, order, column); });

        registry.add(shell::hooks::RegenerateTableDefinitions, [m, main] {
            // Declared before the dialog, which is given this object, so that it is destroyed
            // after it.
            TableUse use = tableUse(*m);
            const shell::Grade& grade = m->state().gGrade;
            frmReGenTbl_c dialog(m->model(), use, {grade.cWjGradeNum, grade.bMinus_tax, grade.bInteger}, main);
            ui::MessageService::current().exec(dialog);
        });
    });
}

} // namespace wj::reports
