/*
 * Turns portal function ids and menu names into calls on registered window hooks or on windows
 * already open. CallExec looks an id up in the route table and either shows a table or analysis
 * directly or passes a menu name to Run, which finds the handler member for it. Handlers that work
 * under a task check that the window is registered before they begin it; some end the task here,
 * others return with it still held. The handlers share the run state, the current category, the
 * menu states and the page edit settings that sorting fills in.
 */
#include "shell/dispatch.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/payrolldata.h"
#include "shell/popuptargets.h"
#include "shell/portalports.h"

#include <QHash>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;
using Icon = Notifier::Icon;

namespace {

const QString kTitle = u"工资管理"_s;

// A default Route is Ignored, so looking up an id that is not in the table yields one that does
// nothing. tableKind serves both Table and Analysis routes; menu is filled only for Menu routes.
struct Route
{
    enum class Kind { Ignored, Menu, Table, Analysis };
    Kind kind = Kind::Ignored;
    QString menu;
    int tableKind = 0;
    QString tableName;
};

const QHash<QString, Route>& routes()
{
    static const QHash<QString, Route> table = [] {
        QHash<QString, Route> r;
        const auto menu = [&r](const QString& id, const QString& item) {
            r.insert(id, Route{Route::Kind::Menu, item, 0, {}});
        };
        const auto fixed = [&r](const QString& id, int kind, const QString& name) {
            r.insert(id, Route{Route::Kind::Table, {}, kind, name});
        };
        const auto analysis = [&r](const QString& id, int kind) {
            r.insert(id, Route{Route::Kind::Analysis, {}, kind, {}});
        };
        menu(u"WA0202"_s, u"mnuPageSetup"_s);
        // The number is what ShowWjB1 receives and does not follow the order of the ids: WA00001
        // carries 3. Analysis routes number their kinds separately, so 4 occurs once as a table
        // and once as an analysis.
        fixed(u"WA00001"_s, 3, u"部门工资汇总表"_s);
        fixed(u"WA00002"_s, 9, u"工资变动汇总表"_s);
        fixed(u"WA00003"_s, 8, u"工资变动明细表"_s);
        fixed(u"WA00004"_s, 0, u"工资发放签名表"_s);
        fixed(u"WA00005"_s, 1, u"工资发放条"_s);
        fixed(u"WA00006"_s, 4, u"人员类别汇总表"_s);
        fixed(u"WA00007"_s, 5, u"条件汇总表"_s);
        fixed(u"WA00008"_s, 7, u"条件明细表"_s);
        fixed(u"WA00009"_s, 6, u"条件统计表"_s);
        fixed(u"WA00010"_s, 2, u"工资卡"_s);
        menu(u"WA0106"_s, u"mnuAuthSet"_s);
        analysis(u"WA00011"_s, 4);
        analysis(u"WA00012"_s, 2);
        analysis(u"WA00013"_s, 7);
        analysis(u"WA00014"_s, 6);
        analysis(u"WA00015"_s, 8);
        analysis(u"WA00016"_s, 0);
        analysis(u"WA00017"_s, 3);
        analysis(u"WA00018"_s, 1);
        analysis(u"WA00019"_s, 5);
        menu(u"WA01011"_s, u"mnuNew"_s);
        menu(u"WA01012"_s, u"mnuOpen"_s);
        menu(u"WA01014"_s, u"mnuClose"_s);
        menu(u"WA01013"_s, u"mnuRelease"_s);
        menu(u"WA0102"_s, u"mnuAppendSet"_s);
        menu(u"WA0103"_s, u"mnuGradeSet"_s);
        menu(u"WA0104"_s, u"mnuItemSet"_s);
        menu(u"WA0105"_s, u"mnuBNameSet"_s);
        menu(u"WA0201"_s, u"mnuDeptSel"_s);
        menu(u"WA0301"_s, u"mnuPsn"_s);
        menu(u"WA011201"_s, u"mnuMainTain"_s);
        menu(u"WA0302"_s, u"mnuDataChange"_s);
        menu(u"WA0303"_s, u"mnuMoney"_s);
        menu(u"WA0304"_s, u"mnuSDS"_s);
        menu(u"WA04013"_s, u"mnuPay"_s);
        menu(u"WA0305"_s, u"mnuBankSend"_s);
        menu(u"WA0306"_s, u"mnuFT"_s);
        menu(u"WA0111"_s, u"mnuMonthHandle"_s);
        menu(u"WA0113"_s, u"mnuReSettle"_s);
        menu(u"WA04018"_s, u"mnuTableManager"_s);
        menu(u"WA04011"_s, u"mnuReport"_s);
        menu(u"WA04012"_s, u"MWjFxb"_s);
        menu(u"WA05"_s, u"mnuPZFind"_s);
        menu(u"WA0107"_s, u"mnuPsnCopy"_s);
        menu(u"WA0108"_s, u"mnuGather"_s);
        menu(u"WA0307"_s, u"mnuDataReceive"_s);
        // Accepted and doing nothing: "WA501", "CloseMe", "WA0115", "WA0116",
        // "WA0117", "WA502", "WA503", "WA0118", "WA0602" fall to the default.
        return r;
    }();
    return table;
}

bool isLocalCurrency(const Grade& grade, const Session& login)
{
    // Looks for the local currency name anywhere in the category's money text, whatever the case,
    // so extra text around the name does not make the category a foreign currency one.
    // jobAvailable and runMessageJob both decide by this test and must keep doing so, or the
    // window checked would not be the window opened.
    return grade.cMoney.contains(login.gcLocalCurName, Qt::CaseInsensitive);
}

bool isCategoryCommand(const QString& id)
{
    // These are the ids that routes() maps to mnuNew, mnuOpen, mnuClose and mnuRelease; the two
    // lists have to change together.
    return id == u"WA01011"_s || id == u"WA01012"_s || id == u"WA01014"_s || id == u"WA01013"_s;
}

} // namespace

