/*
 * Checks the small helpers the payroll windows share: writing into report grids, the wait pointer,
 * placing windows on the screen, the Chinese texts of Qt's dialogs, the department tree, help
 * pages and the status bar notice about lost calculation marks. Grid and window tests work on
 * plain widgets in memory. The tree and notice tests start from database tables made in their
 * SetUp, call the helper, and read the result back from the widget.
 */
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"
#include "platform/ui/flexgrid.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/gridtreehelpers.h"
#include "shell/monthwrite.h"
#include "shell/ui/qttranslations.h"
#include "shell/ui/windowhelpers.h"
#include "testsupport/dbfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QUrl>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using wj::ui::FlexGrid;

namespace {

// A report window: a grid named "dbgd" in a window, as the cell writers find it.
struct ReportWindow
{
    ReportWindow(int rows = 3, int cols = 3)
    {
        grid = new FlexGrid(&window);
        grid->setObjectName(u"dbgd"_s);
        grid->setRows(rows);
        grid->setCols(cols);
    }
    // The model does not count the fixed header row, so grid row 3 is model row 2. With a header
    // present this works for body rows only, as row 0 would become -1.
    Qt::Alignment alignment(int row, int col) const
    {
        return grid->gridModel().alignment(row - (grid->fixedRows() > 0 ? 1 : 0), col);
    }
    QWidget window;
    // Owned by the window through its parent, so it is not deleted here.
    FlexGrid* grid = nullptr;
};

// The writer takes the column before the row, while the grid's own textMatrix takes the row first.
// Writing to column 1, row 5 is therefore read back as textMatrix(5, 1).
TEST(GridCellWriter, GrowsTheGridAndLeavesZeroCellsEmpty)
{
    ReportWindow w;
    w.grid->setTextMatrix(2, 1, u"旧值"_s);
    // Row 5 does not exist in a grid of three rows, so the grid grows to 5 + 1 = 6 rows, even
    // though a zero leaves the cell empty.
    SetGridCell(&w.window, 1, 5, u"0"_s);
    EXPECT_EQ(w.grid->rows(), 6);
    EXPECT_EQ(w.grid->cols(), 3);
    EXPECT_EQ(w.grid->textMatrix(5, 1), QString());
    EXPECT_EQ(w.grid->rowHeight(5), 300) << "the row height is set even when nothing is written";

    // The same growth sideways: column 4 needs 4 + 1 = 5 columns, and the text written earlier has
    // to survive it.
    SetGridCell(&w.window, 4, 2, u"0"_s);
    EXPECT_EQ(w.grid->cols(), 5);
    EXPECT_EQ(w.grid->textMatrix(2, 1), u"旧值"_s) << "\"0\" does not overwrite a cell";

    SetGridCell(&w.window, 2, 1, u"1,250.00"_s);
    EXPECT_EQ(w.grid->textMatrix(1, 2), u"1,250.00"_s);
    // The written cell also becomes the current cell, which matters to code that uses the grid's
    // current position after a write.
    EXPECT_EQ(w.grid->row(), 1);
    EXPECT_EQ(w.grid->col(), 2);
}

// The total label goes into column 0 of a row that already holds a figure. Only the label's own
// cell may change its alignment, neither its neighbour nor the row below.
TEST(GridCellWriter, CentresTheTotalCellOnly)
{
    ReportWindow w(6, 4);
    SetGridCell(&w.window, 1, 3, u"1000"_s);
    SetGridCell(&w.window, 0, 3, u"合计"_s);
    EXPECT_EQ(w.grid->textMatrix(3, 0), u"合计"_s);
    EXPECT_EQ(w.alignment(3, 0), Qt::AlignCenter);
    EXPECT_EQ(w.alignment(3, 1), Qt::Alignment());
    EXPECT_EQ(w.alignment(4, 0), Qt::Alignment());
}

TEST(GridCellWriter, HeadsSetWidthAndAlignTheBodyRightExceptColumnZero)
{
    ReportWindow w(4, 2);
    // Given a value of its own beforehand, so that a heading which wrongly touched the body of
    // column 0 would be noticed.
    w.grid->gridModel().setColumnAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    SetGridHead(&w.window, 0, u"部门"_s, 1500);
    // Column 3 lies beyond the two columns there are, so writing the heading widens the grid to
    // four.
    SetGridHead(&w.window, 3, u"实发合计"_s, 1200);
    EXPECT_EQ(w.grid->cols(), 4);
    EXPECT_EQ(w.grid->textMatrix(0, 0), u"部门"_s);
    EXPECT_EQ(w.grid->textMatrix(0, 3), u"实发合计"_s);
    EXPECT_EQ(w.grid->colWidth(0), 1500);
    EXPECT_EQ(w.grid->colWidth(3), 1200);
    EXPECT_EQ(w.grid->rowHeight(0), 300);
    const wj::ui::GridModel& m = w.grid->gridModel();
    EXPECT_EQ(m.data(m.index(1, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter))
        << "the body of column 0 keeps its alignment";
    EXPECT_EQ(m.data(m.index(1, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST(GridCellWriter, FixedColumnsTurnWhiteWithBlackTextAndTheBodyStays)
{
    ReportWindow w(4, 4);
    w.grid->setFixedCols(2);
    wj::ui::GridModel& m = w.grid->gridModel();
    // Every cell is painted first, so that both the change in the fixed columns and the lack of
    // one in the body can be seen.
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c) {
            m.setBackColor(r, c, Qt::gray);
            m.setForeColor(r, c, Qt::red);
        }
    ClearGridColor(w.grid);
    for (int r = 0; r < m.rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(m.backColor(r, c), QColor(Qt::white)) << r << "," << c;
            EXPECT_EQ(m.foreColor(r, c), QColor(Qt::black)) << r << "," << c;
        }
        EXPECT_EQ(m.backColor(r, 2), QColor(Qt::gray)) << r;
    }
    // The helper moves the current cell as it goes and does not put it back. With four rows and
    // two fixed columns it ends at row 3, column 1.
    EXPECT_EQ(w.grid->row(), 3) << "the current cell is the last one visited";
    EXPECT_EQ(w.grid->col(), 1);
}

TEST(GridCellWriter, FirstColumnWidensToItsTextButNeverNarrows)
{
    ReportWindow w;
    QFont f = w.grid->font();
    // The width is worked out from the point size, so the font is fixed here and not left to the
    // platform.
    f.setPointSize(9);
    w.grid->setFont(f);
    w.grid->setColWidth(0, 1500);
    FitFirstColWidth(&w.window, u"部门"_s);
    EXPECT_EQ(w.grid->colWidth(0), 1500) << "594 twips would be narrower";
    FitFirstColWidth(&w.window, u"第一车间第二班组"_s);
    // Eight Chinese characters count as 16 half-width ones: 16 * 9 * 11 = 1584 twips, more than
    // the 1500 already set. The tolerance of 15 twips is one pixel at 96 dpi.
    EXPECT_NEAR(w.grid->colWidth(0), 16 * 9 * 11, 15) << "to the pixel";
}

TEST(WaitPointer, OneWindowAtATime)
{
    QWidget a;
    // On the heap so that it can be destroyed in the middle of the test, while it is still the
    // waiting window.
    auto b = std::make_unique<QWidget>();
    WaitBegin(&a);
    EXPECT_EQ(a.cursor().shape(), Qt::WaitCursor);
    WaitBegin(b.get());
    EXPECT_EQ(a.cursor().shape(), Qt::ArrowCursor) << "the first window gets its pointer back";
    EXPECT_EQ(b->cursor().shape(), Qt::WaitCursor);
    b.reset();
    EXPECT_EQ(waitingWindow(), nullptr) << "a window that went is forgotten";
    // Ending the wait must also work when the waiting window is gone and there is no pointer to
    // give back.
    WaitEnd();
    WaitBegin(&a);
    WaitEnd();
    EXPECT_EQ(a.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(waitingWindow(), nullptr);
}

TEST(CenteredWindow, SitsInTheMiddleOfItsScreenWithTheModuleIcon)
{
    QWidget w;
    w.resize(300, 200);
    CenterForm(&w);
    const QRect screen = w.screen()->geometry();
    // The spare width is halved: on a screen 1920 wide that starts at 0, a window of 300 sits at
    // (1920 - 300) / 2 = 810.
    EXPECT_EQ(w.x(), screen.left() + (screen.width() - 300) / 2);
    EXPECT_EQ(w.y(), screen.top() + (screen.height() - 200) / 2);
    EXPECT_FALSE(w.windowIcon().isNull());
}

// A window that its layout sizes opens at that size, inside the available area;
// one larger than the area is cut to it; one placed off the area moves back in.
TEST(WindowHelpersTest, WindowsOpenWhollyInsideTheAvailableArea)
{
    QWidget laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    auto* content = new QWidget;
    // The window itself gets no size; only its content asks for 500 by 400. The layout adds its
    // margins, which is why the checks below say at least.
    content->setMinimumSize(500, 400);
    layout->addWidget(content);
    CenterForm(&laidOut);
    const QRect area = laidOut.screen()->availableGeometry();
    EXPECT_GE(laidOut.width(), 500);
    EXPECT_GE(laidOut.height(), 400);
    EXPECT_TRUE(area.contains(laidOut.geometry()));
    laidOut.show();
    EXPECT_TRUE(area.contains(laidOut.frameGeometry())) << "showing keeps the size CenterForm gave";

    QWidget huge;
    huge.resize(area.width() + 300, area.height() + 200);
    CenterForm(&huge);
    EXPECT_TRUE(area.contains(huge.geometry()));

    QWidget placed;
    placed.resize(200, 150);
    // Placed to hang over the corner: 200 wide from right - 50 ends 149 pixels past the right
    // edge, and 150 high from bottom - 20 ends 129 below. Moving it back must not shrink it.
    placed.move(area.right() - 50, area.bottom() - 20);
    fitToScreen(&placed);
    EXPECT_TRUE(area.contains(placed.geometry()));
    EXPECT_EQ(placed.size(), QSize(200, 150));
}

// Qt's own dialogs are in Chinese once the translations are installed.
TEST(WindowHelpersTest, QtDialogsSpeakChinese)
{
    ASSERT_TRUE(installQtTranslations());
    for (const auto& [context, text] : {std::pair{"QPrintPreviewDialog", "Print Preview"},
                                        std::pair{"QFileDialog", "Look in:"},
                                        std::pair{"QFileDialog", "File &name:"}}) {
        const QString shown = QCoreApplication::translate(context, text);
        // Qt returns the source text when it has no translation, so any difference shows that one
        // was found.
        EXPECT_NE(shown, QString::fromLatin1(text)) << context << " " << text;
    }
    // A file dialog as the windows open one.
    QFileDialog dialog(nullptr, u"输出"_s);
    // A native dialog is drawn by the platform and has no Qt label to look up.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QCoreApplication::processEvents();
    // The label is found by the object name Qt gives it inside its own dialog.
    auto* lookIn = dialog.findChild<QLabel*>(u"lookInLabel"_s);
    ASSERT_TRUE(lookIn);
    EXPECT_FALSE(lookIn->text().contains(u"Look in"_s)) << lookIn->text().toStdString();
    wj::test::screenshot(dialog, u"file-dialog"_s);
}

class DeptTreeTest : public wj::test::DbTest
{
protected:
    // Creates the suite's account tables and, by hand, the payroll's own table of departments per
    // category. The images are given to the tree before it is filled, because the nodes show them
    // by name.
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_OK(wj::suite::createAccountTables(db()));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_Dept (cWjGradeNum varchar(3), cDept_Num varchar(20))"_s));
        setTreeImages(&tree, deptTreeImages());
    }
    // Sorted by code, so that a parent such as 02 comes before its child 0201.
    wj::db::SuiteRecordset departments()
    {
        return db().openRecordset(
            u"SELECT cDepCode, cDepName, iDepGrade FROM Department ORDER BY cDepCode"_s);
    }
    QTreeWidget tree;
};

// The rule "22   " cuts a code into two digits and two more, so 0201 belongs under 02 and 01
// stands directly under the root. A node's key is "d" followed by the code, which leaves a bare
// "d" for the root.
TEST_P(DeptTreeTest, FillsTheTreeByTheCodingRuleUnderTheAccountRoot)
{
    ASSERT_TRUE(
        db().execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade) VALUES ('01', '办公室', 1), "
                     "('02', '生产部', 1), ('0201', '一车间', 2), ('0202', '二车间', 2)"_s));
    ASSERT_TRUE(FillDeptTree(departments(), &tree, u"演示账套"_s, u"22   "_s));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(nodeKey(root), u"d"_s);
    EXPECT_EQ(root->text(0), u"演示账套"_s);
    EXPECT_EQ(nodeImage(root), u"open"_s);
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* production = findNode(&tree, u"d02"_s);
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(production->parent(), root);
    EXPECT_EQ(production->text(0), u"生产部"_s);
    ASSERT_EQ(production->childCount(), 2);
    EXPECT_EQ(nodeKey(production->child(1)), u"d0202"_s);
    EXPECT_EQ(nodeImage(production->child(1)), u"closed"_s);
    EXPECT_FALSE(production->child(1)->icon(0).isNull());
    // Four departments were inserted and four nodes are counted, so the account root is not among
    // them.
    EXPECT_EQ(deptNodes(&tree).size(), 4);
}

// The Department table stays empty. The root is still added, but the fill reports failure so that
// the caller can stop.
TEST_P(DeptTreeTest, WithoutDepartmentsOnlyTheRootAndTheNotice)
{
    wj::test::ScriptedMessageService messages;
    messages.expect(u"未设置部门，请先设置部门！"_s, wj::ui::MessageService::Answer::Ok)
        .withTitle(u"部门设置"_s)
        .withIcon(wj::ui::MessageService::Icon::Information);
    EXPECT_FALSE(FillDeptTree(departments(), &tree, u"演示账套"_s, u"22   "_s));
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
    EXPECT_TRUE(messages.verify());
}

TEST_P(DeptTreeTest, MarksTheCategorysDepartmentsButNeverTheRoot)
{
    ASSERT_TRUE(
        db().execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade) VALUES ('01', '办公室', 1), "
                     "('02', '生产部', 1), ('0201', '一车间', 2)"_s));
    // An empty code would be the root's if keys were compared carelessly.
    ASSERT_TRUE(
        db().execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '0201'), ('001', ''), "
                     "('002', '01')"_s));
    ASSERT_TRUE(FillDeptTree(departments(), &tree, u"演示账套"_s, u"22   "_s));
    MarkGradeDepts(&tree, db(), u"001"_s);
    EXPECT_EQ(nodeImage(findNode(&tree, u"d0201"_s)), u"checked"_s);
    EXPECT_EQ(nodeImage(findNode(&tree, u"d01"_s)), u"closed"_s) << "another category's department";
    // Marking a department does not spread to its parent, though 0201 lies under 02.
    EXPECT_EQ(nodeImage(findNode(&tree, u"d02"_s)), u"closed"_s);
    EXPECT_EQ(nodeImage(findNode(&tree, u"d"_s)), u"open"_s);
}

