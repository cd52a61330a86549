#include "payroll/ui/frmmainwjbd_c.h"
#include "payroll/ui/payrollinstall.h"
#include "payroll/ui/tests/stepgate.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/printrun.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/taskcls.h"
#include "shell/ui/windowhelpers.h"
#include "shell/ui/frmmessage.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/pdftext.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"
#include "testsupport/typing.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace wj::payroll {
namespace {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

class NoTasks : public shell::TaskGate
{
public:
    bool TaskBegin(const QString&) override { return true; }
    bool TaskEnd(const QString& id) override
    {
        ended << id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList ended;
};

void press(QWidget* target, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &event);
}

// Types a text into whatever has the key focus of the window: the grid first, then the editor.
void type(frmMainWjBD_c& w, const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = w.Text1()->isVisible() ? static_cast<QWidget*>(w.Text1()) : w.wjbFlex();
        press(target, c.unicode() == u' ' ? Qt::Key_Space : Qt::Key_unknown, QString(c));
    }
}

class ChangeWindowTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        builder = std::make_unique<test::PayrollMonthBuilder>(db());
        auto& b = *builder;
        b.category(u"001"_s, u"在职人员"_s).month(2024, 3).lastClosed(2024, 2);
        b.department(u"01"_s, u"办公室"_s).personCategory(1, u"工人"_s);
        b.number(u"基本工资"_s, 2).text(u"备注"_s, 20).number(u"奖金"_s, 2);
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1234.5}});
        b.person(u"0002"_s, u"李四"_s, u"01"_s, 1, {{u"奖金"_s, 10}});
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"在职人员"_s;
        grade.iLastMonth = 2;
        grade.iLastYear = 2024;
        login.giAccYear = 2024;
        login.giMonth = 3;
        login.giBizMonth = 3;
    }

    // The category's last closed month, where the window reads it and in the copy it is handed.
    void closeThrough(int month, int year = 2024)
    {
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = ?, iLastYear = ? WHERE cWjGradeNum = '001'"_s,
                                 {month, year}));
        grade.iLastMonth = month;
        grade.iLastYear = year;
    }

    std::unique_ptr<frmMainWjBD_c> window(CellWriter::RetryDecider retry = {})
    {
        frmMainWjBD_c::Services s;
        s.db = &db();
        s.grade = &grade;
        s.login = &login;
        s.tasks = &tasks;
        s.retry = std::move(retry);
        auto w = std::make_unique<frmMainWjBD_c>(std::move(s));
        w->resize(900, 500);
        EXPECT_TRUE(w->load());
        w->show();
        return w;
    }

    QVariant stored(const QString& item, const QString& person)
    {
        return db().scalar(u"SELECT "_s + db::ident::itemColumn(builder->itemId(item))
                               + u" FROM WA_WjData WHERE cPsn_Num = ?"_s,
                           {person})
            .valueOr();
    }

    // Puts the current cell on a data row (1-based) and an item column.
    static void go(frmMainWjBD_c& w, int row, const QString& caption)
    {
        w.wjbFlex()->setRow(row);
        w.wjbFlex()->setCol(w.gridModel().ColumnOfCaption(caption));
    }

    std::unique_ptr<test::PayrollMonthBuilder> builder;
    shell::Grade grade;
    shell::LoginContext login;
    NoTasks tasks;
    test::ScriptedMessageService messages;
};

TEST_P(ChangeWindowTest, OpensWithItsControlsTextsAndCurrentCell)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), u"工资变动-(工资类别：在职人员)"_s);
    ui::FlexGrid* grid = w->wjbFlex();
    EXPECT_EQ(grid->textMatrix(0, 5), u"应发合计"_s);
    EXPECT_EQ(grid->textMatrix(1, w->gridModel().ColumnOfCaption(u"基本工资"_s)), u"1,234.50"_s);
    EXPECT_EQ(grid->row(), 1);
    EXPECT_EQ(grid->col(), 5);
    EXPECT_EQ(grid->colWidth(4), 0);
    EXPECT_EQ(grid->frozenCols(), 5);
    EXPECT_TRUE(grid->focusRect());
    EXPECT_EQ(w->findChild<QLabel*>(u"lblPrnNum"_s)->text(), u"总人数：2"_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"lblCurNum"_s)->text(), u"当前人数：2"_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"lblMonth"_s)->text(), u"当前月份：3 月"_s);
    EXPECT_EQ(w->stateText(), u"当前状态：查询"_s);
    EXPECT_FALSE(w->findChild<QWidget*>(u"Picture2"_s)->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>(u"StatusBar1"_s)->isVisible());
    auto* combo = w->findChild<QComboBox*>(u"Combo1"_s);
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->itemText(0), u"所有项目"_s);
    EXPECT_EQ(combo->itemText(combo->count() - 1), u"<过滤设置>"_s);
    // Printing works in any mode; the page edit needs formulas, which this category lacks.
    auto* toolbar = w->findChild<QToolBar*>(u"Toolbar1"_s);
    EXPECT_TRUE(toolbar->findChild<QAction*>(u"print"_s)->isEnabled());
    EXPECT_FALSE(toolbar->findChild<QAction*>(u"DataInput"_s)->isEnabled());
    // Nothing saved: closing asks nothing and gives the task back.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(tasks.ended, QStringList{u"WA0302"_s});
}