// The arguments are kept by the dispatcher for its whole life, so the objects behind them must
// outlive it. The database, the task service and the chooser test are not given here, which is why
// the code tests each of them before use.
Dispatcher::Dispatcher(MenuStates& menus, WindowRegistry& registry, const Session& session, RunState& state, Grade& grade,
                       Notifier& notifier)
    : m_menus(menus), m_registry(registry), m_session(session), m_state(state), m_grade(grade), m_notifier(notifier)
{
}

QString Dispatcher::menuOfFunction(const QString& functionId)
{
    // Comes back empty both for an unknown id and for one that opens a table or an analysis.
    return routes().value(functionId).menu;
}

std::optional<Dispatcher::FixedTable> Dispatcher::fixedTableOf(const QString& functionId)
{
    const Route r = routes().value(functionId);
    if (r.kind != Route::Kind::Table)
        return std::nullopt;
    return FixedTable{r.tableKind, r.tableName};
}

std::optional<int> Dispatcher::analysisKindOf(const QString& functionId)
{
    const Route r = routes().value(functionId);
    // The optional is needed because 0 is a real kind: WA00016 maps to it, so 0 could not also
    // mean "no analysis".
    if (r.kind != Route::Kind::Analysis)
        return std::nullopt;
    return r.tableKind;
}

QStringList Dispatcher::reachableHooks()
{
    using namespace hooks;
    // The hooks differ in type, so a generic lambda expands them as a pack and reads just their
    // names. The result is the same whether or not a window is registered for a hook, and a hook
    // newly called from this class has to be added by hand.
    return [](auto... hook) { return QStringList{hook.name.toString()...}; }(
        WaitMessage, NewGrade, OpenGrade, CloseGrade, DeleteGrade, MonthEnd, ReverseMonthEnd, PageSetup, Print,
        Preview, Trans, SortReportGrid, PersonnelList, PersonnelListVisible, RefreshPersonnelList, PersonCategories,
        AdditionalFields, BankNames, ItemSetup, OperatorRights, Options, GradeDepartments, DepartmentArchive,
        FillSingleGradeDepts, PayrollChange, PayrollChangeMenuState, CashList, Denominations, TaxReport,
        TaxReportForeign, Declaration, TaxMonth, TaxMonthForeign, BankPayout, BankFormat, Allocation, DataInterface,
        PersonCopy, GradeSummary, UnloadTableList, TableList, TableManager, PrepareAnalysisList, AnalysisList,
        VoucherQuery, ChangeBusinessDate, AccountingCalendar, About, Browser, InitWjbDefs, ShowWjB1, InitAnalysis,
        ShowAnalysis, CheckCalcDone, MonthVouched, GetAuthList, PageEdit, Notebook, Calculator, ReLogin);
}

void Dispatcher::CallExec(const QString& functionId)
{
    // A bad date or an open chooser drops the command without a message. These two tests sit here
    // and not in Run, so a caller that goes to Run directly does not pass through them.
    if (m_state.gbDateBad)
        return;
    if (m_chooserOpen && m_chooserOpen())
        return;

    const Route route = routes().value(functionId);
    switch (route.kind) {
    case Route::Kind::Ignored:
        return;
    case Route::Kind::Menu:
        // In single-category mode the portal may still send the category
        // commands; the hidden items must refuse them.
        if (singleGrade() && isCategoryCommand(functionId))
            m_menus.model().setEnabled(route.menu, false);
        // Asked after the disabling above, so that the answer can take it into account.
        if (m_menus.CanRunMenu(route.menu))
            Run(route.menu);
        return;
    case Route::Kind::Table:
        // Registration is tested first: hasRight shows a refusal, and the operator should not be
        // told about rights to a window that cannot open. The right is asked for the id itself, so
        // each table has its own.
        if (!m_registry.has(hooks::ShowWjB1) || !hasRight(functionId))
            return;
        m_registry.call(hooks::InitWjbDefs);
        m_registry.call(hooks::ShowWjB1, route.tableKind, route.tableName);
        return;
    case Route::Kind::Analysis:
        if (!m_registry.has(hooks::ShowAnalysis) || !hasRight(functionId))
            return;
        // An initialisation that gives no answer counts as a yes; just an explicit false keeps the
        // analysis from being shown.
        if (m_registry.call(hooks::InitAnalysis).value_or(true))
            m_registry.call(hooks::ShowAnalysis, AnalysisRequest{route.tableKind, {}});
        return;
    }
}

