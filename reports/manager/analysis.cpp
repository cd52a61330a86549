/*
 * Loads what the salary analyses can choose from and leads a chosen kind to its window.
 * InitAnalysis checks the category step by step and fills an AnalysisSelection; its outcome
 * becomes a message through analysisReadyMessage. AnalysisDispatch then looks up the kind's
 * dialogs in analysisChain, lets them edit that same selection in turn, hides the caller, begins
 * the task and opens the window through registry hooks. It does not check that the load succeeded,
 * so InitAnalysis has to come first. A task that was begun is given back when no window opens.
 */
#include "reports/manager/analysis.h"

#include "platform/core/log.h"
#include "platform/db/condition.h"
#include "platform/db/suitedatabase.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/wjbopener.h"
#include "reports/manager/worktable.h"
#include "shell/notifier.h"
#include "shell/portalports.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kAnalysisTitle = u"工资分析表"_s;
const QString kTask = u"WA04012"_s;

// Logs the error and hands its text to the caller, who may pass a null reason. It returns the
// outcome so that a failed query can be left in one statement.
AnalysisReady failed(const Error& error, const QString& what, QString* reason)
{
    const Error e = logged(lcReports(), error, what);
    if (reason)
        *reason = e.text();
    return AnalysisReady::Failed;
}

// Resets what a load fills, so a refused load leaves no earlier lists behind.
void clearLists(AnalysisSelection& sel, const AnalysisLoadEnv& env)
{
    sel.gbTotalItemsSet = false;
    sel.gTotalAddItems.clear();
    sel.gTotalSubItems.clear();
    sel.giAnaBeginMonth = 1;
    // The range starts out as the year so far: in month 6 it is 1 to 6.
    sel.giAnaEndMonth = env.giMonth;
    sel.gAllItems.clear();
    sel.gSelItems.clear();
    sel.gSelItem = {};
    sel.gPsnGrds.clear();
    sel.gSelDepts.clear();
    sel.gSelDept = {};
    sel.depts = env.depts;
    sel.items = env.items;
}

} // namespace

AnalysisReady InitAnalysis(const AnalysisLoadEnv& env, AnalysisSelection& sel, QString* reason)
{
    db::SuiteDatabase& db = *env.db;
    // Comes before the first check, so every early return below leaves the lists empty.
    clearLists(sel, env);

    // The business month first, then any summary: a category with neither shows the month's refusal.
    const Result<bool> noData = NoMonthData(db, env.category, env.giMonth);
    if (!noData.ok())
        return failed(noData.error(), u"looking for the month's data"_s, reason);
    if (*noData)
        return AnalysisReady::NoMonthData;
    // Filters by category alone, so a summary of any year or month is enough here.
    const Result<bool> summed =
        db.exists(u"SELECT 1 FROM WA_WjHZB WHERE cWjGradeNum = ?"_s, {env.category});
    if (!summed.ok())
        return failed(summed.error(), u"looking for the category's summary"_s, reason);
    if (!*summed)
        return AnalysisReady::NotSummed;

    // Answers before the query is made; an empty item list below gives the same outcome.
    if (env.items.isNone())
        return AnalysisReady::NoItemRights;
    const Result<QList<ItemListRow>> items =
        ItemListSql(db, env.category, env.items, db::Condition::compare(u"ch3"_s, db::CompareOp::Equal, 0));
    if (!items.ok())
        return failed(items.error(), u"reading the category's number items"_s, reason);
    if (items->isEmpty())
        return AnalysisReady::NoItemRights;

    // The first permitted department of the highest level: the top department
    // where the operator may see one, else the highest one they may.
    const shell::BoundCondition deptRight = env.depts.condition(shell::AuthColumn::DepartmentCode);
    // The values have to follow the order of the placeholders: the category's stands in the WHERE
    // clause, the ones from the rights condition are appended after it.
    QVariantList params{env.category};
    params += deptRight.values;
    // The sort decides which department is preselected: with 02 and 01 at grade 1 and 0101 at
    // grade 2, the first row is 01.
    const Result<db::Rows> depts = db.rows(
        u"SELECT Department.cDepName, Department.iDepGrade, Department.cDepCode FROM WA_Dept "
        "INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode WHERE WA_Dept.cWjGradeNum = ?"_s
            + deptRight.andClause() + u" ORDER BY Department.iDepGrade, Department.cDepCode"_s,
        params);
    if (!depts.ok())
        return failed(depts.error(), u"reading the category's departments"_s, reason);
    if (depts->isEmpty())
        return AnalysisReady::NoDepartment;

    // Not limited to the category, and an empty result is no refusal: the load goes on with no
    // person categories.
    const Result<db::Rows> grades = db.rows(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!grades.ok())
        return failed(grades.error(), u"reading the person categories"_s, reason);

    // The lists are filled only once the last query has succeeded, so a failure halfway leaves no
    // partial selection.
    for (const ItemListRow& r : *items)
        sel.gAllItems.append({r.ch2, r.ch1});
    for (const QList<QVariant>& r : *grades)
        sel.gPsnGrds.append({r[0].toInt(), r[1].toString()});
    const QList<QVariant>& first = depts->first();
    sel.gSelDept = {first[0].toString(), static_cast<quint8>(first[1].toInt()), first[2].toString()};
    return AnalysisReady::Ready;
}

