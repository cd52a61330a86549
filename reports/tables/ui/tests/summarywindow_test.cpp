/*
 * Drives the window of the department summary (table 4) and the person category summary (table 5),
 * together with the two dialogs that choose departments and levels. A test builds the table for a
 * request, opens the window on it and compares the grid's lines as text after changes of month,
 * level, height or order. The window's own dialogs are replaced by callbacks that return answers
 * kept in the fixture, so an answer has to be set before the action that asks for it. The choosers
 * are tested directly, through their handlers and the choice they report.
 */
#include "reports/tables/tests/summaryfixture.h"
#include "reports/tables/ui/frmbmwjhzb3.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "reports/tables/ui/summarydialogs.h"
#include "reports/tables/ui/tests/tablewindowfixture.h"
#include "reports/manager/ui/reportsort.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"
#include "shell/calcstate.h"
#include "testsupport/logcapture.h"
#include "testsupport/monthmarks.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSettings>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace wj::reports::test {
namespace {

using Answer = ui::MessageService::Answer;
using Icon = ui::MessageService::Icon;

// The summary fixture with the print run, the layouts and the login of March
// 2024 at workstation pc-1 around the windows.
class SummaryWindowTest : public SummaryTest, public WindowSurroundings
{
protected:
    void SetUp() override
    {
        SummaryTest::SetUp();
        // The base set-up may have skipped or failed; returning from it does not end this
        // function, so both are checked before going on.
        if (IsSkipped())
            return;
        prepareWindows(db(), notes, 2024, 3);
        if (HasFatalFailure())
            return;
        session.gcMachine = u"pc-1"_s;
        session.gcOperator = u"张会计"_s;
        state.gGrade.cDepLevel = u"222  "_s;
        state.gcAccName = u"演示单位"_s;
    }

    // Opens and loads the window for a request made by the fixture. The table the request names
    // has to be built beforehand where the test checks its figures.
    std::unique_ptr<frmBMWjHZB3> open(TableWindowRequest request)
    {
        auto s = windowServices<SummaryWindowServices>(db(), run, &calendar);
        s.rowColDialog = [this](int, int) { return heights; };
        // Notes what the window asked with, then gives levelAnswer as it stands at that moment; an
        // empty optional means the choice was cancelled.
        s.levelDialog = [this](SummaryStore&, int maxLevel, SummaryLevelChoice::Checks checks) {
            askedMax = maxLevel;
            askedChecks = checks;
            return levelAnswer;
        };
        auto w = std::make_unique<frmBMWjHZB3>(std::move(s), std::move(request));
        w->resize(1000, 560);
        w->load();
        return w;
    }

    // 级次 answered with the levels ticked.
    void walkLevels(frmBMWjHZB3& w, QList<int> levels, SummaryLevelChoice::Checks checks)
    {
        SummaryLevelChoice::Confirmation walk;
        walk.outcome = SummaryLevelChoice::Confirmation::Outcome::Done;
        // levels holds the level numbers counted from 1, checks one tick for each of the five
        // boxes: levels 1 and 3 go with {1, 0, 1, 0, 0}.
        walk.levels = std::move(levels);
        walk.checks = checks;
        // Set before the trigger, which runs the level dialog's callback straight away.
        levelAnswer = walk;
        w.button(u"Level"_s)->trigger();
    }

    // Takes a grid row, where 0 is the caption, and asks the model, which has no caption row: grid
    // row 3 is model row 2. Row 0 must not be passed.
    static int alignment(const ui::FlexGrid* g, int row, int col)
    {
        const QAbstractItemModel* m = g->dataModel();
        return m->index(row - 1, col).data(Qt::TextAlignmentRole).toInt();
    }

