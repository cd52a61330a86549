/*
 * Drives the withholding tax report window, local and foreign, together with its column choice,
 * locate, filter and rate table dialogs. The fixture puts three persons into the payroll, and
 * window() builds a shown, filled report around shared login, grade and params objects, so a test
 * sets those before calling it. Keys and mouse presses are sent straight to the widgets, while
 * message boxes and modal dialogs are answered by a script whose expectations are queued before
 * the action that raises them. Edits are checked on the screen and in WA_SDS.
 */
#include "platform/suite/suiteschema.h"
#include "platform/ui/flexgrid.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/printrun.h"
#include "shell/tests/printdoubles.h"
#include "shell/tests/shelldoubles.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/mdimain.h"
#include "tax/tests/withholdingfixture.h"
#include "tax/ui/frmsdlm_f.h"
#include "tax/ui/frmsdry_f.h"
#include "tax/ui/frmsdsds_f.h"
#include "tax/ui/frmsdsgl_x.h"
#include "tax/ui/frmsdslb_f.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using Answer = ScriptedMessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace wj::tax::test {
namespace {

// Sends a press without text, for control keys such as Enter and Tab. The event is handled before
// the call returns, so the caller may check the outcome at once.
void keyClick(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

// Sends one press per character with no usable key code, so the receiving widget must go by the
// text.
void keyClicks(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

class WithholdingWindowTest : public WithholdingTest
{
protected:
    void SetUp() override
    {
        WithholdingTest::SetUp();
        if (IsSkipped())
            return;
        // Together these make 2024-05-20, the date that an empty tax date falls back to in the
        // local window.
        login.giBizYear = Year;
        login.giBizMonth = Month;
        login.giBizDay = 20;
        login.giAccYear = Year;
        login.giMonth = Month;
        login.giPeriod = Month;
        login.gcOperator = u"张会计"_s;
        login.gcLocalCurName = u"人民币"_s;
        // Makes the foreign window multiply by the rate: an income of 4000 at rate 8 becomes
        // 32000.
        login.gbRateMultiply = true;
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"正式工"_s;
        grade.cMoney = u"人民币 RMB"_s;
        grade.iLastMonth = Month - 1;
        grade.iLastYear = Year;
        // The incomes add up to 19,499.70, the total the tests look for. Department 0101 lies
        // under 01, so a filter on 01 finds the first two persons.
        person(u"0001"_s, u"张三"_s, u"01"_s, u"4000"_s);
        person(u"0002"_s, u"李四"_s, u"0101"_s, u"13099.7"_s);
        person(u"0003"_s, u"王五"_s, u"02"_s, u"2400"_s);
        // The preparer box starts out with the operator's name; closing the window with another
        // name in it raises a message.
        params.mcUserName = login.gcOperator;
    }

    // Set mainWindow, printRun and params beforehand, as they are handed over here. The foreign
    // form leaves grade.cMoney changed and adds a rate row on each call, which matters to a test
    // that opens several windows.
    std::unique_ptr<WithholdingWindow> window(bool foreign = false)
    {
        if (foreign) {
            grade.cMoney = u"美元 USD"_s;
            EXPECT_TRUE(db().execute(
                u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', '2024.05', 8)"_s));
        }
        WithholdingEnv env;
        env.db = &db();
        env.login = &login;
        env.grade = &grade;
        env.params = &params;
        // Tries the two layouts in turn: 2024/3/5 fits the first, while 5月 fits neither and gives
        // the invalid date that the window refuses.
        env.parseDate = [](const QString& t) {
            for (const QString& f : {u"yyyy/M/d"_s, u"yyyy-M-d"_s})
                if (const QDate d = QDate::fromString(t, f); d.isValid())
                    return d;
            return QDate();
        };
        // Fixed, and far from the business date, so a test can tell which of the two filled an
        // empty cell.
        env.today = [] {
            return QDate(2026, 12, 14);
        };
        env.endTask = [this] {
            ++tasksEnded;
        };
        // Takes the place of opening the rate table. The recompute callback is copied out before
        // onRateTable runs, because that handler may move the environment away.
        env.openRateTable = [this](RateTableEnv& e) {
            ++rateTables;
            rateRecompute = e.recompute;
            if (onRateTable)
                onRateTable(e);
        };
        env.main = mainWindow;
        env.print = printRun;
        std::unique_ptr<WithholdingWindow> w;
        if (foreign)
            w = std::make_unique<frmSDSDSWB_f>(std::move(env));
        else
            w = std::make_unique<frmSDSDS_f>(std::move(env));
        w->resize(1100, 500);
        w->Wj_SDS();
        w->show();
        return w;
    }

    // Optional columns shift with params.mcTitleStr, so tests find them by header; -1 means the
    // column is not shown.
    static int column(WithholdingWindow& w, const QString& header)
    {
        for (int i = 0; i < w.columns().size(); ++i)
            if (w.columns()[i].header == header)
                return i;
        return -1;
    }

    // Starts an edit on a cell with Enter and types into the box.
    void type(WithholdingWindow& w, int row, int col, const QString& text)
    {
        w.grdSDS()->setRow(row);
        w.grdSDS()->setCol(col);
        keyClick(w.grdSDS(), Qt::Key_Return);
        // A failure here ends only this helper; the calling test goes on.
        ASSERT_TRUE(w.isEditing());
        w.TxtAct()->clear();
        keyClicks(w.TxtAct(), text);
    }

    // A column name cannot be bound as a parameter, so it is joined into the SQL, while the person
    // number is bound.
    QVariant stored(const QString& column, const QString& person)
    {
        return value(u"SELECT "_s + column + u" FROM WA_SDS WHERE cPsn_Num = ?"_s, {person});
    }

    shell::LoginContext login;
    shell::Grade grade;
    ScriptedMessageService messages;
    int tasksEnded = 0;
    int rateTables = 0;
    std::function<void()> rateRecompute;
    // Optional. It runs inside mnSLB_Click(), which goes on only when the handler has returned.
    std::function<void(RateTableEnv&)> onRateTable;
    shell::MDIMain* mainWindow = nullptr;
    shell::PrintRun* printRun = nullptr;
};

// Qt reports in buttons() what is still held down after the event, so a release passes NoButton
// there while button() still names the one let go.
void press(QWidget* w, QPoint pos, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button,
                  type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The rate table with a print control that records instead of printing.
class RateTableUnderTest final : public frmSDSLB_f
{
public:
    using frmSDSLB_f::frmSDSLB_f;
    print::PrintControl& RTPrn1() override { return control; }
    // Lives and dies with the dialog, so a test has to copy out what it recorded before the dialog
    // goes.
    shell::test::ControlDouble control;
};

TEST_P(WithholdingWindowTest, ShowsTheReportWithTotalsAndCount)
{
    auto w = window();
    ui::FlexGrid* g = w->grdSDS();
    EXPECT_EQ(w->windowTitle(), u"个人所得税-(工资类别：正式工)"_s);
    ASSERT_EQ(g->rows(), 5); // header, three persons, totals
    EXPECT_EQ(g->textMatrix(0, 4), u"收入额合计"_s);
    EXPECT_EQ(g->textMatrix(2, 4), u"13,099.70"_s);
    EXPECT_EQ(g->textMatrix(2, 5), u"2,000.00"_s);
    EXPECT_EQ(g->textMatrix(4, 1), u"合计"_s);
    // 4000 + 13,099.70 + 2400; column 7 gets no total and stays blank.
    EXPECT_EQ(g->textMatrix(4, 4), u"19,499.70"_s);
    EXPECT_EQ(g->textMatrix(4, 7), QString());
    EXPECT_EQ(w->findChild<QLabel*>(u"lblNum"_s)->text(), u"3"_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"lblDate"_s)->text(), u"2024年5月"_s);
    EXPECT_EQ(w->button(u"Export1"_s)->text(), u"导出"_s);
    EXPECT_EQ(w->txtZD()->text(), u"张会计"_s);
    // The header band's background picture.
    EXPECT_EQ(w->Picture1()->palette().brush(QPalette::Window).texture().size(), QSize(16, 160));
    wj::test::screenshot(*w, u"frmSDSDS_f"_s);
}

TEST_P(WithholdingWindowTest, TheForeignWindowShowsBothCurrencies)
{
    auto w = window(true);
    ui::FlexGrid* g = w->grdSDS();
    EXPECT_EQ(w->windowTitle(), u"扣缴个人所得税——外币-(工资类别：正式工)"_s);
    EXPECT_EQ(w->button(u"Export1"_s), nullptr);
    ASSERT_EQ(g->rows(), 5);
    EXPECT_EQ(g->textMatrix(0, 13), u"外币扣缴所得税额"_s);
    EXPECT_EQ(g->textMatrix(1, 6), u"8"_s);
    // 4000 times 8, shown without the thousands separator that the local window uses.
    EXPECT_EQ(g->textMatrix(1, 7), u"32000.00"_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"lblWBm"_s)->text(), u"美元 USD"_s);
    wj::test::screenshot(*w, u"frmSDSDSWB_f"_s);
}

TEST_P(WithholdingWindowTest, RefusedCharactersAreNeitherTypedNorPasted)
{
    // The digits choose the optional columns: 0 is 完税证字号, 1 is 纳税日期 and 2 is 备注. They must be set
    // before window() fills the grid.
    params.mcTitleStr = u"2"_s;
    auto w = window();
    const int remark = column(*w, u"备注"_s);
    type(*w, 1, remark, u"a'b,c"_s);
    EXPECT_EQ(w->TxtAct()->text(), u"abc"_s);
    // Four refused characters are mixed into the pasted text; d to h are appended to the abc
    // already there.
    QGuiApplication::clipboard()->setText(u"d,e'f|g\"h"_s);
    w->TxtAct()->paste();
    EXPECT_EQ(w->TxtAct()->text(), u"abcdefgh"_s);
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_EQ(stored(u"cRemark"_s, u"0001"_s).toString(), u"abcdefgh"_s);
    w->txtZD()->setFocus();
    keyClicks(w->txtZD(), u"'"_s);
    EXPECT_EQ(w->txtZD()->text(), u"张会计"_s);
}

TEST_P(WithholdingWindowTest, ATextTheStoreRefusesLeavesTheCellAsItWasWithTheStoresMessage)
{
    params.mcTitleStr = u"2"_s;
    auto w = window();
    const int remark = column(*w, u"备注"_s);
    const QString shown = w->grdSDS()->textMatrix(1, remark);
    // With the table renamed the store's write really fails. The grid is already filled by then,
    // so the edit itself can still start.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_SDS RENAME TO WA_SDS_kept"_s));
    type(*w, 1, remark, u"abc"_s);
    // The wording comes from the store, so any text is accepted; title and icon are fixed.
    messages.expect(::testing::_, Answer::Ok).withTitle(kReportTitle).withIcon(Icon::Critical);
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(w->grdSDS()->textMatrix(1, remark), shown);
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_SDS_kept RENAME TO WA_SDS"_s));
}

TEST_P(WithholdingWindowTest, TypedDatesFollowTheDateRules)
{
    params.mcTitleStr = u"1"_s;
    struct Case
    {
        bool foreign;
        QString typed;
        QString shown;
    } cases[] = {
        {false, u"2024/3/5"_s, u"2024-03-05"_s},
        {false, u""_s, u"2024-05-20"_s}, // the business date
        {true, u""_s, u"2026-12-14"_s},  // today
    };
    // Keep the foreign case last: window(true) leaves grade.cMoney in dollars for the windows
    // built after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto w = window(c.foreign);
        const int date = column(*w, u"纳税日期"_s);
        type(*w, 1, date, c.typed);
        keyClick(w->TxtAct(), Qt::Key_Return);
        EXPECT_FALSE(w->isEditing());
        EXPECT_EQ(w->grdSDS()->textMatrix(1, date), c.shown);
        const QString person = w->grdSDS()->textMatrix(1, 0);
        EXPECT_EQ(stored(u"dDate_tax"_s, person).toDate(), QDate::fromString(c.shown, Qt::ISODate));
        // Takes away the rate row that window(true) inserts, so that another foreign case could
        // insert its own.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_currency"_s));
        w->close();
    }
}

TEST_P(WithholdingWindowTest, AnUnreadableDateIsRefusedAndTheEditCancelled)
{
    params.mcTitleStr = u"1"_s;
    auto w = window();
    const int date = column(*w, u"纳税日期"_s);
    type(*w, 1, date, u"5月"_s);
    messages.expect(kBadDateText, Answer::Ok).withTitle(kReportTitle);
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(w->grdSDS()->textMatrix(1, date), QString());
    EXPECT_TRUE(stored(u"dDate_tax"_s, u"0001"_s).isNull());
}

TEST_P(WithholdingWindowTest, TheTotalsRowChangesOnTheScreenOnly)
{
    params.mcTitleStr = u"0"_s;
    auto w = window();
    const int receipt = column(*w, u"完税证字号"_s);
    // Row 4 holds the totals, after the header and three persons. No person stands behind it, so
    // the text has no row of WA_SDS to go to.
    type(*w, 4, receipt, u"X1"_s);
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_EQ(w->grdSDS()->textMatrix(4, receipt), u"X1"_s);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM WA_SDS WHERE cEndTax_num IS NOT NULL"_s).toInt(), 0);
}

TEST_P(WithholdingWindowTest, ATwentyFirstByteCommitsTheFirstTwenty)
{
    params.mcTitleStr = u"2"_s;
    auto w = window();
    const int remark = column(*w, u"备注"_s);
    type(*w, 1, remark, u"备注备注备注备注备注"_s); // 20 bytes
    EXPECT_TRUE(w->isEditing());
    // Ten characters at two bytes each fill the box exactly. One more byte ends the edit by
    // itself: the 20 bytes are stored and the x is left out.
    keyClicks(w->TxtAct(), u"x"_s);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(stored(u"cRemark"_s, u"0001"_s).toString(), u"备注备注备注备注备注"_s);
}

TEST_P(WithholdingWindowTest, TabStaysOnTheLastColumnAndShiftTabOnColumnOne)
{
    params.mcTitleStr = u"02"_s;
    auto w = window();
    const int last = static_cast<int>(w->columns().size()) - 1;
    type(*w, 1, last, u"r"_s);
    // Tab stores the text as Enter does, but from the last column there is no further column to
    // move to.
    keyClick(w->TxtAct(), Qt::Key_Tab);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(w->grdSDS()->col(), last);
    EXPECT_EQ(stored(u"cRemark"_s, u"0001"_s).toString(), u"r"_s);
    w->grdSDS()->setCol(1);
    // Column 1 is the leftmost stop, so column 0 is not entered this way.
    keyClick(w->grdSDS(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w->grdSDS()->col(), 1);
    keyClick(w->grdSDS(), Qt::Key_Tab);
    EXPECT_EQ(w->grdSDS()->col(), 2);
}

TEST_P(WithholdingWindowTest, ClosingMarksTheOpenCategoryAndChecksThePreparer)
{
    // A second category, so that marking more than the open one would show.
    ASSERT_TRUE(seedCategoryTax(db(), u"002"_s, {}).ok());
    auto w = window();
    w->txtZD()->setText(u"别人"_s);
    messages.expect(kPreparerText, Answer::Ok).withTitle(kReportTitle);
    // Closing complains about the strange name and puts the operator's back, writes '0' as
    // cUser_num for category 001, and ends the task. That '0' is what the month dialog turns into
    // the operator's name when it next opens.
    w->close();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->txtZD()->text(), u"张会计"_s);
    EXPECT_EQ(value(u"SELECT cUser_num FROM WA_SDS_p WHERE cWjGradeNum = '001'"_s).toString(), u"0"_s);
    EXPECT_TRUE(value(u"SELECT cUser_num FROM WA_SDS_p WHERE cWjGradeNum = '002'"_s).isNull());
    EXPECT_EQ(tasksEnded, 1);
}

TEST_P(WithholdingWindowTest, ThePopUpCommandsOpenTheColumnChoiceAndTheRateTable)
{
    auto w = window();
    // The commands are called through this base interface rather than through the window's own
    // type.
    shell::TaxReportTarget& target = *w;
    messages.expectDialog(u"frmSDLM_f"_s, [](QDialog& d) {
        wj::test::screenshot(d, u"frmSDLM_f"_s);
        return int(QDialog::Rejected);
    });
    target.mnLM_Click();
    EXPECT_TRUE(messages.verify());
    target.mnSLB_Click();
    EXPECT_EQ(rateTables, 1);
    EXPECT_TRUE(login.gbLocalCur);
    // Its recompute rebuilds the month from the payroll.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_3 = 2000 WHERE cPsn_Num = '0001'"_s));
    // The income of 0001 has dropped to 2000, which the deduction of 2000 in column 5 covers
    // completely, so column 9 falls to 0.00.
    rateRecompute();
    EXPECT_EQ(w->grdSDS()->textMatrix(1, 9), u"0.00"_s);
}

TEST_P(WithholdingWindowTest, TheColumnChoiceRebuildsOrKeepsTheGrid)
{
    auto w = window();
    // A filtered grid: an unchanged choice keeps it as it is.
    ASSERT_FALSE(w->Sds_Calc(u"01"_s));
    // Persons 0001 and 0002: department 01 takes in 0101 below it.
    ASSERT_EQ(w->dataRows(), 2);
    // Runs one visit to the column choice. The dialog and any refusal are queued in the order they
    // appear, before the command starts. All three boxes are set each time, so a call does not
    // depend on earlier ticks.
    const auto choose = [&](QList<int> ticks, const QString& refusal = {}) {
        messages.expectDialog(u"frmSDLM_f"_s, [ticks](QDialog& d) {
            auto& dialog = static_cast<frmSDLM_f&>(d);
            for (int i = 0; i < 3; ++i)
                dialog.lstKX()->item(i)->setCheckState(ticks.contains(i) ? Qt::Checked : Qt::Unchecked);
            dialog.CmdOK_Click();
            return dialog.result();
        });
        if (!refusal.isEmpty())
            messages.expect(refusal, Answer::Ok).withTitle(kReportTitle);
        w->mnLM_Click();
        EXPECT_TRUE(messages.verify());
    };
    // No column was chosen before either, so nothing is rebuilt and the filter survives.
    choose({});
    EXPECT_EQ(w->dataRows(), 2);
    // The ticks give "02" in list order, whatever the order here. The rebuild drops the filter,
    // hence three persons again, and the two columns follow the ten fixed ones, 0 to 9.
    choose({2, 0});
    EXPECT_EQ(params.mcTitleStr, u"02"_s);
    EXPECT_EQ(w->dataRows(), 3);
    EXPECT_EQ(column(*w, u"完税证字号"_s), 10);
    EXPECT_EQ(column(*w, u"备注"_s), 11);
    EXPECT_EQ(w->findChild<QLabel*>(u"lblNum"_s)->text(), u"3"_s);
    // No person row: refused, the choice kept.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData"_s));
    // recompute() finds no payroll, says so and leaves an empty grid, which also switches the
    // locate button off.
    messages.expect(kNoPayrollText, Answer::Ok);
    w->recompute();
    ASSERT_EQ(w->dataRows(), 0);
    EXPECT_FALSE(w->button(u"locate"_s)->isEnabled());
    choose({1}, kNoDataText);
    EXPECT_EQ(params.mcTitleStr, u"02"_s);
}

TEST_P(WithholdingWindowTest, LocateStepsThroughNamesakes)
{
    // With one name for everybody, a search by name hits rows 1, 2 and 3.
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cPsn_Name = '张三'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cPsn_Name = '张三'"_s));
    auto w = window();
    ASSERT_EQ(w->dataRows(), 3);
    messages.expectDialog(u"frmSDRY_f"_s, [](QDialog& d) {
        auto& dialog = static_cast<frmSDRY_f&>(d);
        // Option 1 switches the search from number to name.
        dialog.optRY_Click(1);
        dialog.txtName()->setText(u"张三"_s);
        wj::test::screenshot(d, u"frmSDRY_f"_s);
        dialog.cmdOK_Click();
        return dialog.result();
    });
    w->locate();
    EXPECT_EQ(w->grdSDS()->row(), 1);
    // The first hit is taken at once; the others wait for the timer, which asks before each
    // further step.
    EXPECT_TRUE(w->TimerSD()->isActive());
    messages.expect(kNamesakesText, Answer::Yes).withTitle(kReportTitle);
    // Called by hand instead of waiting for the timer. Each Yes moves on by one namesake, and
    // reaching the last one stops the timer.
    w->TimerSD_Timer();
    EXPECT_EQ(w->grdSDS()->row(), 2);
    messages.expect(kNamesakesText, Answer::Yes);
    w->TimerSD_Timer();
    EXPECT_EQ(w->grdSDS()->row(), 3);
    EXPECT_FALSE(w->TimerSD()->isActive());
    w->TimerSD_Timer(); // nothing left: no third question
    EXPECT_TRUE(messages.verify());
}

TEST_P(WithholdingWindowTest, TheLocateBoxesRefuseCharactersAndExtraBytes)
{
    // A person of the payroll whom the report leaves out, named like the totals row.
    builder->person(u"0005"_s, u"合计"_s, u"02"_s, 1);
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET bTaxBz = 0 WHERE cPsn_Num = '0005'"_s));
    auto w = window();
    frmSDRY_f dialog(*w);
    dialog.show();
    EXPECT_FALSE(dialog.txtName()->isEnabled());
    // The space and the quote are dropped, which leaves ten digits, as much as the box takes; one
    // more digit has no effect.
    keyClicks(dialog.txtNum(), u"12 3'4567890"_s);
    EXPECT_EQ(dialog.txtNum()->text(), u"1234567890"_s);
    keyClicks(dialog.txtNum(), u"1"_s);
    EXPECT_EQ(dialog.txtNum()->text(), u"1234567890"_s);
    // The totals row is never found, not even by its text.
    ASSERT_EQ(w->grdSDS()->textMatrix(4, 1), u"合计"_s);
    dialog.optRY_Click(1);
    EXPECT_FALSE(dialog.txtNum()->isEnabled());
    dialog.txtName()->setText(u"合计"_s);
    // The totals row shows this very text and person 0005 bears the name, yet neither is found:
    // the one is no person and the other is not in the report.
    messages.expect(u"所得税申报表中未找到姓名为 合计 的人"_s, Answer::Ok).withTitle(kReportTitle);
    dialog.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(w->bFound);
    EXPECT_TRUE(w->gLocateRows.isEmpty());
}

TEST_P(WithholdingWindowTest, TheFilterListsAndStaysOpenWhenNothingMatches)
{
    auto w = window();
    frmSDSGL_x dialog(*w);
    dialog.show();
    EXPECT_FALSE(dialog.comDept()->isEnabled());
    EXPECT_EQ(dialog.comTax()->itemText(0), u"0"_s);
    EXPECT_EQ(dialog.comTax()->itemText(1), u"5 %"_s);
    EXPECT_EQ(dialog.comTax()->currentIndex(), 1);
    EXPECT_EQ(dialog.comDept()->currentText(), u"办公室"_s);
    wj::test::screenshot(dialog, u"frmSDSGL_x"_s);
    dialog.chkTax()->click();
    EXPECT_TRUE(dialog.comTax()->isEnabled());
    // Nobody is taxed at 45 %, so the filter matches no row. The dialog then stays open for
    // another try and the grid keeps its three persons.
    dialog.comTax()->setCurrentIndex(dialog.comTax()->findText(u"45 %"_s));
    messages.expect(kNoMatchText, Answer::Ok).withTitle(kNoMatchTitle);
    dialog.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(w->dataRows(), 3);
    // Now by department alone: 办公室 with what lies under it holds persons 0001 and 0002.
    dialog.chkDept()->click();
    dialog.chkTax()->click();
    dialog.cmdOK_Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(w->dataRows(), 2);
    EXPECT_EQ(w->findChild<QLabel*>(u"labName"_s)->text(), u"办公室"_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"lblNum"_s)->text(), u"2"_s);
}

TEST_P(WithholdingWindowTest, ToolbarPressesSwitchItsCaptionsThroughTheTick)
{
    // User settings in INI format go to a temporary folder, which has to be set before the main
    // window is built.
    wj::test::TempDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    ASSERT_TRUE(db().createTable(shell::waAccountTable()));
    // bBank keeps the caption choice: 1 here, and 0 once the captions are switched off.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, bBank) VALUES ('000', 1)"_s));
    shell::MDIMain main(login, login, grade);
    main.setDatabase(&db());
    main.toolbarCaptions().InitTbr();
    // main must outlive the report window that gets this pointer; w is declared later and so is
    // destroyed first.
    mainWindow = &main;
    // The user's side of every pop-up: its name noted, the tick of 文本标识 pressed.
    QStringList shown;
    // Runs instead of a real menu, which would wait for the user. The ASSERT inside leaves only
    // this lambda, not the test.
    main.setPopupRunner([&shown](QMenu& menu, const QPoint&) {
        shown << menu.objectName();
        QAction* tick = menu.findChild<QAction*>(u"mnuBigtbr"_s);
        ASSERT_TRUE(tick);
        tick->trigger();
    });
    auto w = window();
    auto* bar = w->findChild<QToolBar*>(u"Toolbar1"_s);
    ASSERT_TRUE(shell::ClsChangeTbr::hasCaption(bar));
    // Kept for comparison: the grid moves up when the toolbar loses its captions and must come
    // back to exactly this position with them.
    const int gridTop = w->grdSDS()->y();

    // A right press on a button shows the tick's menu; unticked, the captions go.
    press(bar->widgetForAction(w->button(u"Print"_s)), {5, 5}, Qt::RightButton);
    EXPECT_EQ(shown, QStringList{u"popper9"_s});
    EXPECT_FALSE(shell::ClsChangeTbr::hasCaption(bar));
    EXPECT_FALSE(login.gbTbrText);
    EXPECT_EQ(login.gLayout.iTbrOffset, 2105);
    EXPECT_EQ(value(u"SELECT bBank FROM WA_account"_s).toInt(), 0);
    EXPECT_LT(w->grdSDS()->y(), gridTop);
    wj::test::screenshot(*w, u"frmSDSDS_f_plain"_s);

    // The toolbar's context menu event brings no other menu; a left press changes nothing.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, {5, 5}, bar->mapToGlobal(QPoint(5, 5)));
    // A right click can bring this event besides the press, so answering both would open a second
    // menu and turn the tick back.
    QApplication::sendEvent(bar, &menuEvent);
    press(bar, {2, 2}, Qt::LeftButton);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(shell::ClsChangeTbr::hasCaption(bar));

    // Ticked again on the toolbar itself: the captions come back from LoadTbrCap.
    press(bar, {2, 2}, Qt::RightButton);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(w->button(u"Print"_s)->text(), u"打印"_s);
    EXPECT_EQ(w->button(u"exit"_s)->text(), u"退出"_s);
    EXPECT_EQ(login.gLayout.iTbrOffset, 2300);
    EXPECT_EQ(w->grdSDS()->y(), gridTop);
    w->close();
}

TEST_P(WithholdingWindowTest, TheEditBoxFollowsTheCurrentCellAndAHeaderPressCommits)
{
    params.mcTitleStr = u"02"_s;
    auto w = window();
    // Narrow enough that the last column starts outside the view, which the ASSERT below makes
    // sure of.
    w->resize(520, 400);
    w->activateWindow();
    QApplication::processEvents(); // the box gets a real focus
    ui::FlexGrid* g = w->grdSDS();
    const int remark = column(*w, u"备注"_s);
    // The grid counts its header as row 0 and the model does not, so grid row 1 is model row 0.
    const QModelIndex cell = g->model()->index(0, remark);
    g->setRow(1);
    g->setCol(1);
    ASSERT_FALSE(g->viewport()->rect().contains(g->visualRect(cell)));

    // Tab walks into the hidden columns and brings each into view.
    for (int col = 1; col < remark; ++col)
        keyClick(g, Qt::Key_Tab);
    ASSERT_EQ(g->col(), remark);
    EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(cell)));
    // Typing on the grid opens the edit box without Enter, and the character typed is already in
    // it.
    keyClicks(g, u"r"_s);
    ASSERT_TRUE(w->isEditing());
    EXPECT_TRUE(w->TxtAct()->isVisible());
    EXPECT_EQ(w->TxtAct()->geometry(), g->visualRect(cell).adjusted(0, 0, -1, -1));
    ASSERT_TRUE(w->TxtAct()->hasFocus());
    wj::test::screenshot(*w, u"frmSDSDS_f_editing"_s);
    // Enter commits and the current cell stays where it was.
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(g->row(), 1);
    EXPECT_EQ(g->col(), remark);
    EXPECT_EQ(stored(u"cRemark"_s, u"0001"_s).toString(), u"r"_s);

