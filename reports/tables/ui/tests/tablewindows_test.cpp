#include "reports/manager/ui/reportcommands.h"
#include "reports/manager/ui/reportsort.h"
#include "reports/tables/pagesubtotals.h"
#include "reports/tables/ui/deptprintdialog.h"
#include "reports/tables/ui/frmsetrows.h"
#include "reports/tables/ui/frmwjffb3.h"
#include "reports/tables/ui/frmwjfft3.h"
#include "reports/tables/ui/tests/tablewindowfixture.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSettings>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace wj::reports::test {
namespace {

using Answer = ui::MessageService::Answer;

class TableWindowsTest : public TableWindowTest
{
protected:
    // The person lines and the "页小计" lines of every page of the printed files,
    // and the page's grid rows in order: "人员编号" for the caption, the person
    // numbers, "小计" and "合计".
    struct Page
    {
        QStringList persons;
        int subtotals = 0;
        bool total = false;
        QStringList rows;
    };
    static QList<Page> pagesOf(const QString& file)
    {
        static const QRegularExpression person(u"^\\s*(00\\d\\d)\\s"_s);
        static const QRegularExpression total(u"^\\s*合\\s*计"_s);
        QList<Page> out;
        for (const QString& text : pdfPages(file)) {
            Page page;
            for (const QString& line : text.split(u'\n')) {
                if (line.contains(u"人员编号"_s))
                    page.rows << u"人员编号"_s;
                if (const QRegularExpressionMatch m = person.match(line); m.hasMatch()) {
                    page.persons << m.captured(1);
                    page.rows << m.captured(1);
                }
                // The PDF's text of 页 is a radical form; 小计 survives the folding.
                if (line.contains(u"小计"_s)) {
                    ++page.subtotals;
                    page.rows << u"小计"_s;
                }
                if (total.match(line).hasMatch()) {
                    page.total = true;
                    page.rows << u"合计"_s;
                }
            }
            out << page;
        }
        return out;
    }
    static QStringList rowsOf(const QList<Page>& pages)
    {
        QStringList out;
        for (const Page& p : pages)
            out << p.rows.join(u' ');
        return out;
    }

    // Four more persons of 0101 (0008 … 0011), so that a department fills pages.
    void morePersons()
    {
        for (int i = 8; i <= 11; ++i) {
            const QString num = u"00%1"_s.arg(i, 2, 10, QChar(u'0'));
            builder->person(num, u"人员"_s + num, u"0101"_s, 1, {{u"基本工资"_s, 100 * i}});
            setNet(num, 100 * i);
        }
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    }

    // Runs the "PPrint" key with the dialog filled by fill (which may press its buttons).
    void continuousPrint(PayrollTableWindow& w, const QString& dialog, std::function<void(DeptPrintDialog&)> fill)
    {
        messages.expectDialog(dialog, [fill](QDialog& d) {
            fill(static_cast<DeptPrintDialog&>(d));
            return d.result();
        });
        w.button(u"PPrint"_s)->trigger();
    }
    void acceptPageSetupAndPrint()
    {
        messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
        messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
    }

    QStringList storedTitles(int table)
    {
        QStringList out;
        for (const QVariantList& r :
             db().rows(u"SELECT cWjItemTitle, iColWidth FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND "
                       "iWjBName_id = ? ORDER BY iKey"_s,
                       {table})
                 .valueOr())
            out << r.value(0).toString() + u':' + r.value(1).toString();
        return out;
    }
};

TEST_P(TableWindowsTest, TheSignatureSheetShowsItsEntriesRowsAndTotals)
{
    plainColumns(1);
    auto w = open<frmWjFFB3>(request(1));
    EXPECT_EQ(w->windowTitle(), u"工资发放签名表-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->lblTable()->text(), u"工资发放签名表"_s);
    ASSERT_EQ(w->cmbDept()->count(), 3);
    EXPECT_EQ(w->cmbDept()->itemText(1), u"财务部"_s);
    EXPECT_EQ(w->cmbDept()->itemData(1).toString(), u"01"_s);
    EXPECT_EQ(w->cmbMonth()->count(), 3);
    EXPECT_EQ(w->cmbMonth()->currentText(), u"三月"_s);
    EXPECT_EQ(w->cmbMonth()->currentData().toInt(), 3);
    EXPECT_EQ(w->lblDate()->text(), u"2005 年 03 月"_s);
    EXPECT_EQ(w->lblPsnAmt()->text(), u"人数： 4"_s);
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{
                                    u"人员编号|姓名|基本工资|实发合计|签名"_s,
                                    u"0001|张一|800.00|1,000.00|"_s,
                                    u"0002|王二|1,500.00|2,000.00|"_s,
                                    u"0003|李三|||"_s,
                                    u"0004|赵四|2,500.00|3,000.00|"_s,
                                    u" 合 计||4,800.00|6,000.00|"_s,
                                }));
    EXPECT_EQ(w->dbgd()->frozenCols(), 2);
    EXPECT_EQ(run.gColTypes, (QList<int>{10, 10, 7, 7, 10}));
    EXPECT_EQ(w->button(u"TableSet"_s)->text(), u"格式"_s);
    EXPECT_EQ(w->printer().jobName(), QString());
    screenshot(*w, u"frmWjFFB3"_s);

