/*
 * Drives three dialogs of the report manager, the tree manager, the column choice and the table
 * list, against a test database. The fixture seeds the report dictionary and tree and keeps the
 * session and run state that the dialogs get by pointer. Tests reach a node of the tree by number,
 * giSignTblId plus an offset: 0 is table 1, 8 is table 9, and 10 plus a kind is an analysis. A
 * dialog is loaded before its controls are read, and its slots and signals are then driven
 * directly.
 */
#include "platform/suite/suiteschema.h"
#include "platform/ui/reporttreewidget.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/ui/frmselecttable.h"
#include "reports/manager/ui/frmtablemanager.h"
#include "reports/manager/wjbrun.h"
#include "reports/manager/ui/frmxzlm.h"
#include "shell/session.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"
#include "testsupport/screenshot.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace wj::reports::test {
namespace {

using wj::test::screenshot;

class ManagerWindowTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip in the base's SetUp leaves just that function, so it is asked for again here
        // before db() is used.
        if (IsSkipped())
            return;
        ASSERT_OK(suite::ensureReportDictionary(db()));
        ASSERT_OK(seedReportTree(db()));
        // The table is looked up by name once the tree is seeded, so the node numbers in the tests
        // don't depend on fixed ids.
        session.giSignTblId = db().scalar(u"SELECT ID FROM Rpt_GlbDEF WHERE Name = '工资发放签名表'"_s).valueOr().toLongLong();
        state.gGrade.cWjGradeNum = u"001"_s;
    }

    // Services point to these two; as members of the fixture they outlive the dialogs, which are
    // locals of the test bodies.
    shell::Session session;
    shell::RunState state;
};