// Every menu name that routes() can yield needs an entry here, otherwise Run returns false and the
// portal command has no effect. The map is built on the first call and shared by all dispatchers.
const QHash<QString, Dispatcher::Handler>& Dispatcher::handlers()
{
    static const QHash<QString, Handler> table = {
        {u"mnuPsn"_s, &Dispatcher::mnuPsn},
        {u"mnuGradeSet"_s, &Dispatcher::mnuGradeSet},
        {u"mnuAppendSet"_s, &Dispatcher::mnuAppendSet},
        {u"mnuBNameSet"_s, &Dispatcher::mnuBNameSet},
        {u"mnuItemSet"_s, &Dispatcher::mnuItemSet},
        {u"mnuAuthSet"_s, &Dispatcher::mnuAuthSet},
        {u"mnuMainTain"_s, &Dispatcher::mnuMainTain},
        {u"mnuDeptSel"_s, &Dispatcher::mnuDeptSel},
        {u"mnuDataChange"_s, &Dispatcher::mnuDataChange},
        {u"mnuMoney"_s, &Dispatcher::mnuMoney},
        {u"mnuSDS"_s, &Dispatcher::mnuSDS},
        {u"mnuBankSend"_s, &Dispatcher::mnuBankSend},
        {u"mnuFT"_s, &Dispatcher::mnuFT},
        {u"mnuPay"_s, &Dispatcher::mnuPay},
        {u"mnuDataReceive"_s, &Dispatcher::mnuDataReceive},
        {u"mnuPsnCopy"_s, &Dispatcher::mnuPsnCopy},
        {u"mnuGather"_s, &Dispatcher::mnuGather},
        {u"mnuTableManager"_s, &Dispatcher::mnuTableManager},
        {u"mnuReport"_s, &Dispatcher::mnuReport},
        {u"MWjFxb"_s, &Dispatcher::MWjFxb},
        {u"mnuPZFind"_s, &Dispatcher::mnuPZFind},
        {u"mnuChangeTime"_s, &Dispatcher::mnuChangeTime},
        {u"mnuReLogin"_s, &Dispatcher::mnuReLogin},
        {u"mnuCalen"_s, &Dispatcher::mnuCalen},
        {u"mnuAbout"_s, &Dispatcher::mnuAbout},
        {u"mnuWeb"_s, &Dispatcher::mnuWeb},
        {u"mnuNoteBook"_s, &Dispatcher::mnuNoteBook},
        {u"mnuCalc"_s, &Dispatcher::mnuCalc},
        {u"mnuNew"_s, &Dispatcher::mnuNew},
        {u"mnuOpen"_s, &Dispatcher::mnuOpen},
        {u"mnuClose"_s, &Dispatcher::mnuClose},
        {u"mnuRelease"_s, &Dispatcher::mnuRelease},
        {u"mnuMonthHandle"_s, &Dispatcher::mnuMonthHandle},
        {u"mnuReSettle"_s, &Dispatcher::mnuReSettle},
        {u"mnuPageSetup"_s, &Dispatcher::mnuPageSetup},
        {u"mnuPrint"_s, &Dispatcher::mnuPrint},
        {u"mnuPreview"_s, &Dispatcher::mnuPreview},
        {u"mnuTrans"_s, &Dispatcher::mnuTrans},
        {u"mnuAddPsn"_s, &Dispatcher::mnuAddPsn},
        {u"mnuDelPsn"_s, &Dispatcher::mnuDelPsn},
        {u"mnuPsnEdit"_s, &Dispatcher::mnuPsnEdit},
        {u"mnuPsnRefresh"_s, &Dispatcher::mnuPsnRefresh},
        {u"mnuItemSet1"_s, &Dispatcher::mnuItemSet1},
        {u"mnuCount"_s, &Dispatcher::mnuCount},
        {u"mnuItemFilter"_s, &Dispatcher::mnuItemFilter},
        {u"mnuRefresh"_s, &Dispatcher::mnuRefresh},
        {u"mnuDynCal"_s, &Dispatcher::mnuDynCal},
        {u"mnuDoSum"_s, &Dispatcher::mnuDoSum},
        {u"mnuPageEdit"_s, &Dispatcher::mnuPageEdit},
        {u"mnuSortPsnAsc"_s, &Dispatcher::mnuSortPsnAsc},
        {u"mnuSortPsnDes"_s, &Dispatcher::mnuSortPsnDes},
        {u"mnuSortNameAsc"_s, &Dispatcher::mnuSortNameAsc},
        {u"mnuSortNameDes"_s, &Dispatcher::mnuSortNameDes},
        {u"mnuSortDeptAsc"_s, &Dispatcher::mnuSortDeptAsc},
        {u"mnuSortDeptDes"_s, &Dispatcher::mnuSortDeptDes},
        {u"mnuSortAsc"_s, &Dispatcher::mnuSortAsc},
        {u"mnuSortDes"_s, &Dispatcher::mnuSortDes},
        {u"mnuSortFix1Asc"_s, &Dispatcher::mnuSortFix1Asc},
        {u"mnuSortFix1Des"_s, &Dispatcher::mnuSortFix1Des},
        {u"mnuSortFix2Asc"_s, &Dispatcher::mnuSortFix2Asc},
        {u"mnuSortFix2Des"_s, &Dispatcher::mnuSortFix2Des},
        {u"mnuSortTableAsc"_s, &Dispatcher::mnuSortTableAsc},
        {u"mnuSortTableDes"_s, &Dispatcher::mnuSortTableDes},
        {u"mnuSelMoney"_s, &Dispatcher::mnuSelMoney},
        {u"MWjPSbb"_s, &Dispatcher::MWjPSbb},
        {u"MWjPSlb"_s, &Dispatcher::MWjPSlb},
        {u"MWjBankDf"_s, &Dispatcher::MWjBankDf},
        {u"MWjBankfile"_s, &Dispatcher::MWjBankfile},
        {u"MWjBankDisk"_s, &Dispatcher::MWjBankDisk},
        {u"mnuZD"_s, &Dispatcher::mnuZD},
        {u"mnuKMSet"_s, &Dispatcher::mnuKMSet},
        {u"mnuJKAddPsn"_s, &Dispatcher::mnuJKAddPsn},
        {u"mnuJKDelPsn"_s, &Dispatcher::mnuJKDelPsn},
        {u"mnuDataIn"_s, &Dispatcher::mnuDataIn},
        {u"mnuDateOut"_s, &Dispatcher::mnuDateOut},
    };
    return table;
}

