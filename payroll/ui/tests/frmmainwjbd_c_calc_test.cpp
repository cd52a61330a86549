/*
 * Runs the payroll-change window's recalculation against a real test database and checks what it
 * stores, says and shows. A case changes formulas or amounts by SQL, opens the window over them,
 * scripts the messages it expects and then calculates by toolbar, menu call or by leaving an
 * edited row. Results are read back from WA_WjData and WA_State, not just from the grid, so a
 * value that is shown but not stored is noticed. The recording task gate and the
 * dynamic-calculation switch belong to the fixture and are shared with the window, which therefore
 * must not outlive it.
 */
#include "payroll/ui/tests/changemonthfixture.h"

#include "platform/db/identifiers.h"
#include "platform/ui/flexgrid.h"
#include "shell/ui/taskcls.h"
#include "testsupport/screenclerk.h"
#include "testsupport/screenshot.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace wj::payroll {
namespace {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

// Records the task calls; refuses the ids it is told to.
class RecordingTasks : public shell::TaskGate
{
public:
    // The call is noted before the answer is chosen, so a refused task still leaves its "begin" in
    // the list.
    bool TaskBegin(const QString& id) override
    {
        calls << u"begin "_s + id;
        return !refused.contains(id);
    }
    bool TaskEnd(const QString& id) override
    {
        calls << u"end "_s + id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList calls;
    QStringList refused;
};

void press(QWidget* target, int key, const QString& text = {})
{
    // A press without a release, delivered synchronously: its effects are there when the function
    // returns.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

// The month's three persons; 李四's pay ends below zero.
class RecalcWindowTest : public ChangeMonthTest
{
protected:
    void addPersons(test::PayrollMonthBuilder& b) override
    {
        // Net is 基本工资 less 房租: 1000-100=900 for 0001, 50-80=-30 for 0002 and 2000-0=2000 for 0003.
        // The cases below count on these amounts, and on 0002 being the one negative row.
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000}, {u"房租"_s, 100}});
        b.person(u"0002"_s, u"李四"_s, u"02"_s, 1, {{u"基本工资"_s, 50}, {u"房租"_s, 80}});
        b.person(u"0003"_s, u"王五"_s, u"01"_s, 1, {{u"基本工资"_s, 2000}, {u"房租"_s, 0}});
    }

    // Database, category and login are filled in by openWindow; here come just the services these
    // cases vary.
    std::unique_ptr<frmMainWjBD_c> window(ChangeWindowRights rights = ChangeWindowRights::everything())
    {
        frmMainWjBD_c::Services s;
        s.tasks = &tasks;
        s.rights = std::move(rights);
        // Reads the member at each call instead of copying it, so the window follows a later
        // change of the switch.
        s.dynamicCalculation = [this] { return dynamic; };
        auto w = openWindow(std::move(s));
        // Drops whatever opening the window recorded, so that a case compares its own task calls
        // alone.
        tasks.calls.clear();
        return w;
    }

    QString stored(int item, const QString& person)
    {
        // A column name cannot be a bound parameter, so it is joined into the text; the person's
        // number is bound. A NULL amount comes back as empty text, which number() turns into 0.
        return db().scalar(u"SELECT "_s + db::ident::itemColumn(item) + u" FROM WA_WjData WHERE cPsn_Num = ?"_s,
                           {person})
            .valueOr()
            .toString();
    }
    double number(int item, const QString& person) { return stored(item, person).toDouble(); }
    bool calculatedFlag()
    {
        // Month 3 is the business month the base fixture sets up.
        return db().scalar(u"SELECT bCalBZ FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3"_s).valueOr().toInt() != 0;
    }
    QAction* button(frmMainWjBD_c& w, const QString& key)
    {
        // Actions are found by object name, which is the button's key.
        return w.findChild<QToolBar*>(u"Toolbar1"_s)->findChild<QAction*>(key);
    }

    RecordingTasks tasks;
    bool dynamic = false;
};

