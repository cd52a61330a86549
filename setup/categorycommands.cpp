/*
 * Runs the menu commands on payroll categories: create, open, close, delete, month-end and its
 * reversal. A command checks its preconditions, and all but closing then take a named task, call a
 * window or a registry hook, and see that the task is ended. A Refusal carries the message for the
 * caller to show; nullopt means that the command ran or stopped without one. Most refusals come
 * before taskBegin and leave no task open; the later ones in the reversal end it themselves. Login
 * and grade are shared with the rest of the program and are changed in place.
 */
#include "setup/categorycommands.h"

#include "platform/core/log.h"
#include "setup/categoryenv.h"
#include "setup/categorystore.h"
#include "setup/categoryopen.h"
#include "setup/newgrade.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menustates.h"
#include "shell/statustexts.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

using Icon = shell::Notifier::Icon;

const QString kTitle = u"工资管理"_s;
const QString kReverseTitle = u"反结账"_s;

Refusal refuse(const QString& text, Icon icon, const QString& title = kTitle)
{
    return Refusal{text, icon, title};
}

// A question the database could not answer counts as no; the reason goes to the log.
bool yes(const Result<bool>& answer, const QString& question)
{
    return answerOr(answer, false, lcSetup(), question);
}

} // namespace

// The months must be closed without a gap: after month 4 only month 5 passes. With nothing closed
// yet (0), the start period passes as well, so a category that starts in period 3 can close month
// 3 first.
bool monthFollowsLastClosed(int lastMonth, int startPeriod, int month)
{
    return lastMonth == month - 1 || (lastMonth == 0 && month == startPeriod);
}

QString monthAheadOfClosingText()
{
    return u"该工资类别业务日期月份超前，请重新选择业务日期！"_s;
}

CategoryCommands::CategoryCommands(CategoryEnv& env, CommandSite site)
    : m_env(env)
    , m_site(std::move(site))
{
}

// No registry, or a hook that nobody answers, counts as not loaded.
bool CategoryCommands::allocationDetailLoaded() const
{
    return m_site.registry && m_site.registry->call(shell::hooks::AllocationDetailLoaded).value_or(false);
}

// Empty means that it could not be found out, and deleteCategory and monthEnd both stop on it.
// Without a callback the answer is a plain no.
std::optional<bool> CategoryCommands::otherRun() const
{
    return m_site.otherRunInAccount ? m_site.otherRunInAccount() : std::optional<bool>(false);
}

CommandOutcome CategoryCommands::newCategory()
{
    if (!m_env.db || !m_env.login)
        return std::nullopt;
    // The offer is made only when there are no departments. If it yields none, the command ends
    // without a Refusal; messages on the way go straight to the notifier.
    if (!hasDepartments(*m_env.db) && !departmentsAfterOffer(m_env, [this](const QString& text) {
            if (m_env.notifier)
                m_env.notifier->notify(text, Icon::Critical, kTitle);
        }))
        return std::nullopt;
    if (payrollClosedInLedger(*m_env.db, m_env.login->giPeriod))
        return refuse(monthClosedText(), Icon::Critical);
    if (!m_env.taskBegin(u"WA01011"_s))
        return std::nullopt;
    if (m_site.showNewCategory)
        m_site.showNewCategory();
    // The task ends as soon as showNewCategory returns, so that call has to last as long as its
    // window.
    m_env.taskEnd(u"WA01011"_s);
    return std::nullopt;
}

CommandOutcome CategoryCommands::openCategory()
{
    if (!m_env.login)
        return std::nullopt;
    if (allocationDetailLoaded())
        return refuse(u"工资分摊未退出， 不能删除！"_s, Icon::Information);
    if (!m_env.taskBegin(u"WA01012"_s))
        return std::nullopt;
    // The mode is set in the shared login before the window is shown, and passed to it as well: 1
    // for opening, 0 in deleteCategory.
    m_env.login->giGradeDlgMode = 1;
    if (m_site.showOpenOrDelete)
        m_site.showOpenOrDelete(1);
    m_env.taskEnd(u"WA01012"_s);
    return std::nullopt;
}

CommandOutcome CategoryCommands::closeCategory()
{
    if (allocationDetailLoaded())
        return refuse(u"工资分摊未退出， 无法关闭工资类别！"_s, Icon::Information);
    if (m_site.registry)
        m_site.registry->call(shell::hooks::UnloadTableList);
    ReturnToAccountRow(m_env);
    if (m_env.setMainCaption)
        m_env.setMainCaption(u"工资 V1.0"_s);
    if (m_env.setPanelText && m_env.login)
        m_env.setPanelText(1, shell::accountPanelText(m_env.login->gcAccId, m_env.login->gcAccountName));
    if (m_env.menus)
        m_env.menus->SetNoGradeMenus();
    // Comes after SetNoGradeMenus so that the state of this item is the one set here.
    m_env.setMenu(u"mnuNew"_s, true);
    return std::nullopt;
}