    shell::test::RecordingNotifier notes;
    std::optional<SummaryLevelChoice::Confirmation> levelAnswer;
    std::optional<shell::RowColChoice> heights;
    // No window asks with -1, so the value stays recognisable as long as the level dialog has not
    // been called.
    int askedMax = -1;
    SummaryLevelChoice::Checks askedChecks{};
};

TEST_P(SummaryWindowTest, TheDepartmentSummaryWalksItsLevelsAndAMonthBringsTheFlatListBack)
{
    build(4);
    auto w = open(request(4));
    EXPECT_EQ(w->windowTitle(), u"部门工资汇总表-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->lblTable()->text(), u"部门工资汇总表"_s);
    EXPECT_EQ(w->lblDate()->text(), u"2024 年 03 月"_s);
    EXPECT_EQ(w->Label1()->text(), u"制表：张会计"_s);
    EXPECT_EQ(w->cmbMonth()->count(), 3);
    EXPECT_EQ(w->cmbMonth()->currentText(), u"三月"_s);
    EXPECT_TRUE(w->button(u"Level"_s)->isVisible());
    EXPECT_EQ(w->button(u"Level"_s)->text(), u"级次"_s);
    EXPECT_EQ(print->service.giPrnTableNum, 5);
    EXPECT_EQ(w->maxLevel(), 3);
    // At the start every level up to the deepest one, 3, is ticked, and the boxes beyond it are
    // not.
    EXPECT_EQ(w->levelChecks(), (SummaryLevelChoice::Checks{1, 1, 1, 0, 0}));
    // One step of indentation is two full-width spaces (U+3000); a department at level 3 gets two
    // steps.
    const QString s = QString(2, QChar(0x3000));
    // A department's figures include those below it, so the total adds the top level alone: 7 + 5
    // + 0 = 12 people and 7,300.75 + 5,000.00 = 12,300.75. 服务部 has nobody and is listed all the
    // same, with blank figures.
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{
                                    u"部 门|人数|基本工资|津贴|类别"_s,
                                    u"总部|7|7,300.75|40.006|工人"_s,
                                    s + u"一分部|4|4,300.75|10.001|工人"_s,
                                    s + s + u"一组|1|800.25||干部"_s,
                                    u"销售部|5|5,000.00|1.500|干部"_s,
                                    u"服务部|0|||"_s,
                                    u"合计|12|12,300.75|41.506|"_s,
                                }));
    EXPECT_EQ(alignment(w->dbgd(), 3, 0), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(alignment(w->dbgd(), 6, 0), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(alignment(w->dbgd(), 1, 2), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(alignment(w->dbgd(), 1, 4), int(Qt::AlignLeft | Qt::AlignVCenter)) << "类别 is a text";
    // Printing gets a type and a number of decimals for each column; the 2 and 3 agree with the
    // texts 7,300.75 and 40.006 in the grid.
    EXPECT_EQ(run.gColTypes, (QList<int>{10, 7, 7, 7, 10}));
    EXPECT_EQ(run.gColDecimals, (QList<int>{0, 0, 2, 3, 100}));
    screenshot(*w, u"frmBMWjHZB3_department"_s);

    // Levels 1 and 3.
    walkLevels(*w, {1, 3}, {1, 0, 1, 0, 0});
    EXPECT_EQ(askedMax, 3);
    EXPECT_EQ(askedChecks, (SummaryLevelChoice::Checks{1, 1, 1, 0, 0}));
    // With level 2 left out, 一组 hangs directly below 总部 and is indented by one step instead of
    // two. The total does not change, since 总部 already contains the group left out.
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{u"部 门|人数|基本工资|津贴|类别"_s, u"总部|7|7,300.75|40.006|工人"_s,
                                             s + u"一组|1|800.25||干部"_s, u"销售部|5|5,000.00|1.500|干部"_s,
                                             u"服务部|0|||"_s, u"合计|12|12,300.75|41.506|"_s}));
    EXPECT_EQ(w->levelChecks(), (SummaryLevelChoice::Checks{1, 0, 1, 0, 0}));
    screenshot(*w, u"frmBMWjHZB3_levels"_s);

    // A cancelled choice changes nothing.
    levelAnswer.reset();
    w->chooseLevels();
    // Still the caption, four departments and the total from the levels chosen before.
    EXPECT_EQ(w->dbgd()->rows(), 6);

    // Another month shows the flat list of the chosen levels, indented by level.
    w->cmbMonth()->setCurrentIndex(1);
    // The list starts at January, so position 1 is month 2.
    w->chooseMonth(1);
    EXPECT_EQ(w->month(), 2);
    EXPECT_EQ(w->lblDate()->text(), u"2024 年 02 月"_s);
    // The levels 1 and 3 survive the change of month, but the indentation follows the department's
    // real level again: 一组 is back at two steps.
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{u"部 门|人数|基本工资|津贴|类别"_s, u"总部|1|100.00||工人"_s,
                                             s + s + u"一组|0|||"_s, u"销售部|0|||"_s, u"服务部|0|||"_s,
                                             u"合计|1|100.00||"_s}));
    EXPECT_EQ(w->windowTitle(), u"部门工资汇总表-(工资类别：工资类别一)"_s);

    // A PDF of the summary carries the table and its total.
    JobPrinters printers(dir.path());
    // The answers are queued before the trigger, as page setup and print dialog come up one after
    // the other while it runs.
    messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
    w->button(u"Print"_s)->trigger();
    ASSERT_EQ(printers.printed().size(), 1);
    const QString pdf = pdfPages(printers.printed()[0]).join(u'\n');
    EXPECT_TRUE(pdf.contains(u"工资汇总表"_s)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(u"2024 年 02 月"_s));
    EXPECT_TRUE(pdf.contains(u"100.00"_s));
    EXPECT_TRUE(pdf.contains(u"服务部"_s));

    w->close();
    EXPECT_EQ(ended, 1);
}