// Ten-digit person numbers are shown whole: the number column gives way to
// them, the other person columns keep their width.
TEST_P(ChangeWindowTest, TenDigitPersonNumbersAreShownWhole)
{
    for (const QString& table : {u"WA_Psn"_s, u"WA_WjData"_s})
        ASSERT_TRUE(db().execute(u"UPDATE "_s + table + u" SET cPsn_Num = '202500' || cPsn_Num"_s));
    grade.iPsn_len = 10;
    auto w = window();
    ui::FlexGrid* grid = w->wjbFlex();
    ASSERT_EQ(grid->textMatrix(1, 0), u"2025000001"_s);
    const QVariant font = grid->model()->data(grid->model()->index(0, 0), Qt::FontRole);
    const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : grid->font());
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    EXPECT_LE(metrics.horizontalAdvance(u"2025000001"_s) + 2 * margin, grid->columnWidth(0));
    EXPECT_GE(grid->colWidth(0), 1200);
    EXPECT_EQ(grid->colWidth(1), 1200);
    EXPECT_EQ(grid->frozenView()->columnWidth(0), grid->columnWidth(0)) << "the frozen part follows";
    test::screenshot(*w, u"frmmainwjbd_c_ten_digits"_s);
    messages.allowUnexpectedMessages(MessageService::Answer::No);
}

TEST_P(ChangeWindowTest, TheModePanelTellsEditFromView)
{
    struct Case
    {
        int lastMonth;
        int lastYear;
        QString mode;
    };
    for (const Case& c : {Case{2, 2024, u"状态[ 修改 ]"_s}, Case{3, 2024, u"状态[ 浏览 ]"_s},
                          Case{1, 2023, u"状态[ 浏览 ]"_s}}) {
        ASSERT_NO_FATAL_FAILURE(closeThrough(c.lastMonth, c.lastYear));
        auto w = window();
        const QList<QLabel*> panels = w->findChild<QStatusBar*>(u"StatusBar1"_s)->findChildren<QLabel*>();
        ASSERT_EQ(panels.size(), 5);
        EXPECT_EQ(panels[4]->text(), c.mode);
        EXPECT_EQ(panels[1]->text(), u"总人数：2"_s);
    }
}

TEST_P(ChangeWindowTest, TypingAndEnterSavesTheCell)
{
    auto w = window();
    go(*w, 2, u"基本工资"_s);
    type(*w, u"1234.5"_s);
    EXPECT_EQ(w->stateText(), u"当前状态：修改"_s);
    press(w->Text1(), Qt::Key_Return);
    EXPECT_FALSE(w->Text1()->isVisible());
    EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0002"_s).toDouble(), 1234.5);
    EXPECT_EQ(w->gridModel().text(1, w->gridModel().ColumnOfCaption(u"基本工资"_s)), u"1,234.50"_s);
    EXPECT_TRUE(w->changed());
    EXPECT_EQ(w->editedRow(), 2);
    EXPECT_EQ(w->stateText(), u"当前状态：查询"_s);
    // Enter moved on like Tab.
    EXPECT_EQ(w->wjbFlex()->textMatrix(0, w->wjbFlex()->col()), u"备注"_s);
}