bool Dispatcher::Run(const QString& menuName)
{
    // A name that is missing from the map gives a null member pointer, which the next line tests.
    const Handler h = handlers().value(menuName);
    if (!h)
        return false;
    // The command and the window it opens decide from the closed month as it
    // is now: another workstation may have closed or reopened one meanwhile.
    if (m_db && &m_grade == &m_state.gGrade)
        if (const Status read = refreshClosedMonth(*m_db, m_state); !read.ok())
            qCWarning(lcShell).noquote() << "closed month of" << m_grade.cWjGradeNum << "not read:" << read.error().text();
    (this->*h)();
    // True says that a handler was found and called, not that it did its work: a handler may have
    // refused for want of a right, a task or data.
    return true;
}

// --- helpers -----------------------------------------------------------------

bool Dispatcher::begin(const QString& task)
{
    // TaskBegin checks the right and shows its own refusal.
    return m_tasks && m_tasks->TaskBegin(task);
}

void Dispatcher::end(const QString& task)
{
    if (m_tasks)
        m_tasks->TaskEnd(task);
}

bool Dispatcher::hasRight(const QString& functionId)
{
    // Without a task service the answer is no, and silently so. With one, a refusal has already
    // been shown when this returns false, so callers just return and add no message of their own.
    if (!m_tasks)
        return false;
    if (m_tasks->HasRight(functionId))
        return true;
    notify(u"您没有执行此项功能的权限！"_s, Icon::Warning, kTitle);
    return false;
}

void Dispatcher::notify(const QString& text, Icon icon, const QString& title)
{
    m_notifier.notify(text, icon, title);
}

bool Dispatcher::localCurrency() const
{
    return isLocalCurrency(m_grade, m_session);
}

bool Dispatcher::singleGrade() const
{
    return m_state.gbOnlyGrade;
}

void Dispatcher::modal(const QString& task, Hook<void()> window)
{
    // The order matters: begin comes last, so a missing window leaves no task open. The task is
    // ended as soon as the call returns, so this suits windows that have finished their work by
    // then.
    if (!m_registry.has(window) || !begin(task))
        return;
    m_registry.call(window);
    end(task);
}

void Dispatcher::besidePersonnelList(const QString& task, Hook<void()> window)
{
    if (!m_registry.has(window))
        return;
    // An open personnel list keeps its task while the dialog runs beside it:
    // given up, another workstation could open the list meanwhile, and this
    // one would go on editing without it.
    const StepTask step(m_tasks, task);
    // The step is bound to this scope and so lives until the personnel list has been refreshed;
    // ending it by hand before that would change what the list is refreshed under.
    if (!m_tasks || !step.held())
        return;
    m_registry.call(window);
    refreshPersonnelList();
}

void Dispatcher::refreshPersonnelList()
{
    // Each of these settings names or clears what the list shows (its categories,
    // departments, accounts, additional fields): a saved change shows at once.
    if (m_registry.call(hooks::PersonnelListVisible).value_or(false))
        m_registry.call(hooks::RefreshPersonnelList);
}

void Dispatcher::withRight(const QString& menuName, Hook<void()> window)
{
    if (!m_registry.has(window))
        return;
    // A menu name with no portal id has no right to ask for, and its window opens without a check.
    const QString id = MenuStates::portalFunctionId(menuName);
    if (!id.isEmpty() && !hasRight(id))
        return;
    m_registry.call(window);
}

// --- setting commands --------------------------------------------------------

void Dispatcher::mnuPsn()
{
    // The task is begun here but not ended: it is still held when this method returns, in contrast
    // to modal, which ends it after the call.
    if (!m_registry.has(hooks::PersonnelList) || !begin(u"WA0301"_s))
        return;
    m_menus.LockExclusiveMenus(u"Person"_s);
    m_registry.call(hooks::PersonnelList);
}

void Dispatcher::mnuGradeSet()
{
    besidePersonnelList(u"WA0103"_s, hooks::PersonCategories);
}

void Dispatcher::mnuAppendSet()
{
    besidePersonnelList(u"WA0102"_s, hooks::AdditionalFields);
}

void Dispatcher::mnuBNameSet()
{
    besidePersonnelList(u"WA0105"_s, hooks::BankNames);
}

void Dispatcher::mnuItemSet()
{
    // The same window runs under one of two tasks, chosen by whether a category is open, so the
    // right checked differs as well.
    modal(m_state.gbGradeOpen ? u"WA0202"_s : u"WA0104"_s, hooks::ItemSetup);
}

void Dispatcher::mnuAuthSet()
{
    modal(u"WA0114"_s, hooks::OperatorRights);
}

void Dispatcher::mnuMainTain()
{
    modal(u"WA0112"_s, hooks::Options);
}

