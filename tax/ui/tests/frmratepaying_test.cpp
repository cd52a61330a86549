/*
 * Runs the tax declaration window on a database with three persons and checks its grid, what it
 * writes back and the callbacks it fires. The fixture files persons, payroll and tax rows, then
 * window() fills the grid through Wj_SDS() before showing it. The grid lists persons whose taxable
 * income over the chosen months reaches the threshold, followed by a totals row. Edits, settings
 * and column changes act on the same database, so most effects are checked both on the screen and
 * in the tables.
 */
#include "platform/suite/suiteschema.h"
#include "platform/ui/flexgrid.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"
#include "shell/printrun.h"
#include "shell/tests/printdoubles.h"
#include "tax/tests/declarationfixture.h"
#include "tax/ui/frmratepaying.h"
#include "tax/ui/frmratepayitems.h"
#include "tax/ui/frmratepayset.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using Answer = ScriptedMessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace wj::tax::test {
namespace {

// Sends the key press directly to the widget and returns after it was handled, so the result can
// be checked on the next line. No release follows.
void keyClick(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

using wj::test::screenshot;

// The window with a print control that records instead of printing.
class PrintingRatePaying final : public frmRatePaying
{
public:
    using frmRatePaying::frmRatePaying;
    // The window reaches its print control through this virtual method, so the override is enough
    // to redirect previews and file output to the double.
    print::PrintControl& RTPrn1() override { return control; }
    shell::test::ControlDouble control;
};

// Takes the place of on-screen notices for the print run: the texts are collected, while icon and
// title are dropped.
class Notes final : public shell::Notifier
{
public:
    void notify(const QString& text, Icon, const QString&) override { texts << text; }
    QStringList texts;
};

// 001 and 002 reach the threshold over January to April, 003 does not; the
// business month has tax rows; the columns end with 部门名称 and 备注.
class RatePayingWindowTest : public DeclarationTest
{
protected:
    void SetUp() override
    {
        DeclarationTest::SetUp();
        if (IsSkipped())
            return;
        login.giBizYear = Year;
        login.giBizMonth = Month;
        login.giBizDay = 20;
        login.giAccYear = Year;
        login.giMonth = Month;
        // Differs on purpose from the user name demo given to the window; closing compares the two
        // and puts this one back.
        login.gcOperator = u"张会计"_s;
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"正式工"_s;
        // 002 is filed before 001, so the grid's order cannot be the order in which persons were
        // filed.
        filePerson(u"002"_s, u"李四"_s, u"02"_s);
        filePerson(u"001"_s, u"张三"_s, u"01"_s);
        filePerson(u"003"_s, u"王五"_s, u"01"_s);
        ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cMemo = '外派' WHERE cPsn_Num = '001'"_s));
        for (const auto& [num, name, dept] :
             {std::tuple{u"001"_s, u"张三"_s, u"01"_s}, std::tuple{u"002"_s, u"李四"_s, u"02"_s},
              std::tuple{u"003"_s, u"王五"_s, u"01"_s}}) {
            payrollRow(num, name, 1, dept);
            payrollRow(num, name, Month, dept);
        }
        // The second amount is the taxable income the grid shows, and the last two are the rate
        // and the tax. The threshold is 120000 and is met by an equal amount, so 001 is just in,
        // 002 is above it with 150000 and 003 stays out with 10000.
        taxRow(u"001"_s, u"张三"_s, 1, 122000, 120000, 20, 1000);
        taxRow(u"002"_s, u"李四"_s, 1, 152000, 150000, 30, 1234.5);
        taxRow(u"003"_s, u"王五"_s, 1, 12000, 10000, 10, 100);
        // The business month gets rows with zero amounts. They give a typed remark a row to land
        // in and leave the sums unchanged even when the range is later widened to December.
        for (const QString& num : {u"001"_s, u"002"_s, u"003"_s})
            taxRow(num, QString(), Month, 0, 0, 0, 0);
        // The rows above were written without names; this copies them from the person table by
        // number.
        ASSERT_TRUE(db().execute(u"UPDATE WA_SDS SET cPsn_Name = (SELECT cPsn_Name FROM WA_psn "
                                 "WHERE WA_psn.cPsn_Num = WA_SDS.cPsn_Num) WHERE iSD_month = ?"_s,
                                 {Month}));
        // An empty RateIsSum keeps both columns blank in the totals row. With these two, seven
        // columns are defined, and the grid adds 序号 in front.
        ASSERT_TRUE(db().execute(
            u"INSERT INTO WA_RatePayItems (RateID, RateName, RateTable, RateField, RateIsSum, "
            "RateAlign, RateDefault, RateCheck) VALUES (6, '部门名称', 'department', 'cdepname', "
            "'', '1', '0', '1'), (7, '备注', 'wa_psn', 'cMemo', '', '1', '0', '1')"_s));
        // Ends the range in April, so January's amounts count and the zero rows of May lie outside
        // it.
        setOption(u"bPayEnd"_s, u"4"_s);
    }

    // The window gets plain pointers to the fixture's members and callbacks that capture the
    // fixture, so it must be destroyed before the fixture is.
    std::unique_ptr<frmRatePaying> window(const shell::AuthList& depts = shell::AuthList::all())
    {
        DeclarationEnv env;
        env.db = &db();
        env.login = &login;
        env.grade = &grade;
        env.departments = depts;
        env.userName = u"demo"_s;
        env.endTask = [this] {
            ++tasksEnded;
        };
        env.restoreMenus = [this] {
            ++menusRestored;
        };
        // Records mode and chosen person as one text: a single declaration for 002 gives 0:002, a
        // batch one gives 1:002.
        env.declare = [this](frmRatePaying& w, int mode) {
            declared << u"%1:%2"_s.arg(mode).arg(w.strFocus);
        };
        auto w = std::make_unique<frmRatePaying>(std::move(env));
        w->resize(1000, 420);
        // Fills the grid and runs the month check, so messages from either have to be queued
        // before window() is called.
        w->Wj_SDS();
        w->show();
        return w;
    }

    static QStringList row(frmRatePaying& w, int r)
    {
        QStringList out;
        for (int c = 0; c < w.grdSDS()->cols(); ++c)
            out << w.grdSDS()->textMatrix(r, c);
        return out;
    }

    shell::LoginContext login;
    shell::Grade grade;
    int tasksEnded = 0;
    int menusRestored = 0;
    QStringList declared;
};

TEST_P(RatePayingWindowTest, ShowsThePersonsAndTheTotalsRow)
{
    ScriptedMessageService messages;
    auto w = window();
    EXPECT_EQ(w->windowTitle(), u"纳税所得申报表-(工资类别：正式工)"_s);
    EXPECT_EQ(w->headers(), (QStringList{u"序号"_s, u"税款所属期"_s, u"人员编号"_s, u"人员姓名"_s,
                                         u"应纳税所得额"_s, u"扣缴所得税额"_s, u"部门名称"_s, u"备注"_s}));
    // One header row, two persons and the totals row; 003 is below the threshold.
    ASSERT_EQ(w->grdSDS()->rows(), 4);
    EXPECT_EQ(row(*w, 1), (QStringList{u"1"_s, u"2024"_s, u"001"_s, u"张三"_s, u"120000.00"_s, u"1000.00"_s,
                                       u"办公室"_s, u"外派"_s}));
    EXPECT_EQ(row(*w, 2).value(2), u"002"_s);
    // 120000 + 150000 is 270000 and 1000 + 1234.5 is 2234.50, so 003's amounts are left out of the
    // totals as well. The label 合计 sits in the 人员编号 column.
    EXPECT_EQ(row(*w, 3), (QStringList{QString(), QString(), u"合计"_s, QString(), u"270000.00"_s,
                                       u"2234.50"_s, QString(), QString()}));
    // Counts the persons without the totals row.
    EXPECT_EQ(w->lblNum()->text(), u"2"_s);
    EXPECT_EQ(w->txtZD()->text(), u"demo"_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"lblDate"_s)->text(), u"2024年5月"_s);
    EXPECT_EQ(w->BeginMonth, 1);
    EXPECT_EQ(w->EndMonth, 4);
    EXPECT_EQ(w->grdSDS()->fixedCols(), 2);
    QStringList captions;
    for (const QString& key : {u"Print"_s, u"Preview"_s, u"Export"_s, u"Modify"_s, u"Set"_s, u"locate"_s,
                               u"Declare"_s, u"help"_s, u"exit"_s})
        captions << w->button(key)->text();
    EXPECT_EQ(captions, (QStringList{u"打印"_s, u"预览"_s, u"输出"_s, u"栏目"_s, u"设置"_s, u"定位"_s,
                                     u"申报"_s, u"帮助"_s, u"退出"_s}));
    QStringList menu;
    for (QAction* a : w->declareMenu()->actions())
        menu << a->text();
    EXPECT_EQ(menu, (QStringList{u"单个申报"_s, u"批量申报"_s}));
    screenshot(*w, u"frmRatePaying"_s);
}

TEST_P(RatePayingWindowTest, AnOperatorOfDepartment01SeesOnly01sPersons)
{
    ScriptedMessageService messages;
    auto w = window(shell::AuthList::departments({u"01"_s}));
    // The header, 001 and the totals row. 003 belongs to the same department but misses the
    // threshold, and 002 is in department 02.
    ASSERT_EQ(w->grdSDS()->rows(), 3);
    EXPECT_EQ(row(*w, 1).value(2), u"001"_s);
    // The totals cover just the persons listed, so 002's 150000 is not added.
    EXPECT_EQ(row(*w, 2).value(4), u"120000.00"_s);
}

TEST_P(RatePayingWindowTest, TheMonthCheckDisablesTheCommands)
{
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_SDS WHERE iSD_month = ?"_s, {Month}));
    // Together with the deleted tax rows this makes the month check fail.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = 1 WHERE iMonth = ?"_s, {Month}));
    ScriptedMessageService messages;
    // Queued before window(), since the check runs while the window is being filled.
    messages.expect(u"当前没有工资数据"_s, Answer::Ok).withTitle(u"个人所得税"_s).withIcon(Icon::Information);
    auto w = window();
    EXPECT_TRUE(messages.verify());
    for (const QString& key : {u"Modify"_s, u"Set"_s, u"locate"_s, u"Declare"_s})
        EXPECT_FALSE(w->button(key)->isEnabled()) << key.toStdString();
    // Printing stays available; only the commands that change or use the person list are switched
    // off.
    EXPECT_TRUE(w->button(u"Print"_s)->isEnabled());
    EXPECT_FALSE(w->grdSDS()->isEnabled());
    // Empty rather than 0, as no list was built.
    EXPECT_EQ(w->lblNum()->text(), QString());
}

TEST_P(RatePayingWindowTest, ADoubleClickChoosesThePersonAndStartsNoEdit)
{
    ScriptedMessageService messages;
    auto w = window();
    ui::FlexGrid* g = w->grdSDS();
    // The model does not count the header, so model row 1 is grid row 2, which is person 002.
    const QRect cell = g->visualRect(g->model()->index(1, 2));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(cell.center()),
                    g->viewport()->mapToGlobal(QPointF(cell.center())), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    // An item view receives its mouse events on the viewport, so the event goes there and uses
    // viewport coordinates.
    QApplication::sendEvent(g->viewport(), &dbl);
    EXPECT_EQ(w->strFocus, u"002"_s);
    EXPECT_FALSE(w->isEditing());
    // The menu's order gives the mode: action 0 declares one person, action 1 a batch. Both pass
    // on the person chosen by the double click.
    w->declareMenu()->actions().at(0)->trigger();
    w->declareMenu()->actions().at(1)->trigger();
    EXPECT_EQ(declared, (QStringList{u"0:002"_s, u"1:002"_s}));
}

TEST_P(RatePayingWindowTest, ARemarkTypedGoesToTheTaxRowOfTheBusinessMonth)
{
    ScriptedMessageService messages;
    auto w = window();
    ui::FlexGrid* g = w->grdSDS();
    const int remark = int(w->headers().indexOf(u"备注"_s));
    g->setRow(2);
    g->setCol(remark);
    g->setFocus();
    // A character typed on the grid opens the edit box and becomes its first letter.
    keyClick(g, Qt::Key_A, u"a"_s);
    ASSERT_TRUE(w->isEditing());
    // The bar and the apostrophe are filtered out while the rest is kept, so a|出差' arrives as a出差.
    // The text is what counts here; the key code is unknown for each character.
    for (const QChar c : u"|出差'"_s)
        keyClick(w->TxtAct(), Qt::Key_unknown, QString(c));
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(g->textMatrix(2, remark), u"a出差"_s);
    EXPECT_EQ(
        value(u"SELECT cRemark FROM WA_SDS WHERE cPsn_Num = '002' AND iSD_month = ?"_s, {Month}).toString(),
        u"a出差"_s);
    // January's row of the same person stays untouched, although January is where the amounts on
    // the screen come from.
    EXPECT_TRUE(value(u"SELECT cRemark FROM WA_SDS WHERE cPsn_Num = '002' AND iSD_month = 1"_s).isNull());
    // The totals row changes on the screen only.
    g->setRow(3);
    // The totals row belongs to no person, so there is no tax row to write to.
    keyClick(g, Qt::Key_B, u"b"_s);
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_EQ(g->textMatrix(3, remark), u"b"_s);
    EXPECT_EQ(value(u"SELECT COUNT(*) FROM WA_SDS WHERE cRemark = 'b'"_s).toInt(), 0);
    // Columns other than the three typed ones take no edit.
    g->setCol(4);
    keyClick(g, Qt::Key_C, u"c"_s);
    EXPECT_FALSE(w->isEditing());
}

TEST_P(RatePayingWindowTest, ARemarkTheStoreRefusesLeavesTheCellAsItWasWithTheStoresMessage)
{
    ScriptedMessageService messages;
    auto w = window();
    ui::FlexGrid* g = w->grdSDS();
    const int remark = int(w->headers().indexOf(u"备注"_s));
    // Read before the edit, to be compared with the cell after the refusal.
    const QString shown = g->textMatrix(1, remark);
    // With the table renamed, the update fails in the database itself, so the window meets a real
    // store error.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_SDS RENAME TO WA_SDS_kept"_s));
    // The error text comes from the database and differs between engines, so any text is accepted
    // and only title and icon are fixed.
    messages.expect(::testing::_, Answer::Ok).withTitle(kReportTitle).withIcon(Icon::Critical);
    g->setRow(1);
    g->setCol(remark);
    g->setFocus();
    keyClick(g, Qt::Key_A, u"a"_s);
    ASSERT_TRUE(w->isEditing());
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_TRUE(messages.verify());
    // The box closes even though the write failed; the typed text is dropped and the old one
    // stays.
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(g->textMatrix(1, remark), shown);
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_SDS_kept RENAME TO WA_SDS"_s));
}

// The declaration window shares the withholding window's cell editor: the box comes
// with its cell into view, Enter leaves the current cell where it was, and a press on
// the header commits.
TEST_P(RatePayingWindowTest, TheEditBoxFollowsItsCellAndAHeaderPressCommits)
{
    ScriptedMessageService messages;
    auto w = window();
    // Narrow enough to push the 备注 column out of view; the assertion below makes sure of that, as
    // otherwise the scrolling would not be tested.
    w->resize(360, 300);
    w->activateWindow();
    QApplication::processEvents(); // the box gets a real focus
    ui::FlexGrid* g = w->grdSDS();
    const int remark = int(w->headers().indexOf(u"备注"_s));
    const QModelIndex cell = g->model()->index(1, remark);
    g->setRow(2);
    g->setCol(remark);
    g->setFocus();
    ASSERT_FALSE(g->viewport()->rect().contains(g->visualRect(cell)));
    keyClick(g, Qt::Key_X, u"x"_s);
    ASSERT_TRUE(w->isEditing());
    EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(cell)));
    // One pixel less at the right and at the bottom than the cell. visualRect is in viewport
    // coordinates, so the box has to be placed in those too.
    EXPECT_EQ(w->TxtAct()->geometry(), g->visualRect(cell).adjusted(0, 0, -1, -1));
    ASSERT_TRUE(w->TxtAct()->hasFocus());
    screenshot(*w, u"frmRatePaying_editing"_s);
    keyClick(w->TxtAct(), Qt::Key_Return);
    EXPECT_FALSE(w->isEditing());
    EXPECT_EQ(g->row(), 2);
    EXPECT_EQ(g->col(), remark);
    // The focus returns to the grid, so the next key typed can open the editor again.
    EXPECT_TRUE(g->hasFocus());

    keyClick(g, Qt::Key_Y, u"y"_s);
    ASSERT_TRUE(w->isEditing());
    QHeaderView* header = g->horizontalHeader();
    // The middle of the 备注 section. The viewport position already allows for the scrolling done
    // above, so the point lies in the visible header.
    const QPoint at(header->sectionViewportPosition(remark) + header->sectionSize(remark) / 2, 5);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), header->viewport()->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    // The press alone commits: no Return was sent, yet y is in the cell and in the table, where it
    // replaces x.
    EXPECT_FALSE(w->isEditing());
    EXPECT_FALSE(w->TxtAct()->isVisible());
    EXPECT_EQ(g->textMatrix(2, remark), u"y"_s);
    EXPECT_EQ(
        value(u"SELECT cRemark FROM WA_SDS WHERE cPsn_Num = '002' AND iSD_month = ?"_s, {Month}).toString(),
        u"y"_s);
}