// The year and month matter for NoMonthData alone and the reason for Failed alone. Ready gives an
// empty message.
AnalysisMessage analysisReadyMessage(AnalysisReady ready, int bizYear, int bizMonth, const QString& reason)
{
    switch (ready) {
    case AnalysisReady::Ready:
        return {};
    case AnalysisReady::NoMonthData:
        return {WjbOpener::noDataText(bizYear, bizMonth), u"工资表"_s, int(Icon::Information)};
    case AnalysisReady::NotSummed:
        return {u"工资数据尚未汇总"_s, kAnalysisTitle, int(Icon::Information)};
    case AnalysisReady::NoItemRights:
        return {u"没有访问任何工资项目的权限！"_s, u"工资管理"_s, int(Icon::Warning)};
    case AnalysisReady::NoDepartment:
        return {u"无部门可选。"_s, kAnalysisTitle, int(Icon::Information)};
    case AnalysisReady::Failed:
        return {u"工资分析数据读取失败："_s + reason, kAnalysisTitle, int(Icon::Critical)};
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new outcome is not handled.
    return {};
}

// The dialogs are asked in the order listed; the number is the help context passed on to the table
// window. Kind 3 has 0 because its growth window is opened without a request. An unknown kind
// gives an empty chain, which the dispatcher treats as cancelled.
AnalysisChain analysisChain(int kind)
{
    using D = AnalysisDialog;
    switch (kind) {
    case 0: return {{D::Depts, D::Items}, 36170100};
    case 1: return {{D::DeptsWithSubs, D::OneItem}, 36170200};
    case 2: return {{D::Depts, D::OneItem}, 36170300};
    case 3: return {{D::Increase}, 0};
    case 4: return {{D::Months, D::Depts, D::Items}, 36170500};
    case 5: return {{D::DeptMonths, D::Items}, 36170600};
    case 6: return {{D::Months, D::Items}, 36170700};
    case 7: return {{D::Months, D::DeptsByClass, D::Items}, 36173100};
    case 8: return {{D::OneItem}, 36173200};
    default: return {};
    }
}

namespace {

// The caller's hourglass, ended on every path once begun.
class Hourglass
{
public:
    explicit Hourglass(OpenerCaller* caller)
        : m_caller(caller)
    {}
    ~Hourglass()
    {
        // m_on is set only where m_caller is not null, so no further check is needed.
        if (m_on)
            m_caller->waitEnd();
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
    // A second call does nothing, so kind 0, which begins early, still gets a single waitBegin and
    // a single waitEnd.
    void begin()
    {
        if (m_caller && !m_on) {
            m_caller->waitBegin();
            m_on = true;
        }
    }

private:
    OpenerCaller* m_caller;
    bool m_on = false;
};

} // namespace

AnalysisOutcome AnalysisDispatch(const AnalysisEnv& env, AnalysisSelection& sel, int kind, OpenerCaller* caller)
{
    const AnalysisChain chain = analysisChain(kind);
    if (chain.dialogs.isEmpty() || !env.windows)
        return AnalysisOutcome::Cancelled;
    sel.giAnaKind = kind;
    Hourglass hourglass(caller);
    for (const AnalysisDialog dialog : chain.dialogs) {
        // Kind 0 reads the items with the hourglass on; kind 3's hourglass follows its dialog.
        if (kind == 0 && dialog == AnalysisDialog::Items)
            hourglass.begin();
        // A missing handler counts as a cancel. The dialogs write straight into sel, so what
        // earlier ones changed stays after a later one is cancelled.
        if (!env.windows->call(hooks::AnalysisOptions, dialog, sel).value_or(false))
            return AnalysisOutcome::Cancelled;
    }
    hourglass.begin();

    const auto say = [&](const QString& text) {
        if (env.notifier)
            env.notifier->notify(text, Icon::Information, kAnalysisTitle);
    };
    const auto menus = [&](bool open) {
        if (env.reportMenus)
            env.reportMenus(open);
    };
    // The task comes before the menus, so a refusal has nothing to undo. Without a task gate the
    // run goes ahead.
    const auto begin = [&] {
        if (env.tasks && !env.tasks->TaskBegin(kTask))
            return false;
        menus(true);
        return true;
    };
    // Undoes begin(), and is called only after it succeeded.
    const auto giveBack = [&] {
        if (env.tasks)
            env.tasks->TaskEnd(kTask);
        menus(false);
    };

    // The calling list goes out of sight while last year's account is looked
    // for and before the task; it stays hidden when either refuses.
    const auto hideCaller = [caller] {
        if (caller)
            caller->hideWindow();
    };
    if (kind == 3) {
        hideCaller();
        if (!env.lastYearExists || !env.lastYearExists()) {
            say(u"不能成功打开去年工资数据库!"_s);
            return AnalysisOutcome::NoLastYear;
        }
        // The caller is back in sight during the preparation. If that is refused it stays visible,
        // and no task has been begun.
        if (caller)
            caller->showWindow();
        if (!env.windows->call(hooks::GrowthPrepare).value_or(false))
            return AnalysisOutcome::NotPrepared;
        hideCaller();
        // The result is ignored: having no table manager to hide does not stop the run.
        env.windows->call(hooks::HideTableManager);
        if (!begin())
            return AnalysisOutcome::TaskRefused;
        if (!env.windows->call(hooks::GrowthWindow)) {
            giveBack();
            return AnalysisOutcome::NoWindow;
        }
        return AnalysisOutcome::Shown;
    }

    hideCaller();
    env.windows->call(hooks::HideTableManager);
    if (!begin())
        return AnalysisOutcome::TaskRefused;
    // The tick counts for kind 7 alone, so one left in the selection by an earlier run does not
    // reach another kind's table.
    const AnalysisTableRequest request{kind, kind == 7 && sel.Checkclass, chain.helpContext};
    // The task is already running and the menus are on, so both have to be given back when no
    // window opens. The caller stays hidden.
    if (!env.windows->call(hooks::AnalysisTable, request)) {
        giveBack();
        return AnalysisOutcome::NoWindow;
    }
    return AnalysisOutcome::Shown;
}

} // namespace wj::reports
