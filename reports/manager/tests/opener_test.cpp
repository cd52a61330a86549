#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/wjbopener.h"
#include "setup/datarights.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/session.h"
#include "shell/windowregistry.h"
#include "testsupport/tempdir.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace wj::reports::test {
namespace {

// Keeps each message as "title: text", with " (warning)" for that icon. Questions are put in the
// same log as "title? text", so their order among the messages can be compared.
class Said final : public shell::Notifier
{
public:
    void notify(const QString& text, Icon icon, const QString& title) override
    {
        log << title + u": "_s + text + (icon == Icon::Warning ? u" (warning)"_s : QString());
    }
    QStringList log;
};

// The calling window: what was done to it, in order.
class Caller final : public OpenerCaller
{
public:
    void waitBegin() override { log << u"wait"_s; }
    void waitEnd() override { log << u"waitEnd"_s; }
    void hideWindow() override
    {
        // The log keeps the order of the calls and the flag the final state, so a test can check
        // either one.
        log << u"hide"_s;
        visible = false;
    }
    void showWindow() override
    {
        log << u"show"_s;
        visible = true;
    }
    bool isOpen() const override { return open; }
    void setListEnabled(bool enabled) override { log << (enabled ? u"enable"_s : u"disable"_s); }
    void closeSelf() override
    {
        log << u"close"_s;
        // From here on isOpen() answers false, which is how the opener can tell that the list has
        // closed.
        open = false;
    }
    void reloadList() override { log << u"reload"_s; }
    // Null when a test gave no window, and null again once the window is deleted, because QPointer
    // clears itself.
    QObject* lifetime() const override { return window.data(); }
    QStringList log;
    bool visible = true;
    bool open = true;
    // The window the caller goes with, when a test gives it one.
    QPointer<QObject> window;
};

// Months 1 to 3 of 2005, months 1 and 2 summed; the business month is 3.
class OpenerTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base SetUp() does not end this function, and nothing below may run without
        // the fixture's builder.
        if (IsSkipped())
            return;
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000}});
        builder->person(u"0002"_s, u"李四"_s, u"02"_s, 1, {{u"基本工资"_s, 900}});
        // Month 3 has data but no sums. Tests that open a summary table first call sumMonths(3,
        // 3).
        builder->copyMonths(3).sumMonths(1, 2);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        session.giBizYear = 2005;
        session.giBizMonth = 3;
        session.giMonth = 3;
        session.giAccYear = 2005;
        session.gcMachine = u"pc-1"_s;
        session.gcSessionTag = u"t1"_s;
        session.gcUserId = u"clerk"_s;
        state.gGrade.cWjGradeNum = u"001"_s;
        // The environment points to members of this fixture, so they have to live longer than an
        // opener; the tests keep theirs as locals.
        env.db = &db();
        env.session = &session;
        env.state = &state;
        env.run = &run;
        env.notifier = &said;
        // The answer is read when the question is asked, so a test can change it between two
        // openings.
        env.ask = [this](const QString& text, const QString& title) {
            said.log << title + u"? "_s + text;
            return answer;
        };
        env.tasks = &tasks;
        // True is recorded when the report menus are told that a table is open, false when they
        // are told it is not.
        env.reportMenus = [this](bool open) { menus << open; };
        // A new object is made at each request, so rights rows that a test adds between two
        // openings count at once. As long as `master` is true no rights rows are needed.
        env.rights = [this] {
            return std::make_shared<setup::DataRights>(db(), session.gcUserId, u"001"_s,
                                                       [this](const QString&) { return master; });
        };
        env.windows = &windows;
        env.iniFile = dir.path() + u"/talwen.ini"_s;
        env.newFragment = [] { return u"T"_s; };
        master = true;
        stubWindows();
    }

    // Every window and picker of the tables records its request; the pickers confirm.
    void stubWindows()
    {
        const auto table = [this](const QString& name) {
            // The name is captured by value because the hook runs long after the outer lambda's
            // argument is gone.
            return [this, name](const TableWindowRequest& r) {
                shown << name + u' ' + r.name;
                lastRequest = r;
                // Counted while the window is being shown, as the registration is gone by the time
                // open() returns and could not be seen afterwards.
                registeredWhileShown = count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s);
            };
        };
        windows.add(hooks::SignatureSheet, table(u"frmWjFFB3"_s));
        windows.add(hooks::PaySlips, table(u"frmWjFFT3"_s));
        windows.add(hooks::PayrollCard, table(u"frmWjK3"_s));
        windows.add(hooks::DeptSummary, table(u"frmBMWjHZB3"_s));
        windows.add(hooks::FurtherTable, table(u"WjbTableWindow"_s));
        const auto wizard = [this](const QString& name) {
            // Wizards keep their request apart from the table windows, so a test can tell which of
            // the two was filled.
            return [this, name](const WizardRequest& r) {
                shown << name + u' ' + r.name;
                lastWizard = r;
            };
        };
        windows.add(hooks::ConditionSummary, wizard(u"frmTJHZB"_s));
        windows.add(hooks::ConditionStatistics, wizard(u"frmTJTJB"_s));
        windows.add(hooks::ConditionDetail, wizard(u"frmTJMXB"_s));
        windows.add(hooks::ShowBDMXB, [this](const ChangeReportRequest& r) { shown << u"ShowBDMXB "_s + r.name; });
        windows.add(hooks::ShowBDHZB, [this](const ChangeReportRequest& r) { shown << u"ShowBDHZB "_s + r.name; });
        // Always offers department 01. The cancel flag is read at the call, so one set of hooks
        // serves both confirmed and cancelled openings.
        windows.add(hooks::DeptPicker, [this](const PickerRequest& r) {
            shown << u"frmWjBDepts_Z "_s + r.name;
            DeptPickAnswer a;
            a.choice.gbOptCancel = cancelPicker;
            a.choice.gSelDepts = {{u"总部"_s, 1, u"01"_s}};
            return a;
        });
        windows.add(hooks::PersonPicker, [this](const PickerRequest& r) {
            shown << u"frmWjBDeptsDetail "_s + r.name;
            PersonPickAnswer a;
            a.choice.gbOptCancel = cancelPicker;
            // Only 0002 is chosen, so a work table without 0001 proves that the picker's answer
            // was used.
            a.persons = {u"0002"_s};
            return a;
        });
        windows.add(hooks::CardPicker, [this](const PickerRequest& r) {
            shown << u"frmWjK "_s + r.name + (r.fromTableList ? u" (list)"_s : QString());
            CardPickAnswer a;
            a.HasDeptAuth = cardDeptAuth;
            // Having no department right counts as a cancel too, whatever `cancelPicker` says.
            a.gbOptCancel = !cardDeptAuth || cancelPicker;
            // The card is for person 0001 and gives no month, so every month of that person is
            // expected in the work table.
            a.condition = db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0001"_s);
            return a;
        });
        windows.add(hooks::DeptRangePicker, [this](const PickerRequest& r) {
            shown << u"frmSelectDepartment "_s + r.name;
            DeptRangeAnswer a;
            a.gbOptCancel = cancelPicker;
            return a;
        });
        windows.add(hooks::CloseTableManager, [this] { shown << u"close frmTableManager"_s; });
    }

    WjbOpener opener()
    {
        WjbOpener o(env);
        // The definitions have to be loaded before open(), since its index refers to run.tableIds.
        // EXPECT is used because ASSERT cannot leave a function that returns a value.
        EXPECT_OK(o.InitWjbDefs());
        return o;
    }
    // Reads the work table the run names at this moment, as lines such as "0001/3" for person and
    // month.
    QStringList workTable() { return personMonths(run.gcWjbTempTable); }
    // Turns the all-powerful user into an operator who has at most the item 基本工资 and the
    // department 01. IauthCls is 1 for an item and 0 for a department. Rows are added and not
    // replaced, so a test that calls this twice deletes the earlier ones first.
    void operatorRights(bool items, bool depts)
    {
        master = false;
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'clerk', 0)"_s));
        if (items) {
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) "
                                     "VALUES ('001', 'clerk', 1, ?)"_s,
                                     {QString::number(item(u"基本工资"_s))}));
        }
        if (depts) {
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) "
                                     "VALUES ('001', 'clerk', 0, '01')"_s));
        }
    }

    wj::test::TempDir dir;
    shell::Session session;
    shell::RunState state;
    WjbRun run;
    Said said;
    TaskLog tasks;
    QList<bool> menus;
    shell::WindowRegistry windows;
    OpenerEnv env;
    Caller caller;
    bool answer = true;
    bool master = true;
    bool cancelPicker = false;
    bool cardDeptAuth = true;
    // Each window, picker or closing in the order it came, as the hook's name and the table's
    // name.
    QStringList shown;
    TableWindowRequest lastRequest;
    WizardRequest lastWizard;
    // Stays at -1 until a table window has been shown, so 0 would mean that one was shown without
    // a registration.
    int registeredWhileShown = -1;
};