TEST_P(ManagerWindowTest, TheManagerShowsTheFoldersAndItsButtonsFollowTheNode)
{
    TableManagerServices s;
    s.env.db = &db();
    s.env.session = &session;
    s.env.state = &state;
    frmTableManager manager(std::move(s));
    manager.load();
    EXPECT_EQ(manager.windowTitle(), u"账表管理"_s);
    EXPECT_EQ(manager.SuiteReportTree()->topLevelItemCount(), 3);
    // No node has been chosen since loading, so all four keys start disabled.
    for (QPushButton* b : {manager.cmdModify(), manager.cmdReGen(), manager.cmdNew(), manager.cmdDel()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

    struct Case
    {
        const char* what;
        // Added to giSignTblId; 12 is therefore the analysis of kind 2.
        qint64 offset;
        // In the order modify, regenerate, new, delete: table 1 can be modified and regenerated,
        // but not added to or deleted.
        ManagerButtons expected;
    };
    const Case cases[] = {
        {"table 1", 0, {true, true, false, false}},
        {"table 9", 8, {false, false, false, false}},
        {"an analysis", 12, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Fatal, because a node that isn't found would leave the buttons of the case before to be
        // compared.
        ASSERT_TRUE(manager.SuiteReportTree()->selectReport(session.giSignTblId + c.offset)) << c.what;
        manager.nodeSelected();
        // The outer parentheses keep the commas between the braces from splitting the macro's
        // argument.
        EXPECT_EQ((ManagerButtons{manager.cmdModify()->isEnabled(), manager.cmdReGen()->isEnabled(),
                                  manager.cmdNew()->isEnabled(), manager.cmdDel()->isEnabled()}),
                  c.expected)
            << c.what;
    }
    ASSERT_TRUE(manager.SuiteReportTree()->selectFolder(kUserFolder));
    manager.nodeSelected();
    EXPECT_TRUE(manager.cmdNew()->isEnabled());
    EXPECT_TRUE(manager.cmdDel()->isEnabled());
    manager.SuiteReportTree()->selectReport(session.giSignTblId);
    screenshot(manager, u"frmTableManager"_s);
}

// An analysis node runs the shell's InitAnalysis and ShowAnalysis with the
// kind (offset - 10) and the node's text. While the analysis's dialogs run the
// manager shows the hourglass and refuses to close; a cancelled chain leaves
// it shown, a confirmed one closes it. A refusing InitAnalysis stops before
// the dialogs, and without the hooks nothing happens.
TEST_P(ManagerWindowTest, AnAnalysisNodeRunsTheAnalysisHooksAndTheManagerStaysWhileTheyRun)
{
    // Declared before the manager, which holds a pointer to it, so it is destroyed after it.
    shell::WindowRegistry windows;
    TableManagerServices s;
    s.env.db = &db();
    s.env.session = &session;
    s.env.state = &state;
    s.env.windows = &windows;
    frmTableManager manager(std::move(s));
    manager.load();
    manager.show();
    int finished = 0;
    // Counts real closings: a refused close doesn't emit finished, so the count tells a closed
    // dialog from one that stayed.
    QObject::connect(&manager, &QDialog::finished, &manager, [&] { ++finished; });
    // An ASSERT in a lambda leaves just the lambda, which is why the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    const auto open = [&](int kind) {
        ASSERT_TRUE(manager.SuiteReportTree()->selectReport(session.giSignTblId + 10 + kind)) << kind;
        Q_EMIT manager.SuiteReportTree()->nodeOpened();
    };

    ASSERT_NO_FATAL_FAILURE(open(0));
    EXPECT_TRUE(manager.isVisible()) << "no hooks: nothing happens";
    EXPECT_EQ(finished, 0);

    struct Seen
    {
        int kind;
        QString text;
        bool busy;
        bool hourglass;
        // False means that the manager refused.
        bool closed; // what a close asked meanwhile answered
    };
    QList<Seen> seen;
    int inits = 0;
    bool ready = true;
    bool confirm = false;
    windows.add(shell::hooks::InitAnalysis, [&] {
        ++inits;
        return ready;
    });
    // Stands for the analysis's dialogs. It asks the manager to close from inside the hook, after
    // reading busy and hourglass, so the attempt can't disturb what they record.
    windows.add(shell::hooks::ShowAnalysis, [&](const shell::AnalysisRequest& r) {
        const bool hourglass = shell::waitingWindow() == &manager;
        const bool busy = manager.busy();
        seen.append({r.kind, r.nodeText, busy, hourglass, manager.close()});
        return confirm;
    });
    // With confirm false every kind ends as a cancelled chain, so the one manager serves the whole
    // loop. The size is asserted before last() is read, as an empty list has no last entry.
    for (int kind = 0; kind < kAnalysisNodes; ++kind) {
        ASSERT_NO_FATAL_FAILURE(open(kind));
        ASSERT_EQ(seen.size(), kind + 1) << kind;
        EXPECT_EQ(seen.last().kind, kind);
        EXPECT_EQ(seen.last().text, analysisNames().at(kind));
        EXPECT_TRUE(seen.last().busy) << kind;
        EXPECT_TRUE(seen.last().hourglass) << kind;
        EXPECT_FALSE(seen.last().closed) << "the busy manager refuses to close, kind " << kind;
        EXPECT_TRUE(manager.isVisible()) << "a cancelled chain leaves the manager shown, kind " << kind;
        EXPECT_FALSE(manager.busy());
        EXPECT_EQ(shell::waitingWindow(), nullptr);
    }
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(inits, kAnalysisNodes);

    // The count of inits rises by one while seen stays as it was, which shows that InitAnalysis is
    // asked first and its answer decides.
    ready = false;
    ASSERT_NO_FATAL_FAILURE(open(4));
    EXPECT_EQ(inits, kAnalysisNodes + 1);
    EXPECT_EQ(seen.size(), kAnalysisNodes) << "a refusing InitAnalysis stops before the dialogs";

    ready = true;
    confirm = true;
    ASSERT_NO_FATAL_FAILURE(open(7));
    ASSERT_EQ(seen.size(), kAnalysisNodes + 1);
    EXPECT_EQ(seen.last().kind, 7);
    EXPECT_FALSE(manager.isVisible());
    EXPECT_EQ(finished, 1) << "a confirmed chain closes the manager";
}

TEST_P(ManagerWindowTest, TheColumnChoiceShowsItsListsAndButtons)
{
    frmXZLM dialog({{1, u"基本工资"_s}, {2, u"奖金"_s}, {3, u"应发合计"_s}}, 9);
    dialog.load();
    EXPECT_EQ(dialog.windowTitle(), u"选择栏目"_s);
    EXPECT_EQ(dialog.List1()->count(), 3);
    // One line is marked before the key is pressed, hence the count of 1 in the second list.
    dialog.clickLine(false, 2);
    dialog.cmdLToRSel()->click();
    EXPECT_EQ(dialog.List2()->count(), 1);
    screenshot(dialog, u"frmXZLM"_s);
}

TEST_P(ManagerWindowTest, TheTableListSwitchesToItsProgressLookAndBack)
{
    WjbRun run;
    TableListServices s;
    s.db = &db();
    s.state = &state;
    s.run = &run;
    // Gives the list its definitions, for the same category 001 that the run state names.
    s.initWjbDefs = [this] { ASSERT_OK(TableDefinitions(db()).initialise(u"001"_s)); };
    frmSelectTable list(std::move(s));
    list.load();
    ASSERT_EQ(list.WjBNum(), 10);
    // Taken before the look changes, to tell that the progress look has another size and that the
    // list look brings this one back.
    const QSize size = list.size();
    screenshot(list, u"frmSelectTable"_s);
    list.showProgressLook();
    list.setProgress(40);
    // The list window isn't shown here, so isVisible() would be false for any child; isVisibleTo()
    // asks whether the child would appear with its window.
    EXPECT_FALSE(list.List1()->isVisibleTo(&list));
    EXPECT_TRUE(list.ProgressBar1()->isVisibleTo(&list));
    EXPECT_NE(list.size(), size);
    screenshot(list, u"frmSelectTable-progress"_s);
    list.showListLook();
    EXPECT_TRUE(list.List1()->isVisibleTo(&list));
    EXPECT_EQ(list.size(), size) << "the size is restored";
}

WJ_INSTANTIATE_DB_TEST(ManagerWindowTest);

} // namespace
} // namespace wj::reports::test
