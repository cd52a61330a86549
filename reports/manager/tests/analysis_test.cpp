/*
 * Checks the payroll analysis in two halves: loading the selection from a database, and
 * dispatching a kind to its dialogs and window. The loading tests move one condition at a time and
 * watch which refusal InitAnalysis gives and what it leaves in the selection. The dispatch tests
 * need no database: hooks, hourglass and menus write into one shared log, so a single joined
 * string shows the order across all of them. Tasks and notices are recorded apart and checked
 * beside it.
 */
#include "reports/manager/analysis.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/wjbopener.h"
#include "shell/tests/shelldoubles.h"

namespace wj::reports::test {
namespace {

using shell::AuthList;

// Months 1 to 3 of 2005 with data; the business month is 3.
class AnalysisLoadTest : public ReportsTest
{
protected:
    // A skip in the base set-up leaves only the base function, so it is asked for here before
    // builder and db() are used. The months are filled but not summed, which lets a test meet
    // NotSummed first.
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        dept(u"03"_s, u"仓库"_s, 1);
        builder->personCategory(2, u"干部"_s);
        builder->person(u"0001"_s, u"张三"_s, u"0101"_s, 1, {{u"基本工资"_s, 1000}});
        builder->person(u"0002"_s, u"李四"_s, u"02"_s, 2, {{u"基本工资"_s, 900}});
        builder->copyMonths(3);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        env.db = &db();
        env.category = u"001"_s;
        env.giMonth = 3;
    }
    // The ASSERT leaves this helper only; the calling test goes on after a failed summary.
    void sum(int first, int last)
    {
        builder->sumMonths(first, last);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    }
    // Keeps the list's order, so comparing the result checks the order as well as the content.
    static QStringList names(const QList<ItemRec>& items)
    {
        QStringList out;
        for (const ItemRec& i : items)
            out << i.name;
        return out;
    }

    AnalysisLoadEnv env;
    // One selection serves several loads within a test, so anything a refused load fails to clear
    // shows up in the next check.
    AnalysisSelection sel;
};

// Each step supplies just what the previous refusal lacked, which makes the outcomes spell out the
// order: month data, summary, item rights, department.
TEST_P(AnalysisLoadTest, RefusalsComeInOrderAndLeaveNoEarlierLists)
{
    // Values no load would produce, planted to prove that a refusal empties the lists and the flag
    // instead of leaving them.
    sel.gAllItems = {{u"旧"_s, 99}};
    sel.gbTotalItemsSet = true;
    sel.gTotalAddItems = {{u"应发合计"_s, 1}};

    // Neither data in month 4 nor any summary: the month's refusal comes first.
    env.giMonth = 4;
    EXPECT_EQ(InitAnalysis(env, sel), AnalysisReady::NoMonthData);
    EXPECT_TRUE(sel.gAllItems.isEmpty());
    EXPECT_FALSE(sel.gbTotalItemsSet);
    EXPECT_TRUE(sel.gTotalAddItems.isEmpty());

    env.giMonth = 3;
    EXPECT_EQ(InitAnalysis(env, sel), AnalysisReady::NotSummed);

    // A summary of another month than the business month is enough.
    sum(1, 1);
    EXPECT_EQ(InitAnalysis(env, sel), AnalysisReady::Ready);

    env.items = AuthList::none();
    EXPECT_EQ(InitAnalysis(env, sel), AnalysisReady::NoItemRights);
    // The Ready load before this had filled the list, so the refusal must have emptied it.
    EXPECT_TRUE(sel.gAllItems.isEmpty());
    // Rights only over a text item leave no number item either.
    env.items = AuthList::items({item(u"备注"_s)});
    EXPECT_EQ(InitAnalysis(env, sel), AnalysisReady::NoItemRights);

    // Item rights are given back first; otherwise NoItemRights would answer before the departments
    // are looked at.
    env.items = AuthList::all();
    env.depts = AuthList::none();
    EXPECT_EQ(InitAnalysis(env, sel), AnalysisReady::NoDepartment);
    EXPECT_TRUE(sel.gSelDept.code.isEmpty());

    // Title and text are joined by a bar. Each state gets the same year, month and reason, yet
    // just NoMonthData shows the date and Failed the reason. Ready expects the bare bar, that is,
    // neither title nor text.
    const QList<std::pair<AnalysisReady, QString>> messages{
        {AnalysisReady::NoMonthData, u"工资表|2005 年 3 月的工资尚未录入！"_s},
        {AnalysisReady::NotSummed, u"工资分析表|工资数据尚未汇总"_s},
        {AnalysisReady::NoItemRights, u"工资管理|没有访问任何工资项目的权限！"_s},
        {AnalysisReady::NoDepartment, u"工资分析表|无部门可选。"_s},
        {AnalysisReady::Failed, u"工资分析表|工资分析数据读取失败：no table"_s},
        {AnalysisReady::Ready, u"|"_s},
    };
    for (const auto& [ready, expected] : messages) {
        const AnalysisMessage m = analysisReadyMessage(ready, 2005, 3, u"no table"_s);
        EXPECT_EQ(m.title + u'|' + m.text, expected);
    }
}

TEST_P(AnalysisLoadTest, ListsAreLoadedWithinTheRights)
{
    sum(1, 3);
    ASSERT_EQ(InitAnalysis(env, sel), AnalysisReady::Ready);
    EXPECT_EQ(names(sel.gAllItems), (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"本月扣零"_s,
                                                 u"上月扣零"_s, u"代扣税"_s, u"基本工资"_s, u"奖金"_s, u"扣款"_s}))
        << "number items only, in the category's order";
    // The id is compared with the fixture's lookup by name rather than a fixed number, so it holds
    // if the fixture's items are numbered differently.
    EXPECT_EQ(sel.gAllItems.last().iWjItem_id, item(u"扣款"_s));
    EXPECT_EQ(sel.gPsnGrds, (QList<PsnGrdRec>{{1, u"工人"_s}, {2, u"干部"_s}}));
    EXPECT_EQ(sel.gSelDept.code, u"01"_s);
    EXPECT_EQ(sel.gSelDept.name, u"总部"_s);
    EXPECT_EQ(sel.gSelDept.level, 1);
    // The proposed range starts at month 1 and ends at 3, the value of env.giMonth here.
    EXPECT_EQ(sel.giAnaBeginMonth, 1);
    EXPECT_EQ(sel.giAnaEndMonth, 3);
    EXPECT_TRUE(sel.gSelItems.isEmpty());
    EXPECT_TRUE(sel.gSelDepts.isEmpty());

