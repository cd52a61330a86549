#include "setup/ui/categorycommands.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"
#include "setup/categoryenv.h"
#include "setup/gradeopen.h"
#include "setup/newgrade.h"
#include "setup/ui/frmbxd_f.h"
#include "setup/ui/setupinstall.h"
#include "setup/ui/setupwindows.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menustates.h"
#include "shell/statustexts.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/frmkjyl.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QObject>
#include <QWidget>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

using Icon = shell::Notifier::Icon;

const QString kTitle = u"工资管理"_s;
const QString kReverseTitle = u"反结账"_s;
const QString kNotThisMonth = u"当前月份数据不能进行反结账处理！"_s;

// Lives as a child of the main window, so that the commands it registered go with it.
class CommandsHolder : public QObject
{
public:
    CommandsHolder(CategoryEnv& env, CommandSite site, QObject* parent)
        : QObject(parent)
        , commands(env, std::move(site))
    {
        setObjectName(u"wjCategoryCommands"_s);
    }
    CategoryCommands commands;
};

} // namespace

std::optional<bool> otherRunInAccount(db::SuiteDatabase& systemDb, const QString& accId, int year,
                                      const QString& station, const QString& runTag)
{
    // Our own run is the one with our computer and our tag; a second portal on
    // this computer has another tag and counts as another workstation.
    const db::SuiteRecordset rs = systemDb.openRecordset(
        systemDb.dialect().limit(
            u"SELECT UA_Task.cTaskId FROM UA_Task INNER JOIN UA_TaskLog ON UA_TaskLog.cTaskId = UA_Task.cTaskId "
            "WHERE UA_Task.cAcc_Id = ? AND UA_Task.iYear = ? AND UA_Task.cSub_Id = 'WA' "
            "AND NOT (lower(UA_Task.cStation) = lower(?) AND coalesce(UA_Task.cRunTag, '') = ?)"_s,
            1),
        {accId, year, station, runTag});
    if (!rs.isOpen())
        return std::nullopt;
    return rs.RecordCount() > 0;
}

QDate subsystemStartDate(db::SuiteDatabase& systemDb, const QString& accId, const QString& subsystem)
{
    return systemDb
        .scalar(
            u"SELECT dSubSysUsed FROM UA_Account_sub WHERE cAcc_Id = ? AND cSub_Id = ? AND iYear = 9999"_s,
            {accId, subsystem})
        .valueOr()
        .toDate();
}

bool windowWithCaptionLoaded(const QString& caption)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (const QWidget* w : widgets) {
        if (w->windowTitle() != caption)
            continue;
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w)
            || qobject_cast<const QMdiSubWindow*>(w->parentWidget()))
            return true;
    }
    return false;
}

CategoryCommands::CategoryCommands(CategoryEnv& env, CommandSite site)
    : m_env(env)
    , m_site(std::move(site))
{
}

void CategoryCommands::registerWith(shell::WindowRegistry& registry)
{
    namespace h = shell::hooks;
    registry.add(h::NewGrade, [this] { mnuNew_Click(); });
    registry.add(h::OpenGrade, [this] { mnuOpen_Click(); });
    registry.add(h::CloseGrade, [this] { mnuClose_Click(); });
    registry.add(h::DeleteGrade, [this] { mnuRelease_Click(); });
    registry.add(h::MonthEnd, [this] { mnuMonthHandle_Click(); });
    registry.add(h::ReverseMonthEnd, [this] { mnuReSettle_Click(); });
}

bool CategoryCommands::allocationOpen() const
{
    return m_site.allocationOpen ? m_site.allocationOpen() : windowWithCaptionLoaded(u"工资分摊明细"_s);
}

std::optional<bool> CategoryCommands::otherRun() const
{
    return m_site.otherRunInAccount ? m_site.otherRunInAccount() : std::optional<bool>(false);
}

void CategoryCommands::notify(const QString& text, Icon icon, const QString& title) const
{
    if (m_env.notifier)
        m_env.notifier->notify(text, icon, title);
}

bool CategoryCommands::found(const QString& sql, const QVariantList& params) const
{
    // A table that is not there yet holds no row either.
    return m_env.db && m_env.db->exists(m_env.db->dialect().limit(sql, 1), params).valueOr(false);
}

void CategoryCommands::mnuNew_Click()
{
    if (!m_env.db || !m_env.login)
        return;
    if (!hasDepartments(*m_env.db)) {
        notify(noDepartmentsText(), Icon::Critical, kTitle);
        return;
    }
    if (payrollClosedInLedger(*m_env.db, m_env.login->giPeriod)) {
        notify(monthClosedText(), Icon::Critical, kTitle);
        return;
    }
    if (!m_env.taskBegin(u"WA01011"_s))
        return;
    showNewGrade(m_env, m_site.parent);
    m_env.taskEnd(u"WA01011"_s);
}