void Dispatcher::mnuDeptSel()
{
    // There are two ways through. With several categories and one open, the operator picks that
    // category's departments. Otherwise the department archive is edited, and in single-category
    // mode the category's departments are then filled again from it.
    const bool single = singleGrade();
    if (!single && m_state.gbGradeOpen) {
        modal(u"WA0201"_s, hooks::GradeDepartments);
        refreshPersonnelList();
        return;
    }
    if (!m_registry.has(hooks::DepartmentArchive))
        return;
    // The single category's departments are rebuilt from the archive; the refill
    // clears and refills them in one transaction, so that a failure keeps the old ones.
    if (single && !m_registry.has(hooks::FillSingleGradeDepts))
        return;
    if (!begin(u"AS021"_s))
        return;
    m_registry.call(hooks::DepartmentArchive);
    // Must follow the archive window, as it works from what was saved there, and must come before
    // end, so that edit and refill fall under one task.
    if (single)
        m_registry.call(hooks::FillSingleGradeDepts);
    end(u"AS021"_s);
    refreshPersonnelList();
}

// --- business commands -------------------------------------------------------

bool Dispatcher::jobAvailable(int job) const
{
    // The job numbers are the ones runMessageJob switches on. A job added there needs a case here
    // too, because an unknown number is reported as unavailable and its command would never start.
    switch (job) {
    case 4:
        return m_registry.has(hooks::PayrollChange);
    case 6:
        return m_registry.has(hooks::CashList);
    case 7:
        return m_registry.has(localCurrency() ? hooks::TaxReport : hooks::TaxReportForeign);
    case 14:
        return m_registry.has(hooks::Declaration);
    default:
        return false;
    }
}

void Dispatcher::waitJob(int job)
{
    // When the wait message hook does not take the job, it is run directly. The empty last
    // argument says that there is no message to take down, and runMessageJob allows for that.
    if (!m_registry.call(hooks::WaitMessage, job))
        runMessageJob(job, m_registry, m_session, m_grade, {});
}

void Dispatcher::mnuDataChange()
{
    // Persons who all left or stopped still have a month to sum empty and
    // close: only a category that never had a person is refused.
    if (!m_db || !hasPayrollRows(*m_db, m_grade.cWjGradeNum)) {
        notify(u"没有人员不能进行工资变动。"_s, Icon::Critical, kTitle);
        return;
    }
    // Reached only after the check for persons, so a refusal there has no task to give back.
    if (!jobAvailable(4) || !begin(u"WA0302"_s))
        return;
    waitJob(4);
    // Begins with false; true follows below only if the reversal item was enabled. That way the
    // window gives back an item that was really taken away and does not enable one that was off
    // before.
    m_registry.call(hooks::PayrollChangeMenuState, false);
    // Reversal must wait for the change window in single-category mode; the
    // window gives the item back when it closes.
    if (singleGrade() && m_menus.model().isEnabled(u"mnuReSettle"_s)) {
        m_registry.call(hooks::PayrollChangeMenuState, true);
        m_menus.model().setEnabled(u"mnuReSettle"_s, false);
        m_menus.SyncPortalMenu(u"mnuReSettle"_s, false);
    }
    m_menus.LockExclusiveMenus(u"Data"_s);
}

void Dispatcher::mnuMoney()
{
    if (!jobAvailable(6) || !begin(u"WA0303"_s))
        return;
    // The answer is not used, so this cannot stop the command, but it has to come before the job
    // that opens the windows. For job 6 those are the cash list and then the denominations.
    m_registry.call(hooks::CheckCalcDone);
    waitJob(6);
    m_menus.LockExclusiveMenus(u"Money"_s);
}

void Dispatcher::mnuSDS()
{
    // Chosen once and kept, so that the hook tested for registration is the one called at the end.
    // A category in local currency gets TaxMonth, another gets TaxMonthForeign.
    const auto window = localCurrency() ? hooks::TaxMonth : hooks::TaxMonthForeign;
    if (!m_registry.has(window) || !begin(u"WA0304"_s))
        return;
    m_menus.LockExclusiveMenus(u"SDS"_s);
    m_registry.call(hooks::CheckCalcDone);
    m_registry.call(window);
}

void Dispatcher::mnuBankSend()
{
    if (!m_db || !hasAnyBankName(*m_db)) {
        notify(u"请先设置银行名称。  "_s, Icon::Warning, kTitle);
        return;
    }
    if (!m_registry.has(hooks::BankPayout) || !begin(u"WA0305"_s))
        return;
    // The list shows whatever the gate says; no file leaves for a month it refuses.
    m_registry.call(hooks::MonthVouched);
    // True from the payout window means that no bank format is set up, and the format window is
    // then opened after it. No answer is taken as false.
    const bool noBankFormat = m_registry.call(hooks::BankPayout).value_or(false);
    if (noBankFormat)
        m_registry.call(hooks::BankFormat);
    m_menus.LockExclusiveMenus(u"Bank"_s);
}

