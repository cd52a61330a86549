/*
 * Drives the Dispatcher with function ids and menu item names and checks what it opens, asks and
 * reports. The fixture registers a recorder for the window hooks, so a command leaves its trace in
 * `opened`, in the task gate's log and in the notifier, and the tests compare these traces with
 * expected lists. Real tables stand behind the checks made before a window opens. Traces add up
 * from one command to the next, so loops over cases call reset() or clear the lists themselves.
 * The table in idCases() is shared by several tests, which run the same ids under different
 * conditions.
 */
#include "platform/db/suitedatabase.h"
#include "shell/dispatch.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/popuptargets.h"
#include "shelldoubles.h"
#include "testsupport/dbfixture.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using namespace wj::shell::test;
using wj::db::ColumnDef;
using wj::db::ColumnType;
using wj::db::TableDef;

namespace {

// Category '001' of a multiple-category account, open in month 5, in the
// local currency, with a person in every table the commands look at. Every
// later window is a double that writes its name into `opened`.
class DispatchTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Month 4 is closed and the business month is 5, the month being processed, so the checks
        // on months pass until a test moves giMonth.
        makeTables();
        login.giAccYear = 2025;
        login.giMonth = 5;
        login.gbGradeOpen = true;
        login.gbHasGrade = true;
        login.gcLocalCurName = u"人民币"_s;
        grade.cWjGradeNum = u"001"_s;
        grade.cMoney = u"人民币 RMB"_s;
        grade.iLastMonth = 4;
        grade.iLastYear = 2025;
        states.setMirror(&mirror);
        dispatcher.setTaskGate(&gate);
        dispatcher.setDatabase(&db());
        registerAll();
        // The dispatcher refuses a disabled item, so every item is turned on and a test sees a
        // refusal only where it sets one up.
        enableAll();
    }

    void makeTables()
    {
        // The seed rows name only three columns of WA_WjData, so the default gives them both flags
        // as 0.
        const auto flag = [](const QString& n) { return ColumnDef::of(n, ColumnType::Flag).withDefault(0); };
        ASSERT_TRUE(db().createTable(TableDef(u"WA_WjData"_s)
                                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
                                         .col(ColumnDef::text(u"cPsn_Num"_s, 20))
                                         .col(ColumnDef::of(u"iMonth"_s, ColumnType::Int))
                                         .col(flag(u"bDCBZ"_s))
                                         .col(flag(u"bTFBZ"_s))));
        ASSERT_TRUE(db().createTable(
            TableDef(u"WA_Psn"_s).col(ColumnDef::text(u"cWjGradeNum"_s, 3)).col(ColumnDef::text(u"cPsn_Num"_s, 20))));
        ASSERT_TRUE(db().createTable(TableDef(u"WA_BankName"_s)
                                         .col(ColumnDef::of(u"i_id"_s, ColumnType::Int))
                                         .col(ColumnDef::text(u"cBank_Name"_s, 40))));
        ASSERT_TRUE(db().createTable(TableDef(u"WA_currency"_s)
                                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
                                         .col(ColumnDef::of(u"iMonth"_s, ColumnType::Int))));
        ASSERT_TRUE(db().createTable(
            TableDef(u"WA_Dept"_s).col(ColumnDef::text(u"cWjGradeNum"_s, 3)).col(ColumnDef::text(u"cDept_Num"_s, 12))));
        seedRows();
    }

    // Brings the tables back to one row each, except WA_currency, which stays empty so that a
    // foreign category starts without a rate. It can be called again between cases, but all five
    // tables must still exist, because a failed DELETE ends it.
    void seedRows()
    {
        for (const QString& table : {u"WA_WjData"_s, u"WA_Psn"_s, u"WA_BankName"_s, u"WA_Dept"_s, u"WA_currency"_s})
            ASSERT_TRUE(db().execute(u"DELETE FROM "_s + table));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, iMonth) VALUES ('001', '01', 5)"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_Psn (cWjGradeNum, cPsn_Num) VALUES ('001', '01')"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_BankName (i_id, cBank_Name) VALUES (1, '工商银行')"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '01')"_s));
    }

    // Registers a recorder for a hook that returns nothing. The argument types are deduced from
    // the hook, so one template serves hooks of different signatures. The name is copied into the
    // lambda, which stays in the registry after the hook parameter is gone.
    template <class... A>
    void record(Hook<void(A...)> hook)
    {
        const QString name = hook.name.toString();
        registry.add(hook, [this, name](A...) { opened.append(name); });
    }

    // The same for a hook with a result, which is always `answer`. A test that needs another
    // answer records the hook again, as is done with MonthVouched and BankPayout. R is deduced
    // from the hook and from the answer, so both must have exactly the same type.
    template <class R, class... A>
    void record(Hook<R(A...)> hook, R answer)
    {
        const QString name = hook.name.toString();
        registry.add(hook, [this, name, answer](A...) {
            opened.append(name);
            return answer;
        });
    }

    void registerAll()
    {
        using namespace hooks;
        // A braced list in a range-for needs elements of one type, so hooks with another signature
        // are registered one by one below.
        for (auto h : {NewGrade, OpenGrade, CloseGrade, DeleteGrade, MonthEnd, ReverseMonthEnd, PageSetup, PersonnelList,
                       RefreshPersonnelList, PersonCategories, AdditionalFields, BankNames, ItemSetup, OperatorRights,
                       Options, GradeDepartments, DepartmentArchive, FillSingleGradeDepts, PayrollChange, CashList,
                       Denominations, TaxReport, TaxReportForeign, Declaration, TaxMonth, TaxMonthForeign, BankFormat,
                       Allocation, DataInterface, PersonCopy, GradeSummary, UnloadTableList, TableList, TableManager,
                       AnalysisList, VoucherQuery, ChangeBusinessDate, AccountingCalendar, About, InitWjbDefs,
                       Notebook, Calculator})
            record(h);
        // Reads the member at the time of the call, so a test can switch it without registering
        // again. It leaves no entry in `opened`, and the expected lists therefore do not mention
        // it.
        registry.add(PersonnelListVisible, [this] { return personnelShown; });
        // False means that no format window has to follow the payout window; the answer true adds
        // frmbankset.
        record(BankPayout, false);
        record(PrepareAnalysisList, true);
        record(InitAnalysis, true);
        record(Browser, true);
        record(CheckCalcDone, true);
        record(MonthVouched, true);
        registry.add(PayrollChangeMenuState,
                     [this](bool on) { opened.append(on ? u"bMnuState on"_s : u"bMnuState off"_s); });
        // The arguments go into the entry too, so a table opened with the wrong kind or title
        // fails the comparison and not just a missing call.
        registry.add(ShowWjB1, [this](int kind, const QString& name) {
            opened.append(u"ShowWjB1 %1 %2"_s.arg(kind).arg(name));
        });
        registry.add(ShowAnalysis, [this](const AnalysisRequest& r) {
            opened.append(u"ShowAnalysis %1"_s.arg(r.kind));
            return true;
        });
    }

    void enableAll()
    {
        for (const QString& name : model.names())
            model.setEnabled(name, true);
    }

    // Prepares for the next command. A business window such as WA0301 leaves its task running and
    // the exclusive menus disabled, and either could turn the next case into a refusal. Table
    // rows, login, grade, personnelShown, the mirror's calls and the gate's refusals are not
    // touched, so a test that changes those puts them back itself.
    void reset()
    {
        enableAll();
        opened.clear();
        gate.log.clear();
        gate.running.clear();
        notifier.notices.clear();
    }

    LoginContext login;
    Grade grade;
    MenuModel model;
    RecordingNotifier notifier;
    RecordingMirror mirror;
    RecordingTaskGate gate;
    // Members are built in the order they are declared: states refers to the model, login, grade
    // and notifier above it, and the dispatcher to states and registry, so neither may move up.
    MenuStates states{model, login, login, grade, notifier};
    WindowRegistry registry;
    Dispatcher dispatcher{states, registry, login, login, grade, notifier};
    QStringList opened;
    bool personnelShown = false;
};