void CategoryCommands::mnuOpen_Click()
{
    if (!m_env.login)
        return;
    if (allocationOpen()) {
        notify(u"工资分摊未退出， 不能删除！"_s, Icon::Information, kTitle);
        return;
    }
    if (!m_env.taskBegin(u"WA01012"_s))
        return;
    m_env.login->giGradeDlgMode = 1;
    showOpenOrDelete(m_env, 1, m_site.parent);
    m_env.taskEnd(u"WA01012"_s);
}

void CategoryCommands::mnuClose_Click()
{
    if (allocationOpen()) {
        notify(u"工资分摊未退出， 无法关闭工资类别！"_s, Icon::Information, kTitle);
        return;
    }
    if (m_site.registry)
        m_site.registry->call(shell::hooks::UnloadTableList);
    ReturnToAccountRow(m_env);
    if (m_env.setMainCaption)
        m_env.setMainCaption(u"工资 V1.0"_s);
    if (m_env.setPanelText)
        m_env.setPanelText(1, shell::accountPanelText(m_env.accId, m_env.accName));
    if (m_env.menus)
        m_env.menus->SetNoGradeMenus();
    m_env.setMenu(u"mnuNew"_s, true);
}

void CategoryCommands::mnuRelease_Click()
{
    if (!m_env.db || !m_env.login)
        return;
    // Unanswered counts as in use: a deletion must not meet another run.
    const std::optional<bool> other = otherRun();
    if (!other || *other) {
        notify(u"有用户正在使用本账套，不能删除。 "_s, Icon::Critical, kTitle);
        return;
    }
    if (!m_env.taskBegin(u"WA01013"_s))
        return;
    shell::LoginContext& login = *m_env.login;
    login.giGradeDlgMode = 0;
    showOpenOrDelete(m_env, 0, m_site.parent);

    const QVariantList reserved = {u"000"_s, u"998"_s};
    const bool remaining = found(u"SELECT 1 FROM WA_account WHERE cWjGradeNum <> ? AND cWjGradeNum <> ?"_s, reserved);
    const bool behind = found(
        u"SELECT 1 FROM WA_account WHERE iLastMonth < ? AND cWjGradeNum <> ? AND cWjGradeNum <> ?"_s,
        {login.giMonth, reserved[0], reserved[1]});
    // Every category left has closed the business month: so has payroll.
    if (remaining && !behind
        && m_env.db->execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod = ?"_s, {login.giPeriod})
        && m_env.portalParameter)
        m_env.portalParameter(202, login.giPeriod);
    m_env.taskEnd(u"WA01013"_s);
}

