/*
 * Drives the window of the salary change tables, the detail (table 9) and the summary (table 10),
 * on a test database and reads its grid, labels and prints back as text. A test writes its months
 * of data first and then opens the window, which loads before it is handed over. Month and mode
 * are changed by moving the list and then calling the handler for that position. Grid row 0 holds
 * the captions, so model row n is grid row n + 1. The modes change which kinds of row are on show:
 * previous month, month or difference.
 */
#include "reports/tables/tests/changefixture.h"
#include "reports/tables/ui/frmbdmx.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "reports/tables/ui/tests/tablewindowfixture.h"

#include "reports/manager/ui/reportsort.h"
#include "shell/ui/mdimain.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QToolBar>
#include <QDialog>
#include <QLabel>

namespace wj::reports::test {
namespace {

using Answer = ui::MessageService::Answer;

// The periods of 2024 are its calendar months: 2024-02-10 is period 2. A date in another year,
// such as the start 2023-05-01 used below, gives 0.
class Calendar2024 : public shell::PeriodCalendar
{
public:
    int periodOfDate(const QDate& date) const override { return date.year() == 2024 ? date.month() : 0; }
    // Pads to two digits, so period 3 reads 2024.03; the month texts expected in the rows, such as
    // 2024.2, are unpadded.
    QString periodText(int period) const override { return u"2024.%1"_s.arg(period, 2, 10, QChar(u'0')); }
};

// The change fixture's months with the print run, the layouts and the login of
// March 2024 around the window.
class ChangeWindowTest : public ChangeTableTest, public WindowSurroundings
{
protected:
    void SetUp() override
    {
        ChangeTableTest::SetUp();
        // A skip or a fatal assertion leaves just the function it stands in, so a skip or failure
        // inside a called set-up has to be asked for here before the next step uses the database.
        if (IsSkipped())
            return;
        prepareWindows(db(), notes, 2024, 3);
        if (HasFatalFailure())
            return;
        session.gcAccId = u"001"_s;
        // Set before a window opens, since open passes run on to the services.
        run.gcWjbTempTable = kTable;
    }

    // Opens table 9 (detail) or 10 (summary) for a category that started on the given date, with
    // rights to all departments and the given items as columns. The window comes back loaded, so
    // the data has to be in the database before the call.
    std::unique_ptr<frmBDMX> open(int table, const QDate& start, QList<int> ids)
    {
        auto s = windowServices<ChangeWindowServices>(db(), run, &calendar);
        s.parameter10 = env().parameter10;
        // Reads heights when the dialog is asked for, not when the window opens, so a test may set
        // the answer afterwards. Until then the window gets an empty optional.
        s.rowColDialog = [this](int, int) { return heights; };
        // The pointer is copied here: a test that needs a main window sets main before it calls
        // open.
        s.main = main;
        ChangeWindowRequest request;
        request.giWjbId = table;
        request.gdWjbStart = start;
        request.FieldDept = shell::AuthList::all();
        request.itemIds = std::move(ids);
        auto w = std::make_unique<frmBDMX>(std::move(s), std::move(request));
        w->resize(1000, 560);
        w->load();
        return w;
    }

    // The mode list's click on a position.
    static void pickMode(frmBDMX& w, int position)
    {
        // Qt emits activated for a user's pick but not for setCurrentIndex, so the list is moved
        // first and the handler is then called by hand with the same position.
        w.cboDispMode()->setCurrentIndex(position);
        w.chooseMode(position);
    }
    static QStringList monthList(const frmBDMX& w)
    {
        QStringList out;
        for (int i = 0; i < w.cboMonth()->count(); ++i)
            out << w.cboMonth()->itemText(i);
        return out;
    }
    // Column 月份 of the rows on show.
    static QStringList months(const frmBDMX& w, int column)
    {
        QStringList out;
        // Starts at 1 to leave out the caption row.
        for (int r = 1; r < w.Grid1()->rows(); ++r)
            out << w.Grid1()->textMatrix(r, column);
        return out;
    }