WJ_INSTANTIATE_DB_TEST(DispatchTest);

// What one function id must leave behind. Both lists are compared whole, so an extra entry or
// another order fails as well as a missing one.
struct IdCase
{
    QString id;
    QStringList opened;
    QStringList portal; // what the task gate was asked, in order
};

const QList<IdCase>& idCases()
{
    // "right" stands for a question about a right alone, "begin" and "end" for a task. A begin
    // without an end belongs to a window that stays open and keeps its task, such as WA0301. The
    // task id can differ from the function id: WA0106 runs under WA0114, WA011201 under WA0112,
    // and WA0104 under WA0202 while a category is open. An empty list means the gate is not asked,
    // as with WA01011.
    static const QList<IdCase> cases = {
        {u"WA0202"_s, {u"mnuPageSetup_Click"_s}, {u"right WA0202"_s}},
        {u"WA00001"_s, {u"InitWjbDefs"_s, u"ShowWjB1 3 部门工资汇总表"_s}, {u"right WA00001"_s}},
        {u"WA00002"_s, {u"InitWjbDefs"_s, u"ShowWjB1 9 工资变动汇总表"_s}, {u"right WA00002"_s}},
        {u"WA00003"_s, {u"InitWjbDefs"_s, u"ShowWjB1 8 工资变动明细表"_s}, {u"right WA00003"_s}},
        {u"WA00004"_s, {u"InitWjbDefs"_s, u"ShowWjB1 0 工资发放签名表"_s}, {u"right WA00004"_s}},
        {u"WA00005"_s, {u"InitWjbDefs"_s, u"ShowWjB1 1 工资发放条"_s}, {u"right WA00005"_s}},
        {u"WA00006"_s, {u"InitWjbDefs"_s, u"ShowWjB1 4 人员类别汇总表"_s}, {u"right WA00006"_s}},
        {u"WA00007"_s, {u"InitWjbDefs"_s, u"ShowWjB1 5 条件汇总表"_s}, {u"right WA00007"_s}},
        {u"WA00008"_s, {u"InitWjbDefs"_s, u"ShowWjB1 7 条件明细表"_s}, {u"right WA00008"_s}},
        {u"WA00009"_s, {u"InitWjbDefs"_s, u"ShowWjB1 6 条件统计表"_s}, {u"right WA00009"_s}},
        {u"WA00010"_s, {u"InitWjbDefs"_s, u"ShowWjB1 2 工资卡"_s}, {u"right WA00010"_s}},
        {u"WA0106"_s, {u"frmAuthority"_s}, {u"begin WA0114"_s, u"end WA0114"_s}},
        {u"WA00011"_s, {u"InitAnalysis"_s, u"ShowAnalysis 4"_s}, {u"right WA00011"_s}},
        {u"WA00012"_s, {u"InitAnalysis"_s, u"ShowAnalysis 2"_s}, {u"right WA00012"_s}},
        {u"WA00013"_s, {u"InitAnalysis"_s, u"ShowAnalysis 7"_s}, {u"right WA00013"_s}},
        {u"WA00014"_s, {u"InitAnalysis"_s, u"ShowAnalysis 6"_s}, {u"right WA00014"_s}},
        {u"WA00015"_s, {u"InitAnalysis"_s, u"ShowAnalysis 8"_s}, {u"right WA00015"_s}},
        {u"WA00016"_s, {u"InitAnalysis"_s, u"ShowAnalysis 0"_s}, {u"right WA00016"_s}},
        {u"WA00017"_s, {u"InitAnalysis"_s, u"ShowAnalysis 3"_s}, {u"right WA00017"_s}},
        {u"WA00018"_s, {u"InitAnalysis"_s, u"ShowAnalysis 1"_s}, {u"right WA00018"_s}},
        {u"WA00019"_s, {u"InitAnalysis"_s, u"ShowAnalysis 5"_s}, {u"right WA00019"_s}},
        {u"WA01011"_s, {u"mnuNew_Click"_s}, {}},
        {u"WA01012"_s, {u"mnuOpen_Click"_s}, {}},
        {u"WA01014"_s, {u"mnuClose_Click"_s}, {u"right WA01014"_s}},
        {u"WA01013"_s, {u"mnuRelease_Click"_s}, {}},
        {u"WA0102"_s, {u"frmAddMsg"_s}, {u"begin WA0102"_s, u"end WA0102"_s}},
        {u"WA0103"_s, {u"frmgrade_x"_s}, {u"begin WA0103"_s, u"end WA0103"_s}},
        {u"WA0104"_s, {u"frmItemSet"_s}, {u"begin WA0202"_s, u"end WA0202"_s}},
        {u"WA0105"_s, {u"frmBankNameSet"_s}, {u"begin WA0105"_s, u"end WA0105"_s}},
        {u"WA0201"_s, {u"frmSelDepts"_s}, {u"begin WA0201"_s, u"end WA0201"_s}},
        {u"WA0301"_s, {u"frmPsnrecord"_s}, {u"begin WA0301"_s}},
        {u"WA011201"_s, {u"frmbztsz_f"_s}, {u"begin WA0112"_s, u"end WA0112"_s}},
        {u"WA0302"_s, {u"frmMainWjBD_c"_s, u"bMnuState off"_s}, {u"begin WA0302"_s}},
        {u"WA0303"_s, {u"CheckCalcDone"_s, u"frmfq_x"_s, u"frmfqpme_x"_s}, {u"begin WA0303"_s}},
        {u"WA0304"_s, {u"CheckCalcDone"_s, u"frmSDMain_f"_s}, {u"begin WA0304"_s}},
        {u"WA04013"_s, {u"CheckCalcDone"_s, u"frmRatePaying"_s}, {u"begin WA04013"_s}},
        {u"WA0305"_s, {u"MonthVouched"_s, u"frmyhmain_q"_s}, {u"begin WA0305"_s}},
        {u"WA0306"_s, {u"MonthVouched"_s, u"frmWjFT"_s}, {u"begin WA0306"_s}},
        {u"WA0111"_s, {u"mnuMonthHandle_Click"_s}, {}},
        {u"WA0113"_s, {u"mnuReSettle_Click"_s}, {}},
        {u"WA04018"_s, {u"frmTableManager"_s}, {u"right WA04018"_s}},
        {u"WA04011"_s, {u"frmSelectTable.Unload"_s, u"frmSelectTable"_s}, {u"right WA04011"_s}},
        {u"WA04012"_s, {u"frmWjFX_Z.Wj_FX"_s, u"frmWjFX_Z"_s}, {u"right WA04012"_s}},
        {u"WA05"_s, {u"frmPZSearch"_s}, {u"right WA05"_s}},
        {u"WA0107"_s, {u"frmpsncopy"_s}, {u"begin WA0107"_s}},
        {u"WA0108"_s, {u"frmSelectTable.Unload"_s, u"frmHZwj"_s}, {u"begin WA0108"_s}},
        {u"WA0307"_s, {u"frmdatajk"_s}, {u"begin WA0307"_s}},
        // Accepted and doing nothing, like every unknown id.
        {u"WA501"_s, {}, {}},
        {u"CloseMe"_s, {}, {}},
        {u"WA0115"_s, {}, {}},
        {u"WA0116"_s, {}, {}},
        {u"WA0117"_s, {}, {}},
        {u"WA502"_s, {}, {}},
        {u"WA503"_s, {}, {}},
        {u"WA0118"_s, {}, {}},
        {u"WA0602"_s, {}, {}},
        {u"WA9999"_s, {}, {}},
        {QString(), {}, {}},
    };
    return cases;
}

