/*
 * Takes a payroll table from a caller's request to a registered window. open() makes one Opening
 * for the call, run() carries it through the month check, the stored definition, the picker and
 * the build, and showReportWindow or showWizard ends it. Each step stops the opening by returning
 * an OpenOutcome, and open() then does the shared cleanup. InitWjbDefs has to come first: it names
 * the work table that the build fills and the id list that turns an index into a table id.
 */
#include "reports/manager/wjbopener.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "reports/manager/tabledefinitions.h"
#include "setup/datarights.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/session.h"
#include "shell/windowregistry.h"

#include <QPointer>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kTitle = u"工资表"_s;
const QString kModuleTitle = u"工资管理"_s;
// TaskBegin and TaskEnd must be given the same id, so both take it from here.
const QString kTask = u"WA04011"_s;
const QString kNoItemRights = u"没有访问任何工资项目的权限！"_s;
const QString kNoDeptRights = u"没有访问任何部门的权限！"_s;

// The caller as the opening sees it: every step that can run the event loop
// (a picker, a question, a window's load) may end with the caller's window
// deleted, so each use looks first.
class LiveCaller final : public OpenerCaller
{
public:
    explicit LiveCaller(OpenerCaller& caller)
        : m_caller(caller)
        , m_window(caller.lifetime())
        , m_guarded(caller.lifetime() != nullptr)
    {
    }
    void waitBegin() override
    {
        if (alive())
            m_caller.waitBegin();
    }
    void waitEnd() override
    {
        if (alive())
            m_caller.waitEnd();
    }
    void hideWindow() override
    {
        if (alive())
            m_caller.hideWindow();
    }
    void showWindow() override
    {
        if (alive())
            m_caller.showWindow();
    }
    // A deleted window counts as closed, so open() neither shows it again nor reloads its list.
    bool isOpen() const override { return alive() && m_caller.isOpen(); }
    void setListEnabled(bool enabled) override
    {
        if (alive())
            m_caller.setListEnabled(enabled);
    }
    void closeSelf() override
    {
        if (alive())
            m_caller.closeSelf();
    }
    void reloadList() override
    {
        if (alive())
            m_caller.reloadList();
    }

private:
    // A null QPointer alone cannot tell a deleted window from a caller that never named one.
    // m_guarded keeps the difference: a caller whose lifetime() was null at the start counts as
    // alive throughout.
    bool alive() const { return !m_guarded || !m_window.isNull(); }

    // May dangle once the window is gone, so it is touched only after alive() has answered true.
    OpenerCaller& m_caller;
    QPointer<QObject> m_window;
    bool m_guarded;
};

} // namespace

int pickerHelpContext(int listPosition)
{
    // Positions 0 to 4 give 4002 to 4006, so position 3 gives 4005; any other position gives 0.
    return listPosition >= 0 && listPosition <= 4 ? 4002 + listPosition : 0;
}

QString WjbOpener::noDataText(int year, int month)
{
    return QString::number(year) + u" 年 "_s + QString::number(month) + u" 月的工资尚未录入！"_s;
}

QString WjbOpener::notSummedText(int year, int month)
{
    return QString::number(year) + u" 年 "_s + QString::number(month) + u" 月的工资尚未汇总！"_s;
}

QString WjbOpener::deletedText(const QString& name)
{
    return u"工资表'"_s + name + u"'已删除！"_s;
}

QString WjbOpener::renamedText(const QString& asked, const QString& stored)
{
    // The two carriage returns put a blank line between the statement and the question.
    return u"工资表'"_s + asked + u"'已改名为'"_s + stored + u"'．"_s + QChar(13) + QChar(13) + u"您想继续进行吗？"_s;
}

// The state of one opening, passed by reference from step to step. Its caller member refers to the
// LiveCaller on open()'s stack, so an Opening must not outlive that call.
struct WjbOpener::Opening
{
    OpenEntry entry;
    int index;
    QString asked;
    OpenerCaller& caller;

    QString category;
    WjbTable table;
    QList<WjbColumn> columns;
    // Set only while a registration stands: run() clears it when registering fails, and open()
    // releases whatever is left here.
    std::unique_ptr<TableUse> use;
    // gbOptCancel: true while a picker has not been confirmed; a window reached clears it.
    bool optCancel = true;
    // True only when this opening hid the caller itself, so that open() does not show a window it
    // never hid.
    bool hidden = false;
    shell::AuthList items;
    shell::AuthList depts;
    TableWindowRequest request;
};