WJ_INSTANTIATE_DB_TEST(DeptTreeTest);

// What the desktop would have opened.
class UrlCatcher : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    // Called by its name through Qt's meta-object system, so the class needs Q_OBJECT and the moc
    // file included at the end.
    void open(const QUrl& url) { urls << url; }

public:
    QList<QUrl> urls;
};

// A help topic opens the page that answers it; a topic without a page of its
// own opens the contents; a page that is not there is said, with its path.
TEST(HelpPagesTest, ATopicOpensItsPageAndAMissingPageIsSaid)
{
    const wj::test::TempDir app;
    ASSERT_TRUE(QDir(app.path()).mkpath(u"help"_s));
    // Only these two pages are created; setup.html is left out so that the last topic finds
    // nothing.
    for (const QString& page : {u"reports.html"_s, u"index.html"_s}) {
        QFile file(app.file(u"help/"_s + page));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    // The catcher is a local, so the handler is removed before it is destroyed, however the test
    // ends.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });
    // Two topics share the reports page, while an unknown topic and an empty one both fall back to
    // the contents. The catcher keeps the order, so the list below checks each call.
    ShowHelpPage(app.path(), u"36160200"_s);
    ShowHelpPage(app.path(), u"5014"_s);
    ShowHelpPage(app.path(), u"no such window"_s);
    ShowHelpPage(app.path(), QString());
    const QUrl reports = QUrl::fromLocalFile(app.file(u"help/reports.html"_s));
    const QUrl index = QUrl::fromLocalFile(app.file(u"help/index.html"_s));
    EXPECT_EQ(catcher.urls, (QList<QUrl>{reports, reports, index, index}));

    wj::test::ScriptedMessageService messages;
    messages.expect(QString(u"帮助文件不存在："_s + app.file(u"help/setup.html"_s)), wj::ui::MessageService::Answer::Ok)
        .withIcon(wj::ui::MessageService::Icon::Warning);
    ShowHelpPage(app.path(), u"36020207"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(catcher.urls.size(), 4) << "nothing opened";
}

// The session listens on its connection: a write into the month that took a
// mark, or a setting that took the open months' marks, puts the word in the
// main window's status bar, whoever wrote; a write that took none, or one
// after the window has gone, says nothing.
class MarksNoticeTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().createTable(waAccountTable()));
        ASSERT_TRUE(db().createTable(calcStateTable()));
        // The last closed month is 2 of 2024, so March is the month being worked on and the marks
        // of months 3 and 4 are open ones.
        ASSERT_TRUE(db().execute(
            u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, iLastMonth, iLastYear) VALUES ('001', '一', 2, 2024)"_s));
        ASSERT_TRUE(seedCalcState(db(), u"001"_s).ok());
    }
    // Reports a change in March 2024 without altering any data: telling the write that something
    // changed is enough to take the month's marks.
    wj::Result<MonthWritten> writeMonth()
    {
        return writeIntoMonth(db(), {u"001"_s, 3, 2024}, [](MonthWrite& w) -> wj::Status {
            w.changed();
            return {};
        });
    }
};

