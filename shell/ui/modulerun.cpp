#include "shell/ui/modulerun.h"

#include "platform/core/log.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/ui/suitecalculator.h"
#include "platform/portal/ui/suitedeptarchive.h"
#include "platform/portal/ui/suitenotebook.h"
#include "platform/ui/windowhold.h"
#include "shell/accountschema.h"
#include "shell/accountstore.h"
#include "shell/commandline.h"
#include "shell/lookups.h"
#include "shell/monthwrite.h"
#include "shell/portalcalendar.h"
#include "shell/statustexts.h"
#include "shell/stringtable.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/qttranslations.h"
#include "shell/ui/taskcls.h"
#include "shell/ui/windowhelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using Icon = ui::MessageService::Icon;

namespace {

class ProxyMirror final : public MenuMirror
{
public:
    explicit ProxyMirror(MenuMirror*& proxy) : m_proxy(proxy) {}
    void SetMenuVisible(const QString& functionId, bool enabled) override
    {
        if (m_proxy)
            m_proxy->SetMenuVisible(functionId, enabled);
    }
    void LoginChanged() override
    {
        if (m_proxy)
            m_proxy->LoginChanged();
    }

private:
    MenuMirror*& m_proxy;
};


// The folder of the loaded module file.
QString moduleFolder()
{
    return QCoreApplication::applicationDirPath();
}

bool openNotebook(portal::SuiteNotebook& notebook, portal::PortalLogin& login)
{
    return notebook.SetDatabase(login.SysDatabase().connection()) && notebook.SetUserTable(u"UA_User"_s);
}

// Marks a window that reads nothing of the login, so that a re-login leaves it open.
const char* const kFollowsAnyLogin = "wjFollowsAnyLogin";

// Closes every window of the main window but its desktop and those marked as
// following any login: each shows the account, year and operator it opened
// under. False when one refuses, or a prompt of the run is still up; those
// closed before it stay closed.
bool closeWindowsOfTheLogin(MDIMain& main)
{
    QList<QPointer<QWidget>> windows = main.loadedWindows();
    windows.removeIf([](const QPointer<QWidget>& w) { return w->property(kFollowsAnyLogin).toBool(); });
    return ui::closeWindows(&main, windows);
}

} // namespace

ModuleRun::ModuleRun()
    : m_grade(m_ctx.gGrade)
    , m_mirror(std::make_unique<ProxyMirror>(m_proxy))
    , m_calendar(std::make_unique<PortalCalendar>(m_services))
{
    registerShellSchema(m_registries);
}

ModuleRun::~ModuleRun()
{
    listenForMarksTaken(m_model, {});
    if (m_main && !m_ctx.gbUnloaded) {
        unloadRun();
        delete m_main;
    }
}

TaskGate* ModuleRun::taskGate()
{
    return m_tasks.get();
}

MenuMirror& ModuleRun::menuMirror()
{
    return *m_mirror;
}

const PeriodCalendar& ModuleRun::calendar() const
{
    return *m_calendar;
}

void ModuleRun::SetFrmProxy(MenuMirror* portalMenu)
{
    m_proxy = portalMenu;
}

bool ModuleRun::SetCommandLine(const QString& commandLine)
{
    m_ctx.gcCommandLine = withoutPassword(commandLine);
    m_loginLine = commandLine;
    StartUp();
    m_loginLine.clear();
    m_mirror->LoginChanged();
    return m_ctx.gbStartOk;
}

void ModuleRun::CallFunction(const QString& functionId)
{
    // After 文件→退出 the run has ended: its database is closed and nothing may answer.
    if (m_main && !m_ctx.gbUnloaded)
        m_main->CallExec(functionId);
}

void ModuleRun::message(const QString& text, Icon icon, const QString& title, bool systemModal)
{
    ui::MessageService::current().message(text, icon, title, ui::MessageService::Buttons::Ok, 0, systemModal);
}