    // A restricted operator: the permitted items, the highest permitted department, the rights kept.
    env.items = AuthList::items({item(u"奖金"_s), item(u"备注"_s), 3});
    env.depts = AuthList::departments({u"0101"_s, u"02"_s});
    ASSERT_EQ(InitAnalysis(env, sel), AnalysisReady::Ready);
    // Id 3 is 实发合计. 备注 is permitted too but is a text item, so two of the three rights yield an
    // entry.
    EXPECT_EQ(names(sel.gAllItems), (QStringList{u"实发合计"_s, u"奖金"_s}));
    // 0101 comes first both in the rights and by code, but it is a second-level department; 02
    // wins because its level is higher.
    EXPECT_EQ(sel.gSelDept.code, u"02"_s);
    env.depts = AuthList::departments({u"0101"_s});
    ASSERT_EQ(InitAnalysis(env, sel), AnalysisReady::Ready);
    EXPECT_EQ(sel.gSelDept.code, u"0101"_s) << "no top department permitted: the highest one that is";
    EXPECT_EQ(sel.gSelDept.level, 2);
    EXPECT_EQ(sel.depts, env.depts);
    EXPECT_EQ(sel.items, env.items);
}

// With the months summed, NotSummed is ruled out as the answer, and the dropped table alone
// accounts for the failure. The reason goes out through the optional third argument, which the
// other tests omit.
TEST_P(AnalysisLoadTest, AFailedReadSaysTheDatabasesReason)
{
    sum(1, 3);
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_grade"_s));
    QString reason;
    EXPECT_EQ(InitAnalysis(env, sel, &reason), AnalysisReady::Failed);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(sel.gPsnGrds.isEmpty());
}

// GoogleTest runs TEST_P cases only for an instantiated suite, so a new database fixture needs a
// line like this of its own.
WJ_INSTANTIATE_DB_TEST(AnalysisLoadTest);