// One window hears of several writes in turn. Before each of the later checks the status bar is
// set back to its ready text, or an old notice could pass for a new one.
TEST_P(MarksNoticeTest, AWriteThatTookAMarkIsToldInTheMainWindowsStatusBar)
{
    const QString notice = u"工资数据已改变，本月须重新进行工资计算和汇总。"_s;
    auto main = std::make_unique<QMainWindow>();
    main->statusBar()->showMessage(u"就绪"_s);
    // The listener is attached to the connection and not to a single write, so it also hears of
    // writes made elsewhere in the code.
    tellMarksTakenInStatusBar(db(), main.get());

    ASSERT_TRUE(writeMonth().ok());
    EXPECT_EQ(main->statusBar()->currentMessage(), u"就绪"_s) << "no mark was set";

    // Now March has a mark to lose; the same write as before must be announced this time.
    ASSERT_TRUE(SetCalcFlag(db(), u"001"_s, 3, true));
    ASSERT_TRUE(writeMonth().ok());
    EXPECT_EQ(main->statusBar()->currentMessage(), notice);

    main->statusBar()->showMessage(u"就绪"_s);
    ASSERT_TRUE(SetSumFlag(db(), u"001"_s, 4, true));
    ASSERT_TRUE(clearOpenMonthsMarks(db(), {u"001"_s}, MarksTaken::Both).ok());
    EXPECT_EQ(main->statusBar()->currentMessage(), notice) << "a setting's clearing";

    // A setting whose save fails after it cleared the marks took none: not a word.
    main->statusBar()->showMessage(u"就绪"_s);
    ASSERT_TRUE(SetSumFlag(db(), u"001"_s, 4, true));
    // Returning an error rolls the transaction back after the clearing has already succeeded
    // inside it. The notice must therefore wait for the commit and not follow the clearing itself.
    ASSERT_FALSE(wj::db::withTransaction(db(), [&]() -> wj::Status {
                     if (wj::Status cleared = clearOpenMonthsMarks(db(), {u"001"_s}, MarksTaken::Both); !cleared.ok())
                         return cleared;
                     return wj::Error{wj::ErrorKind::Refused, u"the save failed"_s, {}};
                 }).ok());
    EXPECT_EQ(main->statusBar()->currentMessage(), u"就绪"_s) << "a rolled back clearing";
    // Read back from the database, to show that the silence is right because the April mark is
    // still there.
    const wj::Result<MonthMarks> april = ReadMonthMarks(db(), u"001"_s, 4);
    ASSERT_TRUE(april.ok());
    EXPECT_TRUE(april->summed) << "the clearing went with its transaction";

    // The listener stays on the connection after its window is gone, so the next write that takes
    // a mark has to go through without touching the dead window.
    main.reset();
    ASSERT_TRUE(SetCalcFlag(db(), u"001"_s, 3, true));
    EXPECT_TRUE(writeMonth().ok()) << "the window gone, nobody is told";
    // An empty listener takes the old one off the connection before the fixture ends.
    listenForMarksTaken(db(), {});
}

WJ_INSTANTIATE_DB_TEST(MarksNoticeTest);

} // namespace

#include "windowhelpers_test.moc"