TEST_P(RecalcWindowTest, TheToolbarAndTheMenuRecalculateUnderTheRecalculationTask)
{
    auto w = window();
    // 李四's gross of 50 and deductions of 80 are both positive; the net of -30 is what brings the
    // single message.
    messages.expect(u"[销售部] 李四 [实发合计] 为负数 !"_s, MessageService::Answer::Ok)
        .withIcon(MessageService::Icon::Critical);
    ASSERT_TRUE(button(*w, u"calculate"_s)->isEnabled());
    button(*w, u"calculate"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // The calculation's task beside the window's, never in its place.
    EXPECT_EQ(tasks.calls, (QStringList{u"begin WA0109"_s, u"end WA0109"_s}));
    EXPECT_DOUBLE_EQ(number(3, u"0001"_s), 900);
    EXPECT_DOUBLE_EQ(number(3, u"0002"_s), -30);
    EXPECT_TRUE(w->calculated());
    EXPECT_FALSE(w->changed());
    EXPECT_TRUE(calculatedFlag());
    // The reloaded grid shows the new values.
    EXPECT_EQ(w->gridModel().text(0, w->gridModel().ColumnOfCaption(u"实发合计"_s)), u"900.00"_s);
    EXPECT_EQ(w->stateText(), u"当前状态：查询"_s);

    // The menu's 重新计算 goes the same way.
    tasks.calls.clear();
    // Changed behind the open window, whose grid was loaded with 50. The -79 expected below is
    // 1-80, so the run has to take its amounts from the database.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_7 = 1 WHERE cPsn_Num = '0002'"_s));
    messages.expect(u"[销售部] 李四 [实发合计] 为负数 !"_s, MessageService::Answer::Ok);
    // Called through the interface, not the window's own type.
    static_cast<shell::PayrollChangeTarget&>(*w).ReCalculate();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(tasks.calls.size(), 2);
    EXPECT_DOUBLE_EQ(number(3, u"0002"_s), -79);

    wj::test::screenshot(*w, u"frmMainWjBD_c-recalculated"_s);
}

TEST_P(RecalcWindowTest, ARefusedTaskLeavesEverythingAndTheWindowsTaskAsItWas)
{
    auto w = window();
    tasks.refused << u"WA0109"_s;
    EXPECT_FALSE(w->DoRecalculateFunc());
    // No "end" follows: a task that was refused never began and must not be closed.
    EXPECT_EQ(tasks.calls, QStringList{u"begin WA0109"_s});
    EXPECT_EQ(stored(3, u"0001"_s).toDouble(), 0);
    EXPECT_FALSE(w->calculated());
    EXPECT_FALSE(calculatedFlag());
    // A toolbar left disabled on this early return would lock the clerk out of a retry.
    EXPECT_TRUE(w->findChild<QToolBar*>(u"Toolbar1"_s)->isEnabled());
}

TEST_P(RecalcWindowTest, AFailedRunLeavesTheFlagAndTheMarkerAndSaysWhy)
{
    // 王五's 房租 is 0, so the first formula divides 2000 by zero. 张三's row alone would give
    // 1000/100=10, which makes the 0 checked at the end proof that the statement stored nothing
    // for the others either.
    setFormulas({{1, u"基本工资/房租"_s}, {2, u"房租"_s}});
    auto w = window();
    messages.expect(u"计算异常[第1条公式被终止]"_s, MessageService::Answer::Ok)
        .withIcon(MessageService::Icon::Critical)
        .withTitle(u"工资管理"_s);
    w->ReCalculate();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(w->calculated());
    EXPECT_FALSE(calculatedFlag());
    EXPECT_EQ(number(1, u"0001"_s), 0) << "no formula stored anything";
}

TEST_P(RecalcWindowTest, NegativeValuesAreToldInRowOrderOnePerRowWithTheCurrentCellRed)
{
    // 0001 becomes gross -10, deductions 5, net -15; 0003 in the next statement becomes gross
    // 2000, deductions -5, net 2005.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_7 = -10, F_8 = 5 WHERE cPsn_Num = '0001'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_8 = -5 WHERE cPsn_Num = '0003'"_s));
    auto w = window();
    const int col = w->gridModel().ColumnOfCaption(u"基本工资"_s);
    // The red mark goes to the column that is current during the run, so it is chosen beforehand.
    w->wjbFlex()->setCol(col);
    // 0001: net and gross negative, only net is told; 0003: deductions negative.
    messages.expect(u"[办公室] 张三 [实发合计] 为负数 !"_s, MessageService::Answer::Ok);
    messages.expect(u"[销售部] 李四 [实发合计] 为负数 !"_s, MessageService::Answer::Ok);
    messages.expect(u"[办公室] 王五 [扣款合计] 为负数 !"_s, MessageService::Answer::Ok);
    // The rows are checked through the model: the grid's current row is the
    // one the reload keeps, then the last, never each in turn.
    QList<int> current;
    // Model rows count from 0 and grid rows from 1, hence the +1. Connected after loading, so the
    // moves made by opening the window are not in the list.
    QObject::connect(w->wjbFlex()->selectionModel(), &QItemSelectionModel::currentRowChanged, w.get(),
                     [&](const QModelIndex& now) { current << now.row() + 1; });
    EXPECT_TRUE(w->DoRecalculateFunc());
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(current, (QList<int>{1, 3}));
    EXPECT_EQ(w->wjbFlex()->row(), 3);
    EXPECT_EQ(w->wjbFlex()->col(), col);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(w->gridModel().cellForeColor(r, col), QColor(255, 0, 0)) << r;
    EXPECT_FALSE(w->gridModel().cellForeColor(0, col - 1).isValid()) << "only the current column";
}

// Three negative rows put three boxes on the screen one after the other, as
// the clerk meets them: each has the keyboard, and Return alone answers it.
TEST_P(RecalcWindowTest, EveryNegativePayMessageTakesTheKeyboard)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_7 = -10, F_8 = 5 WHERE cPsn_Num = '0001'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_8 = -5 WHERE cPsn_Num = '0003'"_s));
    auto w = window();
    w->activateWindow();
    // Keyboard focus is what this case is about, so the window has to be active before the first
    // box appears.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    wj::test::ScreenClerk clerk;
    // A click on the button's widget instead of triggering the action, to go the way the clerk's
    // mouse does.
    clerk.click(*w->findChild<QToolBar*>(u"Toolbar1"_s)->widgetForAction(button(*w, u"calculate"_s)));
    EXPECT_TRUE(clerk.waitForBoxes(3));
    EXPECT_EQ(clerk.answered(), (QStringList{u"[办公室] 张三 [实发合计] 为负数 !"_s, u"[销售部] 李四 [实发合计] 为负数 !"_s,
                                             u"[办公室] 王五 [扣款合计] 为负数 !"_s}));
    EXPECT_EQ(clerk.unanswered(), QStringList());
    EXPECT_TRUE(w->calculated());
}