void ModuleRun::wizardCancelled()
{
    // The run ends here, the program with it at start-up: the operator learns why.
    message(accountNotSetUpText(), Icon::Information, u"工资管理"_s);
}

QString ModuleRun::accountNotSetUpText()
{
    return u"工资账套尚未建立，不能进入工资管理系统！"_s;
}

bool ModuleRun::stop(bool exitLogin)
{
    m_ctx.gbStartOk = false;
    if (exitLogin && m_login)
        m_login->ExitLogin();
    return false;
}

bool ModuleRun::loginFromCommand(const QString& commandLine)
{
    const LoginCommand cmd = parseLoginCommand(commandLine);
    bool ok = false;
    if (cmd.kind == LoginCommand::Kind::Fields)
        ok = m_login->Login(u"WA"_s, cmd.fields[0], cmd.fields[1], cmd.fields[2], cmd.fields[3], cmd.fields[4],
                            cmd.fields[5]);
    else if (cmd.kind == LoginCommand::Kind::Interactive)
        ok = m_login->Login(u"WA"_s, {}, {}, {}, {}, {}, {});
    return ok;
}

void ModuleRun::fillLoginRecord()
{
    m_ctx.gcOperator = m_login->UserName();
    m_ctx.gcUserId = m_login->UserId();
    m_ctx.gcUserPwd.clear();
    m_ctx.gcAccId = m_login->AccId();
    m_ctx.gcAccountName = m_login->AccName();
}

// The login record, the portal services and the periods of a new login.
void ModuleRun::takeLogin()
{
    fillLoginRecord();
    m_services.Init(u"WA"_s, m_login->SysDatabase(), m_model, m_login->AccId(), m_login->AccYear().toInt(),
                    m_login->UserId(), m_login->LoginDate(), m_login->DbPassword());
    m_services.SetLogin(m_login.get());
    m_ctx.moveBusinessDate(m_login->LoginDate(), m_login->LoginPeriod(), m_login->AccYear().toInt());
    m_ctx.giSignTblId = GetSignTableId(m_model);
    readLocalCurrency();
}

void ModuleRun::readLocalCurrency()
{
    if (const std::optional<AccountStore::Currency> local = AccountStore(m_model).localCurrency()) {
        m_ctx.gcLocalCurName = local->name;
        m_ctx.gcLocalCurCode = local->code;
    }
}

void ModuleRun::createMainWindow()
{
    if (m_main)
        return;
    auto* main = new MDIMain(m_ctx, m_ctx, m_grade);
    main->setMenuMirror(m_mirror.get());
    main->setDatabase(&m_model);
    main->setChooserOpen([this] { return m_chooserOpen; });
    main->setUnloadHook([this] { unloadRun(); });
    main->setWindowTitle(u"工资"_s);
    main->setTaskGate(m_tasks.get());
    // The notebook and the calculator are the portal's.
    main->registry().add(hooks::Notebook, [this] {
        if (!m_login)
            return;
        portal::SuiteNotebook notebook;
        if (openNotebook(notebook, *m_login))
            notebook.ShowNotes(m_login->UserName(), QDate::currentDate().toString(u"yyyy-MM-dd"_s), m_main);
    });
    main->registry().add(hooks::Calculator, [this] {
        if (QWidget* calculator = m_calculator.Show(m_main))
            calculator->setProperty(kFollowsAnyLogin, true);
    });
    // So is the department archive, over the login's account database.
    main->registry().add(hooks::DepartmentArchive, [this] {
        portal::SuiteDeptArchive archive;
        if (!archive.SetDatabase(m_model, m_login.get()))
            return;
        // Persons and payroll rows get their departments from writers that
        // hold the open months first: the archive's checks of a department's
        // use wait for them, and a writer that comes later waits for the archive.
        archive.archive()->holdWritersWith([](db::SuiteDatabase& db) { return holdOpenMonths(db); });
        archive.ShowEditor(m_main);
    });
    main->registry().add(hooks::ReLogin, [this] { ReLogin(); });
    m_main = main;
    // Whichever window wrote, the clerk hears it in the status bar.
    tellMarksTakenInStatusBar(m_model, main);
    createPrintRun();
    // A copy: a hook that registers another must not disturb this walk.
    const auto readyHooks = m_registries.startUp().mainWindowReady;
    for (const auto& [name, ready] : readyHooks)
        if (ready)
            ready(*this);
}