TEST_P(OpenerTest, EveryEntryOpensTheSignatureSheetAfterItsPickerWithTheMonthBuilt)
{
    struct Entry
    {
        OpenEntry entry;
        QStringList caller;
        // The table list is itself a way in that stays open, so the closing of the manager is
        // expected from the other two entries only.
        bool managerClosed;
    } entries[] = {
        {OpenEntry::Portal, {u"wait"_s, u"wait"_s, u"waitEnd"_s}, true},
        {OpenEntry::ReportTree, {u"wait"_s, u"wait"_s, u"hide"_s, u"waitEnd"_s, u"show"_s}, true},
        {OpenEntry::TableList,
         {u"disable"_s, u"wait"_s, u"wait"_s, u"hide"_s, u"waitEnd"_s, u"show"_s, u"reload"_s, u"enable"_s},
         false},
    };
    WjbOpener o = opener();
    // Ids and indexes are one apart: index 0 opens table 1.
    EXPECT_EQ(run.tableIds, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (const Entry& e : entries) {
        SCOPED_TRACE(int(e.entry));
        shown.clear();
        tasks.log.clear();
        menus.clear();
        // A new caller for each pass clears the log and makes the window visible and open again.
        caller = Caller{};
        EXPECT_EQ(o.open(e.entry, 0, u"工资发放签名表"_s, caller), OpenOutcome::Shown);
        QStringList expected{u"frmWjBDepts_Z 工资发放签名表"_s, u"frmWjFFB3 工资发放签名表"_s};
        if (e.managerClosed)
            expected << u"close frmTableManager"_s;
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(caller.log, e.caller);
        // Asked for before the picker, held from the window on.
        EXPECT_EQ(tasks.log, (QStringList{u"begin WA04011"_s, u"end WA04011"_s, u"begin WA04011"_s}));
        EXPECT_EQ(menus, QList<bool>{true});
        EXPECT_EQ(lastRequest.id, 1);
        // With `master` true the item rights come as "all" and not as a list of items.
        EXPECT_EQ(lastRequest.FieldItem, shell::AuthList::all());
        // The department given by the picker must arrive unchanged in the window's request.
        EXPECT_EQ(lastRequest.departments.gSelDepts.value(0).code, u"01"_s);
        // The registration lasts while the opener runs.
        EXPECT_EQ(registeredWhileShown, 1);
        EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0);
        // Only the business month is built for the signature sheet.
        EXPECT_EQ(workTable(), (QStringList{u"0001/3"_s, u"0002/3"_s}));
        EXPECT_EQ(run.gcWjbName, u"工资发放签名表"_s);
    }
    EXPECT_TRUE(said.log.isEmpty()) << said.log.join(u'\n').toStdString();
}

