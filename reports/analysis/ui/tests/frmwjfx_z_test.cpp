/*
 * Drives the analysis list window against the real AnalysisDispatch, while the option dialogs, the
 * growth steps and the result windows are handlers in a window registry. Most handlers append a
 * line to one shared log, several noting whether the list was visible at that moment, so comparing
 * the log checks both the order of steps and the hiding of the list. A test calls make(), then
 * Wj_FX(), and then works the widgets as an operator would. Tests with several phases clear the
 * log between them and carry the selected row and the window state forward.
 */
#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "reports/analysis/ui/frmwjfx_z.h"
#include "reports/analysis/ui/headmod_z.h"
#include "reports/manager/reporthooks.h"
#include "shell/session.h"
#include "shell/tests/shelldoubles.h"
#include "shell/windowregistry.h"
#include "testsupport/screenshot.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The list over the real dispatcher with recording dialogs, task gate and windows.
class AnalysisListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session.giAccYear = 2005;
        session.giMonth = 6;
        state.gGrade.cWjGradeName = u"工资类别一"_s;
        sel.gSelItem = {u"实发合计"_s, 3};
        env.windows = &windows;
        env.tasks = &tasks;
        env.notifier = &told;
        env.reportMenus = [this](bool open) { log << (open ? u"menus on"_s : u"menus off"_s); };
        // Reads list when the dispatcher asks, not here, where it is still null; make() has to run
        // before anything is dispatched.
        env.lastYearExists = [this] {
            log << (list->isVisible() ? u"last year, list shown"_s : u"last year, list hidden"_s);
            return lastYear;
        };
        // Stands in for all the option dialogs and leaves the selection unchanged; how many of
        // them are confirmed is set through confirmations.
        windows.add(hooks::AnalysisOptions, [this](AnalysisDialog, AnalysisSelection&) {
            // Closing the list while its analysis is dispatched is refused.
            list->close();
            log << (list->isVisible() ? u"dialog, list shown"_s : u"dialog, list gone"_s);
            return --confirmations >= 0;
        });
        windows.add(hooks::AnalysisTable, [this](const AnalysisTableRequest& r) {
            log << u"table %1, list %2"_s.arg(r.kind).arg(list->isVisible() ? u"shown"_s : u"hidden"_s);
        });
        windows.add(hooks::GrowthPrepare, [this] { return true; });
        windows.add(hooks::GrowthWindow, [this] { log << u"growth"_s; });
    }

    void make(bool ready)
    {
        // The lambdas that capture this read the fixture at call time, so a test can change
        // lastYear, confirmations or the refused tasks after make() and the next click sees it.
        // ready is captured by value because the parameter is gone once make() returns.
        frmWjFX_Z::Services s;
        s.session = &session;
        s.state = &state;
        s.sel = &sel;
        s.checkAnaReady = [ready] { return ready; };
        s.giveBack = [this] { log << u"given back"_s; };
        s.dispatch = [this](int kind, OpenerCaller& caller) { return AnalysisDispatch(env, sel, kind, &caller); };
        list = std::make_unique<frmWjFX_Z>(std::move(s));
    }

    shell::Session session;
    shell::RunState state;
    AnalysisSelection sel;
    shell::WindowRegistry windows;
    shell::test::RecordingTaskGate tasks;
    shell::test::RecordingNotifier told;
    AnalysisEnv env;
    // Declared after session, state, sel and env, which it reaches by pointer or reference, so it
    // is destroyed before them.
    std::unique_ptr<frmWjFX_Z> list;
    QStringList log;
    int confirmations = 100;
    bool lastYear = true;
};