// A saved cell takes the month's marks; the main window's status bar tells
// the clerk to calculate and sum again.
TEST_P(ChangeWindowTest, ASavedCellThatTookTheMarksIsToldInTheStatusBar)
{
    test::TempDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    shell::MDIMain main(login, login, grade);
    main.resize(900, 500);
    main.statusBar()->showMessage(u"就绪"_s);
    // As the module run listens on its connection.
    shell::tellMarksTakenInStatusBar(db(), &main);
    // The main window's frame owns the window from here.
    frmMainWjBD_c& w = *window().release();
    main.addChildWindow(&w)->showMaximized();
    main.show();
    ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
    ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
    ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
    go(w, 2, u"基本工资"_s);
    type(w, u"88"_s);
    press(w.Text1(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0002"_s).toDouble(), 88);
    EXPECT_FALSE(shell::ReadMonthMarks(db(), u"001"_s, 3).valueOr().calculated);
    EXPECT_EQ(main.statusBar()->currentMessage(), u"工资数据已改变，本月须重新进行工资计算和汇总。"_s);
    test::screenshot(main, u"frmmainwjbd_c_marks_cleared"_s);
    messages.allowUnexpectedMessages(MessageService::Answer::No);
}

TEST_P(ChangeWindowTest, EditCases)
{
    struct Case
    {
        const char* name;
        int row;
        QString caption;
        QString typed; // typed on the grid, then the final key
        int finalKey;
        QString cell;     // shown afterwards
        QVariant stored;  // of person 0001 or 0002 (row)
    };
    // One database for all cases, so Esc comes before the cell is cleared.
    const Case cases[] = {
        {"Esc changes nothing", 1, u"基本工资"_s, u"99"_s, Qt::Key_Escape, u"1,234.50"_s, 1234.5},
        {"a digit after the sign is kept, a sign after a digit refused", 1, u"奖金"_s, u"-5-"_s, Qt::Key_Return,
         u"-5.00"_s, -5.0},
        {"two points and a third decimal are refused", 2, u"奖金"_s, u"1.2.34"_s, Qt::Key_Tab, u"1.23"_s, 1.23},
        {"a cleared number is stored 0 and shown empty", 1, u"基本工资"_s, u"."_s, Qt::Key_Return, QString(), 0.0},
        {"an apostrophe never reaches a text", 2, u"备注"_s, u"it's"_s, Qt::Key_Down, u"its"_s, u"its"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = window();
        go(*w, c.row, c.caption);
        type(*w, c.typed);
        press(w->Text1(), c.finalKey);
        const int col = w->gridModel().ColumnOfCaption(c.caption);
        EXPECT_EQ(w->gridModel().text(c.row - 1, col), c.cell);
        const QVariant v = stored(c.caption, c.row == 1 ? u"0001"_s : u"0002"_s);
        if (c.stored.typeId() == QMetaType::QString)
            EXPECT_EQ(v.toString(), c.stored.toString());
        else
            EXPECT_DOUBLE_EQ(v.toDouble(), c.stored.toDouble());
    }
}

TEST_P(ChangeWindowTest, FixedColumnsViewModeAndTheSummaryCategoryOpenNoEditor)
{
    struct Case
    {
        const char* name;
        int lastMonth;
        QString category;
        QString caption;
    };
    for (const Case& c : {Case{"fixed caption", 2, u"001"_s, u"应发合计"_s}, Case{"view mode", 3, u"001"_s, u"奖金"_s},
                          Case{"summary category", 2, u"998"_s, u"奖金"_s}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(closeThrough(c.lastMonth));
        grade.cWjGradeNum = c.category;
        if (c.category == u"998"_s) {
            builder->category(u"998"_s).department(u"01"_s, u"办公室"_s);
            builder->person(u"0009"_s, u"某某"_s, u"01"_s, 1);
            ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES ('998', ?, 9)"_s,
                                     {builder->itemId(u"奖金"_s)}));
        }
        messages.allowUnexpectedMessages(MessageService::Answer::Ok);
        auto w = window();
        go(*w, 1, c.caption);
        type(*w, u"5"_s);
        EXPECT_FALSE(w->Text1()->isVisible());
        press(w->wjbFlex(), Qt::Key_Space, u" "_s);
        EXPECT_FALSE(w->Text1()->isVisible());
        const QRect cell = w->wjbFlex()->visualRect(w->gridModel().index(0, w->wjbFlex()->col()));
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(cell.center()), w->wjbFlex()->viewport()->mapToGlobal(QPointF(cell.center())),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->wjbFlex()->viewport(), &dbl);
        EXPECT_FALSE(w->Text1()->isVisible());
        ASSERT_NO_FATAL_FAILURE(closeThrough(2));
        grade.cWjGradeNum = u"001"_s;
    }
}

TEST_P(ChangeWindowTest, EnterOnTheLastColumnOfTheLastRowKeepsTheRow)
{
    auto w = window();
    const int last = w->gridModel().columnCount() - 1;
    w->wjbFlex()->setRow(2);
    w->wjbFlex()->setCol(last);
    press(w->wjbFlex(), Qt::Key_Return);
    EXPECT_EQ(w->wjbFlex()->row(), 2);
    // The first editable column: past 应发合计, 扣款合计, 实发合计.
    EXPECT_EQ(w->wjbFlex()->textMatrix(0, w->wjbFlex()->col()), u"基本工资"_s);
    // Shift+Tab never goes into the person columns.
    press(w->wjbFlex(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
    press(w->wjbFlex(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
    press(w->wjbFlex(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
    press(w->wjbFlex(), Qt::Key_Backtab, {}, Qt::ShiftModifier);
    EXPECT_EQ(w->wjbFlex()->col(), 5);
}

// The window is open in edit mode when the other workstation does its step;
// the typed amount is refused with the reason, the cell shows what is stored,
// and a month closed elsewhere turns the window into a view of it.
TEST_P(ChangeWindowTest, ASaveThatAStepElsewhereRefusesSaysWhyAndRestoresTheCell)
{
    const struct
    {
        const char* what;
        QString step;
        QString told;
        QString mode;
        double stays = 1234.5; // 0001's 基本工资 afterwards
    } cases[] = {
        {"pay stopped", u"UPDATE WA_WjData SET bDCBZ = 1 WHERE cPsn_Num = '0001'"_s,
         u"该人员本月已停发或调出，不能修改！"_s, u"状态[ 修改 ]"_s},
        {"month closed", u"UPDATE WA_account SET iLastMonth = 3 WHERE cWjGradeNum = '001'"_s,
         u"本月已做月结，不能重复处理。"_s, u"状态[ 浏览 ]"_s},
        // Last: no row comes back.
        {"person deleted", u"DELETE FROM WA_WjData WHERE cPsn_Num = '0001'"_s, u"该人员已被删除，不能修改！"_s,
         u"状态[ 修改 ]"_s, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = window();
        db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        ASSERT_TRUE(other.execute(c.step));
        messages.expect(c.told, MessageService::Answer::Ok).withIcon(MessageService::Icon::Critical);
        go(*w, 1, u"基本工资"_s);
        type(*w, u"700"_s);
        press(w->Text1(), Qt::Key_Return);
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(w->gridModel().text(0, w->gridModel().ColumnOfCaption(u"基本工资"_s)), u"1,234.50"_s);
        EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0001"_s).toDouble(), c.stays);
        EXPECT_FALSE(w->changed());
        const QList<QLabel*> panels = w->findChild<QStatusBar*>(u"StatusBar1"_s)->findChildren<QLabel*>();
        ASSERT_EQ(panels.size(), 5);
        EXPECT_EQ(panels[4]->text(), c.mode);
        test::screenshot(*w, u"frmmainwjbd_c_refused_"_s + QString::fromUtf8(c.what).replace(u' ', u'_'));
        messages.allowUnexpectedMessages(MessageService::Answer::No);
        w->close();
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = 0"_s));
        ASSERT_NO_FATAL_FAILURE(closeThrough(2));
    }
}

TEST_P(ChangeWindowTest, ALockedRowAsksAndCancelRestoresTheCell)
{
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    db::Transaction hold(other);
    ASSERT_TRUE(other.execute(u"UPDATE WA_WjData SET cPreDeptNum = '01' WHERE cPsn_Num = '0001'"_s));

    shell::RetryOnLock retry;
    auto w = window([&retry](db::ErrorClass cls, const QString& reason) {
        return retry(cls, reason) != shell::LockDecision::GiveUp;
    });
    // One lock wait, then the module's words; the database's text stays out of the message.
    messages.expect(u"数据正被其他工作站使用，请稍后再试。"_s, MessageService::Answer::Cancel)
        .buttons = MessageService::Buttons::RetryCancel;
    go(*w, 1, u"基本工资"_s);
    type(*w, u"77"_s);
    press(w->Text1(), Qt::Key_Return);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->gridModel().text(0, w->gridModel().ColumnOfCaption(u"基本工资"_s)), u"1,234.50"_s);
    EXPECT_FALSE(w->changed());
    EXPECT_TRUE(w->pending());
    hold.rollback();
    EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0001"_s).toDouble(), 1234.5);
}

TEST_P(ChangeWindowTest, AnEmptyClosedMonthSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(closeThrough(4));
    login.giMonth = 4;
    messages.expect(u"  没有该月份数据  "_s, MessageService::Answer::Ok);
    auto w = window();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->gridModel().rowCount(), 0);
    EXPECT_FALSE(w->wjbFlex()->focusRect());
}

TEST_P(ChangeWindowTest, ALoadFailureShowsTheReasonAndReleasesTheTask)
{
    ASSERT_TRUE(db().dropTable(u"WA_grade"_s));
    messages.expect(::testing::_, MessageService::Answer::Ok).icon = MessageService::Icon::Critical;
    frmMainWjBD_c::Services s;
    s.db = &db();
    s.grade = &grade;
    s.login = &login;
    s.tasks = &tasks;
    frmMainWjBD_c w(std::move(s));
    EXPECT_FALSE(w.load());
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(tasks.ended, QStringList{u"WA0302"_s});
}

WJ_INSTANTIATE_DB_TEST(ChangeWindowTest);

// The whole way on the demo account: 工资变动 from the portal, a cell edited,
// the window opened again.
class ChangeWindowDemoTest : public test::PortalTest
{
protected:
    static inline const QString kClosingQuestion =
        u"数据发生变动后请进行工资计算和汇总，否则工资\r\r数据可能不正确！  是否进行工资计算和汇总 ？ "_s;

    // Category 001 of the demo account in March 2024 with two persons.
    void makeAccount()
    {
        db::SuiteDatabase account;
        ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
        test::PayrollMonthBuilder b(account);
        b.category(u"001"_s, u"测试单位"_s).month(2024, 3).lastClosed(2024, 2);
        ASSERT_TRUE(account.execute(
            u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum = '001'"_s, {QDate(2024, 1, 1)}));
        b.department(u"0101"_s, u"财务科"_s).personCategory(1, u"职员"_s).number(u"基本工资"_s, 2).text(u"备注"_s);
        b.person(u"0001"_s, u"王小明"_s, u"0101"_s, 1, {{u"基本工资"_s, 3200}});
        b.person(u"0002"_s, u"赵丽"_s, u"0101"_s, 1, {{u"基本工资"_s, 4100.5}, {u"备注"_s, u"新入职"_s}});
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
    }
    // The module started on the account, its main window shown.
    void start(shell::ModuleRun& run, const QString& workstation = {})
    {
        run.setTempFolder(m_temp.path());
        if (!workstation.isEmpty())
            run.setWorkstation(workstation);
        installPayrollWindows(run.registries());
        ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
        run.mainWindow()->resize(1000, 600);
        run.mainWindow()->show();
    }
    // 工资变动 from the portal, through its wait message.
    frmMainWjBD_c* openWindow(shell::ModuleRun& run)
    {
        messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
            static_cast<shell::frmMessage&>(d).t1_Timer();
            return int(QDialog::Accepted);
        });
        run.CallFunction(u"WA0302"_s);
        EXPECT_TRUE(messages.verify());
        return run.mainWindow()->findChild<frmMainWjBD_c*>();
    }
    // The desktop behind the windows, where a window sent behind it is lost.
    static void showDesktop(shell::ModuleRun& run)
    {
        if (!run.mainWindow()->desktopVisible())
            run.mainWindow()->menuAction(u"mnuDiskTopDisp"_s)->trigger();
    }
    // 退出; after a save it asks whether to calculate and sum, answered No.
    void exitWindow(frmMainWjBD_c* w, bool saved)
    {
        if (saved)
            messages.expect(kClosingQuestion, MessageService::Answer::No);
        w->findChild<QAction*>(u"exit"_s)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(messages.verify());
    }
    static void editPay(frmMainWjBD_c* w, int row, const QString& value)
    {
        w->wjbFlex()->setRow(row + 1);
        w->wjbFlex()->setCol(w->gridModel().ColumnOfCaption(u"基本工资"_s));
        type(*w, value);
        press(w->Text1(), Qt::Key_Return);
    }

    test::ScriptedMessageService messages;

private:
    test::TempDir m_temp;
};

// The portal's menu as the module leaves it.
class PortalMenu final : public shell::MenuMirror
{
public:
    void SetMenuVisible(const QString& functionId, bool enabled) override { enabledIds[functionId] = enabled; }
    QHash<QString, bool> enabledIds;
};

TEST_P(ChangeWindowDemoTest, AfterTheModuleExitsThePortalCommandsAreGreyedAndReachNothing)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    PortalMenu portal;
    run.SetFrmProxy(&portal);
    ASSERT_NO_FATAL_FAILURE(start(run));
    ASSERT_TRUE(portal.enabledIds.value(u"WA0302"_s));

    run.mainWindow()->menuAction(u"mnuExit"_s)->trigger();
    ASSERT_TRUE(run.state().gbUnloaded);
    for (auto it = portal.enabledIds.cbegin(); it != portal.enabledIds.cend(); ++it)
        EXPECT_FALSE(it.value()) << it.key().toStdString();
    EXPECT_TRUE(portal.enabledIds.contains(u"WA0301"_s));
    // A command the portal still sends finds no run: no window, no message.
    run.CallFunction(u"WA0302"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(run.mainWindow()->findChild<frmMainWjBD_c*>());
    EXPECT_TRUE(run.LogOff());
}

// Two clerks on two workstations against one account: the change window is
// exclusive, the second is told which workstation has it, and each sees what
// the other saved.
TEST_P(ChangeWindowDemoTest, TwoWorkstationsShareTheAccountAndExcludeEachOther)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun first;
    shell::ModuleRun second;
    ASSERT_NO_FATAL_FAILURE(start(first, u"工作站甲"_s));
    ASSERT_NO_FATAL_FAILURE(start(second, u"工作站乙"_s));

    frmMainWjBD_c* w = openWindow(first);
    ASSERT_TRUE(w);
    // The portal's own words name the workstation that holds the window.
    messages.expect(u"功能 WA0302 正在工作站“工作站甲”上运行，请等它结束后再试。"_s, MessageService::Answer::Ok)
        .withTitle(u"工资管理"_s);
    second.CallFunction(u"WA0302"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(second.mainWindow()->findChild<frmMainWjBD_c*>());
    editPay(w, 0, u"3350.75"_s);
    exitWindow(w, true);

    w = openWindow(second);
    ASSERT_TRUE(w);
    const int pay = w->gridModel().ColumnOfCaption(u"基本工资"_s);
    EXPECT_EQ(w->gridModel().text(0, pay), u"3,350.75"_s) << "saved on the other workstation";
    editPay(w, 1, u"4200"_s);
    exitWindow(w, true);

    w = openWindow(first);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->gridModel().text(1, pay), u"4,200.00"_s) << "saved on the other workstation";
    exitWindow(w, false);
    EXPECT_TRUE(first.LogOff());
    EXPECT_TRUE(second.LogOff());
}

// PC-A's change window calculates, sums and sets its items; while each step
// holds its task, PC-B tries to open 工资变动. The window keeps its own task
// throughout: PC-B is refused each time, naming PC-A, and PC-A still holds
// the window's task afterwards.
TEST_P(ChangeWindowDemoTest, TheWindowKeepsItsTaskWhileItsStepsRun)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    auto pcA = loginAt(u"PC-A"_s, u"sup"_s);
    auto pcB = loginAt(u"PC-B"_s, u"sup"_s);
    db::SuiteDatabase account;
    ASSERT_TRUE(account.open(pcA->ConnectString())) << account.lastError().toStdString();
    shell::TaskCls gateA(*pcA, u"PC-A"_s);
    shell::TaskCls gateB(*pcB, u"PC-B"_s);
    const std::optional<shell::AccountRow> row = shell::readAccountRow(account, u"001"_s);
    ASSERT_TRUE(row);
    shell::Grade grade = row->grade;
    shell::LoginContext login;
    login.moveBusinessDate(QDate(2024, 3, 15), 3, 2024);
    login.gGrade = grade;
    login.gcMachine = u"PC-A"_s;
    const QString refusedB = u"功能 WA0302 正在工作站“PC-A”上运行，请等它结束后再试。"_s;
    const auto bOpens = [&] {
        messages.expect(refusedB, MessageService::Answer::Ok);
        EXPECT_FALSE(gateB.TaskBegin(u"WA0302"_s)) << "PC-B opened 工资变动 beside PC-A's window";
    };
    for (const QString step : {u"WA0109"_s, u"WA0110"_s}) {
        SCOPED_TRACE(step.toStdString());
        StepGate watch(gateA, step, StepGate::At::Begun, bOpens);
        frmMainWjBD_c::Services s;
        s.db = &account;
        s.grade = &grade;
        s.login = &login;
        s.tasks = &watch;
        ASSERT_TRUE(gateA.TaskBegin(u"WA0302"_s));
        frmMainWjBD_c w(std::move(s));
        ASSERT_TRUE(w.load());
        // What the step itself comes to is not the point here; its claim is.
        messages.allowUnexpectedMessages(MessageService::Answer::Ok);
        if (step == u"WA0109"_s)
            w.DoRecalculateFunc();
        else
            w.findChild<QAction*>(u"DoSum"_s)->trigger();
        EXPECT_TRUE(messages.verify());
        // Still PC-A's: PC-B is refused, and PC-A ends the task it held.
        bOpens();
        EXPECT_TRUE(messages.verify());
        EXPECT_TRUE(gateA.TaskEnd(u"WA0302"_s));
    }
}

// The printed page's header names the table, its month and its persons; the
// title is the report's own, whatever report was printed before, on the
// preview and on paper alike.
TEST_P(ChangeWindowDemoTest, ThePrintHeaderNamesTheTableItsMonthAndPersons)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run));
    frmMainWjBD_c* w = openWindow(run);
    ASSERT_TRUE(w);
    shell::PrintService& service = run.printRun()->service;

    service.gPrnHead.cTitle = u"工资发放签名表"_s;
    messages.expectDialog(u"rtpPrintPreview"_s, [](QDialog& d) {
        d.resize(1100, 800);
        d.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        wj::test::screenshot(d, u"preview-change-window"_s);
        return int(QDialog::Accepted);
    });
    w->findChild<QAction*>(u"preview"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    const db::SuiteRecordset header = run.temp().db().openRecordset(u"SELECT m, str1, psn, sdate FROM print"_s);
    ASSERT_EQ(header.RecordCount(), 1);
    EXPECT_EQ(header.valueAt(0, 0).toString(), u"会计月份：3月"_s);
    EXPECT_EQ(header.valueAt(0, 1).toString(), u"工资变动"_s) << "the report's title, as the main window's 打印 gives it";
    EXPECT_EQ(header.valueAt(0, 2).toString(), u"人数：2"_s);
    EXPECT_EQ(header.valueAt(0, 3).toString(), u"2024年3月"_s);

    // 打印 on paper, after another report's print.
    service.gPrnHead.cTitle = u"工资发放签名表"_s;
    test::TempDir dir;
    const QString pdf = dir.file(u"change.pdf"_s);
    ui::PdfFilePrinter printer(pdf);
    ui::PrinterProvider::setCurrent(&printer);
    messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    messages.expectDialog(u"rtpPrinting"_s, [](QDialog&) { return int(QDialog::Accepted); });
    w->findChild<QAction*>(u"print"_s)->trigger();
    ui::PrinterProvider::setCurrent(nullptr);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(service.gPrnHead.cTitle, u"工资变动"_s);
    const QString text = test::pdfText(pdf);
    EXPECT_GT(text.count(u'\f'), 0) << "no page printed";
    for (const QString& part : {u"工资变动"_s, u"王小明"_s, u"4,100.50"_s})
        EXPECT_TRUE(test::pdfHolds(text, part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(test::pdfHolds(text, u"工资发放签名表"_s));
    exitWindow(w, false);
    EXPECT_TRUE(run.LogOff());
}

TEST_P(ChangeWindowDemoTest, OpensFromThePortalEditsAndShowsTheValueAfterReopening)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run));

    frmMainWjBD_c* w = openWindow(run);
    ASSERT_TRUE(w);
    // The window's frame carries the module's icon, not Qt's.
    EXPECT_EQ(w->parentWidget()->windowIcon().pixmap(16).toImage(), shell::moduleIcon().pixmap(16).toImage());
    const int pay = w->gridModel().ColumnOfCaption(u"基本工资"_s);
    editPay(w, 0, u"3350.75"_s);
    wj::test::screenshot(*run.mainWindow(), u"portal-change-window"_s);
    // Saved, not calculated: 退出 asks once whether to calculate and sum, and takes the
    // window's frame with it.
    exitWindow(w, true);
    for (QMdiSubWindow* frame : run.mainWindow()->mdiArea()->subWindowList())
        EXPECT_EQ(frame->objectName(), u"frmBackgroundWindow"_s) << frame->windowTitle().toStdString();

    w = openWindow(run);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->gridModel().text(0, pay), u"3,350.75"_s);
    EXPECT_EQ(w->gridModel().text(1, w->gridModel().ColumnOfCaption(u"备注"_s)), u"新入职"_s);
    // The main window does not close over a change window in edit mode.
    EXPECT_FALSE(run.mainWindow()->Unload());
    // Only looked at: the frame closes without a question.
    w->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(run.LogOff());
}