TEST_P(DispatchTest, EveryFunctionIdReachesItsHandler)
{
    for (const IdCase& c : idCases()) {
        SCOPED_TRACE(c.id.toStdString());
        reset();
        dispatcher.CallExec(c.id);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(gate.log, c.portal);
        // The seeded rows satisfy the checks of every command in the table, so no message is due.
        EXPECT_TRUE(notifier.notices.isEmpty());
    }
}

TEST_P(DispatchTest, NothingRunsWhileTheChooserIsOpenOrTheLoginDateIsBad)
{
    bool chooserOpen = false;
    dispatcher.setChooserOpen([&chooserOpen] { return chooserOpen; });
    for (const char* why : {"chooser", "date"}) {
        // Each pass sets just one of the two conditions, which shows that either of them is enough
        // to stop a command.
        chooserOpen = std::string(why) == "chooser";
        login.gbDateBad = !chooserOpen;
        model.setEnabled(u"mnuPsn"_s, false); // not even the disabled-item notice
        for (const IdCase& c : idCases()) {
            dispatcher.CallExec(c.id);
            // Nothing is cleared inside the loop, so an entry left by one id would also fail the
            // ids after it.
            EXPECT_TRUE(opened.isEmpty()) << why << " " << c.id.toStdString();
        }
        EXPECT_TRUE(gate.log.isEmpty()) << why;
        EXPECT_TRUE(notifier.notices.isEmpty()) << why;
    }
    chooserOpen = false;
    login.gbDateBad = false;
    // Turns mnuPsn on again. The same dispatcher must now open the window, which shows that the
    // conditions are asked at each call and not remembered.
    reset();
    dispatcher.CallExec(u"WA0301"_s);
    EXPECT_EQ(opened, QStringList{u"frmPsnrecord"_s});
}

TEST_P(DispatchTest, DisabledItemsRefuseButTablesAndAnalysesRunRegardless)
{
    // Done once before the loop, which clears only the lists it compares, because reset() would
    // enable the items again.
    for (const QString& name : model.names())
        model.setEnabled(name, false);
    for (const IdCase& c : idCases()) {
        SCOPED_TRACE(c.id.toStdString());
        opened.clear();
        notifier.notices.clear();
        dispatcher.CallExec(c.id);
        // The dispatcher's own lookups sort the ids into three groups. Fixed tables and analyses
        // open as usual, ids with a menu item are refused with one notice, and ids without one
        // stay silent.
        if (Dispatcher::fixedTableOf(c.id) || Dispatcher::analysisKindOf(c.id)) {
            EXPECT_EQ(opened, c.opened);
            EXPECT_TRUE(notifier.notices.isEmpty());
        } else if (!Dispatcher::menuOfFunction(c.id).isEmpty()) {
            EXPECT_TRUE(opened.isEmpty());
            ASSERT_EQ(notifier.notices.size(), 1);
            EXPECT_EQ(notifier.notices[0].text,
                      u"由于互斥功能正在运行或者系统相关设置步骤未完成，此功能暂时不可用。"_s);
            EXPECT_EQ(notifier.notices[0].title, u"企业门户"_s);
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_TRUE(notifier.notices.isEmpty());
        }
    }
}

TEST_P(DispatchTest, SingleCategoryModeRefusesTheCategoryCommandsWithoutTellingThePortal)
{
    login.gbOnlyGrade = true;
    for (const QString& id : {u"WA01011"_s, u"WA01012"_s, u"WA01014"_s, u"WA01013"_s}) {
        SCOPED_TRACE(id.toStdString());
        reset();
        // Cleared after reset(), so what is counted is only what CallExec itself passes on.
        mirror.calls.clear();
        dispatcher.CallExec(id);
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(notifier.notices.size(), 1);
        EXPECT_EQ(notifier.notices[0].title, u"企业门户"_s);
        // reset() has just enabled the item, so it is the refused command that turned it off. The
        // change stays in the menu model and the mirror hears nothing of it.
        EXPECT_FALSE(model.isEnabled(Dispatcher::menuOfFunction(id)));
        EXPECT_TRUE(mirror.calls.isEmpty());
    }
}