void ModuleRun::createPrintRun()
{
    if (!m_notifier)
        m_notifier = std::make_unique<MessageServiceNotifier>();
    // The temporary database opens later in the start-up; its connection object is there already.
    m_print = std::make_unique<PrintRun>(m_model, m_temp.db(), *m_notifier,
                                         [this] { return PrintRunInfo{m_ctx.gcOperator, m_ctx.gcAccName}; },
                                         [this] { return m_ctx.gcUserId; });
    m_print->service.setTemplateFolder(QDir(m_ctx.gcAppPath).filePath(u"warep"_s));
    m_print->service.setHeaderDatabase([this] { return m_temp.path(); });
    // Page setup of the window in front, until the report windows register their own.
    m_main->registry().add(hooks::PageSetup, [this] {
        // The window in front, also while another application has the focus.
        QMdiSubWindow* sub = m_main ? m_main->mdiArea()->currentSubWindow() : nullptr;
        auto* window = sub ? dynamic_cast<PrintableWindow*>(sub->widget()) : nullptr;
        if (!window || !window->printGrid())
            return;
        m_print->service.PrintGrid(*window, *window->printGrid(), m_print->service.giPrnTableNum,
                                   PrintService::PageSetup);
    });
    // Print, preview and output: one routine for every window, which prints as
    // its own buttons do. The report commands registered over these ask the
    // window the same first and fall back on their table of report windows.
    const auto printFront = [this](int mode) {
        QMdiSubWindow* sub = m_main ? m_main->mdiArea()->currentSubWindow() : nullptr;
        if (auto* window = sub ? dynamic_cast<PrintableWindow*>(sub->widget()) : nullptr)
            window->printFromMain(mode);
    };
    m_main->registry().add(hooks::Print, [printFront] { printFront(PrintService::Print); });
    m_main->registry().add(hooks::Preview, [printFront] { printFront(PrintService::Preview); });
    m_main->registry().add(hooks::Trans, [printFront] { printFront(PrintService::Export); });
}

void ModuleRun::showStatusPanels(bool withCategory)
{
    if (!m_main || !m_login)
        return;
    m_main->setPanelText(1, accountPanelText(m_login->AccId(), m_login->AccName(), withCategory ? &m_grade : nullptr));
    m_main->setPanelText(2, operatorPanelText(m_ctx.gcOperator, m_services.UserRights().isAccountSupervisor));
    m_main->setPanelText(3, bizDatePanelText(m_ctx));
}