TEST_P(OpenerTest, AMonthWithoutDataIsNamedByTheLoginDatesCalendarMonth)
{
    // Neither month has data, and they differ so that the message shows which one it names: 5,
    // from giBizMonth.
    session.giMonth = 4;
    session.giBizMonth = 5;
    WjbOpener o = opener();
    EXPECT_EQ(o.open(OpenEntry::Portal, 3, u"部门工资汇总表"_s, caller), OpenOutcome::NoMonthData);
    EXPECT_EQ(said.log, QStringList{u"工资表: 2005 年 5 月的工资尚未录入！"_s});
    EXPECT_TRUE(shown.isEmpty());
    // The month is checked before the report task is asked for, so there is no task to end.
    EXPECT_TRUE(tasks.log.isEmpty());
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0);
}

TEST_P(OpenerTest, ARenamedTableIsAskedAboutAndADeletedOneIsSaidGone)
{
    WjbOpener o = opener();
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBName SET cWjBName = '签名表' WHERE iWjBName_id = 1"_s));
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBName WHERE iWjBName_id = 2"_s));
    // Two carriage returns put an empty line between the statement and the question. The text is
    // compared exactly, so it is built the same way here.
    const QString question =
        u"工资表? 工资表'工资发放签名表'已改名为'签名表'．"_s + QChar(13) + QChar(13) + u"您想继续进行吗？"_s;

    answer = false;
    EXPECT_EQ(o.open(OpenEntry::Portal, 0, u"工资发放签名表"_s, caller), OpenOutcome::Declined);
    EXPECT_EQ(said.log, QStringList{question});
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0) << "asked before anything is written";

    answer = true;
    EXPECT_EQ(o.open(OpenEntry::Portal, 0, u"工资发放签名表"_s, caller), OpenOutcome::Shown);
    // After consent the opening goes on under the new name, in the window's request as well as in
    // run.gcWjbName.
    EXPECT_EQ(shown.value(1), u"frmWjFFB3 签名表"_s);
    EXPECT_EQ(run.gcWjbName, u"签名表"_s);

    said.log.clear();
    shown.clear();
    // Index 1 still leads to table 2, because run.tableIds was filled before the row was deleted;
    // the missing row is noticed only during the opening.
    EXPECT_EQ(o.open(OpenEntry::ReportTree, 1, u"工资发放条"_s, caller), OpenOutcome::Deleted);
    EXPECT_EQ(said.log, QStringList{u"工资表: 工资表'工资发放条'已删除！"_s});
    EXPECT_TRUE(shown.isEmpty());
}