TEST_P(DispatchTest, AMissingRightOpensNothing)
{
    // Commands without a task ask for the right themselves and say so.
    for (const QString& id : {u"WA0202"_s, u"WA00004"_s, u"WA00016"_s, u"WA01014"_s, u"WA04018"_s, u"WA04011"_s,
                              u"WA04012"_s, u"WA05"_s}) {
        SCOPED_TRACE(id.toStdString());
        reset();
        // Denies this one id and no other, so a command that asked for a different right would get
        // through and open its window.
        gate.noRight = {id};
        dispatcher.CallExec(id);
        EXPECT_TRUE(opened.isEmpty()) << opened.join(u',').toStdString();
        ASSERT_EQ(notifier.notices.size(), 1);
        EXPECT_EQ(notifier.notices[0].text, u"您没有执行此项功能的权限！"_s);
        EXPECT_EQ(notifier.notices[0].title, u"工资管理"_s);
        EXPECT_EQ(notifier.notices[0].icon, Notifier::Icon::Warning);
    }
    // The others begin a task, which asks the portal; its refusal is the portal's to show.
    for (const QString& task : {u"WA0301"_s, u"WA0114"_s, u"WA0302"_s, u"WA0303"_s, u"WA0305"_s, u"WA0306"_s,
                                u"WA04013"_s, u"WA0307"_s, u"WA0107"_s, u"WA0108"_s}) {
        SCOPED_TRACE(task.toStdString());
        reset();
        gate.refusedTasks = {task};
        // WA0114 is a task id only; the function that begins it is WA0106. The other tasks in the
        // list have the id of their function.
        const QString id = task == u"WA0114"_s ? u"WA0106"_s : task;
        dispatcher.CallExec(id);
        // Only the checks before the task may have run.
        QStringList windows = opened;
        // WA0108 unloads the table list before it begins its task, so this entry may remain.
        // CheckCalcDone and MonthVouched are not taken out: WA0303 and WA0305 must reach them only
        // after the task has begun.
        windows.removeAll(u"frmSelectTable.Unload"_s);
        EXPECT_TRUE(windows.isEmpty()) << windows.join(u',').toStdString();
        EXPECT_TRUE(gate.running.isEmpty());
        EXPECT_TRUE(notifier.notices.isEmpty());
        EXPECT_TRUE(model.isEnabled(u"mnuNew"_s)) << "menus locked without a window";
    }
    gate.refusedTasks.clear();
}

TEST_P(DispatchTest, PreChecksRefuseWithTheirOwnMessage)
{
    struct Case
    {
        const char* what;
        // Spoils one condition just before the command runs, after reset() and seedRows() have
        // restored the others.
        std::function<void()> setup;
        QString id;
        QString text;
        QString title;
        Notifier::Icon icon;
    };
    // Login month 6 serves two cases. The payroll rows are for month 5, so WA0307 finds none; and
    // with month 4 closed the declaration may go up to month 5, so WA04013 calls 6 too early. The
    // missing table must stay last, since seedRows() fails once WA_WjData is dropped. It shows
    // that a query that cannot run is refused like an empty table.
    const QList<Case> cases = {
        {"no payroll rows", [this] { db().execute(u"DELETE FROM WA_WjData"_s); },
         u"WA0302"_s, u"没有人员不能进行工资变动。"_s, u"工资管理"_s, Notifier::Icon::Critical},
        {"no bank names", [this] { db().execute(u"DELETE FROM WA_BankName"_s); }, u"WA0305"_s,
         u"请先设置银行名称。  "_s, u"工资管理"_s, Notifier::Icon::Warning},
        {"no persons", [this] { db().execute(u"DELETE FROM WA_Psn"_s); }, u"WA0306"_s,
         u"没有人员不能进行分摊。"_s, u"工资管理"_s, Notifier::Icon::Critical},
        {"foreign currency without rates", [this] { grade.cMoney = u"美元 USD"_s; }, u"WA0306"_s,
         u"没有设置外币汇率不能进行分摊。"_s, u"工资管理"_s, Notifier::Icon::Critical},
        {"no rows in the business month", [this] { login.giMonth = 6; }, u"WA0307"_s,
         u"没有人员不能进行数据接口功能。"_s, u"工资管理"_s, Notifier::Icon::Critical},
        {"declaration two months ahead", [this] { login.giMonth = 6; }, u"WA04013"_s,
         u"月份超前！当前月没有工资数据。"_s, u"个人纳税所得申报表"_s, Notifier::Icon::Information},
        {"a table that is missing", [this] { db().dropTable(u"WA_WjData"_s); }, u"WA0302"_s,
         u"没有人员不能进行工资变动。"_s, u"工资管理"_s, Notifier::Icon::Critical},
    };
    // With its rate set, a foreign category goes on to the allocation.
    grade.cMoney = u"美元 USD"_s;
    // The rate is for month 5, the business month, and for category '001', the open one.
    db().execute(u"INSERT INTO WA_currency (cWjGradeNum, iMonth) VALUES ('001', 5)"_s);
    dispatcher.CallExec(u"WA0306"_s);
    EXPECT_TRUE(opened.contains(u"frmWjFT"_s));
    grade.cMoney = u"人民币 RMB"_s;

    // Persons who all left or stopped keep a month to sum empty and close.
    for (const QString& flags : {u"bDCBZ = 1"_s, u"bTFBZ = 1"_s}) {
        SCOPED_TRACE(flags.toStdString());
        reset();
        seedRows();
        // The single payroll row now carries the flag but is still a row, and the check for WA0302
        // asks for no more than that.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + flags));
        dispatcher.CallExec(u"WA0302"_s);
        EXPECT_TRUE(notifier.notices.isEmpty());
        EXPECT_TRUE(opened.contains(u"frmMainWjBD_c"_s)) << opened.join(u',').toStdString();
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        seedRows();
        c.setup();
        dispatcher.CallExec(c.id);
        ASSERT_EQ(notifier.notices.size(), 1);
        EXPECT_EQ(notifier.notices[0].text, c.text);
        EXPECT_EQ(notifier.notices[0].title, c.title);
        EXPECT_EQ(notifier.notices[0].icon, c.icon);
        // Only entries with "frm" in them count as windows here, so a check such as MonthVouched
        // may have run before the refusal.
        EXPECT_TRUE(opened.filter(u"frm"_s).isEmpty()) << opened.join(u',').toStdString();
        EXPECT_TRUE(gate.running.isEmpty()) << "a task was left running";
        // Two of the set-ups change login or grade, which neither reset() nor seedRows() restores.
        login.giMonth = 5;
        grade.cMoney = u"人民币 RMB"_s;
    }
}