// 文本标识 on: every caption shows whole under its icon, whether the window opens
// with the captions or gets them while it is open, and the band below the
// toolbar starts under it.
TEST_P(ChangeWindowDemoTest, TheToolbarHoldsItsCaptionsWhole)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run));
    // As another workstation leaves the switch: read when the window opens.
    const auto storeSwitch = [&run](bool captions) {
        ASSERT_TRUE(run.model().execute(u"UPDATE WA_account SET bBank = ? WHERE cWjGradeNum = '000'"_s,
                                        {captions ? 1 : 0}));
    };
    const auto fits = [](frmMainWjBD_c* w, bool captions, const QString& when) {
        auto* bar = w->findChild<QToolBar*>(u"Toolbar1"_s);
        ASSERT_TRUE(bar);
        ASSERT_EQ(shell::ClsChangeTbr::hasCaption(bar), captions) << when.toStdString();
        for (QAction* a : bar->actions()) {
            QWidget* key = bar->widgetForAction(a);
            if (a->isSeparator() || !key || !key->isVisible())
                continue;
            const std::string what = when.toStdString() + ": " + a->text().toStdString();
            // Plain keys have the fixed size of a plain button.
            if (captions) {
                EXPECT_GE(key->height(), key->sizeHint().height()) << what;
            }
            EXPECT_LE(key->geometry().bottom(), bar->height() - 1) << what;
        }
        EXPECT_GE(bar->height(), bar->sizeHint().height()) << when.toStdString();
        const int band = w->findChild<QWidget*>(u"Picture1"_s)->y();
        EXPECT_GE(band, bar->y() + bar->height()) << when.toStdString();
        EXPECT_LE(band, bar->y() + bar->height() + 2) << when.toStdString() << ": no gap under the toolbar";
    };

    storeSwitch(true);
    frmMainWjBD_c* w = openWindow(run);
    ASSERT_TRUE(w);
    QApplication::processEvents();
    fits(w, true, u"opened with the captions"_s);
    wj::test::screenshot(*run.mainWindow(), u"portal-change-window-captions"_s);
    exitWindow(w, false);

    storeSwitch(false);
    w = openWindow(run);
    ASSERT_TRUE(w);
    QApplication::processEvents();
    auto* bar = w->findChild<QToolBar*>(u"Toolbar1"_s);
    ASSERT_FALSE(shell::ClsChangeTbr::hasCaption(bar));
    // 文本标识 ticked on the toolbar's pop-up menu.
    run.mainWindow()->setPopupRunner(
        [](QMenu& menu, const QPoint&) { menu.findChild<QAction*>(u"mnuBigtbr"_s)->trigger(); });
    const auto tick = [bar] {
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), bar->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(bar, &menu);
        QApplication::processEvents();
    };
    tick();
    fits(w, true, u"captions ticked while open"_s);
    wj::test::screenshot(*run.mainWindow(), u"portal-change-window-captions-ticked"_s);
    tick();
    fits(w, false, u"captions unticked while open"_s);
    exitWindow(w, false);
    EXPECT_TRUE(run.LogOff());
}