bool ModuleRun::StartUp()
{
    // 1-2: the run starts as a good one, in this program's folder, on this computer.
    installQtTranslations();
    m_ctx.gbStartOk = true;
    m_ctx.gcAppPath = moduleFolder();
    m_ctx.gcMachine = m_workstation.isEmpty() ? defaultWorkstation() : machineName(m_workstation);
    m_ctx.giResLang = 1;

    // 3: the login object of the portal; without it nothing can start.
    m_login = m_loginFactory ? m_loginFactory() : std::make_unique<portal::PortalLogin>();
    if (!m_login) {
        message(u"不能创建系统对象，请稍候再进入系统！"_s, Icon::Critical, u"工资管理"_s);
        return stop(false);
    }

    // 4: the run tag names this run's temporary database and its tasks at the portal.
    m_ctx.gcSessionTag = makeSessionTag();
    m_ctx.gcTempMdb = RunTempDatabase::fileName(m_ctx.gcSessionTag);
    m_login->setWorkstation(m_ctx.gcMachine);
    m_login->setRunTag(m_ctx.gcSessionTag);

    // 5-6: log on from the command line the portal handed over (or ask); the line
    // holds the password and is dropped at once.
    const bool loggedIn = loginFromCommand(m_loginLine);
    // A line the program cannot read is named; the portal's refusal is its own.
    const QString problem = parseLoginCommand(m_loginLine).problem;
    m_loginLine.clear();
    if (!loggedIn) {
        message((problem.isEmpty() ? m_login->ErrText() : problem) + u"   "_s, Icon::Critical, u"工资管理"_s, true);
        m_login->ClearError();
        return stop(false);
    }

    // 7-8: the main window, then the account database of the login. The task
    // gate comes first: the windows' hooks take it as the main window registers them.
    m_tasks = std::make_unique<TaskCls>(*m_login, m_ctx.gcMachine);
    createMainWindow();
    if (!m_model.open(m_login->ConnectString())) {
        message(m_model.lastError(), Icon::Critical, u"工资管理"_s);
        return stop(true);
    }

    // 9: payroll needs its start date in the suite's account information.
    if (AccountStore(m_model).payrollStartText().isEmpty()) {
        message(u"请设置本系统的启用日期！"_s, Icon::Information, u"工资"_s);
        return stop(true);
    }

    // 10: the module's own tables, created or brought up to date.
    if (const Status migrated = m_registries.migrateAccountDatabase(m_model); !migrated.ok()) {
        message(migrated.error().text(), Icon::Critical, u"工资管理"_s);
        return stop(true);
    }
    const std::optional<AccountRow> accountRow = readAccountRow(m_model, u"000"_s);

    // 12: a login date before payroll's start date is refused.
    m_ctx.gbDateBad = false;
    if (accountRow && accountRow->dStart_time.isValid() && m_login->LoginDate() < accountRow->dStart_time) {
        m_ctx.gbDateBad = true;
        message(u"登录日期不能超前工资管理系统启用日期,请重新登录！"_s, Icon::Critical, u"工资管理系统"_s);
        return stop(true);
    }

    // 13: the signature-table report points at this account.
    QCoreApplication::processEvents();
    AccountStore(m_model).pointSignTableReport();

    // 14: the run's own temporary database.
    if (const Status temp = m_temp.create(m_ctx.gcSessionTag, m_tempFolder); !temp.ok()) {
        qCWarning(lcShell).noquote() << "run's temporary database not made:" << temp.error().text();
        message(temp.error().text(), Icon::Critical, u"工资管理"_s);
        return stop(true);
    }

    // 15-19: layout defaults, the login's values into the run.
    m_ctx.gLayout = Layout{};
    takeLogin();
    m_main->registry().call(hooks::AccountOpened);

    // 20: an account not set up yet.
    if (!accountRow) {
        if (AccountStore(m_model).ledgerClosed(m_ctx.giPeriod)) {
            message(u"总账系统已在当前注册会计月结账！"_s, Icon::Warning, u"工资管理"_s);
            return stop(true);
        }
        if (!m_tasks->TaskBegin(u"WA0001"_s))
            return stop(true);
        m_main->activateWindow();
        const bool finished =
            m_registries.startUp().accountWizard && m_registries.startUp().accountWizard(*this);
        m_tasks->TaskEnd(u"WA0001"_s);
        if (!finished)
            wizardCancelled();
        if (!finished || !m_ctx.gbStartOk) {
            m_ctx.gbStartOk = false;
            return false;
        }
    }

    // 21-23: show the main window with its toolbar captions and the operator's reminders.
    m_ctx.gbHasGrade = hasCategory(m_model);
    m_main->show();
    m_main->toolbarCaptions().InitTbr();
    {
        portal::SuiteNotebook notebook;
        if (openNotebook(notebook, *m_login))
            notebook.Remind(m_login->UserName(), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    }

    // 24-26: single-category mode opens category 001; otherwise the operator chooses one.
    m_ctx.gbOnlyGrade = isSingleCategoryMode(m_model);
    if (m_ctx.gbOnlyGrade) {
        if (!openSingleCategory(false))
            return false;
    } else {
        m_main->menus().ShowCategoryCommands(true);
        showStatusPanels(false);
        runChooser();
    }

    // 27: whether the category's currency rate multiplies or divides.
    m_ctx.gbRateMultiply = m_services.GetCurrency(m_grade.currencyName()).RateMultiply;
    return true;
}

void ModuleRun::runChooser()
{
    if (!m_registries.startUp().chooser)
        return;
    m_chooserOpen = true;
    m_registries.startUp().chooser(*this);
    m_chooserOpen = false;
}

bool ModuleRun::openSingleCategory(bool relogin)
{
    const std::optional<AccountRow> row = readAccountRow(m_model, u"001"_s);
    if (!row) {
        message(u"该工资类别无本年数据，或工资类别所在路径有误！"_s, Icon::Information, u"工资管理"_s);
        return stop(true);
    }
    const QDate start = row->dStart_time;
    if (start.isValid() && start.year() == m_ctx.giBizYear && m_ctx.giBizMonth < start.month()) {
        message(u"该工资类别在当前业务日期时还未被启用，请重新选择业务日期！\n该工资类别启用日期为"_s
                    + m_calendar->periodText(start.month()),
                Icon::Information, u"工资管理"_s);
        return stop(true);
    }
    const Grade& g = row->grade;
    if (g.iLastMonth != 0 && g.iLastYear == m_login->AccYear().toInt() && m_login->LoginPeriod() > g.iLastMonth + 1) {
        message(monthAheadText(g.iLastMonth, *m_calendar), Icon::Information, u"工资管理"_s);
        return stop(true);
    }
    m_grade = g;
    m_grade.cWjGradeNum = u"001"_s;
    m_grade.cDepLevel = readDepLevel(m_model);
    m_ctx.giLastMonth = g.iLastMonth;
    m_ctx.giLastYear = g.iLastYear;
    m_ctx.gcAccName = m_login->AccName();
    if (m_registries.startUp().fillSingleGradeDepts)
        m_registries.startUp().fillSingleGradeDepts(*this);
    m_main->menus().SetGradeMenus();
    m_main->menus().ShowCategoryCommands(false);
    m_main->setWindowTitle(u"工资"_s);
    showStatusPanels(false);
    m_ctx.gbGradeOpen = true;
    m_main->menuModel().setText(u"mnuDeptSel"_s, relogin ? u"部门设置"_s : resString(86));
    m_main->menus().AfterMenuChange();
    m_main->registry().call(hooks::CategoryOpened);
    return true;
}

void ModuleRun::unloadRun()
{
    if (m_main)
        m_main->menus().DisablePortalMenus();
    m_model.close();
    m_temp.closeAndDelete();
    m_services.Terminate();
    if (m_login)
        m_login->ExitLogin();
    m_mirror->LoginChanged();
}

bool ModuleRun::LogOff()
{
    m_ctx.gbUnloaded = false;
    if (!m_main) {
        unloadRun();
        m_ctx.gbUnloaded = true;
        return true;
    }
    if (!m_main->Unload())
        return false;
    m_ctx.gbUnloaded = true;
    m_main->deleteLater();
    m_main = nullptr;
    return true;
}

void ModuleRun::ReLogin()
{
    if (!m_login || !m_main)
        return;
    // The table list shows the old login's tables, and every other window the
    // account, year and operator it opened under: none could follow another
    // login. One that refuses to close keeps the login as it is.
    if (!closeWindowsOfTheLogin(*m_main))
        return;
    m_main->registry().call(hooks::UnloadTableList);
    // Whichever way it ends, the login may be another operator's now.
    const auto told = qScopeGuard([this] { m_mirror->LoginChanged(); });
    const QString keptAccount = m_login->AccId();
    const QString keptYear = m_login->AccYear();
    const QDate keptDate = m_login->LoginDate();

    const auto loginAgain = [this]() {
        if (m_login->Login(u"WA"_s, {}, {}, {}, {}, {}, {}))
            return true;
        if (m_login->ErrNum() != portal::PortalLogin::KeptOrCancelled)
            message(m_login->ErrText() + u"   "_s, Icon::Critical, u"工资管理"_s, true);
        m_login->ClearError();
        return false;
    };
    if (!loginAgain())
        return;
    m_main->setWindowTitle(u"工资 V1.0"_s);
    if (m_login->ErrNum() == portal::PortalLogin::KeptOrCancelled) {
        // The operator confirmed the current login: carry on with it.
        m_login->ClearError();
        m_login->LoginAs(*m_login, u"WA"_s, keptAccount, keptYear, keptDate.toString(Qt::ISODate));
        m_model.open(m_login->ConnectString());
        return;
    }
    if (!m_model.open(m_login->ConnectString())) {
        message(m_model.lastError(), Icon::Critical, u"工资管理"_s);
        return;
    }
    if (const Status migrated = m_registries.migrateAccountDatabase(m_model); !migrated.ok()) {
        message(migrated.error().text(), Icon::Critical, u"工资管理"_s);
        return;
    }
    for (;;) {
        const std::optional<AccountRow> row = readAccountRow(m_model, u"000"_s);
        if (!row || !row->dStart_time.isValid() || m_login->LoginDate() >= row->dStart_time)
            break;
        message(u"登录日期不能超前工资管理系统启用日期,请重新登录！"_s, Icon::Critical, u"工资"_s);
        if (!loginAgain())
            return;
        if (!m_model.open(m_login->ConnectString()))
            return;
    }
    AccountStore(m_model).pointSignTableReport();
    m_services.Terminate();
    takeLogin();
    // The department filter of the payroll tables was the old operator's rights in the old account.
    m_ctx.tableFilter = {};
    m_main->registry().call(hooks::AccountOpened);

    if (!readAccountRow(m_model, u"000"_s)) {
        if (!m_tasks->TaskBegin(u"WA0001"_s)) {
            m_login->ExitLogin();
            return;
        }
        const bool finished =
            m_registries.startUp().accountWizard && m_registries.startUp().accountWizard(*this);
        m_tasks->TaskEnd(u"WA0001"_s);
        // Without an account there is nothing to choose from: a cancelled wizard ends the re-login.
        if (!finished) {
            wizardCancelled();
            return;
        }
    }
    m_ctx.gbHasGrade = hasCategory(m_model);
    m_ctx.gbOnlyGrade = isSingleCategoryMode(m_model);
    if (m_ctx.gbOnlyGrade) {
        if (!openSingleCategory(true))
            return;
    } else {
        m_main->menus().SetNoGradeMenus();
        m_ctx.gbGradeOpen = false;
        m_main->menus().ShowCategoryCommands(true);
        showStatusPanels(false);
        runChooser();
    }
    if (!m_ctx.gbHasGrade) {
        m_main->menuModel().setEnabled(u"mnuOpen"_s, false);
        m_main->menuModel().setEnabled(u"mnuRelease"_s, false);
        m_main->menuModel().setEnabled(u"mnuMainTain"_s, true);
        for (const QString& name : {u"mnuOpen"_s, u"mnuRelease"_s, u"mnuMainTain"_s})
            m_main->menus().SyncPortalMenu(name, m_main->menuModel().isEnabled(name));
    }
    m_ctx.gbRateMultiply = m_services.GetCurrency(m_grade.currencyName()).RateMultiply;
}

} // namespace wj::shell
