/*
 * Checks which buttons a node of the report tree enables, what its id opens, and how the commands
 * for new, modified, regenerated and deleted reports run. A node's id is a base plus an offset,
 * and folder and text decide together with it. The commands get their surroundings through one
 * environment of pointers and callbacks. The fixture fills it with recorders for messages, tasks
 * and opened windows, so a test can compare what happened and in which order. A definition command
 * passes the supervisor test first, then its task, and only then does its work.
 */
#include "reports/manager/reporthooks.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/tablemanager.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/wjbopener.h"
#include "reports/manager/wjbrun.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/session.h"
#include "shell/tabledefinitionhooks.h"
#include "shell/windowregistry.h"

namespace wj::reports::test {
namespace {

TEST(ManagerButtonsTest, ANodeEnablesButtonsByItsFolderOffsetAndText)
{
    using B = ManagerButtons;
    // The four flags work in pairs: the first two are for definitions that can be edited, the last
    // two for places where user reports live.
    const B none{};
    const B definitions{true, true, false, false};
    const B user{false, false, true, true};
    struct Case
    {
        const char* what;
        QString folder;
        qint64 offset;
        QString text;
        B expected;
    };
    // The same offset can mean different things. With offset 0 the folder node enables nothing and
    // table 1 enables the definition buttons, only because their texts differ. Tables 9 and 10 are
    // tables without an editable definition. Nodes of the user folder do not depend on the offset,
    // so even -5 gives the user buttons.
    const Case cases[] = {
        {"the 工资表 folder (its id may lie in the tables' range)", kTablesFolder, 0, kTablesFolder, none},
        {"table 1", kTablesFolder, 0, u"工资发放签名表"_s, definitions},
        {"table 8", kTablesFolder, 7, u"条件明细表"_s, definitions},
        {"table 9", kTablesFolder, 8, u"工资变动明细表"_s, none},
        {"table 10", kTablesFolder, 9, u"工资变动汇总表"_s, none},
        {"an analysis", kAnalysesFolder, 12, u"分部门各月工资构成分析"_s, none},
        {"the 工资分析表 folder", kAnalysesFolder, 3, kAnalysesFolder, none},
        {"a user folder", kUserFolder, 2, kUserFolder, user},
        {"a user report", kUserFolder, 40, u"部门工资"_s, user},
        {"a user report below the base", kUserFolder, -5, u"部门工资"_s, user},
        {"Tabro报表账夹", kTablesFolder, 3, u"Tabro报表账夹"_s, none},
        {"Tabro报表程序", kTablesFolder, 4, u"Tabro报表程序"_s, none},
        {"a node outside every folder", QString(), 3, u"旧报表"_s, user},
    };
    // Running each case with two bases shows that only the distance from the base counts, not the
    // id itself.
    for (const qint64 base : {qint64(0), qint64(40000)})
        for (const Case& c : cases) {
            const TreeNode node{QString::number(base + c.offset), c.text, c.folder, 1, kReportNodeType, c.text};
            EXPECT_EQ(buttonsFor(node, base), c.expected) << c.what << " at base " << base;
        }
}

TEST(ManagerButtonsTest, NodeIdsOpenTablesAnalysesOrUserReportsByTheirOffset)
{
    using K = NodeTarget;
    // The largest base does not fit into 32 bits, so a computation that narrows the id would fail
    // here.
    for (const qint64 base : {qint64(0), qint64(40000), qint64(5'000'000'000)}) {
        SCOPED_TRACE(base);
        // Offsets 0 to 9 are the ten tables, and the target keeps the zero-based offset: table 10
        // is index 9. Analyses follow from offset 10 and are counted from 0 again.
        EXPECT_EQ(nodeTarget(base, base), (NodeTarget{K::Table, 0}));
        EXPECT_EQ(nodeTarget(base + 9, base), (NodeTarget{K::Table, 9}));
        for (int kind = 0; kind < kAnalysisNodes; ++kind)
            EXPECT_EQ(nodeTarget(base + 10 + kind, base), (NodeTarget{K::Analysis, kind}));
        EXPECT_EQ(nodeTarget(base + 19, base).kind, K::UserReport);
        EXPECT_EQ(nodeTarget(base - 1, base).kind, K::UserReport) << "an id below the base is a user report";
    }
}

// Collects messages as "title: text". The question callback writes "title? text" into the same
// log, so one comparison covers both kinds and their order. The icon is not recorded.
class Said final : public shell::Notifier
{
public:
    void notify(const QString& text, Icon, const QString& title) override { log << title + u": "_s + text; }
    QStringList log;
};

// The category's ten tables seeded; the base is 100.
class ManagerCommandsTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_OK(TableDefinitions(db()).initialise(u"001"_s));
        // With this base the node of table 3 has id 102.
        session.giSignTblId = 100;
        state.gGrade.cWjGradeNum = u"001"_s;
        // The environment holds pointers to the fixture's members, so changes a test makes to them
        // later are seen by commands created earlier.
        env.db = &db();
        env.session = &session;
        env.state = &state;
        env.run = &run;
        env.notifier = &said;
        // Records the question and returns the answer set at that moment. A test can switch from
        // yes to no between two calls.
        env.ask = [this](const QString& text, const QString& title) {
            said.log << title + u"? "_s + text;
            return answer;
        };
        env.tasks = &tasks;
        env.isAccMaster = [this] { return master; };
        env.windows = &windows;
        // Stands in for the editor window. It notes the table number and stored name, keeps the
        // node's text separately, and returns the prepared answer without writing to the database.
        windows.add(shell::hooks::EditTableDefinition, [this](const shell::TableEditRequest& r) {
            ran << u"frmNewTable %1 %2"_s.arg(r.tableId).arg(r.storedName);
            nodeTexts << r.nodeText;
            return editorAnswer;
        });
        windows.add(shell::hooks::RegenerateTableDefinitions, [this] { ran << u"frmReGenTbl_c"_s; });
    }

    // The offset is zero-based, so table(2, ...) is the node of table 3.
    TreeNode table(int offset, const QString& name) const
    {
        return {QString::number(100 + offset), name, kTablesFolder, 1, kReportNodeType, name};
    }
    TreeNode userReport() const { return {u"140"_s, u"部门工资"_s, kUserFolder, 3, kReportNodeType, u"部门工资"_s}; }

    shell::Session session;
    shell::RunState state;
    WjbRun run;
    Said said;
    TaskLog tasks;
    shell::WindowRegistry windows;
    ManagerEnv env;
    QStringList ran;
    QStringList nodeTexts;
    shell::TableEditAnswer editorAnswer;
    bool master = true;
    bool answer = true;
};

TEST_P(ManagerCommandsTest, EveryDefinitionCommandAsksForTheSupervisorThenItsTask)
{
    const QString refusal = u"报表管理: 非账套主管无此功能权限。"_s;
    struct Command
    {
        const char* what;
        std::function<CommandOutcome(TableManagerCommands&)> run;
        QString task;
        QString ranWhenDone;
    };
    // New and delete share one task, while modify and regenerate have their own. The two commands
    // that take a callback must call it only after both gates, which the log of executed work
    // shows.
    const Command commands[] = {
        {"修改表", [&](TableManagerCommands& m) { return m.cmdModify(table(2, u"工资卡"_s)); }, u"WA04014"_s,
         u"frmNewTable 3 工资卡"_s},
        {"重建表", [&](TableManagerCommands& m) { return m.cmdReGen(); }, u"WA04015"_s, u"frmReGenTbl_c"_s},
        {"新建表",
         [&](TableManagerCommands& m) {
             return m.cmdNew(userReport(), [&] {
                 ran << u"new report"_s;
                 return true;
             });
         },
         u"WA04013"_s, u"new report"_s},
        {"删除表 and the tree's delete",
         [&](TableManagerCommands& m) {
             return m.deleteReport(userReport(), [&] {
                 ran << u"deleted"_s;
                 return true;
             });
         },
         u"WA04013"_s, u"deleted"_s},
    };
    // Four commands with two roles and two task answers give 16 rounds. A clerk whose task would
    // also be refused still sees only the supervisor message.
    for (const Command& c : commands)
        for (const bool supervisor : {false, true})
            for (const bool refused : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (supervisor ? " supervisor" : " clerk")
                             + (refused ? " refused" : " granted"));
                master = supervisor;
                tasks.refuse = refused;
                // Logs are cleared in each round because the comparisons below expect their exact
                // content.
                tasks.log.clear();
                said.log.clear();
                ran.clear();
                TableManagerCommands m(env);
                const CommandOutcome outcome = c.run(m);
                if (!supervisor) {
                    EXPECT_EQ(outcome, CommandOutcome::NotSupervisor);
                    EXPECT_EQ(said.log, QStringList{refusal});
                    EXPECT_EQ(tasks.log, QStringList{}) << "the test comes before the task";
                    EXPECT_EQ(ran, QStringList{});
                } else if (refused) {
                    EXPECT_EQ(outcome, CommandOutcome::TaskRefused);
                    EXPECT_EQ(said.log, QStringList{}) << "the task gate says why";
                    // A refused task was begun but never ended, so the end belongs only to a task
                    // that was granted.
                    EXPECT_EQ(tasks.log, QStringList{u"begin "_s + c.task});
                    EXPECT_EQ(ran, QStringList{});
                } else {
                    EXPECT_TRUE(outcome == CommandOutcome::Done || outcome == CommandOutcome::Deleted);
                    EXPECT_EQ(said.log, QStringList{});
                    // Ending the task is part of a successful command. Without it the log would
                    // stop after the begin.
                    EXPECT_EQ(tasks.log, (QStringList{u"begin "_s + c.task, u"end "_s + c.task}));
                    EXPECT_EQ(ran, QStringList{c.ranWhenDone});
                }
            }
}

TEST_P(ManagerCommandsTest, NewAndDeleteActOnlyWhereAUserReportCanBe)
{
    TableManagerCommands m(env);
    const auto opened = [&] {
        ran << u"opened"_s;
        return true;
    };
    // 新建表 in the module's folders does nothing at all, not even the supervisor test.
    master = false;
    // The supervisor flag is off here, so a command that got as far as the role test would leave a
    // message. Only the folder differs from a valid user report, and it alone stops the command.
    for (const QString& folder : {kTablesFolder, kAnalysesFolder, u"账簿"_s, QString()}) {
        TreeNode node = userReport();
        node.folderName = folder;
        EXPECT_EQ(m.cmdNew(node, opened), CommandOutcome::Nothing) << folder.toStdString();
    }
    EXPECT_EQ(said.log, QStringList{});
    EXPECT_EQ(tasks.log, QStringList{});

    // Deleting a table, an analysis or a folder deletes nothing, within the task.
    master = true;
    const auto remove = [&] {
        ran << u"deleted"_s;
        return true;
    };
    TreeNode analysis = table(12, u"分部门各月工资构成分析"_s);
    analysis.folderName = kAnalysesFolder;
    TreeNode folder = userReport();
    folder.nodeType = 1;
    // Unlike cmdNew, the delete command opens its task before it looks at the node. Three nodes
    // with a begin and an end each make the six log entries below.
    for (const TreeNode& node : {table(0, u"工资发放签名表"_s), analysis, folder})
        EXPECT_EQ(m.deleteReport(node, remove), CommandOutcome::Nothing) << node.nodeName.toStdString();
    EXPECT_EQ(ran, QStringList{});
    EXPECT_EQ(tasks.log.size(), 6);
    // A report below the base is a user report.
    TreeNode below = userReport();
    // Id 7 lies 93 below the base of 100. A negative offset must not be taken for a table or an
    // analysis.
    below.nodeId = u"7"_s;
    EXPECT_EQ(m.deleteReport(below, remove), CommandOutcome::Deleted);
    // New: the task ends whether the window opened or not.
    tasks.log.clear();
    // The opener's false turns the outcome into Nothing, but the task has to be closed all the
    // same.
    EXPECT_EQ(m.cmdNew(userReport(), [] { return false; }), CommandOutcome::Nothing);
    EXPECT_EQ(tasks.log, (QStringList{u"begin WA04013"_s, u"end WA04013"_s}));
}

TEST_P(ManagerCommandsTest, ModifyNeedsATableAndLooksItsDefinitionUpAgain)
{
    TableManagerCommands m(env);
    m.load(); // nobody registered InitWjbDefs here: the id list comes from the reload
    // Reads the stored table numbers into the run; the ten seeded tables give the count below.
    ASSERT_OK(m.ReloadTableDefs());
    EXPECT_EQ(m.WjBNum(), 10);

    // Tables 9 and 10, the ledger and anything outside the tables are no table to edit.
    TreeNode ledger = table(1, u"账簿"_s);
    // The ledger node has the id of table 2 and is excluded by its text. Offset 10 is the first
    // analysis and offset -1 lies below the base, although both nodes carry the tables' folder.
    for (const TreeNode& node : {table(8, u"工资变动明细表"_s), table(9, u"工资变动汇总表"_s), ledger,
                                 table(10, u"工资项目分析（按部门）"_s), table(-1, u"旧报表"_s)}) {
        said.log.clear();
        EXPECT_EQ(m.cmdModify(node), CommandOutcome::NotATable) << node.nodeName.toStdString();
        EXPECT_EQ(said.log, QStringList{u"报表管理: 请选择一个工资表。"_s});
    }
    // The node is checked before the task begins, so five wrong nodes leave no trace in the task
    // log.
    EXPECT_EQ(tasks.log, QStringList{});

    // Renamed elsewhere: the question names both; No stops and reloads.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBName SET cWjBName = '月卡' WHERE cWjGradeNum = '001' AND iWjBName_id = 3"_s));
    said.log.clear();
    answer = false;
    // The tree still shows the old name while the row has the new one. Comparing the two is what
    // brings up the question.
    EXPECT_EQ(m.cmdModify(table(2, u"工资卡"_s)), CommandOutcome::Declined);
    EXPECT_EQ(said.log, QStringList{u"工资表? "_s + WjbOpener::renamedText(u"工资卡"_s, u"月卡"_s)});
    EXPECT_EQ(ran, QStringList{});
    // Yes edits the table under its stored name.
    answer = true;
    // The node is passed unchanged, so the question comes again. After a yes the editor receives
    // the stored name and not the one from the tree.
    EXPECT_EQ(m.cmdModify(table(2, u"工资卡"_s)), CommandOutcome::Done);
    EXPECT_EQ(ran, QStringList{u"frmNewTable 3 月卡"_s});
    EXPECT_EQ(run.giWjbId, 3);
    EXPECT_EQ(run.gcWjbName, u"月卡"_s);
    EXPECT_EQ(nodeTexts, QStringList{u"工资卡"_s}) << "the editor is given the node's text";
    // Saved under another name: the run carries the saved name on.
    editorAnswer = {true, u"职工工资卡"_s};
    TreeNode renamed = table(2, u"月卡"_s);
    // Text and name of the node differ here on purpose: the editor must be handed the displayed
    // text.
    renamed.text = u"月卡（三）"_s;
    EXPECT_EQ(m.cmdModify(renamed), CommandOutcome::Done);
    EXPECT_EQ(nodeTexts.last(), u"月卡（三）"_s);
    EXPECT_EQ(run.gcWjbName, u"职工工资卡"_s);

    // Deleted elsewhere: said, and the id list loses it.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBName WHERE cWjGradeNum = '001' AND iWjBName_id = 4"_s));
    said.log.clear();
    // Table 4 is at offset 3. Its missing row is noticed when the definition is looked up, and the
    // list of table numbers shrinks from ten to nine.
    EXPECT_EQ(m.cmdModify(table(3, u"部门工资汇总表"_s)), CommandOutcome::Gone);
    EXPECT_EQ(said.log, QStringList{u"工资表: 工资表'部门工资汇总表'已删除！"_s});
    EXPECT_EQ(m.WjBNum(), 9);
    EXPECT_FALSE(run.tableIds.contains(4));
}

// Only the command tests need a database. The button tests are plain TESTs and run without being
// instantiated.
WJ_INSTANTIATE_DB_TEST(ManagerCommandsTest);

} // namespace
} // namespace wj::reports::test