// 计算, 检查 and 汇总 meet a row another workstation holds and fail; the
// clerk goes to another program and comes back. The change window stays the
// active window, maximised over the desktop with the keyboard focus in its
// grid, and a click on its 退出 closes it and ends its task.
TEST_P(ChangeWindowDemoTest, AFailedStepLeavesTheWindowActiveAndItsExitClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    auto pcB = loginAt(u"PC-B"_s, u"sup"_s);
    db::SuiteDatabase other;
    ASSERT_TRUE(other.open(pcB->ConnectString())) << other.lastError().toStdString();
    shell::TaskCls gateB(*pcB, u"PC-B"_s);
    ASSERT_TRUE(other.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                              "VALUES ('001', 1, '基本工资', 0), ('001', 3, '应发合计-扣款合计', 1)"_s));
    const QString busy = u"数据正被其他工作站使用，请稍后再试。"_s;
    const struct
    {
        const char* step;
        QString action;
        QString held; // the row PC-B holds meanwhile
        bool asks = false; // the data check's question first
    } cases[] = {
        {"计算", u"calculate"_s, u"UPDATE WA_WjData SET cPsn_Name = cPsn_Name WHERE cPsn_Num = '0002'"_s},
        {"检查", u"check"_s, u"UPDATE WA_WjData SET cPsn_Name = cPsn_Name WHERE cPsn_Num = '0002'"_s, true},
        {"汇总", u"DoSum"_s, u"UPDATE WA_account SET iLastMonth = iLastMonth WHERE cWjGradeNum = '001'"_s},
    };
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run));
    ASSERT_TRUE(run.model().setLockWait(std::chrono::milliseconds(20)).ok());
    showDesktop(run);
    QWidget elsewhere;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        QPointer<frmMainWjBD_c> w = openWindow(run);
        ASSERT_TRUE(w);
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(frame);
        test::activate(*run.mainWindow());
        w->wjbFlex()->setFocus();
        {
            db::Transaction hold(other);
            ASSERT_TRUE(other.execute(c.held)) << other.lastError().toStdString();
            if (c.asks)
                messages.expect(u"执行数据检查功能可能需要较长时间。  \r是否继续？"_s, MessageService::Answer::Yes);
            messages.expect(busy, MessageService::Answer::Ok);
            w->findChild<QAction*>(c.action)->trigger();
            ASSERT_TRUE(messages.verify());
        }
        // To another program and back.
        test::activate(elsewhere);
        test::activate(*run.mainWindow());

        wj::test::screenshot(*run.mainWindow(), u"portal-change-window-after-failed-"_s + c.action);
        QMdiArea* area = run.mainWindow()->mdiArea();
        EXPECT_EQ(area->currentSubWindow(), frame);
        EXPECT_TRUE(frame->isMaximized()) << frame->windowState();
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).constLast(), frame) << "the desktop lies over it";
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(w->isAncestorOf(QApplication::focusWidget()))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");

        // The clerk clicks what shows where 退出 is.
        QWidget* exitKey = w->findChild<QToolBar*>(u"Toolbar1"_s)->widgetForAction(w->findChild<QAction*>(u"exit"_s));
        ASSERT_TRUE(exitKey);
        const QPoint at = exitKey->mapTo(run.mainWindow(), exitKey->rect().center());
        QWidget* hit = run.mainWindow()->childAt(at);
        EXPECT_EQ(hit, exitKey) << (hit ? hit->objectName().toStdString() : "nothing");
        if (hit)
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(run.mainWindow(), at));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(messages.verify());
        EXPECT_FALSE(w) << "the window is still open";
        // Its task ended with it: the other workstation may open 工资变动.
        EXPECT_TRUE(gateB.TaskBegin(u"WA0302"_s));
        EXPECT_TRUE(gateB.TaskEnd(u"WA0302"_s));
        if (w)
            w->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(run.LogOff());
}