void Dispatcher::mnuFT()
{
    if (!m_db || !hasAnyPerson(*m_db)) {
        notify(u"没有人员不能进行分摊。"_s, Icon::Critical, kTitle);
        return;
    }
    // A category in local currency needs no rate; one in another currency is refused until a rate
    // is found for it. Like the check for persons above, this comes before the task begins, so a
    // plain return is enough.
    if (!localCurrency()
        && !(m_db && categoryHasRate(*m_db, m_grade.cWjGradeNum))) {
        notify(u"没有设置外币汇率不能进行分摊。"_s, Icon::Critical, kTitle);
        return;
    }
    if (!m_registry.has(hooks::Allocation) || !begin(u"WA0306"_s))
        return;
    m_menus.LockExclusiveMenus(u"FT"_s);
    // The menus are already locked and the task is held at this point, so a refusal has to undo
    // both: the else branch ends the task and sets the category's menus again. No answer counts as
    // permission.
    if (m_registry.call(hooks::MonthVouched).value_or(true)) {
        m_registry.call(hooks::Allocation);
    } else {
        end(u"WA0306"_s);
        m_menus.SetGradeMenus();
    }
}

void Dispatcher::mnuPay()
{
    if (!jobAvailable(14) || !begin(u"WA04013"_s))
        return;
    m_registry.call(hooks::CheckCalcDone);
    // Within one year the month after the last one is still allowed. With iLastMonth at 5, month 6
    // passes, as 6 is not above 6, while month 7 is refused. The task was begun above, so this
    // exit has to end it.
    if (m_session.giAccYear >= m_grade.iLastYear && m_session.giMonth > m_grade.iLastMonth + 1) {
        notify(u"月份超前！当前月没有工资数据。"_s, Icon::Information, u"个人纳税所得申报表"_s);
        end(u"WA04013"_s);
        return;
    }
    waitJob(14);
}

void Dispatcher::mnuDataReceive()
{
    // Stricter than the check in mnuDataChange: the login month is asked for as well, so a
    // category whose rows do not count as active in that month is refused here although payroll
    // change would open.
    if (!m_db || !hasActivePayrollRows(*m_db, m_grade.cWjGradeNum, m_session.giMonth)) {
        notify(u"没有人员不能进行数据接口功能。"_s, Icon::Critical, kTitle);
        return;
    }
    if (!m_registry.has(hooks::DataInterface) || !begin(u"WA0307"_s))
        return;
    m_registry.call(hooks::DataInterface);
}

void Dispatcher::mnuPsnCopy()
{
    if (!m_registry.has(hooks::PersonCopy) || !begin(u"WA0107"_s))
        return;
    m_registry.call(hooks::PersonCopy);
}

void Dispatcher::mnuGather()
{
    if (!m_registry.has(hooks::GradeSummary))
        return;
    // The summary rewrites what the table list shows.
    m_registry.call(hooks::UnloadTableList);
    if (!begin(u"WA0108"_s))
        return;
    m_registry.call(hooks::GradeSummary);
}

// --- commands without a task -------------------------------------------------

void Dispatcher::mnuTableManager()
{
    withRight(u"mnuTableManager"_s, hooks::TableManager);
}

void Dispatcher::mnuReport()
{
    if (!m_registry.has(hooks::TableList) || !hasRight(u"WA04011"_s))
        return;
    // Unloaded first, so that the call after it does not simply bring back a list that was loaded
    // earlier.
    m_registry.call(hooks::UnloadTableList);
    m_registry.call(hooks::TableList);
}

void Dispatcher::MWjFxb()
{
    if (!m_registry.has(hooks::AnalysisList) || !hasRight(u"WA04012"_s))
        return;
    // As with InitAnalysis in CallExec, just an explicit false from the preparation stops the
    // list.
    if (m_registry.call(hooks::PrepareAnalysisList).value_or(true))
        m_registry.call(hooks::AnalysisList);
}

void Dispatcher::mnuPZFind()
{
    withRight(u"mnuPZFind"_s, hooks::VoucherQuery);
}

void Dispatcher::mnuChangeTime()
{
    m_registry.call(hooks::ChangeBusinessDate);
}

void Dispatcher::mnuReLogin()
{
    m_registry.call(hooks::ReLogin);
}

void Dispatcher::mnuCalen()
{
    m_registry.call(hooks::AccountingCalendar);
}

void Dispatcher::mnuAbout()
{
    m_registry.call(hooks::About);
}

void Dispatcher::mnuWeb()
{
    const std::optional<bool> shown = m_registry.call(hooks::Browser);
    // Two outcomes are kept apart: no answer at all passes silently, while a false from the
    // browser hook brings up the message.
    if (shown && !*shown)
        notify(u"本功能需要安装 Microsoft Internet Explorer 4.0或以上版本。  "_s, Icon::Warning, kTitle);
}

void Dispatcher::mnuNoteBook()
{
    m_registry.call(hooks::Notebook);
}

void Dispatcher::mnuCalc()
{
    m_registry.call(hooks::Calculator);
}

// The category commands do their own checks and tasks; closing a category
// and page setup begin none, so their right is asked here.
void Dispatcher::mnuNew()
{
    m_registry.call(hooks::NewGrade);
}

void Dispatcher::mnuOpen()
{
    m_registry.call(hooks::OpenGrade);
}

void Dispatcher::mnuClose()
{
    withRight(u"mnuClose"_s, hooks::CloseGrade);
}

void Dispatcher::mnuRelease()
{
    m_registry.call(hooks::DeleteGrade);
}

void Dispatcher::mnuMonthHandle()
{
    m_registry.call(hooks::MonthEnd);
}

void Dispatcher::mnuReSettle()
{
    m_registry.call(hooks::ReverseMonthEnd);
}