TEST_P(OpenerTest, TheSummariesNeedTheMonthSummedWhileTheConditionDetailReportDoesNot)
{
    WjbOpener o = opener();
    const QStringList names{u"部门工资汇总表"_s, u"人员类别汇总表"_s, u"条件汇总表"_s, u"条件统计表"_s};
    // Indexes 3 to 6 are tables 4 to 7. Months 1 and 2 are summed, but the business month 3 is the
    // one that counts.
    for (int index : {3, 4, 5, 6}) {
        said.log.clear();
        EXPECT_EQ(o.open(OpenEntry::ReportTree, index, names[index - 3], caller), OpenOutcome::NotSummed) << index;
        EXPECT_EQ(said.log.value(0), u"工资表: 2005 年 3 月的工资尚未汇总！"_s);
    }
    EXPECT_TRUE(shown.isEmpty());
    tasks.log.clear();
    EXPECT_EQ(o.open(OpenEntry::ReportTree, 7, u"条件明细表"_s, caller), OpenOutcome::Shown);
    EXPECT_EQ(shown, (QStringList{u"frmTJMXB 条件明细表"_s, u"close frmTableManager"_s}));
    EXPECT_EQ(lastWizard.strField, shell::AuthList::all());
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04011"_s, u"end WA04011"_s}))
        << "only asked for: the wizard begins its own task";
    // Two persons in three months give six rows.
    EXPECT_EQ(workTable().size(), 6) << "every month";
}

// The payroll-table list while it is the active window: its look and bar, in order.
class ListLook final : public TableListProgress
{
public:
    void setProgress(int percent) override { log << QString::number(percent); }
    void showProgressLook() override { log << u"progress look"_s; }
    void showListLook() override { log << u"list look"_s; }
    QStringList log;
};