// March holds a row saved since it was summed: the department summary says so
// above its figures, in the summing's own words. February has no row to sum
// but still a summary, which the summing would empty: it says so too, and
// once its summary is gone, February and a month calculated and summed show
// their figures without a word.
TEST_P(SummaryWindowTest, AMonthNotSummedSinceItsRowsChangedSaysSoAboveTheFigures)
{
    builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 3000}});
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    // Marks March as calculated and summed first, then takes back the sum flag alone, so the
    // missing summing is the one thing left to report.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, false));
    build(4);
    auto w = open(request(4));
    ASSERT_TRUE(w->monthNotice());
    // isHidden asks for the label's own state; isVisible would also be false for as long as the
    // window around it is not shown.
    EXPECT_FALSE(w->monthNotice()->isHidden());
    EXPECT_EQ(w->monthNotice()->text(), u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s);
    EXPECT_EQ(w->monthNotice()->objectName(), u"lblMonthNotice"_s);
    screenshot(*w, u"frmBMWjHZB3_unsummed"_s);
    w->cmbMonth()->setCurrentIndex(1);
    w->chooseMonth(1);
    EXPECT_FALSE(w->monthNotice()->isHidden()) << "February, summed before its rows left";
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB WHERE iMonth = 2"_s));
    // Choosing the month already on show does nothing, so the test steps to January and back to
    // make the window look at February again.
    w->cmbMonth()->setCurrentIndex(0);
    w->chooseMonth(0);
    w->cmbMonth()->setCurrentIndex(1);
    w->chooseMonth(1);
    EXPECT_TRUE(w->monthNotice()->isHidden()) << "February, empty";
    w->close();

    // The flag belongs to the category's month, not to one table: once March is summed, the person
    // category summary carries no notice either.
    ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
    auto categories = open(request(5));
    EXPECT_TRUE(categories->monthNotice()->isHidden());
    categories->close();
}