    // A department of the list, then the option.
    w->cmbDept()->setCurrentIndex(1);
    Q_EMIT w->cmbDept()->activated(1);
    EXPECT_EQ(w->lblDept()->text(), u"部门：财务部"_s);
    EXPECT_EQ(w->lblPsnAmt()->text(), u"人数： 3"_s);
    w->Check1()->click();
    EXPECT_EQ(gridLines(w->dbgd()).mid(1), (QStringList{
                                           u"0001|张一|800.00|1,000.00|"_s,
                                           u"0002|王二|1,500.00|2,000.00|"_s,
                                           u" 合 计||2,300.00|3,000.00|"_s,
                                       }));
    // A month without rows: the captions only.
    w->cmbMonth()->setCurrentIndex(0);
    Q_EMIT w->cmbMonth()->activated(0);
    EXPECT_EQ(w->lblPsnAmt()->text(), u"人数：0"_s);
    EXPECT_EQ(w->dbgd()->rows(), 1);
    EXPECT_TRUE(messages.verify());
}

// A right click in the grid of the sheet or the slips brings the report sort,
// as in the change window and the condition results; elsewhere it does not.
TEST_P(TableWindowsTest, ARightClickInTheGridBringsTheReportSort)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    plainColumns(1);
    plainColumns(2);
    shell::MDIMain mainWindow(session, state, state.gGrade);
    QStringList shown;
    QString entry;
    bool shoot = false;
    mainWindow.setPopupRunner([&](QMenu& menu, const QPoint& at) {
        shown << menu.objectName();
        if (shoot) {
            menu.popup(at);
            screenshot(menu, u"frmWjFFB3_popper10"_s);
            menu.hide();
        }
        if (QAction* chosen = menu.findChild<QAction*>(entry))
            chosen->trigger();
    });
    const auto rightClick = [](QWidget* on) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, {30, 30}, on->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(on, &click);
    };
    const auto numbers = [](const ui::FlexGrid* g) {
        QStringList out;
        for (int r = 1; r < g->rows(); ++r)
            out << g->textMatrix(r, 0);
        return out;
    };

    for (const bool slips : {false, true}) {
        SCOPED_TRACE(slips ? "slips" : "sheet");
        shown.clear();
        PayrollTableServices s = services();
        s.main = &mainWindow;
        std::unique_ptr<PayrollTableWindow> w;
        if (slips) {
            TableWindowRequest r = request(2);
            r.persons = {u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s};
            w = std::make_unique<frmWjFFT3>(std::move(s), r);
        } else
            w = std::make_unique<frmWjFFB3>(std::move(s), request(1));
        w->resize(1000, 600);
        w->load();
        w->show();
        mainWindow.registry().add(shell::hooks::SortReportGrid, [&w, this](int order, int column) {
            ReportSortEnv env;
            env.activeForm = [&w]() -> QObject* { return w.get(); };
            env.run = &run;
            SortReportGrid(env, order, column);
        });

        entry.clear();
        rightClick(w->lblTable());
        EXPECT_TRUE(shown.isEmpty()) << "only the grid sorts";
        shoot = !slips;
        entry = u"mnuSortFix1Des"_s;
        rightClick(w->dbgd()->viewport());
        shoot = false;
        EXPECT_EQ(shown, QStringList{u"popper10"_s});
        EXPECT_EQ(numbers(w->dbgd()), (QStringList{u"0004"_s, u"0003"_s, u"0002"_s, u"0001"_s, u" 合 计"_s}));
        if (!slips)
            screenshot(*w, u"frmWjFFB3_sorted"_s);
        w->close();
    }
}