TEST_P(OpenerTest, TheActiveListShowsTheBuildsProgressAndGetsItsLookBackOnEveryPath)
{
    WjbOpener o = opener();
    ListLook list;
    // The run holds a plain pointer to this local object, and the test sets it back to null
    // further down.
    run.activeList = &list;
    EXPECT_EQ(o.open(OpenEntry::TableList, 0, u"工资发放签名表"_s, caller), OpenOutcome::Shown);
    // The values are the build's own steps, and they lie between the two changes of look, so the
    // bar is never set while the list has its normal look.
    EXPECT_EQ(list.log, (QStringList{u"progress look"_s, u"40"_s, u"80"_s, u"90"_s, u"100"_s, u"list look"_s}));

    // A build refused before it starts still gives the list its look back.
    list.log.clear();
    // Without column rows there is nothing to build, and the opening fails before the first step
    // of the bar.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND iWjBName_id = 1"_s));
    EXPECT_EQ(o.open(OpenEntry::TableList, 0, u"工资发放签名表"_s, caller), OpenOutcome::BuildFailed);
    EXPECT_EQ(list.log, (QStringList{u"progress look"_s, u"list look"_s}));

    // The bar is clamped; without an active list nothing is set.
    list.log.clear();
    SetSelTableProgress(run, 150);
    SetSelTableProgress(run, -5);
    // A fraction is rounded, so 33.6 is shown as 34.
    SetSelTableProgress(run, 33.6);
    EXPECT_EQ(list.log, (QStringList{u"100"_s, u"0"_s, u"34"_s}));
    run.activeList = nullptr;
    SetSelTableProgress(run, 50);
    SelTableWaitBegin(run);
    // Still the three values from above: neither the progress nor the wait call reached the list
    // once it was no longer active.
    EXPECT_EQ(list.log.size(), 3);
}

TEST_P(OpenerTest, ACancelledPickerLeavesTheCallerAndTheManagerAsTheyWere)
{
    WjbOpener o = opener();
    cancelPicker = true;
    EXPECT_EQ(o.open(OpenEntry::ReportTree, 0, u"工资发放签名表"_s, caller), OpenOutcome::Cancelled);
    // The picker is the last thing shown, with no table window after it and no closing of the
    // manager.
    EXPECT_EQ(shown, QStringList{u"frmWjBDepts_Z 工资发放签名表"_s});
    EXPECT_TRUE(caller.visible);
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04011"_s, u"end WA04011"_s})) << "only asked for";
    EXPECT_TRUE(menus.isEmpty());
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0);
}

TEST_P(OpenerTest, WithoutRightsTheWindowStaysShutAndTheTaskEnds)
{
    // Month 3 is summed so that the summary table further down is refused for its rights and not
    // for missing sums.
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    // Departments but no items: the message has to name the items.
    operatorRights(false, true);
    EXPECT_EQ(o.open(OpenEntry::Portal, 0, u"工资发放签名表"_s, caller), OpenOutcome::NoRights);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 没有访问任何工资项目的权限！ (warning)"_s});
    // The first pair is the asking before the picker. The second is the task taken for the window,
    // which has to end again as no window was opened.
    EXPECT_EQ(tasks.log,
              (QStringList{u"begin WA04011"_s, u"end WA04011"_s, u"begin WA04011"_s, u"end WA04011"_s}));
    // The menus were already told of an open table when the rights were found missing, so they are
    // told the opposite afterwards.
    EXPECT_EQ(menus, (QList<bool>{true, false}));

    // The rows of the first operator go before the opposite case is set up, items but no
    // departments.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_Auth"_s));
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_Authority"_s));
    operatorRights(true, false);
    said.log.clear();
    tasks.log.clear();
    menus.clear();
    shown.clear();
    EXPECT_EQ(o.open(OpenEntry::Portal, 4, u"人员类别汇总表"_s, caller), OpenOutcome::NoRights);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 没有访问任何部门的权限！ (warning)"_s});
    EXPECT_EQ(tasks.log,
              (QStringList{u"begin WA04011"_s, u"end WA04011"_s, u"begin WA04011"_s, u"end WA04011"_s}));
    EXPECT_EQ(menus, (QList<bool>{true, false}));
    // With department rights too, the person-category summary opens with both, and only 01's rows.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) "
                             "VALUES ('001', 'clerk', 0, '01')"_s));
    EXPECT_EQ(o.open(OpenEntry::Portal, 4, u"人员类别汇总表"_s, caller), OpenOutcome::Shown);
    EXPECT_EQ(lastRequest.FieldDept, shell::AuthList::departments({u"01"_s}));
    EXPECT_EQ(lastRequest.FieldItem, shell::AuthList::items({item(u"基本工资"_s)}));
    // Person 0002 belongs to department 02, outside the rights, so a single department may be left
    // in the work table.
    EXPECT_EQ(count(u"SELECT count(DISTINCT cDept_Num) FROM "_s + run.gcWjbTempTable), 1);
}