TEST_P(SummaryWindowTest, ThePersonCategorySummaryListsEveryCategoryWithoutTheLevelKey)
{
    build(5);
    // The rights cover 01 and 0101 but not the group 010101 below them, so the figures are those
    // of 总部 without 一组: 7 - 1 = 6 people and 7,300.75 - 800.25 = 6,500.50.
    auto w = open(request(5, shell::AuthList::departments({u"01"_s, u"0101"_s})));
    EXPECT_EQ(w->windowTitle(), u"人员类别汇总表-(工资类别：工资类别一)"_s);
    EXPECT_FALSE(w->button(u"Level"_s)->isVisible());
    EXPECT_EQ(print->service.giPrnTableNum, 9);
    EXPECT_EQ(w->helpContext(), 36160600);
    EXPECT_EQ(gridLines(w->dbgd()),
              (QStringList{u"类 别|人数|基本工资|津贴|类别"_s, u"工人|5|5,000.50|40.006|工人"_s,
                           u"干部|1|1,500.00||干部"_s, u"临时工|0|||"_s, u"合 计|6|6,500.50|40.006|"_s}));
    // Texts read from the left, as in every other view: the categories and 类别.
    EXPECT_EQ(alignment(w->dbgd(), 1, 0), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(alignment(w->dbgd(), 4, 0), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(alignment(w->dbgd(), 1, 4), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(alignment(w->dbgd(), 1, 2), int(Qt::AlignRight | Qt::AlignVCenter));
    screenshot(*w, u"frmBMWjHZB3_category"_s);

    // The month already shown does nothing; another refills.
    w->chooseMonth(2);
    EXPECT_EQ(w->month(), 3);
    w->cmbMonth()->setCurrentIndex(1);
    w->chooseMonth(1);
    EXPECT_EQ(gridLines(w->dbgd()).value(1), u"工人|1|100.00||工人"_s);

    // 设置 gives the body rows the dialog's height and stores the layout at once.
    heights = shell::RowColChoice{10, 12, true};
    w->button(u"Set"_s)->trigger();
    EXPECT_EQ(w->iSetCount(), 1);
    EXPECT_NEAR(w->dbgd()->rowHeight(2), shell::MMToTwip(10), 20);
    // Counted while the window is still open, which shows that the layout is stored by the command
    // and not by closing.
    const Result<QVariant> stored = db().scalar(u"SELECT COUNT(*) FROM WA_tblRCsetP WHERE ctblNum = 5"_s);
    EXPECT_EQ(stored.valueOr(0).toInt(), 1);

    // A fill that fails says why and leaves the captions without rows.
    ASSERT_TRUE(db().execute(u"DROP TABLE "_s + run.gcWjbTempTable));
    messages.expect(::testing::_, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资管理"_s);
    {
        // Lives just for the failing call, so the error logged on purpose is caught and later log
        // output is not.
        const wj::test::LogCapture quiet;
        // February is on show at this point, so March is a real change and does start a fill.
        w->cmbMonth()->setCurrentIndex(2);
        w->chooseMonth(2);
    }
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(gridLines(w->dbgd()), QStringList{u"类 别|人数|基本工资|津贴|类别"_s});
    w->close();
    EXPECT_EQ(ended, 1);
}

// 销售部's 工人 earn 644,650,565.13 and 1,234,567.891: the totals run to nine
// digits before the point. A clerk narrowed every column of figures last time
// and the window stored the widths; either summary shows every cell whole all
// the same, opened, in another month and walked by levels, on the platform the
// test runs on.
TEST_P(SummaryWindowTest, NineDigitTotalsShowWholeInEitherSummary)
{
    // Comes on top of March's rows from the fixture: 12,300.75 + 644,650,565.13 gives the
    // 644,662,865.88 expected as the department summary's total.
    sums(3, u"02"_s, 1, 30000, 644650565.13, 1234567.891);
    const struct
    {
        int table;
        QString total;
    } cases[] = {{4, u"644,662,865.88"_s}, {5, u"644,666,865.88"_s}};
    for (const auto& [table, total] : cases) {
        SCOPED_TRACE(table);
        build(table);
        {
            // Narrowing and closing leaves stored widths for the next window to start from; the
            // block ends this one's life before that.
            auto narrowed = open(request(table));
            wj::test::narrowFigureColumns(*narrowed->dbgd());
            narrowed->close();
        }
        auto w = open(request(table));
        wj::test::showPlaced(*w);
        ui::FlexGrid* grid = w->dbgd();
        EXPECT_EQ(grid->textMatrix(grid->rows() - 1, 2), total);
        EXPECT_EQ(wj::test::cutCells(*grid), QStringList());
        screenshot(*w, u"frmBMWjHZB3-nine-digits-%1"_s.arg(table));

        // Goes by way of February, because choosing March while it is on show would not refill the
        // grid.
        w->cmbMonth()->setCurrentIndex(1);
        w->chooseMonth(1);
        w->cmbMonth()->setCurrentIndex(2);
        w->chooseMonth(2);
        EXPECT_EQ(wj::test::cutCells(*grid), QStringList()) << "the month again";
        // The person category summary hides the level key, so the walk is made for the department
        // summary alone.
        if (table == 4) {
            walkLevels(*w, {1, 2}, {1, 1, 0, 0, 0});
            EXPECT_EQ(grid->textMatrix(grid->rows() - 1, 2), total);
            EXPECT_EQ(wj::test::cutCells(*grid), QStringList()) << "walked by levels";
        }
        w->close();
    }
}

// A right click in the grid of either summary brings the report sort, as in
// the change window; 人员编号 there sorts from 人数.
TEST_P(SummaryWindowTest, ARightClickInTheGridBringsTheReportSort)
{
    // Takes effect for QSettings objects made afterwards, hence before the main window is built;
    // the settings then go to the test's own folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    shell::MDIMain mainWindow(session, state, state.gGrade);
    QStringList shown;
    mainWindow.setPopupRunner([&shown](QMenu& menu, const QPoint&) {
        shown << menu.objectName();
        // A menu without this entry is noted by name and closed without a choice.
        if (QAction* chosen = menu.findChild<QAction*>(u"mnuSortFix1Asc"_s))
            chosen->trigger();
    });
    const QString s = QString(2, QChar(0x3000));
    const struct
    {
        int table;
        shell::AuthList depts;
        QStringList names;
    } cases[] = {
        {4, shell::AuthList::all(), {u"服务部"_s, s + s + u"一组"_s, s + u"一分部"_s, u"销售部"_s, u"总部"_s, u"合计"_s}},
        {5, shell::AuthList::departments({u"01"_s, u"0101"_s}), {u"临时工"_s, u"干部"_s, u"工人"_s, u"合 计"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        shown.clear();
        build(c.table);
        // Builds the window by hand instead of through open, which has no way to set the main
        // window in the services.
        auto sv = windowServices<SummaryWindowServices>(db(), run, &calendar);
        sv.main = &mainWindow;
        auto w = std::make_unique<frmBMWjHZB3>(std::move(sv), request(c.table, c.depts));
        w->resize(1000, 560);
        w->load();
        w->QWidget::show();
        mainWindow.registry().add(shell::hooks::SortReportGrid, [&w, this](int order, int column) {
            ReportSortEnv env;
            env.activeForm = [&w]() -> QObject* { return w.get(); };
            env.run = &run;
            SortReportGrid(env, order, column);
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, {30, 30}, w->dbgd()->viewport()->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(w->dbgd()->viewport(), &click);
        EXPECT_EQ(shown, QStringList{u"popper10"_s});
        QStringList names;
        for (int r = 1; r < w->dbgd()->rows(); ++r)
            names << w->dbgd()->textMatrix(r, 0);
        // The names are compared with their indentation. Sorted rows leave their place below the
        // superior department, as 一组 now stands far from 总部, but the total keeps the last row.
        EXPECT_EQ(names, c.names);
        w->close();
    }
}

TEST_P(SummaryWindowTest, TheDepartmentChooserTicksStoresAndRefusesAnEmptyChoice)
{
    // 02 is outside the rights: not shown, not ticked, gone after 确 认.
    ASSERT_OK(TableDefinitions(db()).rememberDepts(u"001"_s, 4, u"pc-1"_s, {u"010101"_s, u"02"_s}));
    frmSelectDepartment dialog(db(), {u"001"_s, 4, u"pc-1"_s, u"222  "_s},
                               shell::AuthList::departments({u"01"_s, u"0101"_s, u"010101"_s, u"0102"_s}),
                               u"演示单位"_s);
    dialog.load();
    EXPECT_EQ(dialog.windowTitle(), u"部门工资汇总表"_s);
    QTreeWidget* tree = dialog.trvDepartment();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), u"演示单位"_s);
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem* head = root->child(0);
    EXPECT_EQ(head->text(0), u"总部"_s);
    // Just 010101 was remembered from this branch; its superiors are ticked along with it.
    EXPECT_EQ(shell::nodeImage(head), u"checked"_s);
    EXPECT_EQ(shell::nodeImage(head->child(1)), u"closed"_s);
    EXPECT_TRUE(dialog.cmdOK()->isEnabled());
    screenshot(dialog, u"frmSelectDepartment"_s);

    // A ticked department with a ticked sub-department goes with everything
    // below it, its superior staying; then one without goes with its superiors.
    dialog.clickDept(u"0101"_s);
    EXPECT_EQ(shell::nodeImage(head), u"checked"_s);
    EXPECT_EQ(shell::nodeImage(head->child(0)), u"closed"_s);
    dialog.clickDept(u"01"_s);
    EXPECT_EQ(shell::nodeImage(head), u"closed"_s);
    EXPECT_FALSE(dialog.cmdOK()->isEnabled());
    dialog.clickDept(QString());
    EXPECT_FALSE(dialog.cmdOK()->isEnabled());
    messages.expect(u"请选择汇总部门！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资管理"_s);
    // The button is disabled, so the handler is called directly: it refuses an empty choice by
    // itself, with a message, and the choice stays cancelled.
    dialog.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(dialog.choice().gbOptCancel);

    // Ticking 0102 ticks its superior 01 too, which is why two departments are reported below.
    dialog.clickDept(u"0102"_s);
    dialog.cmdOK_Click();
    ASSERT_FALSE(dialog.choice().gbOptCancel);
    ASSERT_EQ(dialog.choice().gSelDepts.size(), 2);
    EXPECT_EQ(dialog.choice().gSelDepts[1].name, u"二分部"_s);
    // Read with rights to all departments, so nothing is filtered out on the way: 02 is absent
    // because confirming has replaced the stored list.
    EXPECT_EQ(TableDefinitions(db()).rememberedDepts(u"001"_s, 4, u"pc-1"_s, shell::AuthList::all()).valueOr(),
              (QStringList{u"01"_s, u"0102"_s}));

    // Without any department right it says so and cannot be confirmed.
    frmSelectDepartment none(db(), {u"001"_s, 4, u"pc-1"_s, u"222  "_s}, shell::AuthList::none(), u"演示单位"_s);
    messages.expect(u"你没有任何部门的访问权限！"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资管理"_s);
    none.load();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(none.cmdOK()->isEnabled());
}

TEST_P(SummaryWindowTest, TheLevelChooserOffersTheExistingLevelsAndRefusesAnEmptyOne)
{
    // Leaves a gap: no department remains at level 2, while 010101 still exists at level 3.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_Dept WHERE cDept_Num IN ('0101', '0102')"_s));
    frmBMWjHZB dialog(*store, u"001"_s, 3, SummaryLevelChoice::initialChecks(3));
    EXPECT_EQ(dialog.windowTitle(), u"部门工资汇总表"_s);
    // The boxes count from 0, so Check1(2) stands for level 3, the deepest one offered here.
    EXPECT_EQ(dialog.Check1(0)->text(), u"一级部门"_s);
    EXPECT_EQ(dialog.Check1(4)->text(), u"五级部门"_s);
    EXPECT_TRUE(dialog.Check1(2)->isEnabled());
    EXPECT_TRUE(dialog.Check1(2)->isChecked());
    EXPECT_FALSE(dialog.Check1(3)->isEnabled());
    EXPECT_FALSE(dialog.Check1(3)->isChecked());
    EXPECT_EQ(dialog.cmdOK()->text(), u"确 认"_s);
    EXPECT_EQ(dialog.cmdExit()->text(), u"取 消"_s);
    screenshot(dialog, u"frmBMWjHZB"_s);

    // click toggles: the three boxes start ticked, so this leaves none ticked and the confirm
    // button goes off.
    for (int i : {0, 1, 2})
        dialog.Check1(i)->click();
    EXPECT_FALSE(dialog.cmdOK()->isEnabled());
    dialog.Check1(1)->click();
    EXPECT_TRUE(dialog.cmdOK()->isEnabled());
    messages.expect(u"相应级别的部门不存在。"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资表"_s);
    // Level 2 alone is ticked, which enables the button, but no department exists there. That is
    // found out on confirming, and nothing is reported as confirmed.
    dialog.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(dialog.confirmed().has_value());

    // One level with departments is enough: with 3 ticked as well the choice passes, and the empty
    // level 2 stays in the answer.
    dialog.Check1(2)->click();
    dialog.cmdOK_Click();
    ASSERT_TRUE(dialog.confirmed().has_value());
    EXPECT_EQ(dialog.confirmed()->levels, (QList<int>{2, 3}));
}

// Without this the TEST_P bodies above would not run at all, as they get their database from the
// parameter.
WJ_INSTANTIATE_DB_TEST(SummaryWindowTest);

} // namespace
} // namespace wj::reports::test