// The dispatcher over recording dialogs and windows.
class AnalysisDispatchTest : public ::testing::Test
{
protected:
    // The hooks capture this and write to log, and they answer from the members below; a test
    // steers them by setting confirmations, byClass, lastYear or prepared before run().
    void SetUp() override
    {
        env.windows = &windows;
        env.tasks = &tasks;
        env.notifier = &told;
        env.reportMenus = [this](bool open) { log << (open ? u"menus on"_s : u"menus off"_s); };
        env.lastYearExists = [this] { return lastYear; };
        windows.add(hooks::AnalysisOptions, [this](AnalysisDialog d, AnalysisSelection& s) {
            log << dialogName(d);
            if (d == AnalysisDialog::DeptsByClass)
                s.Checkclass = byClass;
            // Each dialog uses up one confirmation, so the starting value is the index of the
            // dialog that cancels. With 2, the first two calls leave 1 and 0 and confirm; the
            // third reaches -1 and cancels.
            return --confirmations >= 0;
        });
        windows.add(hooks::AnalysisTable, [this](const AnalysisTableRequest& r) {
            // Kind, class flag and help context in that order; the flag prints as 0 or 1.
            log << u"table %1 %2 %3"_s.arg(r.kind).arg(r.IsCheck).arg(r.helpContext);
        });
        windows.add(hooks::HideTableManager, [this] { log << u"hide manager"_s; });
        windows.add(hooks::GrowthPrepare, [this] {
            log << u"prepare"_s;
            return prepared;
        });
        windows.add(hooks::GrowthWindow, [this] { log << u"growth"_s; });
    }
    // The by-class and with-subs variants get names of their own, so an expected string can tell
    // them from the plain department dialog. The final return covers a value outside the
    // enumerators.
    static QString dialogName(AnalysisDialog d)
    {
        switch (d) {
        case AnalysisDialog::Depts: return u"frmDepts_Z"_s;
        case AnalysisDialog::DeptsByClass: return u"frmDepts_Z+class"_s;
        case AnalysisDialog::DeptsWithSubs: return u"frmDepts_Z2"_s;
        case AnalysisDialog::Items: return u"frmItemsSel_Z"_s;
        case AnalysisDialog::OneItem: return u"frmOneItemSel_Z"_s;
        case AnalysisDialog::Months: return u"frmBEMonth_Z"_s;
        case AnalysisDialog::DeptMonths: return u"frmDeptBEMonth_Z"_s;
        case AnalysisDialog::Increase: return u"frmIncrease_Z"_s;
        }
        return {};
    }
    AnalysisOutcome run(int kind) { return AnalysisDispatch(env, sel, kind, &caller); }

    class Caller final : public OpenerCaller
    {
    public:
        explicit Caller(QStringList& log)
            : m_log(log)
        {}
        void waitBegin() override { m_log << u"wait"_s; }
        void waitEnd() override { m_log << u"waitEnd"_s; }
        // Hiding and showing the caller leaves no trace in the log, so the expected strings say
        // nothing about them.
        void hideWindow() override {}
        void showWindow() override {}
        bool isOpen() const override { return true; }

    private:
        QStringList& m_log;
    };

    // Declared before caller, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the list outlives its user.
    QStringList log;
    Caller caller{log};
    shell::WindowRegistry windows;
    shell::test::RecordingTaskGate tasks;
    shell::test::RecordingNotifier told;
    AnalysisEnv env;
    AnalysisSelection sel;
    // Enough to confirm every dialog unless a test sets it lower; the longest run of confirmed
    // dialogs, in the test over all kinds, uses 24.
    int confirmations = 100;
    bool byClass = false;
    bool lastYear = true;
    bool prepared = true;
};

TEST_F(AnalysisDispatchTest, EachKindRunsItsDialogsThenOpensItsWindowUnderTheTask)
{
    // The steps that kinds 1, 2 and 4 to 8 share after their last dialog. Kinds 0 and 3 are
    // written out: 0 starts the hourglass before its second dialog, and 3 prepares its data before
    // the manager is hidden and opens the growth window.
    const QString opened = u"wait|hide manager|menus on|"_s;
    const QList<std::pair<int, QString>> kinds{
        {0, u"frmDepts_Z|wait|frmItemsSel_Z|hide manager|menus on|table 0 0 36170100|waitEnd"_s},
        {1, u"frmDepts_Z2|frmOneItemSel_Z|"_s + opened + u"table 1 0 36170200|waitEnd"_s},
        {2, u"frmDepts_Z|frmOneItemSel_Z|"_s + opened + u"table 2 0 36170300|waitEnd"_s},
        {3, u"frmIncrease_Z|wait|prepare|hide manager|menus on|growth|waitEnd"_s},
        {4, u"frmBEMonth_Z|frmDepts_Z|frmItemsSel_Z|"_s + opened + u"table 4 0 36170500|waitEnd"_s},
        {5, u"frmDeptBEMonth_Z|frmItemsSel_Z|"_s + opened + u"table 5 0 36170600|waitEnd"_s},
        {6, u"frmBEMonth_Z|frmItemsSel_Z|"_s + opened + u"table 6 0 36170700|waitEnd"_s},
        {7, u"frmBEMonth_Z|frmDepts_Z+class|frmItemsSel_Z|"_s + opened + u"table 7 0 36173100|waitEnd"_s},
        {8, u"frmOneItemSel_Z|"_s + opened + u"table 8 0 36173200|waitEnd"_s},
    };
    for (const auto& [kind, expected] : kinds) {
        log.clear();
        // Emptied for each kind, or the task left by the previous one would satisfy the check
        // below. A shown window keeps its task running; the dispatcher does not end it.
        tasks.running.clear();
        EXPECT_EQ(run(kind), AnalysisOutcome::Shown) << kind;
        EXPECT_EQ(log.join(u'|'), expected) << kind;
        EXPECT_EQ(sel.giAnaKind, kind);
        EXPECT_TRUE(tasks.running.contains(u"WA04012"_s)) << kind;
    }

    // Kind 7 hands 按分类部门统计表 on; no other kind does.
    byClass = true;
    log.clear();
    run(7);
    EXPECT_TRUE(log.contains(u"table 7 1 36173100"_s));
    log.clear();
    // Kind 4 runs on the same selection in which kind 7's dialog has just set Checkclass, so the 0
    // shows that the flag is not carried over.
    run(4);
    EXPECT_TRUE(log.contains(u"table 4 0 36170500"_s));
}