TEST_P(RatePayingWindowTest, ColumnsMoveExceptTheFirstTwoAfter序号)
{
    ScriptedMessageService messages;
    auto w = window();
    // Column 1 is one of the two that may not leave their place.
    EXPECT_FALSE(w->moveColumn(1, 4));
    // The target counts as well: column 5 could move, but not into place 2, which would displace
    // 人员编号.
    EXPECT_FALSE(w->moveColumn(5, 2));
    // 备注 goes from the last place to 3 and shifts 人员姓名 and the columns after it one place to the
    // right.
    EXPECT_TRUE(w->moveColumn(7, 3));
    EXPECT_EQ(w->headers().mid(0, 5),
              (QStringList{u"序号"_s, u"税款所属期"_s, u"人员编号"_s, u"备注"_s, u"人员姓名"_s}));
    EXPECT_EQ(row(*w, 1).value(3), u"外派"_s);
    // The totals label stays with 人员编号, which did not move.
    EXPECT_EQ(row(*w, 3).value(2), u"合计"_s);
}

TEST_P(RatePayingWindowTest, ClosingPutsTheOperatorBackMarksTheTaxWindowsAndEndsTheTask)
{
    ScriptedMessageService messages;
    // Raised by the close, not by opening: the window holds demo as preparer while the operator is
    // 张会计.
    messages.expect(u"制单人名与当前操作员名不一致，将使用当前操作员。"_s, Answer::Ok)
        .withTitle(u"个人所得税"_s)
        .withIcon(Icon::Information);
    auto w = window();
    w->close();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->txtZD()->text(), u"张会计"_s);
    // Closing also leaves 0 as the user in the record of this wage category.
    EXPECT_EQ(value(u"SELECT cUser_num FROM WA_SDS_p WHERE cWjGradeNum = '001'"_s).toString(), u"0"_s);
    EXPECT_EQ(tasksEnded, 1);
    EXPECT_EQ(menusRestored, 1);
}