TEST_P(RecalcWindowTest, AnItemWiderThanSixteenBlocksEveryCalculation)
{
    // One above the limit of sixteen, set before the window opens.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjtblSet SET iSetWjItemLenth = 17 WHERE cSetWjItemName = '房租'"_s));
    auto w = window();
    messages.expect(u"  工资项目宽度超长。  "_s, MessageService::Answer::Ok).withIcon(MessageService::Icon::Critical);
    // Expected a second time because the ordinary run and the data check are each refused with the
    // same words.
    messages.expect(u"  工资项目宽度超长。  "_s, MessageService::Answer::Ok);
    EXPECT_FALSE(w->DoRecalculateFunc());
    EXPECT_FALSE(w->DoRecalculateFunc(true));
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(number(3, u"0001"_s), 0);
}

TEST_P(RecalcWindowTest, TheDataCheckComputesEveryFilteredRowAlsoThoseOutOfSight)
{
    // The operator sees department 01 only; the check still computes 0002.
    ChangeWindowRights rights;
    rights.allDepartments = false;
    rights.departments = {u"01"_s};
    auto w = window(rights);
    // 张三 and 王五 are in department 01; 李四 in 02 is stored but not shown.
    ASSERT_EQ(w->gridModel().rowCount(), 2);
    EXPECT_TRUE(w->DoRecalculateFunc(true));
    EXPECT_DOUBLE_EQ(number(3, u"0001"_s), 900);
    EXPECT_DOUBLE_EQ(number(3, u"0002"_s), -30);
    EXPECT_DOUBLE_EQ(number(3, u"0003"_s), 2000);
    EXPECT_TRUE(calculatedFlag());
}

TEST_P(RecalcWindowTest, DynamicCalculationRunsOncePerLeftRowAndOnlyWhenTicked)
{
    // The column is looked up in a window of its own, which is gone before the loop opens the next
    // one.
    const int baseColumn = [&] {
        auto probe = window();
        return probe->gridModel().ColumnOfCaption(u"基本工资"_s);
    }();
    for (bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        dynamic = ticked;
        // Puts back what the pass before may have stored, such as the 1600 typed into F_7; without
        // it the second pass would not start from the same amounts.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_1 = 0, F_3 = 0, F_7 = 1000"_s));
        auto w = window();
        w->wjbFlex()->setRow(1);
        w->wjbFlex()->setCol(baseColumn);
        // Two cells of the same row, then the row is left.
        for (const QString typed : {u"1500"_s, u"1600"_s}) {
            // The first character goes to the grid and the rest to Text1, the editor lying over
            // the cell; Tab ends the entry. For 1500 the grid gets "1" and Text1 gets "5", "0",
            // "0".
            press(w->wjbFlex(), Qt::Key_unknown, typed.left(1));
            for (const QChar c : typed.mid(1))
                press(w->Text1(), Qt::Key_unknown, QString(c));
            press(w->Text1(), Qt::Key_Tab);
            w->wjbFlex()->setCol(baseColumn);
        }
        // Both entries are still waiting here, since the row has not been left; moving to row 2 is
        // what settles them.
        EXPECT_TRUE(w->pending());
        w->wjbFlex()->setRow(2);
        EXPECT_FALSE(w->pending());
        EXPECT_EQ(w->editedRow(), -1);
        EXPECT_DOUBLE_EQ(number(7, u"0001"_s), 1600);
        // Ticked, the net is 1600-100=1500, from the last amount typed. Not ticked, the typed 1600
        // is stored but the net keeps the 0 set above.
        EXPECT_DOUBLE_EQ(number(3, u"0001"_s), ticked ? 1500 : 0);
        EXPECT_DOUBLE_EQ(number(3, u"0002"_s), 0) << "the other rows stay";
        if (ticked)
            EXPECT_EQ(w->gridModel().text(0, w->gridModel().ColumnOfCaption(u"实发合计"_s)), u"1,500.00"_s);
        EXPECT_FALSE(calculatedFlag()) << "one person does not make the month calculated";
    }
}

} // namespace

// TEST_P only defines the cases; they run once the suite is instantiated with its parameters.
WJ_INSTANTIATE_DB_TEST(RecalcWindowTest);

} // namespace wj::payroll