// Another workstation took a conflicting function after the task was asked for.
TEST_P(OpenerTest, ARefusedTaskShowsNothingAndReleasesTheRegistration)
{
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    // One grant covers the asking; the second begin, which would hold the task for the window, is
    // refused.
    tasks.granted = 1;
    EXPECT_EQ(o.open(OpenEntry::ReportTree, 4, u"人员类别汇总表"_s, caller), OpenOutcome::TaskRefused);
    // The manager has already been closed when the second begin is refused, and no table window
    // follows.
    EXPECT_EQ(shown, QStringList{u"close frmTableManager"_s});
    EXPECT_TRUE(menus.isEmpty());
    EXPECT_TRUE(caller.visible);
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0);
}

// A table open holds the report task: a second is refused before its picker,
// wizard or column choice is filled in, and nothing is registered or built.
TEST_P(OpenerTest, ASecondTableIsRefusedBeforeItsDialogs)
{
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    tasks.refuse = true;
    // Every kind of the list: pickers, summaries, condition wizards, change reports.
    const QList<int> ids = run.tableIds;
    ASSERT_EQ(ids.size(), 10);
    for (int index = 0; index < ids.size(); ++index) {
        SCOPED_TRACE(index);
        tasks.log.clear();
        shown.clear();
        caller = Caller{};
        // The current name is read by id, so the loop covers all ten tables and none is taken for
        // a renamed one.
        const QString name = db().scalar(u"SELECT cWjBName FROM WA_WjBName WHERE iWjBName_id = ?"_s,
                                         {ids.value(index)}).valueOr().toString();
        EXPECT_EQ(o.open(OpenEntry::TableList, index, name, caller), OpenOutcome::TaskRefused);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u", "_s).toStdString();
        // A refused begin has nothing to end, so no end may follow it.
        EXPECT_EQ(tasks.log, QStringList{u"begin WA04011"_s});
        EXPECT_FALSE(caller.log.contains(u"wait"_s));
        EXPECT_FALSE(caller.log.contains(u"close"_s));
        EXPECT_TRUE(caller.visible);
    }
    EXPECT_TRUE(menus.isEmpty());
    EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0);
}

TEST_P(OpenerTest, TheSummaryKindIsSetFromThePortalOnly)
{
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    // The portal's request carries 3 or 4, equal to the index. The same tables opened from the
    // tree or the list carry 0.
    for (const auto& [entry, index, id] : {std::tuple{OpenEntry::Portal, 3, 3}, std::tuple{OpenEntry::Portal, 4, 4},
                                           std::tuple{OpenEntry::ReportTree, 3, 0},
                                           std::tuple{OpenEntry::TableList, 4, 0}}) {
        ASSERT_EQ(o.open(entry, index, index == 3 ? u"部门工资汇总表"_s : u"人员类别汇总表"_s, caller),
                  OpenOutcome::Shown);
        EXPECT_EQ(lastRequest.lngQueryId, id) << index;
    }
    // The portal's pay slips are built for the chosen persons.
    ASSERT_EQ(o.open(OpenEntry::Portal, 1, u"工资发放条"_s, caller), OpenOutcome::Shown);
    // One person in the business month only: the pay slips take neither the other person nor the
    // earlier months.
    EXPECT_EQ(workTable(), QStringList{u"0002/3"_s});
    EXPECT_EQ(run.chosenPersons, QStringList{u"0002"_s});
    EXPECT_EQ(lastRequest.persons, QStringList{u"0002"_s});
}