// 520 more persons of 会计科 earn 1,000,000.00 each, so that 基本工资 totals
// 520,004,800.00; their 实发合计 is 1.00, but for 000519's −987,654,321.00 and
// 000520's 987,000,000.00, past the first page of rows read. A clerk narrowed
// every column of figures last time. Every cell of the sheet and of the slips shows whole
// as it is scrolled to: every department, read a page at a time, and one.
TEST_P(TableWindowsTest, NineDigitFiguresShowWholeInTheSheetAndTheSlipsWhereverTheyLie)
{
    plainColumns(1);
    plainColumns(2);
    builder->persons(520);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    const QString six = u" WHERE length(cPsn_Num) = 6"_s;
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cDept_num = '0101'"_s + six));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cDept_Num = '0101', F_3 = 1, F_%1 = 1000000"_s.arg(item(u"基本工资"_s))
                             + six));
    setNet(u"000519"_s, -987654321);
    setNet(u"000520"_s, 987000000);
    for (const bool slips : {false, true}) {
        SCOPED_TRACE(slips ? "slips" : "sheet");
        const auto window = [&]() -> std::unique_ptr<PayrollTableWindow> {
            if (slips)
                return open<frmWjFFT3>(request(2));
            return open<frmWjFFB3>(request(1));
        };
        {
            auto narrowed = window();
            wj::test::narrowFigureColumns(*narrowed->dbgd());
            narrowed->close();
        }
        auto w = window();
        wj::test::showPlaced(*w);
        ui::FlexGrid* grid = w->dbgd();
        ASSERT_EQ(grid->rows(), 526);
        EXPECT_EQ(grid->textMatrix(525, 2), u"520,004,800.00"_s);
        screenshot(*w, slips ? u"frmWjFFT3-nine-digits"_s : u"frmWjFFB3-nine-digits"_s);
        EXPECT_EQ(wj::test::cutCells(*grid), QStringList());
        EXPECT_TRUE(gridLines(grid).contains(u"000519|员工519|1,000,000.00|-987,654,321.00|"_s)) << "read now";

        w->cmbDept()->setCurrentIndex(1);
        Q_EMIT w->cmbDept()->activated(1);
        EXPECT_EQ(w->lblPsnAmt()->text(), u"人数： 523"_s);
        EXPECT_EQ(wj::test::cutCells(*grid), QStringList()) << "财务部";
        w->close();
    }
}

TEST_P(TableWindowsTest, ColumnsWithoutANumberHaveNoTotalRowAndOneFixedColumn)
{
    column(1, u"人员编号"_s, u"人员编号"_s);
    column(1, u"签名"_s, noExpression());
    auto w = open<frmWjFFB3>(request(1));
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{u"人员编号|签名"_s, u"0001|"_s, u"0002|"_s, u"0003|"_s, u"0004|"_s}));
    EXPECT_EQ(w->dbgd()->frozenCols(), 1);
}