    // Up and Down commit and keep the new current cell in view.
    g->verticalHeader()->setDefaultSectionSize(200);
    // Rows 200 pixels high in a window of 400 push row 3 out of view, so Down has to scroll to it.
    QApplication::processEvents();
    // The edit is on row 1, so the t goes to person 0001. The two Downs end on row 3, which is why
    // the s typed later is stored with 0003.
    keyClicks(g, u"t"_s);
    keyClick(w->TxtAct(), Qt::Key_Down);
    keyClick(w->TxtAct(), Qt::Key_Down);
    EXPECT_EQ(stored(u"cRemark"_s, u"0001"_s).toString(), u"t"_s);
    EXPECT_EQ(g->row(), 3);
    EXPECT_TRUE(g->viewport()->rect().intersects(g->visualRect(g->model()->index(2, remark))));

    // A left press on a header cell commits and drags that column with the drag picture.
    keyClicks(g, u"s"_s);
    ASSERT_TRUE(w->isEditing());
    QHeaderView* header = g->horizontalHeader();
    // The middle of the column left of 备注, well away from the section edges, where a press could
    // start a resize instead.
    const int x = header->sectionViewportPosition(remark - 1) + header->sectionSize(remark - 1) / 2;
    press(header->viewport(), {x, 5}, Qt::LeftButton);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(stored(u"cRemark"_s, u"0003"_s).toString(), u"s"_s);
    EXPECT_EQ(header->viewport()->cursor().pixmap().size(), QSize(32, 32));
    press(header->viewport(), {x, 5}, Qt::LeftButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(header->viewport()->cursor().shape(), Qt::ArrowCursor);
    // Column 1 is not dragged.
    g->horizontalScrollBar()->setValue(0);
    // Measured after scrolling back, since a section's position is relative to the visible part of
    // the header.
    const int name = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
    press(header->viewport(), {name, 5}, Qt::LeftButton);
    EXPECT_EQ(header->viewport()->cursor().shape(), Qt::ArrowCursor);
    press(header->viewport(), {name, 5}, Qt::LeftButton, QEvent::MouseButtonRelease);
}

TEST_P(WithholdingWindowTest, TheRateTablePreviewsItsBracketsAsPrintTableEighteen)
{
    // Only the printex table is needed from the account schema; seedPrintex() fills it next.
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"printex"_s) {
            ASSERT_TRUE(db().createTable(t));
        }
    ASSERT_TRUE(shell::PrintStore::seedPrintex(db()).ok());
    db::SuiteDatabase temp;
    ASSERT_TRUE(temp.open(u":memory:"_s));
    shell::test::RecordingNotifier notes;
    // The run works on db(), temp and notes beyond this call, so they are declared before it and
    // outlive it.
    shell::PrintRun run(
        db(), temp, notes,
        [] {
            return shell::PrintRunInfo{u"张会计"_s, u"演示单位"_s};
        },
        [] { return u"demo"_s; });
    printRun = &run;
    auto w = window();
    // -1 tells a handler that did not run apart from one that counted no preview.
    int previews = -1;
    QString title;
    QStringList bracket;
    QString base;
    // The dialog and its recording print control end with this handler, so what is checked later
    // is copied out here.
    onRateTable = [&](RateTableEnv& e) {
        RateTableUnderTest dialog(std::move(e), w.get());
        dialog.cmdPrt_Click();
        previews = dialog.control.previews;
        EXPECT_EQ(dialog.control.parent, &dialog);
        if (const print::GridAccess* g = dialog.control.objrtpBodyGrid) {
            title = g->textMatrix(0, 0);
            for (int c = 0; c < g->cols(); ++c)
                bracket << g->textMatrix(1, c);
        }
        base = dialog.findChild<QLineEdit*>(u"txtJS"_s)->text();
    };
    w->mnSLB_Click();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(title, u"级次"_s);
    EXPECT_EQ(bracket, (QStringList{u"1"_s, u"0.00"_s, u"500.00"_s, u"5.00"_s, u"0.00"_s}));
    EXPECT_TRUE(notes.notices.isEmpty()) << notes.notices.value(0).text.toStdString();
    // The heading lines of the print went into the scratch database, one row for the one preview.
    const QList<shell::PrintHeaderRow> rows = shell::PrintStore::readHeaderRows(temp);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].str1, u"个人所得税扣缴申报表——税率表"_s);
    EXPECT_TRUE(rows[0].str2.startsWith(u"附加费用："_s));
    EXPECT_EQ(rows[0].str3, u"基数："_s + base + u" 元"_s);
    EXPECT_EQ(rows[0].strtop, u"工资打印标志"_s);
    w->close();
}

