/*
 * Runs a ReportTreeWidget against a small report dictionary and checks what it shows, what it
 * signals and what it removes. SetUp fills the dictionary with two systems' folders and reports,
 * loads the tree for system "WA" and records the widget's signals as strings in one list. The
 * tests then move the current node by code, or send key and mouse events, and compare that list
 * and the node's packed description with expected text. The fixture members are rebuilt for each
 * test, so a test may rename rows or drop a table freely.
 */
#include "platform/suite/suiteschema.h"
#include "platform/ui/reporttreewidget.h"
#include "testsupport/dbfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {
namespace {

// Folders 工资表 (1), 工资分析表 (2) and 自定义报表 (3) of "WA"; a table (10),
// an analysis (11), a user report (20), a report whose folder is gone (30) and
// another system's report (40).
class ReportTreeTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp ends just that function, so this one must leave by itself
        // before it uses db().
        if (IsSkipped())
            return;
        ASSERT_OK(suite::ensureReportDictionary(db()));
        ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_FldDEF (ID, SystemID, Name) VALUES (1, 'WA', '工资表'), "
                                 "(2, 'WA', '工资分析表'), (3, 'WA', '自定义报表'), (4, 'GL', '账簿')"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name, FolderID) VALUES "
                                 "(10, 'WA', '工资发放签名表', 1), (11, 'WA', '工资项目分析（按部门）', 2), "
                                 "(20, 'WA', '部门工资', 3), (30, 'WA', '旧报表', 99), (40, 'GL', '总账', 4)"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_UsrDEF (ID, TableName) VALUES (20, 'WATmp_UseTable')"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_UsrItm (ID, iOrder, FieldName) VALUES (20, 1, '姓名')"_s));
        tree.setDatabase(&db());
        tree.setSystemId(u"WA"_s);
        // The three signals write into one list, so a test checks their order as well as their
        // number.
        QObject::connect(&tree, &ReportTreeWidget::nodeSelected, [this](QTreeWidgetItem* n) {
            events << u"selected "_s + n->text(0);
        });
        QObject::connect(&tree, &ReportTreeWidget::nodeOpened, [this] { events << u"opened "_s + tree.NodeName(); });
        QObject::connect(&tree, &ReportTreeWidget::deleteRequested, [this] { events << u"delete "_s + tree.NodeName(); });
        tree.resize(300, 400);
        tree.show();
        ASSERT_TRUE(tree.Refresh()) << tree.lastError().toStdString();
        // Anything signalled during the first load is dropped, so that the tests count from an
        // empty list.
        events.clear();
    }

    void key(int k)
    {
        // sendEvent delivers the event before it returns, so events is up to date as soon as key()
        // is done.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&tree, &press);
    }
    void doubleClick()
    {
        // A double click is a press, a release and the double click, on one node.
        const QPoint at = tree.visualItemRect(tree.currentItem()).center();
        // visualItemRect gives viewport coordinates, which is why the events go to the viewport
        // and not to the tree itself. There must be a current item.
        const QPoint global = tree.viewport()->mapToGlobal(at);
        // The second value is the buttons held after the event: a release leaves none, though the
        // button that caused it is still the left one.
        for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::LeftButton},
                                            std::pair{QEvent::MouseButtonRelease, Qt::NoButton},
                                            std::pair{QEvent::MouseButtonDblClick, Qt::LeftButton}}) {
            QMouseEvent e(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(tree.viewport(), &e);
        }
    }
    QString node() const
    {
        // Packs id, name, folder name, folder id and node type into one string. Report 10 gives
        // "10|工资发放签名表|工资表|1|2"; the type is 1 for a folder, 2 for a report and 0 with no node.
        return tree.NodeId() + u'|' + tree.NodeName() + u'|' + tree.FolderName() + u'|'
               + QString::number(tree.FolderId()) + u'|' + QString::number(tree.NodeType());
    }

    ReportTreeWidget tree;
    QStringList events;
};

