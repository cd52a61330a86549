/*
 * Tests the window that shows a built salary table: its labels, titles, rows and totals, the
 * column widths it loads and stores, its closing inside an MDI frame, and its export. The data
 * goes from the seeded months through WorkTableBuilder into a work table, and the window reads
 * that table by way of the shared run object. Anything changed in the salary data after SetUp, or
 * any limit on items, therefore needs another BuildWjbData before a window is made. Closing the
 * window is an observed step too: it writes the widths back and ends the report task.
 */
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "platform/text/gbktext.h"
#include "platform/ui/flexgrid.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/ui/wjbtablewindow.h"
#include "reports/manager/worktable.h"
#include "setup/datarights.h"
#include "setup/rightsstore.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace wj::reports::test {
namespace {

// Table 11 "自定明细" of category 001: 人员编号, 姓名, 基本工资 and 签名, built
// for months 2 and 3 of three persons.
class TableWindowTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // The base may have skipped the test, and a skip does not leave this function by itself.
        if (IsSkipped())
            return;
        // The figures are entered for February and copied on to March. The March amounts expected
        // below are one percent higher: 1000.4 becomes 1010.404, shown as 1,010.40, and 2000
        // becomes 2,020.00. 王五's 0 stays 0, which covers the blank cell.
        builder->month(2005, 2);
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000.4}});
        builder->person(u"0002"_s, u"李四"_s, u"0101"_s, 1, {{u"基本工资"_s, 2000}});
        builder->person(u"0003"_s, u"王五"_s, u"02"_s, 1, {{u"基本工资"_s, 0}});
        builder->copyMonths(3);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjBName (cWjGradeNum, iWjBName_id, cWjBName, bMXBHZB) "
                                 "VALUES ('001', 11, '自定明细', -1)"_s));
        // The order of these calls is the order of the columns, in columnsOf(11) and in the grid:
        // 人员编号 is index 0 and 签名 index 3.
        column(11, u"人员编号"_s, u"人员编号"_s);
        column(11, u"姓名"_s, u"姓名"_s);
        column(11, u"基本工资"_s, u"基本工资"_s);
        // The null string stands in place of an item, so this column has a title but its cells
        // stay blank, as room for a signature.
        column(11, u"签名"_s, QVariant(QMetaType(QMetaType::QString)));
        // The one width set here; the other columns have none, so a test can see both a stored
        // width and the default.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjBItemTitle SET iColWidth = 2400 WHERE cWjItemTitle = '姓名'"_s));
        // Has to be set before the build, because the builder and the window both get the name of
        // the work table from this run object.
        run.gcWjbTempTable = u"tbl_WjBwinA1"_s;
        BuildRequest request;
        request.columns = columnsOf(11);
        ASSERT_OK(WorkTableBuilder(db(), run, {u"001"_s, 2005}).BuildWjbData(request));
        // Both months are in the data, so the session's month decides which one the window shows
        // and prints in its date label.
        session.giMonth = 3;
        session.giAccYear = 2005;
        state.gGrade.cWjGradeNum = u"001"_s;
        state.gGrade.cWjGradeName = u"工资类别一"_s;
    }

    // Makes a loaded window on table 11 without showing it. An empty department list leaves the
    // selection empty, and then the persons of all departments appear.
    std::unique_ptr<WjbTableWindow> window(shell::PrintRun* print = nullptr, QStringList depts = {})
    {
        WjbTableWindow::Services s;
        s.db = &db();
        s.session = &session;
        s.state = &state;
        s.run = &run;
        s.print = print;
        // Counts the calls, so that a test can tell one closing from none or two.
        s.endReportTask = [this] { ++ended; };
        TableWindowRequest r;
        r.index = 10;
        r.id = 11;
        r.name = u"自定明细"_s;
        for (const QString& d : depts)
            r.departments.gSelDepts.append({{}, 1, d});
        auto w = std::make_unique<WjbTableWindow>(std::move(s), r);
        w->resize(900, 500);
        EXPECT_TRUE(w->load());
        return w;
    }

    // Gives the grid as one text per row with | between the cells. The title row comes first and
    // the totals row last, which is why callers use mid(1) and last().
    static QStringList lines(const ui::FlexGrid* g)
    {
        QStringList out;
        for (int r = 0; r < g->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < g->cols(); ++c)
                cells << g->textMatrix(r, c);
            out << cells.join(u'|');
        }
        return out;
    }

    // Windows keep pointers to the session, the state and the run. They are therefore local to the
    // test bodies and gone before the fixture is destroyed.
    shell::Session session;
    shell::RunState state;
    WjbRun run;
    int ended = 0;
    wj::test::ScriptedMessageService messages;
};