TEST_P(TableWindowsTest, ContinuousPrintGivesEveryDepartmentPagesOfPRowsWithTheirSubtotals)
{
    plainColumns(1);
    morePersons();
    remember(1, {u"01"_s, u"0101"_s, u"02"_s});
    JobPrinters printers(dir.path());
    auto w = open<frmWjFFB3>(request(1));
    bool shot = false;
    QList<QList<int>> subtotalRows;
    continuousPrint(*w, u"frmWjFFBLD"_s, [&](DeptPrintDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"工资发放表连续打印"_s);
        EXPECT_EQ(d.EdtProws()->text(), u"30"_s);
        EXPECT_TRUE(d.ChkPageSum()->isChecked());
        EXPECT_TRUE(d.Frame1()->isVisibleTo(&d));
        EXPECT_EQ(d.choice().count(), 3);
        EXPECT_TRUE(d.Cmdprn()->isEnabled());
        EXPECT_EQ(d.TvwDep()->topLevelItem(0)->text(0), u"工资类别一"_s);
        screenshot(d, u"frmWjFFBLD"_s);
        d.EdtProws()->setText(u"5"_s);
        QObject::connect(&d, &DeptPrintDialog::Preparedata, w.get(), [&](int i) {
            // While it runs, the grid of a department holds a subtotal row at the end of every page.
            if (i < 0)
                return;
            QList<int> at;
            for (int r = 0; r < w->dbgd()->rows(); ++r)
                if (w->dbgd()->textMatrix(r, 0) == kPageSubtotalText)
                    at << r;
            subtotalRows << at;
            if (i != 0)
                return;
            shot = true;
            EXPECT_EQ(w->dbgd()->textMatrix(5, 2), u"3100"_s);
            w->dbgd()->show();
            screenshot(*w, u"frmWjFFB3-subtotals"_s);
            w->dbgd()->hide();
        });
        acceptPageSetupAndPrint();
        d.Cmdprn_Click();
    });
    EXPECT_TRUE(messages.verify());
    const QStringList files = printers.printed();
    ASSERT_EQ(files.size(), 3);

    // 财务部 holds 0001, 0003 and 0101's persons; 会计科 0101's again; 人事部 0004.
    const QList<Page> finance = pagesOf(files[0]);
    const QList<Page> accounting = pagesOf(files[1]);
    const QList<Page> personnel = pagesOf(files[2]);
    // 财务部: 7 persons, two whole pages of 4; 会计科: 5, a page and one more; 人事部: 1.
    EXPECT_EQ(subtotalRows, (QList<QList<int>>{{5, 9}, {5, 7}, {2}}));
    const auto subtotals = [](const QList<Page>& pages) {
        int n = 0;
        for (const Page& p : pages)
            n += p.subtotals;
        return n;
    };
    EXPECT_EQ(subtotals(finance), 2);
    EXPECT_EQ(subtotals(accounting), 2);
    EXPECT_EQ(subtotals(personnel), 1);
    for (const QList<Page>* pages : {&finance, &accounting, &personnel}) {
        ASSERT_FALSE(pages->isEmpty());
        EXPECT_TRUE(pages->last().total);
    }
    EXPECT_TRUE(finance[0].persons.contains(u"0002"_s));
    EXPECT_TRUE(accounting[0].persons.contains(u"0002"_s));
    // Every page repeats the caption row alone, and ends with its subtotal (the last with the total after it).
    EXPECT_EQ(rowsOf(finance), (QStringList{u"人员编号 0001 0002 0003 0008 小计"_s,
                                            u"人员编号 0009 0010 0011 小计 合计"_s}));
    EXPECT_EQ(rowsOf(accounting), (QStringList{u"人员编号 0002 0008 0009 0010 小计"_s, u"人员编号 0011 小计 合计"_s}));
    EXPECT_EQ(rowsOf(personnel), (QStringList{u"人员编号 0004 小计 合计"_s}));
    EXPECT_TRUE(pdfPages(files[0]).value(0).contains(u"财务部"_s));
    EXPECT_TRUE(pdfPages(files[1]).value(0).contains(u"会计科"_s));

    // Afterwards the window shows its own department again, without subtotals.
    EXPECT_TRUE(shot);
    EXPECT_TRUE(w->dbgd()->isVisibleTo(w.get()));
    EXPECT_EQ(w->lblDept()->text(), u"部门：全部"_s);
    EXPECT_FALSE(gridLines(w->dbgd()).join(u'\n').contains(kPageSubtotalText));
    EXPECT_FALSE(w->continuousDialog()->bPPrn());
    EXPECT_FALSE(w->continuousDialog()->bFormexist());
    EXPECT_EQ(print->service.continuousPrint(u"frmWjFFB3"_s), nullptr);
}

TEST_P(TableWindowsTest, ARestrictedOperatorsContinuousPrintOffersOnlyHisDepartments)
{
    plainColumns(1);
    remember(1, {u"01"_s, u"02"_s});
    auto w = open<frmWjFFB3>(request(1, shell::AuthList::departments({u"02"_s, u"03"_s})));
    continuousPrint(*w, u"frmWjFFBLD"_s, [](DeptPrintDialog& d) {
        EXPECT_EQ(d.choice().forest().codes(), (QStringList{u"02"_s, u"03"_s}));
        QStringList shown;
        for (QTreeWidgetItem* node : shell::deptNodes(d.TvwDep()))
            shown << node->text(0);
        EXPECT_EQ(shown, (QStringList{u"人事部"_s, u"后勤部"_s}));
        // The remembered 财务部 is not his: only 人事部 stays ticked.
        EXPECT_EQ(d.choice().count(), 1);
        EXPECT_TRUE(d.choice().isTicked(u"02"_s));
        d.Cmdcancel_Click();
    });
    EXPECT_TRUE(messages.verify());
}