// The clerk goes to another program and comes back while editing: with a
// cell's editor open (the typed value saved as the focus left), or with the
// grid's current cell only. The change window stays the active window,
// maximised over the desktop with the keyboard focus in its grid.
TEST_P(ChangeWindowDemoTest, LeavingTheProgramWhileEditingKeepsTheWindowInFront)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run));
    showDesktop(run);
    QWidget elsewhere;
    const struct
    {
        const char* what;
        QString typed; // into 基本工资 of the first person, the editor left open
        QString shown; // the cell afterwards
    } cases[] = {
        {"a cell's editor open", u"3350.7"_s, u"3,350.70"_s},
        {"the same again", u"3400"_s, u"3,400.00"_s},
        {"the grid only", QString(), u"3,400.00"_s},
    };
    QPointer<frmMainWjBD_c> w = openWindow(run);
    ASSERT_TRUE(w);
    auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(frame);
    QMdiArea* area = run.mainWindow()->mdiArea();
    const int pay = w->gridModel().ColumnOfCaption(u"基本工资"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::activate(*run.mainWindow());
        w->wjbFlex()->setFocus();
        w->wjbFlex()->setRow(1);
        w->wjbFlex()->setCol(pay);
        type(*w, c.typed);
        EXPECT_EQ(w->Text1()->isVisible(), !c.typed.isEmpty());

        test::activate(elsewhere);
        test::activate(*run.mainWindow());

        wj::test::screenshot(*run.mainWindow(), u"portal-change-window-back-"_s + QString::number(&c - cases));
        EXPECT_FALSE(w->Text1()->isVisible());
        EXPECT_EQ(w->gridModel().text(0, pay), c.shown);
        EXPECT_EQ(area->currentSubWindow(), frame);
        EXPECT_TRUE(frame->isMaximized()) << frame->windowState();
        EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).constLast(), frame) << "the desktop lies over it";
        EXPECT_EQ(QApplication::focusWidget(), w->wjbFlex())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    }
    exitWindow(w, true);
    EXPECT_FALSE(w) << "the window is still open";
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(ChangeWindowDemoTest);

} // namespace
} // namespace wj::payroll