TEST_P(TableWindowTest, ShowsTheBusinessMonthUnderTheTitlesWithATotalsRow)
{
    auto w = window();
    w->show();
    EXPECT_EQ(w->windowTitle(), u"自定明细-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->lblTable()->text(), u"自定明细"_s);
    EXPECT_EQ(w->lblDate()->text(), u"2005年3月"_s);
    EXPECT_EQ(w->lblPsnAmt()->text(), u"人数：3"_s);
    // A zero amount shows as an empty cell, as for 王五, while the person still counts in 人数：3. The
    // total is 1,010.40 + 2,020.00 = 3,030.40.
    EXPECT_EQ(lines(w->dbgd()), (QStringList{u"人员编号|姓名|基本工资|签名"_s, u"0001|张三|1,010.40|"_s,
                                             u"0002|李四|2,020.00|"_s, u"0003|王五||"_s, u" 合 计||3,030.40|"_s}));
    // The stored width, then 1500 where none is stored.
    EXPECT_EQ(w->dbgd()->colWidth(1), 2400);
    EXPECT_EQ(w->dbgd()->colWidth(0), 1500);
    wj::test::screenshot(*w, u"WjbTableWindow"_s);

    // Closing stores the widths and ends the report task.
    w->dbgd()->setColWidth(0, 1800);
    w->close();
    EXPECT_EQ(ended, 1);
    // Read back from the definition, where 人员编号 had no width before; 1800 can only come from the
    // closing.
    EXPECT_EQ(columnsOf(11).value(0).colWidth.toInt(), 1800);
}

// 退出 inside the main window's area closes the frame too: no empty frame stays.

// 李四 earns −987,654,321.00 and 王五 987,000,000.00 in March, and 基本工资
// was stored narrow: every figure shows whole, the widest a row's, not the
// total's, read a page at a time as the grid is scrolled.
TEST_P(TableWindowTest, NineDigitFiguresShowWholeWhereverTheyLie)
{
    // The salary table names its amount columns by item number, so the column's name is worked out
    // from the id the builder gave to 基本工资.
    const QString basic = db::ident::itemColumn(builder->itemId(u"基本工资"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + basic + u" = -987654321 WHERE cPsn_Num = '0002'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + basic + u" = 987000000 WHERE cPsn_Num = '0003'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBItemTitle SET iColWidth = 500 WHERE cWjItemTitle = '基本工资'"_s));
    // The work table still holds the figures copied in SetUp. It has to be built again, and the
    // columns read again, for the new amounts and the narrow width to reach the window.
    BuildRequest request;
    request.columns = columnsOf(11);
    ASSERT_OK(WorkTableBuilder(db(), run, {u"001"_s, 2005}).BuildWjbData(request));
    auto w = window();
    wj::test::showPlaced(*w);
    // 1,010.40 − 987,654,321.00 + 987,000,000.00 = −653,310.60. The total is shorter than two of
    // the rows, so a width fitted to the total alone would cut them.
    EXPECT_EQ(lines(w->dbgd()).last(), u" 合 计||-653,310.60|"_s);
    EXPECT_EQ(wj::test::cutCells(*w->dbgd()), QStringList()) << lines(w->dbgd()).join(u'\n').toStdString();
    wj::test::screenshot(*w, u"WjbTableWindow-nine-digits"_s);
    w->close();
}

// The exit action has to close the surrounding frame and not just the window in it, and must run
// the window's own closing a single time.
TEST_P(TableWindowTest, ExitClosesItsFrame)
{
    QMdiArea area;
    // The area takes ownership of the widget, hence release(). The guarded pointer becomes null
    // once the frame is deleted, which is what the test waits for.
    QPointer<QMdiSubWindow> frame = area.addSubWindow(window().release());
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area.resize(900, 500);
    area.show();
    frame->showMaximized();
    auto* w = qobject_cast<WjbTableWindow*>(frame->widget());
    ASSERT_TRUE(w);
    wj::test::screenshot(area, u"WjbTableWindow_framed"_s);
    w->findChild<QAction*>(u"exit"_s)->trigger();
    // A widget with WA_DeleteOnClose is deleted later by a posted event. No event loop runs here,
    // so the event is delivered by hand; without it the frame would still exist. After this line w
    // points to a deleted window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_EQ(ended, 1) << "the window's own closing ran once";
    wj::test::screenshot(area, u"WjbTableWindow_exited"_s);
}

// 王五 belongs to department 02 and drops out. The total stays at 3,030.40 because his amount is 0,
// so it is the missing row that proves the choice.
TEST_P(TableWindowTest, ShowsOnlyTheChosenDepartments)
{
    auto w = window(nullptr, {u"01"_s, u"0101"_s});
    EXPECT_EQ(lines(w->dbgd()).mid(1),
              (QStringList{u"0001|张三|1,010.40|"_s, u"0002|李四|2,020.00|"_s, u" 合 计||3,030.40|"_s}));
}

TEST_P(TableWindowTest, ExportsThroughThePrintServiceAsPrintTableTen)
{
    // Only the print settings table is taken from the account tables, and it must exist before
    // seedPrintex fills it.
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"printex"_s)
            ASSERT_TRUE(db().createTable(t));
    ASSERT_OK(shell::PrintStore::seedPrintex(db()));
    db::SuiteDatabase temp;
    ASSERT_TRUE(temp.open(u":memory:"_s));
    shell::test::RecordingNotifier notes;
    shell::PrintRun print(
        db(), temp, notes, [] { return shell::PrintRunInfo{u"张会计"_s, u"演示单位"_s}; }, [] { return u"demo"_s; });
    // Made after the print run, so it is destroyed before it and its pointer stays valid.
    auto w = window(&print);
    wj::test::TempDir dir;
    const QString file = dir.path() + u"/out.csv"_s;
    // The file dialog opens inside trigger(), so its answer is queued first; verify() then shows
    // that the dialog was really asked for.
    messages.expectFile(wj::test::ScriptedMessageService::Kind::SaveFile, file);
    w->button(u"Export"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.value(0).text.toStdString();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Files other programs read are written in the double-byte code page.
    const QString csv = text::fromGbk(out.readAll());
    // Amounts keep the thousands separator of the grid. The quotation marks hold 2,020.00 together
    // as one field.
    EXPECT_TRUE(csv.contains(u"\"0002\",\"李四\",\"2,020.00\""_s)) << csv.toStdString();
    EXPECT_TRUE(csv.contains(u"\" 合 计\",\"\",\"3,030.40\""_s)) << csv.toStdString();
    EXPECT_EQ(print.service.gPrnHead.cTitle, u"自定明细"_s);
    w->close();
}

// The operator "clerk" may see 奖金 but not 基本工资: the 基本工资 column is not in the
// grid, nor in the export, and the widths stay with their own columns.
TEST_P(TableWindowTest, AColumnWhoseItemIsOutsideTheRightsIsLeftOutOfTheGridAndItsExport)
{
    // Gives clerk the departments of all three persons, so no row is lost and the only difference
    // lies in the items.
    ASSERT_TRUE(
        setup::RightsStore(db())
            .saveRights(u"001"_s, u"clerk"_s, {false, {u"01"_s, u"0101"_s, u"02"_s}, {item(u"奖金"_s)}})
            .ok());
    setup::DataRights rights(db(), u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    BuildRequest request;
    request.columns = columnsOf(11);
    // The flag picks the list: false gives the items, true the departments.
    request.items = rights.GetAuthList(false);
    request.departments = rights.GetAuthList(true);
    // Guards the premise: with any other item list the grid checks below would say nothing about
    // the rights.
    ASSERT_EQ(request.items, shell::AuthList::items({item(u"奖金"_s)})) << rights.lastError().toStdString();
    ASSERT_OK(WorkTableBuilder(db(), run, {u"001"_s, 2005}).BuildWjbData(request));
    // Gives 签名 a width that differs from 姓名 and from the default, so that a width taken from the
    // wrong column is noticed.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBItemTitle SET iColWidth = 2100 WHERE cWjItemTitle = '签名'"_s));

    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"printex"_s)
            ASSERT_TRUE(db().createTable(t));
    ASSERT_OK(shell::PrintStore::seedPrintex(db()));
    db::SuiteDatabase temp;
    ASSERT_TRUE(temp.open(u":memory:"_s));
    shell::test::RecordingNotifier notes;
    shell::PrintRun print(
        db(), temp, notes,
        [] {
            return shell::PrintRunInfo{u"张会计"_s, u"演示单位"_s};
        },
        [] { return u"demo"_s; });
    auto w = window(&print);
    w->show();
    EXPECT_EQ(lines(w->dbgd()), (QStringList{u"人员编号|姓名|签名"_s, u"0001|张三|"_s, u"0002|李四|"_s,
                                             u"0003|王五|"_s, u" 合 计||"_s}));
    EXPECT_EQ(w->dbgd()->colWidth(1), 2400);
    // With 基本工资 left out, 签名 moves up to grid column 2 while it stays at index 3 in the
    // definition. Its own 2100 has to move with it.
    EXPECT_EQ(w->dbgd()->colWidth(2), 2100);
    wj::test::screenshot(*w, u"WjbTableWindow_rights"_s);

    wj::test::TempDir dir;
    const QString file = dir.path() + u"/out.csv"_s;
    messages.expectFile(wj::test::ScriptedMessageService::Kind::SaveFile, file);
    w->button(u"Export"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QString csv = text::fromGbk(out.readAll());
    EXPECT_TRUE(csv.contains(u"\"0002\",\"李四\",\"\""_s)) << csv.toStdString();
    // The title is looked for in the whole text, so not even a heading of the hidden column may be
    // exported.
    EXPECT_FALSE(csv.contains(u"基本工资"_s)) << csv.toStdString();

    // Closing stores each grid column's width into its own column row.
    w->dbgd()->setColWidth(2, 2400);
    w->close();
    const QList<WjbColumn> stored = columnsOf(11);
    // Grid column 2 belongs to stored index 3. Saving by grid position would have put 2400 on 基本工资
    // at index 2 instead.
    EXPECT_EQ(stored.value(3).colWidth.toInt(), 2400);
    EXPECT_NE(stored.value(2).colWidth.toInt(), 2400);
}

// Runs the tests above for the database parameters; TEST_P alone runs nothing.
WJ_INSTANTIATE_DB_TEST(TableWindowTest);

} // namespace
} // namespace wj::reports::test