TEST_P(TableWindowsTest, AContinuousPrintBuildsTheMonthsTableForItsFirstDepartmentOnly)
{
    plainColumns(1);
    remember(1, {u"01"_s, u"02"_s});
    JobPrinters printers(dir.path());
    auto w = open<frmWjFFB3>(request(1));
    QStringList personnel;
    continuousPrint(*w, u"frmWjFFBLD"_s, [&](DeptPrintDialog& d) {
        QObject::connect(&d, &DeptPrintDialog::Preparedata, w.get(), [&](int i) {
            // After the first department the table holds what no build would put there.
            if (i == 0)
                ASSERT_TRUE(db().execute(u"UPDATE tbl_WjBsheetA1 SET C_2 = 9999 WHERE cPsn_Num = '0004'"_s));
            else if (i == 1)
                personnel = gridLines(w->dbgd());
        });
        acceptPageSetupAndPrint();
        d.Cmdprn_Click();
    });
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(printers.printed().size(), 2);
    EXPECT_EQ(personnel.value(1), u"0004|赵四|9,999.00|3,000.00|"_s);
    // The window's own department after the run reads the same table; a click builds it again.
    EXPECT_TRUE(gridLines(w->dbgd()).contains(u"0004|赵四|9,999.00|3,000.00|"_s));
    w->cmbDept()->setCurrentIndex(2);
    Q_EMIT w->cmbDept()->activated(2);
    EXPECT_EQ(gridLines(w->dbgd()).value(1), u"0004|赵四|2,500.00|3,000.00|"_s);
}

TEST_P(TableWindowsTest, TheContinuousPrintDialogRefusesWhatCannotPrint)
{
    plainColumns(1);
    JobPrinters printers(dir.path());
    auto w = open<frmWjFFB3>(request(1));
    continuousPrint(*w, u"frmWjFFBLD"_s, [&](DeptPrintDialog& d) {
        // Nothing remembered on this computer: nothing ticked, no print.
        EXPECT_EQ(d.choice().count(), 0);
        EXPECT_FALSE(d.Cmdprn()->isEnabled());
        messages.expect(u"未选择部门。"_s, Answer::Ok).withTitle(u"工资表"_s);
        d.Cmdprn_Click();
        // A department alone: its sub-departments keep their state.
        d.clickNode(u"01"_s);
        EXPECT_TRUE(d.choice().isTicked(u"01"_s));
        EXPECT_FALSE(d.choice().isTicked(u"0101"_s));
        EXPECT_TRUE(d.Cmdprn()->isEnabled());
        d.clickNode(u"01"_s);
        EXPECT_FALSE(d.Cmdprn()->isEnabled());
        d.clickNode(u"02"_s);
        for (const QString& rows : {u"1"_s, u"-3"_s}) {
            d.EdtProws()->setText(rows);
            messages.expect(u"每页打印的行数至少为2行!"_s, Answer::Ok).withTitle(u"工资表"_s);
            d.Cmdprn_Click();
            EXPECT_TRUE(d.Cmdcancel()->isEnabled());
        }
        EXPECT_TRUE(printers.printed().isEmpty());
        // No number: no subtotals, as many rows a page as fit.
        d.EdtProws()->setText(u"abc"_s);
        acceptPageSetupAndPrint();
        d.Cmdprn_Click();
    });
    EXPECT_TRUE(messages.verify());
    ASSERT_EQ(printers.printed().size(), 1);
    const QList<Page> pages = pagesOf(printers.printed()[0]);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].persons, (QStringList{u"0004"_s}));
    EXPECT_EQ(pages[0].subtotals, 0);
}