TEST_P(OpenerTest, TheListsCardWithoutDepartmentRightsOpensNothingAndTheListStaysUsable)
{
    WjbOpener o = opener();
    cardDeptAuth = false;
    EXPECT_EQ(o.open(OpenEntry::TableList, 2, u"工资卡"_s, caller), OpenOutcome::Cancelled);
    EXPECT_EQ(shown, QStringList{u"frmWjK 工资卡 (list)"_s});
    // The last two steps are checked from the end of the log, since reloading and enabling the
    // list is what keeps it usable after a cancel.
    EXPECT_EQ(caller.log.value(caller.log.size() - 2), u"reload"_s);
    EXPECT_EQ(caller.log.last(), u"enable"_s);
    cardDeptAuth = true;
    shown.clear();
    EXPECT_EQ(o.open(OpenEntry::ReportTree, 2, u"工资卡"_s, caller), OpenOutcome::Shown);
    // Opened from the tree the picker has its right again, and its condition limits the work table
    // to person 0001 while all three months stay.
    EXPECT_EQ(workTable(), (QStringList{u"0001/1"_s, u"0001/2"_s, u"0001/3"_s})) << "the card's person, every month";
    EXPECT_EQ(lastRequest.cardCondition.value, QVariant(u"0001"_s));
}

TEST_P(OpenerTest, TheListClosesItselfBeforeAConditionReport)
{
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    EXPECT_EQ(o.open(OpenEntry::TableList, 5, u"条件汇总表"_s, caller), OpenOutcome::Shown);
    // Once the list has closed itself it is neither reloaded nor enabled; only the wait is ended.
    EXPECT_EQ(caller.log, (QStringList{u"disable"_s, u"wait"_s, u"close"_s, u"waitEnd"_s}));
    EXPECT_EQ(shown, QStringList{u"frmTJHZB 条件汇总表"_s});
}