TEST_F(AnalysisListTest, ARefusedCategoryGivesBackAndAReadyOneSamplesKindZero)
{
    make(false);
    EXPECT_FALSE(list->Wj_FX());
    EXPECT_FALSE(list->Res);
    // Exactly one entry: the refusal gives back once and reaches no dialog.
    EXPECT_EQ(log, QStringList{u"given back"_s});

    log.clear();
    make(true);
    EXPECT_TRUE(list->Wj_FX());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(list->windowTitle(), u"工资分析表-(工资类别：工资类别一)"_s);
    EXPECT_EQ(list->lstTableName()->count(), 9);
    EXPECT_EQ(list->lastSampled(), 0);
    EXPECT_EQ(list->title()->text(), u"工资项目分析表（按部门）"_s);
    EXPECT_EQ(list->Text1()->toPlainText(), u"按部门对工资项目进行全年数据的统计分析。"_s);
    EXPECT_EQ(list->dbgd()->textMatrix(0, 0), u" 项 目"_s);
    EXPECT_EQ(list->dbgd()->textMatrix(1, 0), u"实发合计"_s);
    EXPECT_TRUE(list->cmdTableOK()->isDefault());
}

TEST_F(AnalysisListTest, SamplesAreDrawnOncePerChangeAndLookRight)
{
    make(true);
    list->Wj_FX();
    list->show();
    wj::test::screenshot(*list, u"frmWjFX_Z-kind0"_s);
    // Taken with kind 0, which has no two-level header; the baseline for the grid's move at kind 3
    // and its return afterwards.
    const int top = list->dbgd()->geometry().top();
    const int drawn = list->samplesDrawn();
    list->lstTableName()->setCurrentRow(0);
    EXPECT_EQ(list->samplesDrawn(), drawn) << "the sampled entry draws nothing";

    list->lstTableName()->setCurrentRow(4);
    EXPECT_EQ(list->title()->text(), u"部门工资项目构成分析表"_s);
    EXPECT_FALSE(list->Head1()->isVisible());
    EXPECT_EQ(list->dbgd()->textMatrix(3, 0), u"　合　计"_s);
    wj::test::screenshot(*list, u"frmWjFX_Z-kind4"_s);

    // Row 7 has to come directly before row 1, since the text expected at kind 1 is the one left
    // standing from here.
    list->lstTableName()->setCurrentRow(7);
    EXPECT_EQ(list->dbgd()->textMatrix(5, 1), u"工人"_s);
    EXPECT_EQ(list->dbgd()->cols(), 7);
    wj::test::screenshot(*list, u"frmWjFX_Z-kind7"_s);

    // Kind 1 keeps kind 7's description; kind 3 shows the header, kind 0 takes it away.
    list->lstTableName()->setCurrentRow(1);
    EXPECT_EQ(list->Text1()->toPlainText(), u"在指定的分析区间统计各部门下类别人员的工资发放情况。"_s);
    EXPECT_EQ(list->Head2()->text(), u"分析项目:实发合计"_s);
    list->lstTableName()->setCurrentRow(3);
    EXPECT_TRUE(list->Header()->isVisible());
    EXPECT_GT(list->dbgd()->geometry().top(), top) << "the header moves the grid down";
    // The sample of the two-level header: its captions over the grid's columns, in use.
    EXPECT_EQ(list->Header()->model()->headerData(4, Qt::Horizontal).toString(), u"比上年同期增长额"_s);
    EXPECT_EQ(list->Header()->groups().value(1).text, u"平均工资"_s);
    EXPECT_EQ(list->dbgd()->cols(), 10);
    EXPECT_EQ(list->dbgd()->textMatrix(2, 0), u"合计"_s);
    EXPECT_TRUE(list->headMod().gbHeadModOn);
    wj::test::screenshot(*list, u"frmWjFX_Z-kind3"_s);
    // Going back has to restore the exact top, so the header's offset does not add up over
    // repeated changes.
    list->lstTableName()->setCurrentRow(0);
    EXPECT_FALSE(list->Header()->isVisible());
    EXPECT_EQ(list->dbgd()->geometry().top(), top);

    // The progress row lengthens the window while it shows.
    const int height = list->height();
    list->AnaProgressBegin();
    // Past the end on purpose: 140 has to show as 100.
    list->AnaProgressSet(140);
    EXPECT_TRUE(list->ProgressBar1()->isVisible());
    EXPECT_EQ(list->ProgressBar1()->value(), 100);
    EXPECT_EQ(list->lblProgress()->text(), u"正在处理数据，请稍侯..."_s);
    EXPECT_GT(list->height(), height);
    wj::test::screenshot(*list, u"frmWjFX_Z-progress"_s);
    list->AnaProgressEnd();
    EXPECT_FALSE(list->ProgressBar1()->isVisible());
    EXPECT_FALSE(list->lblProgress()->isVisible());
}