TEST_P(TableWindowsTest, AContinuousPrintStopsWhenPageSetupIsCancelledOrAJobFails)
{
    plainColumns(1);
    remember(1, {u"01"_s, u"02"_s});
    JobPrinters printers(dir.path());
    auto w = open<frmWjFFB3>(request(1));

    // Page setup cancelled: nothing printed, the dialog closed as after a run.
    continuousPrint(*w, u"frmWjFFBLD"_s, [this](DeptPrintDialog& d) {
        messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Rejected); });
        d.Cmdprn_Click();
    });
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(printers.printed().isEmpty());
    EXPECT_TRUE(w->dbgd()->isVisibleTo(w.get()));
    EXPECT_EQ(w->continuousDialog()->iStopPrn(), 0);

    // The second department's job fails: the loop stops there.
    printers.asked = 0;
    printers.failing = {3};
    continuousPrint(*w, u"frmWjFFBLD"_s, [this](DeptPrintDialog& d) {
        acceptPageSetupAndPrint();
        d.Cmdprn_Click();
    });
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(printers.asked, 3);
    EXPECT_EQ(printers.printed().size(), 1);
    ASSERT_FALSE(notes.notices.isEmpty());
    EXPECT_EQ(notes.notices.last().text, u"打印失败，请检查打印机设置。"_s);
    EXPECT_EQ(w->lblDept()->text(), u"部门：全部"_s);
    EXPECT_FALSE(w->continuousDialog()->bPPrn());

    // Cancel closes it and prints nothing.
    printers.asked = 0;
    continuousPrint(*w, u"frmWjFFBLD"_s, [](DeptPrintDialog& d) { d.Cmdcancel_Click(); });
    EXPECT_EQ(printers.asked, 0);
    EXPECT_FALSE(w->continuousDialog()->bFormexist());
}

TEST_P(TableWindowsTest, PaySlipsShowThePickedPersonsAndWidenOneDepartmentsColumns)
{
    column(2, u"人员编号"_s, u"人员编号"_s);
    column(2, u"姓名"_s, u"姓名"_s);
    column(2, u"实发合计"_s, u"实发合计"_s);
    column(2, u"奖金"_s, u"奖金"_s);
    column(2, u"备注"_s, u"备注"_s);
    TableWindowRequest r = request(2);
    r.persons = {u"0001"_s, u"0003"_s, u"0004"_s};
    auto w = open<frmWjFFT3>(r);
    EXPECT_EQ(w->windowTitle(), u"工资发放条-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->button(u"TableSet"_s), nullptr);
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{
                                    u"人员编号|姓名|实发合计|奖金|备注"_s,
                                    u"0001|张一|1,000.00|200.00|长期驻外工作人员补贴按季度随工资一并发放"_s,
                                    u"0003|李三||300.00|"_s,
                                    u"0004|赵四|3,000.00|500.00|"_s,
                                    u" 合 计||4,000.00|1,000.00|"_s,
                                }));
    // 全部 is not widened: the stored widths.
    EXPECT_EQ(w->dbgd()->colWidth(4), 1500);
    screenshot(*w, u"frmWjFFT3"_s);

    w->cmbDept()->setCurrentIndex(1);
    Q_EMIT w->cmbDept()->activated(1);
    EXPECT_EQ(w->lblPsnAmt()->text(), u"人数： 2"_s);
    // 40 bytes of 备注 ask 1890 twips over the stored 1500; none is made narrower.
    EXPECT_EQ(w->dbgd()->colWidth(4), 1890);
    EXPECT_EQ(w->dbgd()->colWidth(0), 1500);
    w->Check1()->click();
    EXPECT_EQ(w->lblPsnAmt()->text(), u"人数： 1"_s);

    // A print while 一月 is shown carries the business month.
    JobPrinters printers(dir.path());
    w->cmbMonth()->setCurrentIndex(0);
    Q_EMIT w->cmbMonth()->activated(0);
    EXPECT_EQ(w->lblDate()->text(), u"2005 年 01 月"_s);
    messages.allowUnexpectedMessages(Answer::Ok);
    acceptPageSetupAndPrint();
    w->button(u"Print"_s)->trigger();
    EXPECT_EQ(print->service.gPrnHead.cDate, u"2005年3月"_s);
    EXPECT_EQ(print->service.gPrnHead.cFlag, u"工资条标志"_s);
    EXPECT_EQ(w->bPPrn(), std::optional<bool>(true));
    EXPECT_TRUE(w->printer().property1);
    ASSERT_TRUE(w->Header1());
    EXPECT_EQ(w->Header1()->cells.size(), 5);
}