WjbOpener::WjbOpener(OpenerEnv env)
    : m_env(std::move(env))
{
}

void WjbOpener::say(const QString& text, int icon, const QString& title)
{
    // The header only forward-declares Notifier, so the icon arrives as an int and is cast back
    // here.
    if (m_env.notifier)
        m_env.notifier->notify(text, static_cast<Icon>(icon), title);
}

bool WjbOpener::taskBegin()
{
    // Without a task gate the task counts as granted.
    return !m_env.tasks || m_env.tasks->TaskBegin(kTask);
}

void WjbOpener::taskEnd()
{
    if (m_env.tasks)
        m_env.tasks->TaskEnd(kTask);
}

bool WjbOpener::taskFree()
{
    // The task is begun and given straight back, so a true answer reserves nothing. Another
    // function can take it while a picker is open, which is why showReportWindow begins it again
    // and checks the answer.
    if (!taskBegin())
        return false;
    taskEnd();
    return true;
}

Status WjbOpener::InitWjbDefs()
{
    WjbRun& run = *m_env.run;
    const shell::Session& s = *m_env.session;
    // The name is made once a run: a first run's fresh stem keeps naming this run's table.
    if (run.gcWjbTempTable.isEmpty()) {
        WorkTableNaming naming;
        naming.iniFile = m_env.iniFile;
        naming.machine = s.gcMachine;
        naming.runTag = s.gcSessionTag;
        naming.newFragment = m_env.newFragment;
        db::SuiteDatabase* db = m_env.db;
        naming.tableExists = [db](const QString& name) { return TableExists(*db, name); };
        run.gcWjbTempTable = workTableName(naming);
    }
    TableDefinitions definitions(*m_env.db);
    const Result<QList<WjbTable>> tables = definitions.initialise(m_env.state->gGrade.cWjGradeNum);
    // On failure the run keeps its earlier id list, because the list is cleared only after the
    // definitions have been read.
    if (!tables.ok()) {
        say(tables.error().text(), int(Icon::Critical), kModuleTitle);
        return tables.error();
    }
    run.tableIds.clear();
    for (const WjbTable& t : *tables)
        run.tableIds << t.id;
    return {};
}

OpenOutcome WjbOpener::open(OpenEntry entry, int index, const QString& name, OpenerCaller& caller)
{
    LiveCaller live(caller);
    Opening o{entry, index, name, live};
    o.category = m_env.state->gGrade.cWjGradeNum;
    if (entry == OpenEntry::TableList)
        live.setListEnabled(false);
    // run() has many early returns; what has to happen after each of them stands below this line
    // instead of at the returns.
    const OpenOutcome outcome = run(o);
    if (o.use)
        o.use->ReleaseTableUse();
    // Called on every path, also when no step turned the hourglass on, so a caller's waitEnd has
    // to bear being called without a waitBegin.
    live.waitEnd();
    if (o.hidden && live.isOpen())
        live.showWindow();
    // Only a picker confirmed or a window step reached clears optCancel. A missing month, a
    // declined rename or a cancelled picker therefore leaves the table manager open.
    if (entry != OpenEntry::TableList && !o.optCancel && m_env.windows)
        m_env.windows->call(hooks::CloseTableManager);
    // A table gone or renamed meanwhile shows its current state in the list.
    if (entry == OpenEntry::TableList && live.isOpen()) {
        live.reloadList();
        live.setListEnabled(true);
    }
    return outcome;
}