TEST_P(DispatchTest, UnregisteredWindowsLeaveOnlyTheChecks)
{
    WindowRegistry empty;
    // Shares states, and so the menu model, with the fixture's dispatcher. A lock set for a window
    // that never opens would therefore show in `model`. The gate and the database come through
    // setters and have to be given to this dispatcher as well.
    Dispatcher bare{states, empty, login, login, grade, notifier};
    bare.setTaskGate(&gate);
    bare.setDatabase(&db());
    for (const IdCase& c : idCases()) {
        reset();
        bare.CallExec(c.id);
        // A command that begins a task and then finds no window must end the task again, or it
        // would stay taken with nothing open to release it.
        EXPECT_TRUE(gate.running.isEmpty()) << c.id.toStdString();
        EXPECT_TRUE(notifier.notices.isEmpty()) << c.id.toStdString();
        EXPECT_TRUE(model.isEnabled(u"mnuOpen"_s)) << c.id.toStdString() << " locked the menus";
    }
    // The checks still speak.
    db().execute(u"DELETE FROM WA_BankName"_s);
    bare.CallExec(u"WA0305"_s);
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_EQ(notifier.notices[0].text, u"请先设置银行名称。  "_s);
}

// Each setting that names or clears what the personnel list shows (its
// additional fields, categories, accounts of a deleted bank, departments)
// refreshes the open list after its window; a list not shown is left alone.
TEST_P(DispatchTest, SettingsThatChangeWhatThePersonnelListShowsRefreshIt)
{
    struct Case
    {
        const char* what;
        QString id;
        // In single-category mode WA0201 takes another path, through the department archive and
        // the refill, so its refresh is checked separately.
        bool singleCategory;
    };
    const Case cases[] = {
        {"additional fields", u"WA0102"_s, false},
        {"person categories", u"WA0103"_s, false},
        {"bank names", u"WA0105"_s, false},
        {"the category's departments", u"WA0201"_s, false},
        {"the single category's departments", u"WA0201"_s, true},
    };
    for (const Case& c : cases) {
        for (const bool shown : {true, false}) {
            reset();
            login.gbOnlyGrade = c.singleCategory;
            personnelShown = shown;
            dispatcher.CallExec(c.id);
            // Counts the entries instead of looking for one, so a list refreshed twice fails too.
            EXPECT_EQ(opened.count(u"frmPsnrecord.RefreshPsnGrid"_s), shown ? 1 : 0)
                << c.what << (shown ? ", list shown: " : ", no list: ") << opened.join(u", "_s).toStdString();
        }
    }
    personnelShown = false;
    login.gbOnlyGrade = false;
}

TEST_P(DispatchTest, HandlersLeaveTasksAndMenusAsTheirWindowsExpect)
{
    // Settings beside the personnel list take their task beside its own.
    personnelShown = true;
    // Stands for a personnel list that is already open: its task is marked as running without a
    // command having begun it.
    gate.running.insert(u"WA0301"_s);
    gate.log.clear();
    dispatcher.CallExec(u"WA0102"_s);
    EXPECT_EQ(gate.log, (QStringList{u"begin WA0102"_s, u"end WA0102"_s}));
    EXPECT_TRUE(gate.running.contains(u"WA0301"_s));
    EXPECT_TRUE(opened.contains(u"frmPsnrecord.RefreshPsnGrid"_s));
    personnelShown = false;

    // Business windows lock the exclusive menus.
    reset();
    dispatcher.CallExec(u"WA0301"_s);
    // The lock is selective: payroll change is turned off while the category settings stay
    // available beside the open window.
    EXPECT_TRUE(states.funcLocked());
    EXPECT_FALSE(model.isEnabled(u"mnuDataChange"_s));
    EXPECT_TRUE(model.isEnabled(u"mnuGradeSet"_s));

    // An allocation whose month its gate refuses ends its task and gives the menus back.
    reset();
    // Replaces the answer true from the fixture. The task has begun by the time the month is asked
    // about, so the refusal has to undo both the task and the menu lock.
    record(hooks::MonthVouched, false);
    dispatcher.CallExec(u"WA0306"_s);
    EXPECT_FALSE(opened.contains(u"frmWjFT"_s));
    EXPECT_EQ(gate.log, (QStringList{u"begin WA0306"_s, u"end WA0306"_s}));
    EXPECT_FALSE(states.funcLocked());
    EXPECT_TRUE(model.isEnabled(u"mnuDataChange"_s));

    // A bank without a format in use gets the format window as well.
    reset();
    // MonthVouched still answers false from the step before, and the payout window opens all the
    // same. That answer holds back the allocation but not the bank payout.
    record(hooks::BankPayout, true);
    dispatcher.CallExec(u"WA0305"_s);
    EXPECT_EQ(opened, (QStringList{u"MonthVouched"_s, u"frmyhmain_q"_s, u"frmbankset"_s}));

    // Item set-up without a category runs under the account-wide id.
    reset();
    // With a category open the same function runs under WA0202, as idCases() lists it.
    login.gbGradeOpen = false;
    dispatcher.CallExec(u"WA0104"_s);
    EXPECT_EQ(gate.log, (QStringList{u"begin WA0104"_s, u"end WA0104"_s}));

    // Foreign categories get the foreign tax dialog.
    reset();
    login.gbGradeOpen = true;
    // The currency text does not contain the local name 人民币, which makes the category a foreign
    // one.
    grade.cMoney = u"美元 USD"_s;
    dispatcher.CallExec(u"WA0304"_s);
    EXPECT_TRUE(opened.contains(u"frmSDMainWB_f"_s));
    EXPECT_FALSE(opened.contains(u"frmSDMain_f"_s));
}