void Dispatcher::mnuPageSetup()
{
    withRight(u"mnuPageSetup"_s, hooks::PageSetup);
}

void Dispatcher::mnuPrint()
{
    m_registry.call(hooks::Print);
}

void Dispatcher::mnuPreview()
{
    m_registry.call(hooks::Preview);
}

void Dispatcher::mnuTrans()
{
    m_registry.call(hooks::Trans);
}

// --- pop-up commands ---------------------------------------------------------

void Dispatcher::mnuAddPsn()
{
    // The pop-up commands act on a window that is already open. target yields null when there is
    // none of the wanted type, and the command then does nothing and shows nothing. No task or
    // right is asked for here.
    if (auto* t = target<PersonnelListTarget>())
        t->Addpsn();
}

void Dispatcher::mnuDelPsn()
{
    if (auto* t = target<PersonnelListTarget>())
        t->Delpsn();
}

void Dispatcher::mnuPsnEdit()
{
    if (auto* t = target<PersonnelListTarget>())
        t->Editpsn();
}

void Dispatcher::mnuPsnRefresh()
{
    if (auto* t = target<PersonnelListTarget>())
        t->RefreshPsnGrid();
}

void Dispatcher::mnuItemSet1()
{
    if (auto* t = target<PayrollChangeTarget>())
        t->DoItemSetFunc();
}

void Dispatcher::mnuCount()
{
    if (auto* t = target<PayrollChangeTarget>())
        t->ReCalculate();
}

void Dispatcher::mnuItemFilter()
{
    if (auto* t = target<PayrollChangeTarget>())
        t->DoItemFilterFunc();
}

void Dispatcher::mnuRefresh()
{
    if (auto* t = target<PayrollChangeTarget>())
        t->DoDataRefresh();
}

void Dispatcher::mnuDynCal()
{
    // Only turns the check mark over. No window is called, so whatever depends on the setting has
    // to read it from the menu model.
    MenuModel& m = m_menus.model();
    m.setChecked(u"mnuDynCal"_s, !m.isChecked(u"mnuDynCal"_s));
}

void Dispatcher::mnuDoSum()
{
    auto* t = target<PayrollChangeTarget>();
    if (!t)
        return;
    // The buttons stay off while the sum runs, so that no second command can be started from them.
    // They are given back through the same pointer, so the window must still exist when DoSum
    // returns.
    t->setToolbarButtonsEnabled(false);
    t->DoSum();
    t->setToolbarButtonsEnabled(true);
}

void Dispatcher::mnuPageEdit()
{
    auto* change = target<PayrollChangeTarget>();
    // Page editing starts from the row selected in the payroll change window, so without that
    // window there is nothing to edit. The rights hook is required too, as both lists below come
    // from it.
    if (!change || !m_registry.has(hooks::GetAuthList))
        return;
    m_state.giPageEditMode = 2;
    m_pageEdit.currentRow = change->currentRow();
    // The flag selects the list: false asks for the items, true for the departments. Both are
    // fetched before either is judged; when neither allows anything, the operator is told about
    // the items only.
    const AuthList items = m_registry.call(hooks::GetAuthList, false).value_or(AuthList());
    const AuthList depts = m_registry.call(hooks::GetAuthList, true).value_or(AuthList());
    if (items.isNone()) {
        notify(u"没有访问任何项目的权限！"_s, Icon::Warning, kTitle);
        return;
    }
    if (depts.isNone()) {
        notify(u"没有访问任何部门的权限！"_s, Icon::Warning, kTitle);
        return;
    }
    // Only the rights and the row are renewed here. The sort field and mode in m_pageEdit remain
    // as sortBy or sortBySelected left them, so the page edit is given the order last chosen in
    // the grid.
    m_pageEdit.fieldDept = depts;
    m_pageEdit.fieldItem = items;
    // The change window calculates again after a page that wrote, and only
    // then: one closed with nothing saved leaves the month and its marks alone.
    ShowPageEdit();
}

void Dispatcher::ShowPageEdit()
{
    const std::optional<bool> shown = m_registry.call(hooks::PageEdit, m_pageEdit);
    // Just a definite false means that there was nobody to edit; a missing page edit window gives
    // no answer and no message.
    if (shown && !*shown)
        notify(u"没有可编辑的人员！"_s, Icon::Information, kTitle);
}

void Dispatcher::sortBy(const QString& field, int mode)
{
    auto* t = target<PayrollChangeTarget>();
    if (!t)
        return;
    // The grid is sorted and the same field and mode are stored for the page edit, so that both go
    // through the persons in one order. The callers pass mode 5 for ascending and 6 for
    // descending.
    t->DoSort(field, mode);
    m_pageEdit.strSort = field;
    m_pageEdit.strMode = QString::number(mode);
}

void Dispatcher::sortBySelected(bool ascending)
{
    auto* t = target<PayrollChangeTarget>();
    if (!t)
        return;
    const QString header = t->currentColumnHeader();
    // The person category column is no item: the grid sorts it, the page edit keeps its order.
    if (header == u"人员类别"_s) {
        // With an empty field name the window is left to sort by its selected column, as in the
        // general case further down.
        t->DoSort(QString(), ascending ? 5 : 6);
        return;
    }
    const auto item = t->itemByCaption(header);
    // A column whose header is no item's caption cannot be named for the page edit, so it is not
    // sorted at all.
    if (!item)
        return;
    // Items of style 0 use modes 3 and 4, all others 5 and 6. Sorting a style 0 item with id "12"
    // upwards calls DoSort with mode 3 and stores "F_12" and "3" for the page edit.
    const int mode = item->style == 0 ? (ascending ? 3 : 4) : (ascending ? 5 : 6);
    t->DoSort(QString(), mode);
    m_pageEdit.strSort = u"F_"_s + item->id;
    m_pageEdit.strMode = QString::number(mode);
}