TEST_P(RatePayingWindowTest, TheSettingsDialogWritesAndRebuilds)
{
    ScriptedMessageService messages;
    auto w = window();
    // The dialog is modal, so the steps run inside this callback while the trigger below waits.
    // The cast relies on the dialog name matching its class.
    messages.expectDialog(u"frmRatePaySet"_s, [&](QDialog& d) {
        auto& set = static_cast<frmRatePaySet&>(d);
        EXPECT_EQ(set.windowTitle(), u"设置"_s);
        EXPECT_EQ(set.txtBegin()->text(), u"1"_s);
        EXPECT_EQ(set.txtEnd()->text(), u"4"_s);
        // The box counts in units of 10000, so 12 stands for the threshold of 120000.
        EXPECT_EQ(set.txtMax()->text(), u"12"_s);
        EXPECT_EQ(set.Combo1()->currentText(), u"应纳税所得额"_s);
        EXPECT_EQ(set.Combo3()->currentText(), u"wa_sds.yIncomForTax"_s);
        // Combo3 carries the field belonging to Combo1's caption and is hidden. isVisibleTo asks
        // about the box itself, whether or not the dialog is on the screen.
        EXPECT_FALSE(set.Combo3()->isVisibleTo(&set));
        screenshot(set, u"frmRatePaySet"_s);
        // A month out of range goes back after its message.
        set.txtEnd()->setText(u"13"_s);
        // setText does not emit textEdited, so the signal is sent by hand to make the range check
        // run.
        Q_EMIT set.txtEnd()->textEdited(u"13"_s);
        EXPECT_EQ(set.txtEnd()->text(), u"12"_s);
        // The same column twice is refused and nothing is written.
        set.Combo2()->setCurrentIndex(set.Combo1()->currentIndex());
        set.cmdOk_Click();
        // Still 4, although the box already holds 12: a refused OK writes none of the settings.
        EXPECT_EQ(declStore->GetPaySetText(u"bPayEnd"_s).valueOr({}), u"4"_s);
        // Another column than Combo1's, so the second OK gets through.
        set.Combo2()->setCurrentIndex(4);
        set.txtMax()->setText(u"13"_s);
        set.cmdOk_Click();
        return d.result();
    });
    // The month message comes first and the one about equal columns second, in the order of the
    // steps above.
    messages.expect(u"输入的月份不合法!"_s, Answer::Ok).withTitle(u"工资管理"_s);
    messages.expect(u"项目设置不能一样!"_s, Answer::Ok).withTitle(u"工资管理"_s);
    w->button(u"Set"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // 13 in the box is stored as 13 × 10000 = 130000.
    EXPECT_EQ(declStore->GetPaySetText(u"bPayMaxMoney"_s).valueOr({}), u"130000"_s);
    EXPECT_EQ(declStore->GetPaySetText(u"bPayEnd"_s).valueOr({}), u"12"_s);
    // Rebuilt: 001's 120000 is below the new threshold.
    ASSERT_EQ(w->grdSDS()->rows(), 3);
    EXPECT_EQ(row(*w, 1).value(2), u"002"_s);
    EXPECT_EQ(w->EndMonth, 12);
}

TEST_P(RatePayingWindowTest, TheColumnSettingsSaveAndRefillFromTheMarkedRows)
{
    ScriptedMessageService messages;
    auto w = window();
    // A name the refill has to replace: demo is expected again at the end.
    w->txtZD()->setText(u"某人"_s);
    messages.expectDialog(u"frmRatePayItems"_s, [&](QDialog& d) {
        auto& items = static_cast<frmRatePayItems&>(d);
        QTableWidget* g = items.SuperGrid1();
        EXPECT_EQ(items.windowTitle(), u"栏目设置"_s);
        // The five default columns and the two added by the fixture; 序号 is not in this list.
        EXPECT_EQ(g->rowCount(), 7);
        EXPECT_EQ(g->item(6, 1)->text(), u"备注"_s);
        EXPECT_EQ(g->item(6, 3)->text(), u"Y"_s);
        EXPECT_TRUE(g->isColumnHidden(4));
        // Add leaves the list unsaved: OK asks for a save first.
        items.addRow();
        // Only the caption is set. The field iRate_tax found in the table at the end was looked up
        // from it when saving.
        g->item(7, 1)->setText(u"税率"_s);
        items.cmdOk_Click();
        // A default column stays.
        g->setCurrentCell(3, 1);
        // Row 3 is 应纳税所得额, a default column, so the count stays at 8 with the new row.
        items.deleteRow();
        items.SaveItemRows();
        EXPECT_TRUE(items.IsSave());
        EXPECT_EQ(g->rowCount(), 8);
        screenshot(items, u"frmRatePayItems"_s);
        // 人员姓名 and 备注 unmarked: the refill shows the rest.
        for (int r : {2, 6}) {
            // Changed in the rows behind the grid after the save, so the list still counts as
            // saved and OK goes through without asking again.
            items.logic().rows()[r].show.clear();
        }
        items.cmdOk_Click();
        return d.result();
    });
    messages.expect(u"请首先保存列表！"_s, Answer::Ok).withTitle(u"个人纳税所得申报"_s);
    messages.expect(u"默认显示列不容许删除！"_s, Answer::Ok).withTitle(u"个人纳税所得申报"_s);
    messages.expect(u"保存成功！"_s, Answer::Ok).withIcon(Icon::None);
    w->button(u"Modify"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->headers(), (QStringList{u"序号"_s, u"税款所属期"_s, u"人员编号"_s, u"应纳税所得额"_s,
                                         u"扣缴所得税额"_s, u"部门名称"_s, u"税率"_s}));
    EXPECT_EQ(row(*w, 2), (QStringList{u"2"_s, u"2024"_s, u"002"_s, u"150000.00"_s, u"1234.50"_s, u"车间"_s,
                                       u"30.00"_s}));
    // A rate is not summed, so the totals row has no 税率.
    EXPECT_EQ(row(*w, 3).value(6), QString());
    EXPECT_EQ(w->grdSDS()->fixedCols(), 1);
    EXPECT_EQ(w->txtZD()->text(), u"demo"_s);
    EXPECT_EQ(value(u"SELECT RateField FROM WA_RatePayItems WHERE RateID = 8"_s).toString(), u"iRate_tax"_s);
    screenshot(*w, u"frmRatePaying_refilled"_s);
}

TEST_P(RatePayingWindowTest, PrintPreviewAndOutputUseTable15AndThePreparer)
{
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"printex"_s) {
            // The print settings table is not part of this fixture's tables, so it is created from
            // the suite's own definition and then seeded.
            ASSERT_TRUE(db().createTable(t));
        }
    ASSERT_OK(shell::PrintStore::seedPrintex(db()));
    // Receives the header data of a print run, apart from the account database.
    db::SuiteDatabase temp;
    ASSERT_TRUE(temp.open(u":memory:"_s));
    Notes notes;
    shell::PrintRun print(
        db(), temp, notes,
        [this] {
            // The operator is read when the print run asks, so a preparer put into the login for
            // the length of one print reaches the header.
            return shell::PrintRunInfo{login.gcOperator, u"演示单位"_s};
        },
        [] { return u"demo"_s; });
    ScriptedMessageService messages;
    // The commands may raise messages that do not matter here; each is cancelled instead of
    // failing the test.
    messages.allowUnexpectedMessages(Answer::Cancel);
    DeclarationEnv env;
    env.db = &db();
    env.login = &login;
    env.grade = &grade;
    env.userName = u"demo"_s;
    env.print = &print;
    // Built by hand because it needs the recording control and the print run. It is declared after
    // the print run it points to and so is destroyed first.
    PrintingRatePaying w(std::move(env));
    w.Wj_SDS();
    w.txtZD()->setText(u"王出纳"_s);
    for (const QString& key : {u"Print"_s, u"Preview"_s, u"Export"_s}) {
        SCOPED_TRACE(key.toStdString());
        w.button(key)->trigger();
        EXPECT_EQ(print.service.giPrnTableNum, 15);
        const QList<shell::PrintHeaderRow> rows = shell::PrintStore::readHeaderRows(temp);
        // One row after each of the three commands: a new print replaces the header row of the one
        // before.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].strtop, u"工资打印标志"_s);
        EXPECT_EQ(rows[0].psn, u"人数：2"_s);
        EXPECT_EQ(rows[0].sdate, u"2024年5月"_s);
        EXPECT_EQ(rows[0].dep, u"部门名称："_s);
        EXPECT_TRUE(rows[0].p_n.contains(u"王出纳"_s)) << rows[0].p_n.toStdString();
        // The operator is back after each print.
        EXPECT_EQ(login.gcOperator, u"张会计"_s);
    }
    // Of the three commands only Preview makes a preview.
    EXPECT_EQ(w.control.previews, 1);
    EXPECT_FALSE(w.control.fileCalls.isEmpty());
}

WJ_INSTANTIATE_DB_TEST(RatePayingWindowTest);

} // namespace
} // namespace wj::tax::test