TEST_P(DispatchTest, SingleCategoryDepartmentsAndReversalGuard)
{
    login.gbOnlyGrade = true;
    // A second row beside the seeded one. The count of 2 must survive the command, because the
    // refill is only a recorder here and deletes nothing.
    db().execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '01')"_s);
    const int depts = db().scalar(u"SELECT count(*) FROM WA_Dept"_s).valueOr().toInt();
    dispatcher.CallExec(u"WA0201"_s);
    EXPECT_EQ(opened, (QStringList{u"SuiteDeptArchive"_s, u"FillSingleGradeDepts"_s}));
    EXPECT_EQ(gate.log, (QStringList{u"begin AS021"_s, u"end AS021"_s}));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_Dept"_s).valueOr().toInt(), depts)
        << "clearing is the refill's, in its own transaction";

    // Without the refill the departments are not cleared.
    reset();
    // Without this hook the command stops before the archive window too, so `opened` stays empty.
    registry.remove(hooks::FillSingleGradeDepts);
    dispatcher.CallExec(u"WA0201"_s);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_Dept"_s).valueOr().toInt(), depts);
    EXPECT_TRUE(opened.isEmpty());

    // The change window holds reversal back in single-category mode.
    reset();
    mirror.calls.clear();
    dispatcher.CallExec(u"WA0302"_s);
    // The closing "bMnuState on" comes only in single-category mode; with several categories the
    // same command ends after "bMnuState off".
    EXPECT_EQ(opened, (QStringList{u"frmMainWjBD_c"_s, u"bMnuState off"_s, u"bMnuState on"_s}));
    EXPECT_FALSE(model.isEnabled(u"mnuReSettle"_s));
    // WA0113 is the function id behind mnuReSettle, so the portal learns of the same change that
    // the menu shows.
    EXPECT_EQ(mirror.last(u"WA0113"_s), std::optional<bool>(false));
}

// --- pop-up commands ---------------------------------------------------------

struct Log
{
    QStringList calls;
};

class PersonnelDouble : public PersonnelListTarget
{
public:
    explicit PersonnelDouble(Log& l) : log(l) {}
    void Addpsn() override { log.calls << u"Addpsn"_s; }
    void Delpsn() override { log.calls << u"Delpsn"_s; }
    void Editpsn() override { log.calls << u"Editpsn"_s; }
    void RefreshPsnGrid() override { log.calls << u"RefreshPsnGrid"_s; }
    Log& log;
};

// Besides logging, this double answers what the sort and page edit commands ask of the window: the
// current row, the header of the current column and the item behind a caption.
class ChangeDouble : public PayrollChangeTarget
{
public:
    explicit ChangeDouble(Log& l) : log(l) {}
    void DoItemSetFunc() override { log.calls << u"DoItemSetFunc"_s; }
    void ReCalculate() override { log.calls << u"ReCalculate"_s; }
    void DoItemFilterFunc() override { log.calls << u"DoItemFilterFunc"_s; }
    void DoDataRefresh() override { log.calls << u"DoDataRefresh"_s; }
    bool DoSum() override
    {
        log.calls << u"DoSum"_s;
        return sums;
    }
    // An empty field leaves two blanks in the entry, so a sort by the current column reads "DoSort
    // 3" in the expected lists.
    void DoSort(const QString& field, int mode) override { log.calls << u"DoSort %1 %2"_s.arg(field).arg(mode); }
    void setToolbarButtonsEnabled(bool on) override { log.calls << (on ? u"buttons on"_s : u"buttons off"_s); }
    int currentRow() const override { return 7; }
    QString currentColumnHeader() const override { return header; }
    // Knows two captions whose second values differ, 0 and 1, because the sort mode depends on
    // that value. Any other caption is no item.
    std::optional<ItemColumn> itemByCaption(const QString& caption) const override
    {
        if (caption == u"基本工资"_s)
            return ItemColumn{u"7"_s, 0};
        if (caption == u"备注"_s)
            return ItemColumn{u"12"_s, 1};
        return std::nullopt;
    }
    Log& log;
    bool sums = true;
    QString header;
};

class TaxDouble : public TaxReportTarget
{
public:
    explicit TaxDouble(Log& l) : log(l) {}
    void mnLM_Click() override { log.calls << u"mnLM_Click"_s; }
    void mnSLB_Click() override { log.calls << u"mnSLB_Click"_s; }
    Log& log;
};

class BankDouble : public BankPayoutTarget
{
public:
    explicit BankDouble(Log& l) : log(l) {}
    void BBankset() override { log.calls << u"BBankset"_s; }
    void BFileset() override { log.calls << u"BFileset"_s; }
    void BDataout() override { log.calls << u"BDataout"_s; }
    Log& log;
};

class AllocationDouble : public AllocationDetailTarget
{
public:
    explicit AllocationDouble(Log& l) : log(l) {}
    void makeVoucher() override { log.calls << u"makeVoucher"_s; }
    void showSubjectSettings() override { log.calls << u"showSubjectSettings"_s; }
    Log& log;
};

// Logs BDataout under the same word as BankDouble, so the two are told apart only by which target
// is set when the command runs.
class InterfaceDouble : public InterfaceDataTarget
{
public:
    explicit InterfaceDouble(Log& l) : log(l) {}
    void BAddpsn() override { log.calls << u"BAddpsn"_s; }
    void BDelpsn() override { log.calls << u"BDelpsn"_s; }
    void BDatain() override { log.calls << u"BDatain"_s; }
    void BDataout() override { log.calls << u"BDataout"_s; }
    Log& log;
};