TEST_P(TableWindowsTest, TheSlipsContinuousPrintNamesEveryJobAndRepeatsTheCaptions)
{
    column(2, u"人员编号"_s, u"人员编号"_s);
    column(2, u"姓名"_s, u"姓名"_s);
    column(2, u"实发合计"_s, u"实发合计"_s);
    remember(2, {u"01"_s, u"02"_s});
    TableWindowRequest r = request(2);
    r.persons = {u"0001"_s, u"0002"_s, u"0004"_s};
    JobPrinters printers(dir.path());
    auto w = open<frmWjFFT3>(r);
    continuousPrint(*w, u"frmWjFFTLD"_s, [&](DeptPrintDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"工资发放条连续打印"_s);
        EXPECT_FALSE(d.Frame1()->isVisibleTo(&d));
        screenshot(d, u"frmWjFFTLD"_s);
        // No rows-per-page check for the slips.
        d.EdtProws()->setText(u"1"_s);
        // Page setup and the print dialog come once, before the first department.
        acceptPageSetupAndPrint();
        d.Cmdprn_Click();
    });
    EXPECT_TRUE(messages.verify());
    const QStringList files = printers.printed();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(pdfTitle(files[0]), u"工资发放条财务部1"_s);
    EXPECT_EQ(pdfTitle(files[1]), u"工资发放条人事部2"_s);
    // Every slip under its own caption line, the total's too.
    const QString finance = pdfPages(files[0]).join(u'\n');
    EXPECT_EQ(finance.count(u"人员编号"_s), 3);
    EXPECT_TRUE(finance.contains(u"0001"_s));
    EXPECT_TRUE(finance.contains(u"0002"_s));
    EXPECT_FALSE(w->printer().property1);

    // A print of the window's own afterwards asks its print dialog again.
    acceptPageSetupAndPrint();
    w->button(u"Print"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(printers.printed().size(), 3);
}

TEST_P(TableWindowsTest, PaySlipsPrintedFromTheMainWindowKeepTheirCaptions)
{
    column(2, u"人员编号"_s, u"人员编号"_s);
    column(2, u"姓名"_s, u"姓名"_s);
    column(2, u"实发合计"_s, u"实发合计"_s);
    TableWindowRequest r = request(2);
    r.persons = {u"0001"_s, u"0002"_s, u"0004"_s};
    JobPrinters printers(dir.path());
    auto w = open<frmWjFFT3>(r);
    ReportCommandEnv env;
    env.activeForm = [&w] { return w.get(); };
    env.print = &print->service;
    env.session = &session;
    ReportCommands commands(env);
    messages.allowUnexpectedMessages(Answer::Ok);
    // The main window's command leaves the window's bPPrn alone: no page setup.
    messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
    commands.mnuPrint_Click();
    ASSERT_EQ(printers.printed().size(), 1);
    // Three slips and the total, each under its own caption line.
    const QString printed = pdfPages(printers.printed()[0]).join(u'\n');
    EXPECT_EQ(printed.count(u"人员编号"_s), 4);
}

TEST_P(TableWindowsTest, TheSlipsJobStaysUnnamedWhenNoNumberComes)
{
    column(2, u"人员编号"_s, u"人员编号"_s);
    remember(2, {u"02"_s});
    failJobNumbers = true;
    JobPrinters printers(dir.path());
    auto w = open<frmWjFFT3>(request(2));
    continuousPrint(*w, u"frmWjFFTLD"_s, [this](DeptPrintDialog& d) {
        acceptPageSetupAndPrint();
        d.Cmdprn_Click();
    });
    ASSERT_EQ(printers.printed().size(), 1);
    EXPECT_EQ(w->printer().jobName(), QString());
    EXPECT_TRUE(w->printer().property1);
}

class FailingInsertStore final : public SheetStore
{
public:
    using SheetStore::SheetStore;

protected:
    Status insertSignatureColumn(const QString& category, const SheetTitleRow& row) override
    {
        if (row.title == u"实发合计"_s)
            return Error::database(u"disk full"_s);
        return SheetStore::insertSignatureColumn(category, row);
    }
};