void CategoryCommands::mnuMonthHandle_Click()
{
    if (!m_env.db || !m_env.login || !m_env.grade)
        return;
    const shell::LoginContext& login = *m_env.login;
    const shell::Grade& grade = *m_env.grade;
    if (grade.iLastMonth >= login.giMonth) {
        notify(u"本月已做月结，不能重复处理。"_s, Icon::Information, kTitle);
        return;
    }
    if (login.gbGradeOpen) {
        if (!found(u"SELECT 1 FROM WA_Psn WHERE cWjGradeNum = ?"_s, {grade.cWjGradeNum})) {
            notify(u"没有人员不能进行月末处理。"_s, Icon::Critical, kTitle);
            return;
        }
        if (!found(u"SELECT 1 FROM WA_WjHZB WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                   {grade.cWjGradeNum, login.giMonth})) {
            notify(u"没有汇总数不能进行月末处理。"_s, Icon::Critical, kTitle);
            return;
        }
    }
    if (login.giPeriod >= 12) {
        notify(u"请进行结转上年数据操作。  "_s, Icon::Information, kTitle);
        return;
    }
    // Unregistered guards pass: the month-end window checks again.
    if (m_site.registry) {
        if (!m_site.registry->call(shell::hooks::CheckCalcDone).value_or(true))
            return;
        if (!m_site.registry->call(shell::hooks::CheckSumDone).value_or(true))
            return;
    }
    const std::optional<bool> other = otherRun();
    if (!other) {
        notify(u"无法进行此项操作。  "_s, Icon::Critical, kTitle);
        return;
    }
    if (*other) {
        notify(u"有用户正在使用本账套，不能进行月末处理。 "_s, Icon::Critical, kTitle);
        return;
    }
    if (!m_env.taskBegin(u"WA0111"_s))
        return;
    if (m_site.registry)
        m_site.registry->call(hooks::EndOfMonthProcess);
    m_env.taskEnd(u"WA0111"_s);
}

bool CategoryCommands::ledgerClosedBefore(const QString& subsystem, const QString& flagTest, int period) const
{
    const QDate start = m_site.subsystemStart ? m_site.subsystemStart(subsystem) : QDate();
    if (!start.isValid() || !m_env.calendar)
        return false;
    // flagTest is one of the two fixed conditions of mnuReSettle_Click.
    return found(u"SELECT 1 FROM GL_mend WHERE "_s + flagTest + u" AND iperiod = ? AND iperiod >= ?"_s,
                 {period - 1, m_env.calendar->periodOfDate(start)});
}

void CategoryCommands::mnuReSettle_Click()
{
    if (!m_env.db || !m_env.login || !m_env.calendar)
        return;
    const shell::LoginContext& login = *m_env.login;
    if (!login.gbOnlyGrade && login.gbGradeOpen) {
        notify(u"在进行此操作前，请关闭所有工资类别！"_s, Icon::Information, kTitle);
        return;
    }
    // The status bar shows the business date; its period is the one reversed into.
    const int period = m_env.calendar->periodOfDate(login.bizDate());
    if (ledgerClosedBefore(u"GL"_s, u"bflag <> 0"_s, period)) {
        notify(u"总账系统已结账，不能进行反结账处理！"_s, Icon::Critical, kReverseTitle);
        return;
    }
    if (ledgerClosedBefore(u"CA"_s, u"bflag_CA <> 0"_s, period)) {
        notify(u"成本系统已结账，不能进行反结账处理！"_s, Icon::Critical, kReverseTitle);
        return;
    }
    if (found(u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s, {u"998"_s, period})) {
        notify(u"已进行工资类别汇总的月份不能进行反结账处理!"_s, Icon::Critical, kReverseTitle);
        return;
    }
    if (!m_env.taskBegin(u"WA0113"_s))
        return;
    const auto refuse = [this] {
        notify(kNotThisMonth, Icon::Critical, kReverseTitle);
        m_env.taskEnd(u"WA0113"_s);
    };
    if (period == 1) {
        refuse();
        return;
    }
    if (!login.gbOnlyGrade) {
        // The reversal windows end the task themselves; without one it ends here.
        if (!m_site.registry || !m_site.registry->call(hooks::ReverseGradeChooser))
            m_env.taskEnd(u"WA0113"_s);
        return;
    }
    const std::optional<shell::AccountRow> row = shell::readAccountRow(*m_env.db, u"001"_s);
    if (!row || period > row->grade.iLastMonth + 1 || period == m_env.calendar->periodOfDate(row->dStart_time)) {
        refuse();
        return;
    }
    if (!m_site.registry || !m_site.registry->call(hooks::ReSettle))
        m_env.taskEnd(u"WA0113"_s);
}

void registerCategoryCommands(shell::ModuleRun& run)
{
    shell::MDIMain* main = run.mainWindow();
    if (!main || main->findChild<QObject*>(u"wjCategoryCommands"_s, Qt::FindDirectChildrenOnly))
        return;
    shell::ModuleRun* r = &run;
    CommandSite site;
    site.registry = &main->registry();
    site.parent = main;
    // The login object is asked at each use: a new start-up brings a new one.
    site.otherRunInAccount = [r]() -> std::optional<bool> {
        portal::PortalLogin* login = r->portalLogin();
        if (!login)
            return std::nullopt;
        return otherRunInAccount(login->SysDatabase(), login->AccId(), login->AccYear().toInt(),
                                 login->workstation(), login->runTag());
    };
    site.subsystemStart = [r](const QString& subsystem) {
        portal::PortalLogin* login = r->portalLogin();
        return login ? subsystemStartDate(login->SysDatabase(), login->AccId(), subsystem) : QDate();
    };
    auto* holder = new CommandsHolder(categoryEnv(run), std::move(site), main);
    holder->commands.registerWith(main->registry());

    main->registry().add(shell::hooks::ChangeBusinessDate, [r] { shell::showChangeTime(*r); });
    main->registry().add(shell::hooks::AccountingCalendar, [r] {
        shell::frmKJYL calendar(r->services().Calendar(), r->mainWindow());
        ui::MessageService::current().exec(calendar);
    });
}

void installCategoryCommands()
{
    shell::StartUpHooks& hooks = shell::startUpHooks();
    hooks.accountWizard = [](shell::ModuleRun& run) {
        registerCategoryCommands(run);
        return showAccountWizard(run);
    };
    hooks.chooser = [chooser = hooks.chooser](shell::ModuleRun& run) {
        registerCategoryCommands(run);
        if (chooser)
            chooser(run);
    };
    hooks.fillSingleGradeDepts = [fill = hooks.fillSingleGradeDepts](shell::ModuleRun& run) {
        registerCategoryCommands(run);
        if (fill)
            fill(run);
    };
}

} // namespace wj::setup