TEST_P(DispatchTest, PopupCommandsCallBackIntoTheWindowThatShowedTheMenu)
{
    Log log;
    PersonnelDouble personnel(log);
    ChangeDouble change(log);
    TaxDouble tax(log);
    BankDouble bank(log);
    AllocationDouble allocation(log);
    InterfaceDouble interfaces(log);
    struct Case
    {
        QString item;
        PopupTarget* target;
        QStringList calls;
    };
    // For person number, name and department the field name is passed and the mode is 5 for
    // ascending and 6 for descending. Summing turns the toolbar buttons off before the work and on
    // again after it.
    const QList<Case> cases = {
        {u"mnuAddPsn"_s, &personnel, {u"Addpsn"_s}},
        {u"mnuDelPsn"_s, &personnel, {u"Delpsn"_s}},
        {u"mnuPsnEdit"_s, &personnel, {u"Editpsn"_s}},
        {u"mnuPsnRefresh"_s, &personnel, {u"RefreshPsnGrid"_s}},
        {u"mnuItemSet1"_s, &change, {u"DoItemSetFunc"_s}},
        {u"mnuCount"_s, &change, {u"ReCalculate"_s}},
        {u"mnuItemFilter"_s, &change, {u"DoItemFilterFunc"_s}},
        {u"mnuRefresh"_s, &change, {u"DoDataRefresh"_s}},
        {u"mnuDoSum"_s, &change, {u"buttons off"_s, u"DoSum"_s, u"buttons on"_s}},
        {u"mnuSortPsnAsc"_s, &change, {u"DoSort PSN 5"_s}},
        {u"mnuSortNameDes"_s, &change, {u"DoSort NAME 6"_s}},
        {u"mnuSortDeptAsc"_s, &change, {u"DoSort DEPT 5"_s}},
        {u"MWjPSbb"_s, &tax, {u"mnLM_Click"_s}},
        {u"MWjPSlb"_s, &tax, {u"mnSLB_Click"_s}},
        {u"MWjBankDf"_s, &bank, {u"BBankset"_s}},
        {u"MWjBankfile"_s, &bank, {u"BFileset"_s}},
        {u"MWjBankDisk"_s, &bank, {u"BDataout"_s}},
        {u"mnuZD"_s, &allocation, {u"makeVoucher"_s}},
        {u"mnuKMSet"_s, &allocation, {u"showSubjectSettings"_s}},
        {u"mnuJKAddPsn"_s, &interfaces, {u"BAddpsn"_s}},
        {u"mnuJKDelPsn"_s, &interfaces, {u"BDelpsn"_s}},
        {u"mnuDataIn"_s, &interfaces, {u"BDatain"_s}},
        {u"mnuDateOut"_s, &interfaces, {u"BDataout"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        log.calls.clear();
        dispatcher.setPopupTarget(c.target);
        EXPECT_TRUE(dispatcher.Run(c.item));
        EXPECT_EQ(log.calls, c.calls);
        // Another window's menu command does not reach this one.
        log.calls.clear();
        // Picks a window of another type: the allocation for most items, and the personnel list
        // for the allocation's own. The cast gives both branches one pointer type, without which
        // the conditional would not compile.
        dispatcher.setPopupTarget(c.target == &allocation ? static_cast<PopupTarget*>(&personnel) : &allocation);
        dispatcher.Run(c.item);
        EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join(u',').toStdString();
    }
    // With no window set, a pop-up command must do nothing and must not call through the null
    // pointer.
    dispatcher.setPopupTarget(nullptr);
    log.calls.clear();
    dispatcher.Run(u"mnuAddPsn"_s);
    EXPECT_TRUE(log.calls.isEmpty());

    // The window's summing, its buttons off meanwhile: the summing marks the
    // month itself, in its own transaction.
    dispatcher.setPopupTarget(&change);
    log.calls.clear();
    dispatcher.Run(u"mnuDoSum"_s);
    EXPECT_EQ(log.calls, (QStringList{u"buttons off"_s, u"DoSum"_s, u"buttons on"_s}));

    // The dynamic-calculation item only flips its own tick.
    const bool before = model.isChecked(u"mnuDynCal"_s);
    dispatcher.Run(u"mnuDynCal"_s);
    EXPECT_NE(model.isChecked(u"mnuDynCal"_s), before);
}

TEST_P(DispatchTest, SortCommandsTellThePageEditTheirOrder)
{
    Log log;
    ChangeDouble change(log);
    dispatcher.setPopupTarget(&change);
    struct Case
    {
        QString item;
        QString header;
        QString call;
        QString strSort;
        QString strMode;
    };
    // The order of the cases matters, because the dispatcher keeps the last page edit order
    // between them. An item whose second value is 0 sorts with 3 or 4, and one with 1 sorts with 5
    // or 6; the item id becomes the field name, so 7 gives F_7. The last two cases expect F_12 and
    // 5, left by the case before them.
    const QList<Case> cases = {
        {u"mnuSortPsnDes"_s, {}, u"DoSort PSN 6"_s, u"PSN"_s, u"6"_s},
        {u"mnuSortAsc"_s, u"基本工资"_s, u"DoSort  3"_s, u"F_7"_s, u"3"_s},
        {u"mnuSortDes"_s, u"基本工资"_s, u"DoSort  4"_s, u"F_7"_s, u"4"_s},
        {u"mnuSortDes"_s, u"备注"_s, u"DoSort  6"_s, u"F_12"_s, u"6"_s},
        {u"mnuSortAsc"_s, u"备注"_s, u"DoSort  5"_s, u"F_12"_s, u"5"_s},
        // The person category is sorted in the grid only: the page edit keeps the last order.
        {u"mnuSortDes"_s, u"人员类别"_s, u"DoSort  6"_s, u"F_12"_s, u"5"_s},
        // A header that is no item sorts nothing.
        {u"mnuSortAsc"_s, u"不存在"_s, QString(), u"F_12"_s, u"5"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.item + u' ' + c.header).toStdString());
        log.calls.clear();
        // The general sort commands find their item through this caption; the person number
        // command ignores it, so its case leaves it empty.
        change.header = c.header;
        dispatcher.Run(c.item);
        EXPECT_EQ(log.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
        EXPECT_EQ(dispatcher.pageEditRequest().strSort, c.strSort);
        EXPECT_EQ(dispatcher.pageEditRequest().strMode, c.strMode);
    }
}

TEST_P(DispatchTest, ReportSortCommandsPassTheirOrderAndColumn)
{
    // These commands go to a hook and not to a pop-up target, so none is set here.
    QList<std::pair<int, int>> sorts;
    registry.add(hooks::SortReportGrid, [&sorts](int order, int column) { sorts.append({order, column}); });
    for (const QString& item : {u"mnuSortFix1Asc"_s, u"mnuSortFix1Des"_s, u"mnuSortFix2Asc"_s, u"mnuSortFix2Des"_s,
                                u"mnuSortTableAsc"_s, u"mnuSortTableDes"_s})
        dispatcher.Run(item);
    // The first number is 1 for ascending and 2 for descending. The second is 0 or 1 for the two
    // fixed columns and -1 for the table command.
    const QList<std::pair<int, int>> expected = {{1, 0}, {2, 0}, {1, 1}, {2, 1}, {1, -1}, {2, -1}};
    EXPECT_EQ(sorts, expected);
}

TEST_P(DispatchTest, PageEditNeedsRightsAndPersons)
{
    Log log;
    ChangeDouble change(log);
    dispatcher.setPopupTarget(&change);
    AuthList items = AuthList::all();
    AuthList depts = AuthList::departments({u"01"_s});
    // Captures by reference, so each case changes the answer by assigning to `items`, `depts` and
    // `found` and registers the hooks only once.
    registry.add(hooks::GetAuthList, [&](bool isDept) { return isDept ? depts : items; });
    std::optional<PageEditRequest> got;
    bool found = true;
    registry.add(hooks::PageEdit, [&](const PageEditRequest& r) {
        got = r;
        return found;
    });

    struct Case
    {
        const char* what;
        AuthList items, depts;
        bool found;
        QString notice;
        // Whether the PageEdit hook is asked at all. It is asked in the case with nobody to edit
        // too, since it is the hook's false answer that brings that notice.
        bool shown;
    };
    const QList<Case> cases = {
        {"no item right", AuthList::none(), AuthList::all(), true, u"没有访问任何项目的权限！"_s, false},
        {"no department right", AuthList::all(), AuthList::none(), true, u"没有访问任何部门的权限！"_s, false},
        {"nobody to edit", AuthList::all(), AuthList::all(), false, u"没有可编辑的人员！"_s, true},
        {"shown", AuthList::items({2, 1}), AuthList::departments({u"01"_s, u"0102"_s}), true, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        notifier.notices.clear();
        log.calls.clear();
        got.reset();
        items = c.items;
        depts = c.depts;
        found = c.found;
        dispatcher.Run(u"mnuPageEdit"_s);
        // The mode is set even when a missing right then stops the command.
        EXPECT_EQ(login.giPageEditMode, 2);
        EXPECT_EQ(got.has_value(), c.shown);
        if (c.notice.isEmpty()) {
            EXPECT_TRUE(notifier.notices.isEmpty());
        } else {
            ASSERT_EQ(notifier.notices.size(), 1);
            EXPECT_EQ(notifier.notices[0].text, c.notice);
        }
        if (got) {
            // The row comes from ChangeDouble::currentRow(), and the two lists must arrive as the
            // rights hook gave them.
            EXPECT_EQ(got->currentRow, 7);
            EXPECT_EQ(got->fieldItem, c.items);
            EXPECT_EQ(got->fieldDept, c.depts);
        }
        // The change window calculates after a page that wrote; the command never does.
        EXPECT_TRUE(log.calls.isEmpty());
    }
}

TEST_P(DispatchTest, WaitMessageJobsOpenTheirWindows)
{
    struct Case
    {
        int job;
        QString money;
        QStringList opened;
    };
    // The place of "close" is part of the check: the first window opens before the wait message
    // goes, and job 6 opens its second window after that. Job 7 picks its window by whether the
    // currency text contains the local name, so "Renminbi 人民币 RMB" still counts as local. Job 5
    // has no window and no text, but the wait message must be closed all the same.
    const QList<Case> cases = {
        {4, u"人民币 RMB"_s, {u"frmMainWjBD_c"_s, u"close"_s}},
        {6, u"人民币 RMB"_s, {u"frmfq_x"_s, u"close"_s, u"frmfqpme_x"_s}},
        {7, u"人民币 RMB"_s, {u"frmSDSDS_f"_s, u"close"_s}},
        {7, u"Renminbi 人民币 RMB"_s, {u"frmSDSDS_f"_s, u"close"_s}},
        {7, u"美元 USD"_s, {u"frmSDSDSWB_f"_s, u"close"_s}},
        {14, u"美元 USD"_s, {u"frmRatePaying"_s, u"close"_s}},
        {5, u"人民币 RMB"_s, {u"close"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        opened.clear();
        grade.cMoney = c.money;
        runMessageJob(c.job, registry, login, grade, [this] { opened.append(u"close"_s); });
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(messageJobText(c.job).isEmpty(), c.job == 5);
    }
    EXPECT_EQ(messageJobText(4), u"      系统正在载入数据，请等待...  "_s);

    // With a wait window registered the command goes through it.
    QList<int> jobs;
    // The command now hands over the job number and opens nothing itself; whoever shows the wait
    // message runs the job. Without this hook WA0302 opens its window directly.
    registry.add(hooks::WaitMessage, [&jobs](int job) { jobs.append(job); });
    grade.cMoney = u"人民币 RMB"_s;
    reset();
    dispatcher.CallExec(u"WA0302"_s);
    EXPECT_EQ(jobs, QList<int>{4});
    EXPECT_FALSE(opened.contains(u"frmMainWjBD_c"_s));
}

// The dispatcher names every hook its commands reach, and none they do not:
// the module's own test holds a real run to that list.
TEST_P(DispatchTest, TheCommandsReachExactlyTheHooksTheDispatcherNames)
{
    Log log;
    ChangeDouble change(log);
    dispatcher.setPopupTarget(&change);
    // These answers take the commands down their longer paths: the payout asks for the format
    // window, the open personnel list is refreshed, and page edit gets past its rights. With other
    // answers some of the named hooks would not be reached.
    record(hooks::BankPayout, true);
    personnelShown = true;
    registry.add(hooks::GetAuthList, [](bool) { return AuthList::all(); });
    registry.add(hooks::PageEdit, [](const PageEditRequest&) { return true; });
    // Goes through the three ways into the dispatcher: menu item names, function ids and wait
    // jobs. Each call starts from reset(), so a lock or a running task left by one command does
    // not keep the next from its hooks.
    const auto sweep = [this] {
        for (const QString& name : model.names()) {
            reset();
            dispatcher.Run(name);
        }
        for (const IdCase& c : idCases()) {
            reset();
            dispatcher.CallExec(c.id);
        }
        // The jobs the business windows ask of the wait message.
        for (const int job : {4, 6, 7, 14}) {
            reset();
            dispatcher.waitJob(job);
        }
    };
    // A category open in the local currency, one in a foreign currency, none
    // open, and the single category.
    sweep();
    // The changes add up: the third sweep has no category open and still the foreign currency, and
    // the fourth adds single-category mode to that.
    grade.cMoney = u"美元 USD"_s;
    sweep();
    login.gbGradeOpen = false;
    sweep();
    login.gbOnlyGrade = true;
    sweep();

    // The registry has gathered the names asked for over all four sweeps, as reset() does not
    // clear them.
    const QStringList askedList = registry.asked();
    const QStringList namedList = Dispatcher::reachableHooks();
    const QSet<QString> asked(askedList.cbegin(), askedList.cend());
    const QSet<QString> named(namedList.cbegin(), namedList.cend());
    // subtract() changes the set it is called on, so each difference is taken from a copy.
    // Comparing the joined names with an empty string makes a failure print the hooks concerned.
    EXPECT_EQ(QStringList(QSet<QString>(asked).subtract(named).values()).join(u' ').toStdString(), "")
        << "reached, not named";
    EXPECT_EQ(QStringList(QSet<QString>(named).subtract(asked).values()).join(u' ').toStdString(), "")
        << "named, never reached";
}

TEST_P(DispatchTest, BrowserThatCannotStartIsReported)
{
    // Replaces the fixture's answer true, so the command finds the hook but is told that the
    // browser did not start.
    record(hooks::Browser, false);
    dispatcher.Run(u"mnuWeb"_s);
    ASSERT_EQ(notifier.notices.size(), 1);
    EXPECT_EQ(notifier.notices[0].text, u"本功能需要安装 Microsoft Internet Explorer 4.0或以上版本。  "_s);
    EXPECT_EQ(notifier.notices[0].icon, Notifier::Icon::Warning);
}

} // namespace