TEST_P(TableWindowsTest, TheColumnDialogRewritesTheSheetsColumns)
{
    plainColumns(1);
    auto w = open<frmWjFFB3>(request(1));
    w->show();
    w->button(u"TableSet"_s)->trigger();
    frmSetRows* dialog = w->columnDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), u"设置显示列"_s);
    QStringList listed;
    for (int i = 0; i < dialog->ShowRows()->count(); ++i)
        listed << dialog->ShowRows()->item(i)->text()
                      + (dialog->ShowRows()->item(i)->checkState() == Qt::Checked ? u"+"_s : u""_s);
    // Every item of the account but 实发合计, ticked by the sheet's captions.
    EXPECT_EQ(listed, (QStringList{u"应发合计"_s, u"扣款合计"_s, u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s,
                                   u"基本工资+"_s, u"奖金"_s, u"备注"_s}));
    screenshot(*dialog, u"frmSetRows"_s);

    // Nothing ticked: the four fixed columns, every width 1500.
    dialog->ShowRows()->item(5)->setCheckState(Qt::Unchecked);
    messages.expect(kReopenSheetText, Answer::Ok);
    dialog->Command1_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(storedTitles(1),
              (QStringList{u"人员编号:1500"_s, u"姓名:1500"_s, u"实发合计:1500"_s, u"签名:1500"_s}));
    EXPECT_FALSE(w->isVisible());
}

TEST_P(TableWindowsTest, AFailedColumnRewriteKeepsTheOldColumnsAndTheDialog)
{
    plainColumns(1);
    const QStringList before = storedTitles(1);
    auto w = open<frmWjFFB3>(request(1), std::make_shared<FailingInsertStore>(db()));
    w->show();
    w->button(u"TableSet"_s)->trigger();
    frmSetRows* dialog = w->columnDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->ShowRows()->item(6)->setCheckState(Qt::Checked);
    messages.expect(wj::test::containsText(u"设置显示列失败：\n"_s), Answer::Ok)
        .withTitle(u"工资管理"_s)
        .withIcon(ui::MessageService::Icon::Critical);
    dialog->Command1_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(storedTitles(1), before);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(w->isVisible());
}

TEST_P(TableWindowsTest, ARestrictedOperatorKeepsTheColumnsHeCannotSee)
{
    column(1, u"人员编号"_s, u"人员编号"_s);
    column(1, u"姓名"_s, u"姓名"_s);
    column(1, u"基本工资"_s, u"基本工资"_s);
    column(1, u"奖金"_s, u"奖金"_s);
    column(1, u"实发合计"_s, u"实发合计"_s);
    column(1, u"签名"_s, noExpression());
    const shell::AuthList onlyBasic = shell::AuthList::items({item(u"基本工资"_s)});
    auto w = open<frmWjFFB3>(request(1, shell::AuthList::all(), onlyBasic));
    EXPECT_EQ(gridLines(w->dbgd()).value(0), u"人员编号|姓名|基本工资|签名"_s);
    // Without a net-pay column he may see, the option hides nothing.
    w->Check1()->click();
    EXPECT_EQ(w->lblPsnAmt()->text(), u"人数： 4"_s);
    // Nothing of 奖金 or 实发合计 reaches the page.
    {
        JobPrinters printers(dir.path());
        acceptPageSetupAndPrint();
        w->button(u"Print"_s)->trigger();
        ASSERT_EQ(printers.printed().size(), 1);
        const QString printed = pdfPages(printers.printed()[0]).join(u'\n');
        EXPECT_TRUE(printed.contains(u"800.00"_s));
        for (const QString& hidden : {u"200.00"_s, u"1,000.00"_s, u"6,000.00"_s, u"实发"_s})
            EXPECT_FALSE(printed.contains(hidden)) << hidden.toStdString();
    }
    w->show();
    w->button(u"TableSet"_s)->trigger();
    frmSetRows* dialog = w->columnDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->ShowRows()->count(), 1);
    EXPECT_EQ(dialog->ShowRows()->item(0)->text(), u"基本工资"_s);
    dialog->ShowRows()->item(0)->setCheckState(Qt::Unchecked);
    messages.expect(kReopenSheetText, Answer::Ok);
    dialog->Command1_Click();
    EXPECT_EQ(storedTitles(1), (QStringList{u"人员编号:1500"_s, u"姓名:1500"_s, u"奖金:1500"_s, u"实发合计:1500"_s,
                                            u"签名:1500"_s}));
}

WJ_INSTANTIATE_DB_TEST(TableWindowsTest);

} // namespace
} // namespace wj::reports::test