TEST_P(WithholdingWindowTest, TheColumnChoiceStepsItsProgressBar)
{
    auto w = window();
    QList<int> steps;
    bool grown = true;
    messages.expectDialog(u"frmSDLM_f"_s, [&](QDialog& d) {
        auto& dialog = static_cast<frmSDLM_f&>(d);
        auto* bar = d.findChild<QProgressBar*>(u"pbLM"_s);
        const int idle = d.height();
        // bar and idle are locals of this callback and so are copied, while steps and grown belong
        // to the test and outlive the dialog. Passing d as context ends the connection with the
        // dialog.
        QObject::connect(bar, &QProgressBar::valueChanged, &d, [&, bar, idle](int v) {
            steps << v;
            grown = grown && bar->isVisibleTo(&d) && d.height() > idle;
            // The second step falls in the middle of the work, while the bar is still on the
            // screen.
            if (steps.size() == 2) {
                wj::test::screenshot(d, u"frmSDLM_f_busy"_s);
            }
        });
        // This tick adds an eleventh column, on which the ten totals steps expected below depend.
        dialog.lstKX()->item(2)->setCheckState(Qt::Checked);
        dialog.CmdOK_Click();
        // CmdOK_Click() returns only after the rebuild, so by now the bar has gone and the dialog
        // has its idle height again.
        EXPECT_FALSE(bar->isVisibleTo(&d));
        EXPECT_EQ(d.height(), idle);
        wj::test::screenshot(d, u"frmSDLM_f_done"_s);
        return dialog.result();
    });
    w->mnLM_Click();
    EXPECT_TRUE(messages.verify());
    // Columns 0, 50, 100; rows 0, 100; the totals of columns 1 to 10 of eleven.
    EXPECT_EQ(steps, (QList<int>{0, 50, 100, 0, 100, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_TRUE(grown) << "the bar shows in the taller window while the rebuild runs";
    EXPECT_EQ(w->grdSDS()->textMatrix(4, 1), u"合计"_s);
    EXPECT_EQ(w->grdSDS()->textMatrix(4, 4), u"19,499.70"_s);
}

// The TEST_P bodies above run only through this instantiation, which supplies their database
// parameter.
WJ_INSTANTIATE_DB_TEST(WithholdingWindowTest);

} // namespace
} // namespace wj::tax::test