    // The services get its address, so it has to outlive the windows, which are locals of the test
    // bodies.
    Calendar2024 calendar;
    shell::test::RecordingNotifier notes;
    std::optional<shell::RowColChoice> heights;
    // Not owned. A test that points it at a local main window sets it back to null before that
    // window goes out of scope.
    shell::MDIMain* main = nullptr;
};

TEST_P(ChangeWindowTest, TheDetailOpensOnTheBusinessMonthAndItsModesHideRowsByKind)
{
    detailMonths();
    auto w = open(9, QDate(2023, 5, 1), {basic, allowance});
    EXPECT_EQ(w->windowTitle(), u"工资变动明细表-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->Label3()->text(), u"工资变动明细表"_s);
    EXPECT_EQ(monthList(*w), (QStringList{u"二月"_s, u"三月"_s})) << "no prior year: February first";
    EXPECT_EQ(w->cboMonth()->currentText(), u"三月"_s);
    EXPECT_EQ(w->cboDispMode()->currentText(), u"比较差额式"_s);
    EXPECT_EQ(w->Label1()->text(), u"人数：5"_s);
    EXPECT_EQ(w->Label4()->text(), u"2024 年 03 月"_s);
    // Five persons with three rows each under the caption: 1 + 5 × 3 = 16. Without the difference
    // rows 1 + 5 × 2 = 11 remain.
    EXPECT_EQ(w->Grid1()->rows(), 16);
    EXPECT_EQ(w->Grid1()->textMatrix(0, 2), u"月份"_s);
    // Row 3 closes 甲's group: 1,100.00 in March less 1,000.00 in February.
    EXPECT_EQ(w->Grid1()->textMatrix(3, 3), u"100.00"_s);
    EXPECT_EQ(w->Grid1()->textMatrix(3, 0), u"0001 甲"_s);
    EXPECT_EQ(w->model().data(w->model().index(2, 3), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(w->model().data(w->model().index(2, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // Model row 1 is grid row 2, 甲's March. RawRole gives the number itself, without the thousands
    // separator of the text on show.
    EXPECT_EQ(w->model().data(w->model().index(1, 3), ChangeTableModel::RawRole).toDouble(), 1100.0);
    screenshot(*w, u"frmBDMX_detail_comparediff"_s);

    pickMode(*w, 0);
    EXPECT_EQ(w->Grid1()->rows(), 11);
    EXPECT_FALSE(months(*w, 2).contains(u"差额"_s));
    screenshot(*w, u"frmBDMX_detail_compare"_s);
    pickMode(*w, 2);
    EXPECT_EQ(months(*w, 2), QStringList(5, u"差额"_s));
    // Row 4 is 己, who has left: the missing March counts as 0, so February's 600.00 becomes a
    // difference of -600.00.
    EXPECT_EQ(w->Grid1()->textMatrix(4, 3), u"-600.00"_s);
    screenshot(*w, u"frmBDMX_detail_difference"_s);

    // A PDF printed now holds the differences alone.
    JobPrinters printers(dir.path());
    // Both answers are queued before the Print action is triggered, because the dialogs come up
    // while trigger is still running.
    messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
    w->button(u"Print"_s)->trigger();
    ASSERT_EQ(printers.printed().size(), 1);
    const QString pdf = pdfPages(printers.printed()[0]).join(u'\n');
    EXPECT_TRUE(pdf.contains(u"差额"_s));
    EXPECT_TRUE(pdf.contains(u"-600.00"_s));
    EXPECT_FALSE(pdf.contains(u"2024.2"_s)) << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(u"1,100.00"_s));

    // Another month comes back in 比较差额式.
    w->cboMonth()->setCurrentIndex(0);
    w->chooseMonth(0);
    // Position 0 is February here, as the list starts with 二月: the chosen month is not simply the
    // position plus one.
    EXPECT_EQ(w->chosenMonth(), 2);
    EXPECT_EQ(w->cboDispMode()->currentIndex(), 1);
    EXPECT_EQ(w->model().mode(), ChangeDispMode::CompareDifference);
    EXPECT_EQ(w->Label4()->text(), u"2024 年 02 月"_s);

    w->close();
    EXPECT_EQ(ended, 1);
}

TEST_P(ChangeWindowTest, TheSummaryHidesTheRightRowsOfTwoDepartmentsOfOneName)
{
    // 01 and 03 share the name 办公室, so just the code tells them apart; 04 has no February row at
    // all.
    sums(2, u"01"_s, 1, 1500.00);
    sums(3, u"01"_s, 1, 1600.00);
    sums(2, u"03"_s, 1, 300.00);
    sums(3, u"03"_s, 1, 350.00);
    sums(3, u"04"_s, 1, 400.00);
    auto w = open(10, QDate(2023, 5, 1), {basic});
    EXPECT_EQ(w->windowTitle(), u"工资变动汇总表-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->Label1()->text(), u"部门数：3"_s);
    // Three departments and the total, with three rows each, below the caption row.
    EXPECT_EQ(w->Grid1()->rows(), 1 + 12);
    screenshot(*w, u"frmBDMX_summary_comparediff"_s);

    pickMode(*w, 2);
    // 04's blank February counts as 0, which makes 400.00 its difference. The total is 2,350.00
    // less 1,800.00, which is also 400.00 + 100.00 + 50.00.
    EXPECT_EQ(gridLines(w->Grid1()), (QStringList{u"部门|月份|基本工资"_s, u"人事部|差额|400.00"_s, u"办公室|差额|100.00"_s,
                                              u"办公室|差额|50.00"_s, u"部门合计|差额|550.00"_s}));
    // UserRole carries the department's code, the one way to see which 办公室 a row belongs to.
    EXPECT_EQ(w->model().data(w->model().index(1, 0), Qt::UserRole).toString(), u"01"_s);
    EXPECT_EQ(w->model().data(w->model().index(2, 0), Qt::UserRole).toString(), u"03"_s);
    screenshot(*w, u"frmBDMX_summary_difference"_s);

    pickMode(*w, 0);
    EXPECT_EQ(gridLines(w->Grid1()),
              (QStringList{u"部门|月份|基本工资"_s, u"人事部|2024.2|"_s, u"人事部|2024.3|400.00"_s,
                           u"办公室|2024.2|1,500.00"_s, u"办公室|2024.3|1,600.00"_s, u"办公室|2024.2|300.00"_s,
                           u"办公室|2024.3|350.00"_s, u"部门合计|2024.2|1,800.00"_s, u"部门合计|2024.3|2,350.00"_s}));
    screenshot(*w, u"frmBDMX_summary_compare"_s);

    // Set gives the rows on show the dialog's body height, and stores it.
    heights = shell::RowColChoice{10, 12, true};
    w->setRowHeights();
    // Heights are compared in twips, 1440 to the inch, so 10 mm is about 567. A pixel at 96 dpi is
    // 15 twips, and the tolerance of 20 leaves room for whole pixels.
    EXPECT_NEAR(w->Grid1()->rowHeight(1), shell::MMToTwip(10), 20);
    EXPECT_NEAR(w->Grid1()->rowHeight(8), shell::MMToTwip(10), 20);
    EXPECT_EQ(w->model().mode(), ChangeDispMode::Compare) << "the mode of the list again";
}

// 办公室 and 甲 in it earn 600,000,000.00 in February and 644,662,865.88 in
// March: the months and their totals run to nine digits before the point. A
// clerk narrowed every column of figures last time; the detail and the
// summary show every cell whole all the same, in each of their modes.
TEST_P(ChangeWindowTest, NineDigitFiguresShowWholeInEveryModeOfEitherTable)
{
    // The person and the data rows feed the detail, the sums rows the summary, so one set-up
    // serves both tables of the loop.
    person(u"0001"_s, u"甲"_s, u"01"_s);
    data(2, u"0001"_s, u"甲"_s, u"01"_s, 600000000.00);
    data(3, u"0001"_s, u"甲"_s, u"01"_s, 644662865.88);
    sums(2, u"01"_s, 1, 600000000.00);
    sums(3, u"01"_s, 1, 644662865.88);
    for (int table : {9, 10}) {
        SCOPED_TRACE(table);
        {
            // The first window is closed before the second one opens, so the second starts from
            // the widths the first left behind.
            auto narrowed = open(table, QDate(2023, 5, 1), {basic});
            wj::test::narrowFigureColumns(*narrowed->Grid1());
            narrowed->close();
        }
        auto w = open(table, QDate(2023, 5, 1), {basic});
        wj::test::showPlaced(*w);
        EXPECT_TRUE(gridLines(w->Grid1()).join(u'\n').contains(u"644,662,865.88"_s));
        screenshot(*w, u"frmBDMX-nine-digits-%1"_s.arg(table));
        // Begins with 1, the mode the window opens in, and then goes through the other two.
        for (int mode : {1, 0, 2}) {
            SCOPED_TRACE(mode);
            pickMode(*w, mode);
            EXPECT_EQ(wj::test::cutCells(*w->Grid1()), QStringList());
        }
        w->close();
    }
}

// The report sort's command on the window in front, as the main window's pop-up gives it.
void sortFront(frmBDMX& w, int order, int column)
{
    ReportSortEnv env;
    // The sort finds its grid through the active form; naming w here spares the test from really
    // bringing the window to the front.
    env.activeForm = [&w]() -> QObject* { return &w; };
    SortReportGrid(env, order, column);
}

TEST_P(ChangeWindowTest, TheSortMovesAPersonsRowsTogetherByTheValueOnShow)
{
    detailMonths();
    auto w = open(9, QDate(2023, 5, 1), {basic, allowance});
    const auto names = [&w] {
        QStringList out;
        for (int r = 1; r < w->Grid1()->rows(); ++r)
            out << w->Grid1()->textMatrix(r, 0);
        return out;
    };
    const auto triples = [](QStringList persons) {
        QStringList out;
        // In 比较差额式 a person fills three neighbouring rows, so the expected name stands three times
        // in a row.
        for (const QString& p : persons)
            out << p << p << p;
        return out;
    };
    // 基本工资 by value, not by its text ("1,100.00" sorts before "500.01" as text); a gone person's empty month as 0.
    const struct
    {
        ChangeDispMode mode;
        int order;
        QStringList persons;
    } cases[] = {
        {ChangeDispMode::CompareDifference, 1, {u"0006 己"_s, u"0004 丁"_s, u"0005 戊"_s, u"0008 辛"_s, u"0001 甲"_s}},
        {ChangeDispMode::CompareDifference, 2, {u"0001 甲"_s, u"0008 辛"_s, u"0005 戊"_s, u"0004 丁"_s, u"0006 己"_s}},
        {ChangeDispMode::Difference, 1, {u"0006 己"_s, u"0004 丁"_s, u"0008 辛"_s, u"0001 甲"_s, u"0005 戊"_s}},
    };
    for (const auto& c : cases) {
        // The enumerator's value doubles as the position in the mode list, so the two orders have
        // to stay the same.
        pickMode(*w, int(c.mode));
        w->Grid1()->setCol(3);
        // With -1 as the column, the sort takes the column selected in the grid, here 3, 基本工资. In
        // 比较差额式 the key is March's figure: 己 comes first with 0, although his February was 600.00.
        w->Grid1()->setColSel(3);
        sortFront(*w, c.order, -1);
        EXPECT_EQ(names(), c.mode == ChangeDispMode::Difference ? c.persons : triples(c.persons))
            << int(c.mode) << " " << c.order;
    }
    // Every person keeps previous, month and difference in that order, shown again in 比较差额式.
    pickMode(*w, int(ChangeDispMode::CompareDifference));
    // The condition r + 2 keeps a whole group inside the grid: with 16 rows the last start is 13.
    // The list of months has no caption, hence r - 1.
    for (int r = 1; r + 2 < w->Grid1()->rows(); r += 3)
        EXPECT_EQ(months(*w, 2).mid(r - 1, 3).last(), u"差额"_s) << r;
    EXPECT_EQ(w->Grid1()->textMatrix(4, 3), u"500.00"_s) << "丁's previous row moved with him";
    EXPECT_EQ(w->Grid1()->textMatrix(6, 3), u"0.01"_s);
    screenshot(*w, u"frmBDMX_detail_sorted"_s);
}

TEST_P(ChangeWindowTest, TheSortKeepsTheTotalsLastAndTwoDepartmentsOfOneNameApart)
{
    // setPath does not reach QSettings objects that already exist, so it comes before the main
    // window is built.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    sums(2, u"01"_s, 1, 1500.00);
    sums(3, u"01"_s, 1, 1600.00);
    sums(2, u"03"_s, 1, 300.00);
    sums(3, u"03"_s, 1, 350.00);
    sums(3, u"04"_s, 1, 400.00);
    shell::MDIMain mainWindow(session, state, state.gGrade);
    // Has to precede open, which copies the pointer into the services.
    main = &mainWindow;
    auto w = open(10, QDate(2023, 5, 1), {basic});
    w->QWidget::show();
    // The sort commands reach the window in front, as the reports install them.
    mainWindow.registry().add(shell::hooks::SortReportGrid,
                              [&w](int order, int column) { sortFront(*w, order, column); });
    // The user's side of every pop-up: its name noted, the entry asked for chosen.
    QStringList shown;
    // Empty means that the pop-up is noted and then left without a choice.
    QString entry;
    mainWindow.setPopupRunner([&shown, &entry](QMenu& menu, const QPoint&) {
        shown << menu.objectName();
        if (entry.isEmpty())
            return;
        QAction* chosen = menu.findChild<QAction*>(entry);
        // A failed assertion here leaves this callback alone; the test body runs on.
        ASSERT_TRUE(chosen) << entry.toStdString() << " is not in " << menu.objectName().toStdString();
        chosen->trigger();
    });
    const auto rightClick = [&entry](QWidget* on, const QString& choose) {
        // sendEvent delivers at once, and the pop-up runner reads entry during that call, so it is
        // set first.
        entry = choose;
        QContextMenuEvent click(QContextMenuEvent::Mouse, {20, 10}, on->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(on, &click);
    };

    // Only a right click in the grid brings the report sort.
    rightClick(w->Grid1()->viewport(), {});
    EXPECT_EQ(shown, QStringList{u"popper10"_s});
    rightClick(w->Label1(), {});
    EXPECT_EQ(shown.size(), 1) << "only the grid sorts";

    // A right press on a toolbar button brings the caption tick instead.
    QWidget* printKey = w->Toolbar1()->widgetForAction(w->button(u"Print"_s));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), printKey->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(printKey, &press);
    EXPECT_EQ(shown, (QStringList{u"popper10"_s, u"popper9"_s}));
    EXPECT_EQ(w->button(u"Print"_s)->text(), u"打印"_s) << "the tick left as it was keeps the captions";

    const struct
    {
        ChangeDispMode mode;
        QString entry;
        QStringList lines;
    } cases[] = {
        // 部门 ascending in pinyin; the two 办公室 by their month's value, each with its own rows.
        {ChangeDispMode::Compare, u"mnuSortFix1Asc"_s,
         {u"部门|月份|基本工资"_s, u"办公室|2024.2|300.00"_s, u"办公室|2024.3|350.00"_s, u"办公室|2024.2|1,500.00"_s,
          u"办公室|2024.3|1,600.00"_s, u"人事部|2024.2|"_s, u"人事部|2024.3|400.00"_s,
          u"部门合计|2024.2|1,800.00"_s, u"部门合计|2024.3|2,350.00"_s}},
        // The differences by value, both ways.
        {ChangeDispMode::Difference, u"mnuSortTableDes"_s,
         {u"部门|月份|基本工资"_s, u"人事部|差额|400.00"_s, u"办公室|差额|100.00"_s, u"办公室|差额|50.00"_s,
          u"部门合计|差额|550.00"_s}},
        {ChangeDispMode::Difference, u"mnuSortTableAsc"_s,
         {u"部门|月份|基本工资"_s, u"办公室|差额|50.00"_s, u"办公室|差额|100.00"_s, u"人事部|差额|400.00"_s,
          u"部门合计|差额|550.00"_s}},
    };
    // The total takes no part in the ordering: 550.00 exceeds every difference and still stands
    // last in the descending sort.
    for (const auto& c : cases) {
        pickMode(*w, int(c.mode));
        w->Grid1()->setCol(2);
        w->Grid1()->setColSel(2);
        rightClick(w->Grid1()->viewport(), c.entry);
        EXPECT_EQ(gridLines(w->Grid1()), c.lines) << c.entry.toStdString();
    }
    // The difference sort holds in 比较式: 03's rows first.
    pickMode(*w, int(ChangeDispMode::Compare));
    // The difference 50.00 of 03 is the smallest, so both of its month rows, 300.00 and 350.00,
    // come before those of 01.
    EXPECT_EQ(w->model().data(w->model().index(0, 0), Qt::UserRole).toString(), u"03"_s);
    EXPECT_EQ(w->model().data(w->model().index(1, 0), Qt::UserRole).toString(), u"03"_s);
    EXPECT_EQ(w->Grid1()->textMatrix(2, 2), u"350.00"_s);
    screenshot(*w, u"frmBDMX_summary_sorted"_s);
    w->close();
    main = nullptr;
}

TEST_P(ChangeWindowTest, AFailedJanuaryLeavesTheMonthOnShowAndRetries)
{
    detailMonths();
    // The prior year's database exists before the window opens, because the month list offers
    // January on the strength of it.
    lastYear = std::make_unique<wj::test::ScratchDatabase>(GetParam());
    db::SuiteDatabase prior;
    ASSERT_TRUE(lastYear->open(prior));
    wj::test::PayrollMonthBuilder priorBuilder(prior);
    // December 2023 knows 基本工资 but not the allowance the window asks for; January is compared with
    // that month and therefore fails.
    priorBuilder.category(u"001"_s).month(2023, 12).department(u"01"_s, u"办公室"_s).number(u"基本工资"_s, 2);
    ASSERT_TRUE(priorBuilder.ok()) << priorBuilder.error().toStdString();

    auto w = open(9, QDate(2023, 5, 1), {basic, allowance});
    EXPECT_EQ(monthList(*w), (QStringList{u"一月"_s, u"二月"_s, u"三月"_s})) << "the prior year exists";
    const QStringList before = gridLines(w->Grid1());
    // The second round shows that the failure leaves nothing behind: the same choice is tried
    // again and gives the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        messages.expect(u"选择了上年工资数据库不存在的项目！"_s, Answer::Ok)
            .withTitle(u"工资分析表"_s)
            .withIcon(ui::MessageService::Icon::Information);
        w->cboMonth()->setCurrentIndex(0);
        w->chooseMonth(0);
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(w->cboMonth()->currentText(), u"三月"_s);
        EXPECT_EQ(w->chosenMonth(), 3);
        EXPECT_EQ(gridLines(w->Grid1()), before);
        // The work table still holds the five persons' three rows each, so the failed month has
        // not replaced them.
        EXPECT_EQ(workRows(), 15);
    }
}

TEST_P(ChangeWindowTest, ACategoryStartedLastMonthOffersTheBusinessMonthAlone)
{
    detailMonths();
    // The category starts in period 2, so March is the first month with an earlier one to compare,
    // and it is also the month of the login.
    auto w = open(9, QDate(2024, 2, 10), {basic});
    EXPECT_EQ(monthList(*w), QStringList{u"三月"_s});
    EXPECT_EQ(w->chosenMonth(), 3);
}

// The first month is the earliest with a month before it to compare. A start in period 2 of the
// same year gives 3, whatever the prior year holds; an earlier start gives 1 if the prior year's
// database exists and 2 if not.
TEST(ChangeMonths, TheFirstMonthFollowsTheStartOrThePriorYear)
{
    const struct
    {
        int startYear, startPeriod, accYear;
        bool lastYear;
        int first;
    } cases[] = {
        {2024, 2, 2024, false, 3}, {2024, 2, 2024, true, 3}, {2023, 5, 2024, true, 1}, {2023, 5, 2024, false, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firstChangeMonth(c.startYear, c.startPeriod, c.accYear, c.lastYear), c.first)
            << c.startYear << " " << c.lastYear;
}

// Tests written with TEST_P run just for the parameters instantiated here; ChangeMonths is a plain
// TEST and needs no database.
WJ_INSTANTIATE_DB_TEST(ChangeWindowTest);

} // namespace
} // namespace wj::reports::test