OpenOutcome WjbOpener::run(Opening& o)
{
    const shell::Session& s = *m_env.session;
    db::SuiteDatabase& db = *m_env.db;
    WjbRun& run = *m_env.run;
    // Only tells the user; the calls that also need a log entry wrap their error in logged()
    // first.
    const auto failed = [&](const Error& e) {
        say(e.text(), int(Icon::Critical), kTitle);
        return OpenOutcome::Failed;
    };

    // The test is the business month; the message names the calendar month of the login date.
    const Result<bool> noData = NoMonthData(db, o.category, s.giMonth);
    if (!noData.ok())
        return failed(logged(lcReports(), noData.error(), u"looking for the month's data"_s));
    if (*noData) {
        say(noDataText(s.giBizYear, s.giBizMonth), int(Icon::Information), kTitle);
        return OpenOutcome::NoMonthData;
    }
    // A table already open (or a conflicting function elsewhere) refuses this
    // one before its pickers and wizards are filled in, not after. The window
    // takes the task for itself once it is built.
    if (!taskFree())
        return OpenOutcome::TaskRefused;

    run.gcWjbName = o.asked;
    // An index outside the list gives id 0. The stored definition is then looked up by id and not
    // by name, which is how a rename comes to light.
    run.giWjbId = o.index >= 0 && o.index < run.tableIds.size() ? run.tableIds[o.index] : 0;
    TableDefinitions definitions(db);
    const Result<std::optional<WjbTable>> stored = definitions.table(o.category, run.giWjbId);
    if (!stored.ok())
        return failed(stored.error());
    if (!stored->has_value()) {
        say(deletedText(o.asked), int(Icon::Information), kTitle);
        return OpenOutcome::Deleted;
    }
    o.table = **stored;
    // With no ask function set, a renamed table counts as declined. When the names agree, nothing
    // is asked.
    if (o.table.name != o.asked && !(m_env.ask && m_env.ask(renamedText(o.asked, o.table.name), kTitle)))
        return OpenOutcome::Declined;
    run.gcWjbName = o.table.name;

    o.use = std::make_unique<TableUse>(db, o.category, s.gcMachine, s.gcSessionTag, m_env.isLive);
    if (Status registered = o.use->RegisterTableUse(run.giWjbId, Viewing); !registered.ok()) {
        // Without this, open() would release a use that was never registered.
        o.use.reset();
        return failed(registered.error());
    }

    o.request.index = o.index;
    o.request.id = run.giWjbId;
    o.request.name = run.gcWjbName;
    o.request.detail = o.table.detail;

    // These two tables skip the pickers, the rights and the build below; their windows get only
    // the index, id and name. optCancel is cleared before the call, so the manager closes even
    // when no window answers.
    if (o.index == 8 || o.index == 9) {
        o.optCancel = false;
        const auto report = o.index == 8 ? hooks::ShowBDMXB : hooks::ShowBDHZB;
        if (!m_env.windows || !m_env.windows->call(report, ChangeReportRequest{o.index, run.giWjbId, run.gcWjbName}))
            return OpenOutcome::NoWindow;
        return OpenOutcome::Shown;
    }

    // The condition reports replace the list; it goes before the summary check.
    if (o.entry == OpenEntry::TableList && o.index >= 5 && o.index <= 7) {
        if (o.index == 5)
            o.caller.waitBegin();
        o.caller.closeSelf();
    }
    // Tables 3 to 6 are always summaries and 0 to 2 and 7 never are. From 10 on the definition
    // decides: table 12 is checked only when its detail flag is off.
    const bool summary = (o.index >= 3 && o.index <= 6) || (o.index >= 10 && !o.table.detail);
    if (summary) {
        const Result<bool> notSummed = NoMonthSummary(db, o.category, s.giMonth);
        if (!notSummed.ok())
            return failed(logged(lcReports(), notSummed.error(), u"looking for the month's summary"_s));
        if (*notSummed) {
            say(notSummedText(s.giBizYear, s.giBizMonth), int(Icon::Information), kTitle);
            return OpenOutcome::NotSummed;
        }
    }

    const Result<QList<WjbColumn>> columns = definitions.columns(o.category, run.giWjbId);
    if (!columns.ok())
        return failed(columns.error());
    o.columns = *columns;
    // The rights are taken now, for the build and for the window alike.
    const std::shared_ptr<setup::DataRights> rights = m_env.rights ? m_env.rights() : nullptr;
    // The flag picks the list: false gives the items, true the departments. Without a rights
    // object both are all(), which filters nothing.
    o.items = rights ? rights->GetAuthList(false) : shell::AuthList::all();
    o.depts = rights ? rights->GetAuthList(true) : shell::AuthList::all();

    if (o.index >= 10)
        return openFurther(o);

    PickerRequest picker{o.index, run.giWjbId, run.gcWjbName, o.entry == OpenEntry::TableList,
                         o.entry == OpenEntry::TableList ? pickerHelpContext(o.index) : 0};
    // Tables 4 to 7 have no picker and go straight to the build with optCancel still true, so a
    // failed build leaves the manager open for them but not for 0 to 3.
    if (o.index <= 3) {
        o.optCancel = true;
        if (!(o.entry == OpenEntry::Portal && o.index == 3))
            o.caller.waitBegin();
        const shell::WindowRegistry* w = m_env.windows;
        bool confirmed = false;
        // An absent registry, an empty answer and a cancelled dialog all leave confirmed false and
        // end as Cancelled.
        switch (o.index) {
        case 0:
            if (const auto a = w ? w->call(hooks::DeptPicker, picker) : std::nullopt; a && !a->choice.gbOptCancel) {
                o.request.departments = a->choice;
                confirmed = true;
            }
            break;
        case 1:
            if (const auto a = w ? w->call(hooks::PersonPicker, picker) : std::nullopt; a && !a->choice.gbOptCancel) {
                o.request.departments = a->choice;
                o.request.persons = a->persons;
                // Kept in the run as well as in the request, since the pay slips read their
                // persons from there.
                run.chosenPersons = a->persons;
                confirmed = true;
            }
            break;
        case 2:
            // An answer without HasDeptAuth is treated like a cancelled one.
            if (const auto a = w ? w->call(hooks::CardPicker, picker) : std::nullopt;
                a && a->HasDeptAuth && !a->gbOptCancel) {
                o.request.cardCondition = a->condition;
                confirmed = true;
            }
            break;
        default:
            if (const auto a = w ? w->call(hooks::DeptRangePicker, picker) : std::nullopt; a && !a->gbOptCancel) {
                o.request.departments = a->choice;
                confirmed = true;
            }
            break;
        }
        if (!confirmed)
            return OpenOutcome::Cancelled;
        o.optCancel = false;
    }

    BuildRequest build;
    build.columns = o.columns;
    // An empty months list means no month filter: the card, the condition reports and the
    // summaries are built over every month of the category, while tables 0 and 1 take the business
    // month only.
    switch (o.index) {
    case 0:
        // Its window rebuilds the work table at every fill, for the month it shows.
        build.kind = BuildKind::Detail;
        build.months = {s.giMonth};
        break;
    case 1:
        o.caller.waitBegin();
        // The builder narrows rows by persons only for ByPersons. From the list or the tree the
        // work table holds everybody of the month, and the choice reaches the window through the
        // request.
        build.kind = o.entry == OpenEntry::Portal ? BuildKind::ByPersons : BuildKind::Detail;
        build.persons = o.request.persons;
        build.months = {s.giMonth};
        break;
    case 2:
        o.caller.waitBegin();
        build.kind = BuildKind::Detail;
        build.condition = o.request.cardCondition;
        break;
    case 7:
        build.kind = BuildKind::Detail;
        break;
    default:
        build.kind = BuildKind::Summary;
        break;
    }
    // The builder has already told the user why, so nothing more is said here.
    if (Status built = buildFor(o, build); !built.ok())
        return OpenOutcome::BuildFailed;
    if (o.index == 2)
        o.caller.waitEnd();

    switch (o.index) {
    case 0:
        return showReportWindow(o, hooks::SignatureSheet);
    case 1:
        return showReportWindow(o, hooks::PaySlips);
    case 2:
        return showReportWindow(o, hooks::PayrollCard);
    case 3:
    case 4:
        return showReportWindow(o, hooks::DeptSummary);
    case 5:
        return showWizard(o, hooks::ConditionSummary);
    case 6:
        return showWizard(o, hooks::ConditionStatistics);
    default:
        return showWizard(o, hooks::ConditionDetail);
    }
}