// The list deletes itself on close, and a dialog of the opening can process
// that delete: from then on the opener touches nothing of it.
TEST_P(OpenerTest, ACallerWhoseWindowGoesDuringTheOpeningIsLeftAloneFromThen)
{
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    // The test owns the window, and a hook deletes it in the middle of open(), which clears the
    // caller's QPointer as well.
    std::unique_ptr<QObject> window;
    const auto gone = [&window] { window.reset(); };
    struct Case
    {
        int index;
        const char16_t* name;
        // Puts in place of one hook another that deletes the window, each at a different point:
        // the picker, the condition wizard and the change report.
        std::function<void()> deleteInStep;
        QStringList log; // what was done to the caller while its window lived
    } cases[] = {
        {0, u"工资发放签名表",
         [&] {
             windows.add(hooks::DeptPicker, [&](const PickerRequest&) {
                 gone();
                 DeptPickAnswer a;
                 a.choice.gbOptCancel = false;
                 a.choice.gSelDepts = {{u"总部"_s, 1, u"01"_s}};
                 return a;
             });
         },
         {u"disable"_s, u"wait"_s}},
        {5, u"条件汇总表", [&] { windows.add(hooks::ConditionSummary, [&](const WizardRequest&) { gone(); }); },
         {u"disable"_s, u"wait"_s, u"close"_s}},
        {9, u"工资变动汇总表", [&] { windows.add(hooks::ShowBDHZB, [&](const ChangeReportRequest&) { gone(); }); },
         {u"disable"_s}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        // The normal hooks are restored first and one is then replaced. In the other order the
        // normal hook would overwrite the deleting one.
        stubWindows();
        c.deleteInStep();
        // The caller is renewed before it gets its window, because the assignment also clears the
        // window pointer.
        caller = Caller{};
        window = std::make_unique<QObject>();
        caller.window = window.get();
        EXPECT_EQ(o.open(OpenEntry::TableList, c.index, name, caller), OpenOutcome::Shown);
        EXPECT_EQ(window, nullptr) << "the step deleted the window";
        // For the signature sheet the log ends at "wait": with the window gone during the picker,
        // not even the end of the wait is passed on.
        EXPECT_EQ(caller.log, c.log);
        EXPECT_EQ(count(u"SELECT count(*) FROM WATmp_FFBGNKZB"_s), 0) << "the registration went all the same";
    }
}

TEST_P(OpenerTest, FurtherTablesGetTheTaskRightsAndTheDepartmentPickerRule)
{
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) VALUES "
                             "('001', 11, '自定明细', -1), ('001', 12, '自定汇总', 0), ('001', 13, '部门汇总', 0)"_s));
    column(11, u"编号"_s, u"人员编号"_s);
    column(11, u"工资"_s, u"基本工资"_s);
    column(12, u"类别"_s, u"人员类别"_s);
    column(12, u"工资"_s, u"基本工资"_s);
    column(13, u"类别"_s, u"人员类别"_s);
    column(13, u"部门"_s, u"部门"_s);
    // The definitions are loaded again because the three new tables must be in run.tableIds before
    // an index can reach them; index 10 is then table 11.
    ASSERT_OK(o.InitWjbDefs());
    ASSERT_EQ(run.tableIds.size(), 13);

    EXPECT_EQ(o.open(OpenEntry::ReportTree, 10, u"自定明细"_s, caller), OpenOutcome::Shown);
    // The detail table gets the department picker although it has no 部门 column, while the
    // summaries below depend on that column.
    EXPECT_EQ(shown, (QStringList{u"frmWjBDepts_Z 自定明细"_s, u"WjbTableWindow 自定明细"_s, u"close frmTableManager"_s}));
    EXPECT_TRUE(lastRequest.detail);
    EXPECT_EQ(workTable().size(), 6) << "every month";
    shown.clear();
    EXPECT_EQ(o.open(OpenEntry::ReportTree, 11, u"自定汇总"_s, caller), OpenOutcome::Shown);
    EXPECT_EQ(shown, (QStringList{u"WjbTableWindow 自定汇总"_s, u"close frmTableManager"_s})) << "no 部门 column";
    shown.clear();
    EXPECT_EQ(o.open(OpenEntry::ReportTree, 12, u"部门汇总"_s, caller), OpenOutcome::Shown);
    EXPECT_EQ(shown.value(0), u"frmWjBDepts_Z 部门汇总"_s) << "部门 as the second column";
    // Each opening asks for the task, gives it back and takes it again for its window. The windows
    // here are only hooks that never close, so no end follows the second begin.
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04011"_s, u"end WA04011"_s, u"begin WA04011"_s,
                                      u"begin WA04011"_s, u"end WA04011"_s, u"begin WA04011"_s,
                                      u"begin WA04011"_s, u"end WA04011"_s, u"begin WA04011"_s}));

    // The opener made before the rights changed still applies them, and the missing items stop
    // table 12 just as they stop the standard tables.
    operatorRights(false, true);
    said.log.clear();
    EXPECT_EQ(o.open(OpenEntry::Portal, 11, u"自定汇总"_s, caller), OpenOutcome::NoRights);
    EXPECT_EQ(said.log, QStringList{u"工资管理: 没有访问任何工资项目的权限！ (warning)"_s});
}

TEST_P(OpenerTest, ARefusedSummaryColumnEndsTheReportTaskAsItAlwaysHas)
{
    builder->sumMonths(3, 3);
    WjbOpener o = opener();
    // 姓名 is a term for detail tables only, so every column of this summary is refused when its SQL
    // is made.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBItemTitle SET cExpression = '姓名' WHERE iWjBName_id = 5"_s));
    EXPECT_EQ(o.open(OpenEntry::Portal, 4, u"人员类别汇总表"_s, caller), OpenOutcome::BuildFailed);
    EXPECT_TRUE(said.log.value(0).startsWith(u"工资表: 栏目'"_s)) << said.log.join(u'\n').toStdString();
    // The first two entries are the asking. The last end comes from the refused column, before any
    // second begin.
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04011"_s, u"end WA04011"_s, u"end WA04011"_s}));
    // The menus are told only that no table is open, as the opening never got as far as saying the
    // opposite.
    EXPECT_EQ(menus, QList<bool>{false});
}

// Supplies the parameters for the TEST_P cases of this suite, which would not run without them.
WJ_INSTANTIATE_DB_TEST(OpenerTest);

} // namespace
} // namespace wj::reports::test