TEST_F(AnalysisListTest, ConfirmRunsTheDispatcherWithTheListAsCaller)
{
    make(true);
    list->Wj_FX();
    list->show();

    // Confirmed: the list goes out of sight before the task, the table opens under it.
    list->cmdTableOK()->click();
    // Kind 0 asks two dialogs, departments and items, both over the visible list. The menus line
    // comes from the begun task, and by the time the table opens the list is hidden.
    EXPECT_EQ(log, (QStringList{u"dialog, list shown"_s, u"dialog, list shown"_s, u"menus on"_s,
                                u"table 0, list hidden"_s}));
    // The list is hidden but not locked, so it can be used at once when it is shown again.
    EXPECT_FALSE(list->busy());
    EXPECT_TRUE(list->lstTableName()->isEnabled());
    // Still running, because the dispatcher ends the task itself only when no window could be
    // opened.
    EXPECT_TRUE(tasks.running.contains(u"WA04012"_s));

    // A cancel at the second dialog: nothing begun, the list usable.
    tasks.running.clear();
    // Forgets the first run, so that an empty task log below proves the cancelled run made no task
    // call.
    tasks.log.clear();
    list->show();
    log.clear();
    // The handler decrements before it compares: 1 becomes 0 and confirms, 0 becomes -1 and
    // cancels, so kind 1 stops at its second dialog.
    confirmations = 1;
    list->lstTableName()->setCurrentRow(1);
    list->cmdTableOK()->click();
    EXPECT_EQ(log, (QStringList{u"dialog, list shown"_s, u"dialog, list shown"_s}));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->cmdTableOK()->isEnabled());
    EXPECT_TRUE(tasks.log.isEmpty());

    // A refused task leaves the list hidden.
    confirmations = 100;
    log.clear();
    // The dispatcher hides the list before it asks for the task and opens the menus after it, so a
    // refusal shows as a hidden list with no menus line.
    tasks.refusedTasks.insert(u"WA04012"_s);
    list->cmdTableOK()->click();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(log.contains(u"menus on"_s));
    tasks.refusedTasks.clear();

    // Kind 3 without last year's account: its message, the list left hidden.
    list->show();
    log.clear();
    lastYear = false;
    list->lstTableName()->setCurrentRow(3);
    list->cmdTableOK()->click();
    // Kind 3 has a single dialog, and the list is already hidden when last year's account is
    // looked for.
    EXPECT_EQ(log, (QStringList{u"dialog, list shown"_s, u"last year, list hidden"_s}));
    // An assertion that ends the test, since the next line reads the first notice.
    ASSERT_EQ(told.notices.size(), 1);
    EXPECT_EQ(told.notices[0].text, u"不能成功打开去年工资数据库!"_s);
    EXPECT_FALSE(list->isVisible());

    // With last year's account the growth window opens and the list's header goes.
    list->show();
    log.clear();
    lastYear = true;
    list->cmdTableOK()->click();
    // Row 3 is still selected from the refused run. The list is shown again for the growth
    // preparation between the lookup and the menus, but that handler logs nothing, so the step
    // leaves no line here.
    EXPECT_EQ(log, (QStringList{u"dialog, list shown"_s, u"last year, list hidden"_s, u"menus on"_s, u"growth"_s}));
    EXPECT_FALSE(list->sample().headerShown);
}

} // namespace
} // namespace wj::reports::test