OpenOutcome WjbOpener::openFurther(Opening& o)
{
    WjbRun& run = *m_env.run;
    o.caller.waitBegin();
    // A detail table always asks for departments; a summary one when its first
    // or second column shows the department.
    const auto isDept = [&](int i) {
        // The bounds test lets a table with one column or none pass as not showing the department
        // there.
        return i < o.columns.size() && o.columns[i].expression.toString() == u"部门"_s;
    };
    if (o.table.detail || isDept(0) || isDept(1)) {
        o.optCancel = true;
        const PickerRequest picker{o.index, run.giWjbId, run.gcWjbName, o.entry == OpenEntry::TableList, 0};
        const auto a = m_env.windows ? m_env.windows->call(hooks::DeptPicker, picker) : std::nullopt;
        if (!a || a->choice.gbOptCancel)
            return OpenOutcome::Cancelled;
        // The choice goes to the window only; the build itself is limited by the operator's
        // rights, not by this selection.
        o.request.departments = a->choice;
    }
    o.optCancel = false;
    BuildRequest build;
    build.columns = o.columns;
    build.kind = o.table.detail ? BuildKind::Detail : BuildKind::Summary;
    if (Status built = buildFor(o, build); !built.ok())
        return OpenOutcome::BuildFailed;
    return showReportWindow(o, hooks::FurtherTable);
}