CommandOutcome CategoryCommands::deleteCategory()
{
    if (!m_env.db || !m_env.login)
        return std::nullopt;
    // Unanswered counts as in use: a deletion must not meet another run.
    const std::optional<bool> other = otherRun();
    if (!other || *other)
        return refuse(u"有用户正在使用本账套，不能删除。 "_s, Icon::Critical);
    if (!m_env.taskBegin(u"WA01013"_s))
        return std::nullopt;
    shell::LoginContext& login = *m_env.login;
    login.giGradeDlgMode = 0;
    if (m_site.showOpenOrDelete)
        m_site.showOpenOrDelete(0);

    // Every category left has closed the business month: so has payroll.
    CategoryStore store(*m_env.db);
    // The first question is needed because with no category left none is behind either, and an
    // empty list must not count as a closed month. The check runs whenever the window returns,
    // whether or not something was deleted.
    if (yes(store.hasPayrollCategories(), u"categories left"_s)
        && !yes(store.hasCategoryBehindMonth(login.giMonth), u"categories behind the month"_s)) {
        // The portal is told only after the ledger has taken the mark.
        const Status closed = store.markPayrollClosedInLedger(login.giPeriod);
        if (!closed.ok())
            logged(lcSetup(), closed.error(), u"closing the payroll month in the ledger"_s);
        else if (m_env.portalParameter)
            m_env.portalParameter(202, login.giPeriod);
    }
    m_env.taskEnd(u"WA01013"_s);
    return std::nullopt;
}

CommandOutcome CategoryCommands::monthEnd()
{
    if (!m_env.db || !m_env.login || !m_env.grade)
        return std::nullopt;
    shell::LoginContext& login = *m_env.login;
    shell::Grade& grade = *m_env.grade;
    // Decided from the closed month as it is now, not as the log-on read it.
    if (const Result<shell::ClosedMonth> closed = shell::readClosedMonth(*m_env.db, grade.cWjGradeNum); closed.ok()) {
        // Grade and login both keep the closed month and are set together so they agree. If the
        // read fails, both keep their earlier values and the checks below use those.
        grade.iLastMonth = login.giLastMonth = closed->month;
        grade.iLastYear = login.giLastYear = closed->year;
    } else {
        logged(lcSetup(), closed.error(), u"closed month of "_s + grade.cWjGradeNum);
    }
    // With no category open (in single-category mode: in period 12) the
    // dialog carries the year-end, which checks the categories itself.
    const bool yearEnd = !login.gbGradeOpen || (login.gbOnlyGrade && login.giPeriod >= 12);
    // A month up to the last closed one is refused: with month 5 closed, 5 and 4 are, while 6 goes
    // on to the next check.
    if (!yearEnd && grade.iLastMonth >= login.giMonth)
        return refuse(shell::monthAlreadyClosedText(), Icon::Information);
    if (!yearEnd) {
        const std::optional<shell::AccountRow> row = shell::readAccountRow(*m_env.db, grade.cWjGradeNum);
        // Without a valid start date this is 0, which matches no month; a category with nothing
        // closed then passes only for month 1.
        const int startPeriod =
            row && m_env.calendar && row->dStart_time.isValid() ? m_env.calendar->periodOfDate(row->dStart_time) : 0;
        if (!monthFollowsLastClosed(grade.iLastMonth, startPeriod, login.giMonth))
            return refuse(monthAheadOfClosingText(), Icon::Information);
        CategoryStore store(*m_env.db);
        // A failed query ends in a refusal here. The question about paid rows further down
        // defaults to true for the same end: with no totals and no answer the month is not closed.
        if (!yes(store.hasPersons(grade.cWjGradeNum), u"persons of the category"_s))
            return refuse(u"没有人员不能进行月末处理。"_s, Icon::Critical);
        // A month nobody is paid in has nothing to sum: its summary is empty
        // once summed, and the month's gate refuses one that still stands.
        if (!yes(store.hasMonthTotals(grade.cWjGradeNum, login.giMonth), u"totals of the month"_s)
            && answerOr(store.hasPaidRows(grade.cWjGradeNum, login.giMonth), true, lcSetup(),
                        u"paid rows of the month"_s))
            return refuse(u"没有汇总数不能进行月末处理。"_s, Icon::Critical);
    }
    // Reached only with a category open outside single-category mode, since that mode counts
    // period 12 as year-end above.
    if (!yearEnd && login.giPeriod >= 12)
        return refuse(u"请进行结转上年数据操作。  "_s, Icon::Information);
    // Unregistered guards pass: the month-end window checks again.
    if (!yearEnd && m_site.registry) {
        // A guard that says no ends the command without a Refusal, so nothing is shown from here.
        if (!m_site.registry->call(shell::hooks::MonthVouched).value_or(true))
            return std::nullopt;
    }
    const std::optional<bool> other = otherRun();
    // Not knowing and knowing of another run both refuse, with different texts; only the second
    // can name the workstation.
    if (!other)
        return refuse(u"无法进行此项操作。  "_s, Icon::Critical);
    if (*other) {
        const QString station = m_site.otherRunStation ? m_site.otherRunStation() : QString();
        return refuse(u"有用户正在使用本账套，不能进行月末处理。"_s
                          + (station.isEmpty() ? u" "_s : u"（工作站：%1）"_s.arg(station)),
                      Icon::Critical);
    }
    if (!m_env.taskBegin(u"WA0111"_s))
        return std::nullopt;
    if (m_site.registry)
        m_site.registry->call(hooks::EndOfMonthProcess);
    m_env.taskEnd(u"WA0111"_s);
    return std::nullopt;
}