void Dispatcher::mnuSortPsnAsc()
{
    sortBy(u"PSN"_s, 5);
}

void Dispatcher::mnuSortPsnDes()
{
    sortBy(u"PSN"_s, 6);
}

void Dispatcher::mnuSortNameAsc()
{
    sortBy(u"NAME"_s, 5);
}

void Dispatcher::mnuSortNameDes()
{
    sortBy(u"NAME"_s, 6);
}

void Dispatcher::mnuSortDeptAsc()
{
    sortBy(u"DEPT"_s, 5);
}

void Dispatcher::mnuSortDeptDes()
{
    sortBy(u"DEPT"_s, 6);
}

void Dispatcher::mnuSortAsc()
{
    sortBySelected(true);
}

void Dispatcher::mnuSortDes()
{
    sortBySelected(false);
}

// The report sort pop-up: 人员编号, 人员姓名 and the selected column.
void Dispatcher::mnuSortFix1Asc()
{
    // The first number is the direction, 1 for ascending and 2 for descending. The second is the
    // column: 0 and 1 for the two fixed ones, -1 for whichever column is selected.
    m_registry.call(hooks::SortReportGrid, 1, 0);
}

void Dispatcher::mnuSortFix1Des()
{
    m_registry.call(hooks::SortReportGrid, 2, 0);
}

void Dispatcher::mnuSortFix2Asc()
{
    m_registry.call(hooks::SortReportGrid, 1, 1);
}

void Dispatcher::mnuSortFix2Des()
{
    m_registry.call(hooks::SortReportGrid, 2, 1);
}

void Dispatcher::mnuSortTableAsc()
{
    m_registry.call(hooks::SortReportGrid, 1, -1);
}

void Dispatcher::mnuSortTableDes()
{
    m_registry.call(hooks::SortReportGrid, 2, -1);
}

void Dispatcher::mnuSelMoney()
{
    m_registry.call(hooks::Denominations);
}

void Dispatcher::MWjPSbb()
{
    if (auto* t = target<TaxReportTarget>())
        t->mnLM_Click();
}

void Dispatcher::MWjPSlb()
{
    if (auto* t = target<TaxReportTarget>())
        t->mnSLB_Click();
}

void Dispatcher::MWjBankDf()
{
    if (auto* t = target<BankPayoutTarget>())
        t->BBankset();
}

void Dispatcher::MWjBankfile()
{
    if (auto* t = target<BankPayoutTarget>())
        t->BFileset();
}

void Dispatcher::MWjBankDisk()
{
    if (auto* t = target<BankPayoutTarget>())
        t->BDataout();
}

void Dispatcher::mnuZD()
{
    if (auto* t = target<AllocationDetailTarget>())
        t->makeVoucher();
}

void Dispatcher::mnuKMSet()
{
    if (auto* t = target<AllocationDetailTarget>())
        t->showSubjectSettings();
}

void Dispatcher::mnuJKAddPsn()
{
    if (auto* t = target<InterfaceDataTarget>())
        t->BAddpsn();
}

void Dispatcher::mnuJKDelPsn()
{
    if (auto* t = target<InterfaceDataTarget>())
        t->BDelpsn();
}

void Dispatcher::mnuDataIn()
{
    if (auto* t = target<InterfaceDataTarget>())
        t->BDatain();
}

void Dispatcher::mnuDateOut()
{
    if (auto* t = target<InterfaceDataTarget>())
        t->BDataout();
}

// --- wait message jobs -------------------------------------------------------

QString messageJobText(int job)
{
    // Covers the same job numbers as runMessageJob; a job that is not listed has no text and gives
    // an empty string.
    switch (job) {
    case 4:
    case 6:
    case 7:
    case 14:
        return u"      系统正在载入数据，请等待...  "_s;
    default:
        return QString();
    }
}

void runMessageJob(int job, const WindowRegistry& registry, const Session& login, const Grade& grade,
                   const std::function<void()>& closeMessage)
{
    // Calling an empty std::function throws, and waitJob passes one when no message is up, so the
    // test is made here once for all the cases below.
    const auto close = [&closeMessage] {
        if (closeMessage)
            closeMessage();
    };
    switch (job) {
    case 4:
        // The message is closed only after the window call returns, so it stays up while the data
        // loads.
        registry.call(hooks::PayrollChange);
        close();
        return;
    case 6:
        registry.call(hooks::CashList);
        // Closed between the two windows: the message covers the loading of the cash list and is
        // gone before the denominations window comes up.
        close();
        registry.call(hooks::Denominations);
        return;
    case 7:
        // Picks by the same currency test as jobAvailable, so the window opened is the one whose
        // registration was checked.
        registry.call(isLocalCurrency(grade, login) ? hooks::TaxReport : hooks::TaxReportForeign);
        close();
        return;
    case 14:
        registry.call(hooks::Declaration);
        close();
        return;
    default:
        // An unknown job opens nothing but still closes the message, which would otherwise stay on
        // the screen.
        close();
        return;
    }
}

} // namespace wj::shell