Status WjbOpener::buildFor(Opening& o, BuildRequest request)
{
    WjbRun& run = *m_env.run;
    request.items = o.items;
    request.departments = o.depts;
    request.progress = [&run](int percent) { SetSelTableProgress(run, percent); };
    // The inner scope ends before the result is examined, so the list has its own look back before
    // the task and the menus are touched. Making and dropping the look both process events, so the
    // caller's window may go meanwhile.
    Status built = [&] {
        const SelTableLook look(run);
        WorkTableBuilder builder(*m_env.db, run, {o.category, m_env.session->giAccYear}, m_env.notifier);
        return builder.build(request);
    }();
    // A summary table whose column does not translate ends the report task, as it always has.
    if (!built.ok() && built.error().kind == ErrorKind::Refused && request.kind == BuildKind::Summary
        && built.error().message != kNoColumnsText) {
        // An empty column list is Refused too, but its text keeps it out of this branch.
        taskEnd();
        if (m_env.reportMenus)
            m_env.reportMenus(false);
    }
    return built;
}

OpenOutcome WjbOpener::showReportWindow(Opening& o, shell::Hook<void(const TableWindowRequest&)> window)
{
    // Cleared before the checks below, so the table manager closes even if the task or the rights
    // are refused.
    o.optCancel = false;
    if (!(o.entry == OpenEntry::Portal && o.index == 3))
        o.caller.waitBegin();
    if (o.entry != OpenEntry::Portal) {
        o.caller.hideWindow();
        o.hidden = true;
    }
    // On success the task is still held and the menus are still in their report state when this
    // method returns. Every refusal after this point has to undo both.
    if (!taskBegin())
        return OpenOutcome::TaskRefused;
    if (m_env.reportMenus)
        m_env.reportMenus(true);
    o.request.FieldItem = o.items;
    o.request.FieldDept = o.depts;
    if (o.entry == OpenEntry::Portal)
        o.request.lngQueryId = o.index == 3 ? 3 : o.index == 4 ? 4 : 0;
    const bool noItems = o.items.isNone();
    // Missing department rights stop only table 4 here. If both rights are missing, the message
    // names the items.
    if (noItems || (o.index == 4 && o.depts.isNone())) {
        say(noItems ? kNoItemRights : kNoDeptRights, int(Icon::Warning), kModuleTitle);
        taskEnd();
        if (m_env.reportMenus)
            m_env.reportMenus(false);
        return OpenOutcome::NoRights;
    }
    if (!m_env.windows || !m_env.windows->has(window)) {
        taskEnd();
        if (m_env.reportMenus)
            m_env.reportMenus(false);
        return OpenOutcome::NoWindow;
    }
    m_env.windows->call(window, o.request);
    return OpenOutcome::Shown;
}

OpenOutcome WjbOpener::showWizard(Opening& o, shell::Hook<void(const WizardRequest&)> step)
{
    // Unlike showReportWindow, no task is begun here, so the refusals below have none to end.
    o.optCancel = false;
    if (o.items.isNone()) {
        say(kNoItemRights, int(Icon::Warning), kModuleTitle);
        if (m_env.reportMenus)
            m_env.reportMenus(false);
        return OpenOutcome::NoRights;
    }
    // The wizard receives the item rights only; the department rights have already limited the
    // rows when the work table was built.
    if (!m_env.windows || !m_env.windows->call(step, WizardRequest{o.index, o.request.id, o.request.name, o.items}))
        return OpenOutcome::NoWindow;
    return OpenOutcome::Shown;
}

} // namespace wj::reports