TEST_P(ReportTreeTest, TheCurrentNodeTellsItsIdNameFolderAndKind)
{
    // Report 30 names folder 99, which has no row, so it stands at the top beside folders 1 to 3.
    // Folder 4 and report 40 belong to "GL" and do not count.
    EXPECT_EQ(tree.topLevelItemCount(), 4) << "three folders and the report without one";
    EXPECT_EQ(node(), u"|||0|0"_s) << "no node yet";
    struct Case
    {
        const char* what;
        std::function<bool()> select;
        QString expected;
    } cases[] = {
        {"a folder is its own folder", [&] { return tree.selectFolder(u"工资表"_s); }, u"1|工资表|工资表|1|1"_s},
        {"a table", [&] { return tree.selectReport(10); }, u"10|工资发放签名表|工资表|1|2"_s},
        {"an analysis", [&] { return tree.selectReport(11); }, u"11|工资项目分析（按部门）|工资分析表|2|2"_s},
        {"a user report", [&] { return tree.selectReport(20); }, u"20|部门工资|自定义报表|3|2"_s},
        {"a report outside every folder", [&] { return tree.selectReport(30); }, u"30|旧报表||0|2"_s},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.select()) << c.what;
        EXPECT_EQ(node(), c.expected) << c.what;
        EXPECT_EQ(tree.SelectedNode()->text(0), tree.NodeName()) << c.what;
    }
    EXPECT_FALSE(tree.selectReport(40)) << "another system's report is not in the tree";
    // Five successful selections give one signal each, and the failed one for report 40 adds none.
    EXPECT_EQ(events.size(), 5);
    EXPECT_EQ(events.first(), u"selected 工资表"_s);
}

TEST_P(ReportTreeTest, ReportsOpenByDoubleClickOrEnterAndDeletesAreOnlyAskedFor)
{
    ASSERT_TRUE(tree.selectFolder(u"自定义报表"_s));
    key(Qt::Key_Return);
    doubleClick();
    // The one entry comes from selectFolder itself; neither Enter nor the double click added to
    // it.
    EXPECT_EQ(events, QStringList{u"selected 自定义报表"_s}) << "a folder does not open";
    ASSERT_TRUE(tree.selectReport(20));
    events.clear();
    key(Qt::Key_Return);
    doubleClick();
    key(Qt::Key_Delete);
    EXPECT_EQ(events, (QStringList{u"opened 部门工资"_s, u"opened 部门工资"_s, u"delete 部门工资"_s}));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Rpt_GlbDEF WHERE ID = 20"_s).valueOr().toInt(), 1)
        << "asking deletes nothing";
}

TEST_P(ReportTreeTest, DeleteNodeTakesTheReportWithItsDefinitionAndRefreshKeepsTheCurrentNode)
{
    ASSERT_TRUE(tree.selectFolder(u"工资表"_s));
    EXPECT_FALSE(tree.DeleteNode()) << "a folder is no report";
    ASSERT_TRUE(tree.selectReport(20));
    ASSERT_TRUE(tree.DeleteNode()) << tree.lastError().toStdString();
    for (const QString& table : {u"Rpt_GlbDEF"_s, u"Rpt_UsrDEF"_s, u"Rpt_UsrItm"_s})
        EXPECT_EQ(db().scalar(u"SELECT count(*) FROM "_s + table + u" WHERE ID = 20"_s).valueOr().toInt(), 0) << table.toStdString();
    EXPECT_FALSE(tree.selectReport(20));

    ASSERT_TRUE(tree.selectReport(11));
    // The name changes behind the widget, so Refresh has to read it again and find the current
    // node by its id, not by its text.
    ASSERT_TRUE(db().execute(u"UPDATE Rpt_GlbDEF SET Name = '改名分析' WHERE ID = 11"_s));
    ASSERT_TRUE(tree.Refresh());
    EXPECT_EQ(node(), u"11|改名分析|工资分析表|2|2"_s);

    // A list that cannot be read leaves the tree as it was.
    ASSERT_TRUE(db().execute(u"DROP TABLE Rpt_FldDEF"_s));
    EXPECT_FALSE(tree.Refresh());
    EXPECT_FALSE(tree.lastError().isEmpty());
    EXPECT_EQ(node(), u"11|改名分析|工资分析表|2|2"_s);
}

WJ_INSTANTIATE_DB_TEST(ReportTreeTest);

} // namespace
} // namespace wj::ui