TEST_F(AnalysisDispatchTest, ACancelAtAnyDialogBeginsNothing)
{
    for (int kind = 0; kind <= 8; ++kind) {
        // The number of dialogs is taken from the chain itself, so a dialog added to a kind is
        // cancelled here too.
        const int dialogs = static_cast<int>(analysisChain(kind).dialogs.size());
        for (int at = 0; at < dialogs; ++at) {
            log.clear();
            tasks.log.clear();
            // The dialog at this index cancels: for kind 7 and 1, frmBEMonth_Z is confirmed and
            // frmDepts_Z+class refused.
            confirmations = at;
            const AnalysisOutcome outcome = run(kind);
            EXPECT_EQ(outcome, AnalysisOutcome::Cancelled) << kind << " at " << at;
            EXPECT_TRUE(optionsCancelled(outcome));
            EXPECT_TRUE(tasks.log.isEmpty()) << kind << " at " << at;
            EXPECT_FALSE(log.contains(u"hide manager"_s));
            // Compared with each other rather than with zero, because kind 0 cancelled at its
            // second dialog has already begun the hourglass and must end it.
            EXPECT_EQ(log.count(u"wait"_s), log.count(u"waitEnd"_s)) << kind << " at " << at;
        }
    }
    // Nobody registered the dialogs: nothing opens.
    windows = shell::WindowRegistry{};
    // env.windows points at the member just assigned to, so the dispatcher now sees the empty
    // registry.
    log.clear();
    EXPECT_EQ(run(4), AnalysisOutcome::Cancelled);
    EXPECT_TRUE(log.isEmpty());
    // One past the last kind, 8; it is answered like a cancel.
    EXPECT_EQ(run(9), AnalysisOutcome::Cancelled);
}

TEST_F(AnalysisDispatchTest, RefusalsAfterTheDialogsEndTheHourglassAndGiveBackWhatWasBegun)
{
    tasks.refusedTasks.insert(u"WA04012"_s);
    EXPECT_EQ(run(6), AnalysisOutcome::TaskRefused);
    EXPECT_FALSE(optionsCancelled(AnalysisOutcome::TaskRefused)) << "the dialogs were confirmed";
    // The refusal falls between hiding the manager and switching the menus on, so there are no
    // menus to switch off again, but the hourglass still has to end.
    EXPECT_EQ(log.join(u'|'), u"frmBEMonth_Z|frmItemsSel_Z|wait|hide manager|waitEnd"_s);
    tasks.refusedTasks.clear();

    log.clear();
    lastYear = false;
    EXPECT_EQ(run(3), AnalysisOutcome::NoLastYear);
    // Last year is asked for after the hourglass begins and before the preparation; the manager is
    // not hidden yet.
    EXPECT_EQ(log.join(u'|'), u"frmIncrease_Z|wait|waitEnd"_s);
    ASSERT_EQ(told.notices.size(), 1);
    EXPECT_EQ(told.notices[0].text, u"不能成功打开去年工资数据库!"_s);
    EXPECT_EQ(told.notices[0].title, u"工资分析表"_s);
    EXPECT_EQ(told.notices[0].icon, shell::Notifier::Icon::Information);

    log.clear();
    lastYear = true;
    prepared = false;
    EXPECT_EQ(run(3), AnalysisOutcome::NotPrepared);
    EXPECT_EQ(log.join(u'|'), u"frmIncrease_Z|wait|prepare|waitEnd"_s);
    // Kind 3 stops at the preparation before a task is left running.
    EXPECT_TRUE(tasks.running.isEmpty());

    // No output window registered: the task and the menus are given back.
    shell::WindowRegistry only;
    only.add(hooks::AnalysisOptions, [](AnalysisDialog, AnalysisSelection&) { return true; });
    env.windows = &only;
    log.clear();
    EXPECT_EQ(run(8), AnalysisOutcome::NoWindow);
    // The dialog in this registry logs nothing, so the log starts at the hourglass. A missing
    // HideTableManager is passed over, while a missing output window undoes the menus and the task
    // in turn.
    EXPECT_EQ(log.join(u'|'), u"wait|menus on|menus off|waitEnd"_s);
    EXPECT_TRUE(tasks.running.isEmpty());
}

} // namespace
} // namespace wj::reports::test