CommandOutcome CategoryCommands::reverseMonthEnd()
{
    if (!m_env.db || !m_env.login || !m_env.calendar)
        return std::nullopt;
    const shell::LoginContext& login = *m_env.login;
    if (!login.gbOnlyGrade && login.gbGradeOpen)
        return refuse(u"在进行此操作前，请关闭所有工资类别！"_s, Icon::Information);
    // The status bar shows the business date; its period is the one reversed into.
    const int period = m_env.calendar->periodOfDate(login.bizDate());
    CategoryStore store(*m_env.db);
    // A ledger that is used and has closed the period before the one reversed into.
    const auto closedBefore = [&](const QString& subsystem, CategoryStore::Ledger ledger) {
        // A subsystem without a valid start date is not in use and cannot block. Otherwise,
        // reversing in period 6 asks whether it has closed period 5.
        const QDate start = m_site.subsystemStart ? m_site.subsystemStart(subsystem) : QDate();
        return start.isValid()
            && yes(store.ledgerClosed(ledger, period - 1, m_env.calendar->periodOfDate(start)), u"ledger closing"_s);
    };
    if (closedBefore(u"GL"_s, CategoryStore::Ledger::General))
        return refuse(u"总账系统已结账，不能进行反结账处理！"_s, Icon::Critical, kReverseTitle);
    if (closedBefore(u"CA"_s, CategoryStore::Ledger::Cost))
        return refuse(u"成本系统已结账，不能进行反结账处理！"_s, Icon::Critical, kReverseTitle);
    if (yes(store.hasSummaryData(period), u"summary data of the month"_s))
        return refuse(u"已进行工资类别汇总的月份不能进行反结账处理!"_s, Icon::Critical, kReverseTitle);
    if (!m_env.taskBegin(u"WA0113"_s))
        return std::nullopt;
    // Built once because two branches below return it, each after ending the task that has just
    // begun.
    const Refusal notThisMonth = refuse(u"当前月份数据不能进行反结账处理！"_s, Icon::Critical, kReverseTitle);
    // Period 1 has no earlier period in the year to go back to.
    if (period == 1) {
        m_env.taskEnd(u"WA0113"_s);
        return notThisMonth;
    }
    // With several categories the chooser takes over, and the check of category "001" below is for
    // single-category mode only.
    if (!login.gbOnlyGrade) {
        // The reversal windows end the task themselves; without one it ends here.
        if (!m_site.registry || !m_site.registry->call(hooks::ReverseGradeChooser))
            m_env.taskEnd(u"WA0113"_s);
        return std::nullopt;
    }
    const std::optional<shell::AccountRow> row = shell::readAccountRow(*m_env.db, u"001"_s);
    // With month 5 closed last, period 6 passes and period 7 is refused. The category's own start
    // period is refused too, as nothing was closed before it.
    if (!row || period > row->grade.iLastMonth + 1 || period == m_env.calendar->periodOfDate(row->dStart_time)) {
        m_env.taskEnd(u"WA0113"_s);
        return notThisMonth;
    }
    // The task passes to the window here as well; it is ended on the spot only when nothing took
    // the hook, or it would stay open.
    if (!m_site.registry || !m_site.registry->call(hooks::ReSettle))
        m_env.taskEnd(u"WA0113"_s);
    return std::nullopt;
}

} // namespace wj::setup
