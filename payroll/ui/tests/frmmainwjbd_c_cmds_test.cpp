#include "items/ui/frmitemset.h"
#include "payroll/cellwriter.h"
#include "payroll/itemfilterstore.h"
#include "payroll/ui/frmdatafilter_c.h"
#include "payroll/ui/frmdatainput.h"
#include "payroll/ui/frmdatareplace_c.h"
#include "payroll/ui/frmitemfilter_c.h"
#include "payroll/ui/tests/changemonthfixture.h"
#include "payroll/ui/tests/stepgate.h"

#include "platform/db/identifiers.h"
#include "platform/ui/flexgrid.h"
#include "shell/tests/shelldoubles.h"
#include "shell/monthwrite.h"
#include "shell/ui/frmwait.h"
#include "testsupport/screenshot.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

namespace wj::payroll {
namespace {

using namespace Qt::Literals::StringLiterals;
using Answer = ui::MessageService::Answer;

using wj::test::screenshot;

// The month's three persons; 王五 has no 基本工资.
class ChangeCommandsTest : public ChangeMonthTest
{
protected:
    // Many expected numbers below come from these amounts. Two persons share "01" and one is in
    // "02", and a summing is expected to leave two summary rows. 王五's missing 基本工资 and zero 房租
    // give the filters and sorts a row without a real amount, so changing a figure here shifts
    // results in several tests.
    void addPersons(test::PayrollMonthBuilder& b) override
    {
        b.person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 1000}, {u"房租"_s, 100}});
        b.person(u"0002"_s, u"李四"_s, u"02"_s, 1, {{u"基本工资"_s, 500}, {u"房租"_s, 80}});
        b.person(u"0003"_s, u"王五"_s, u"01"_s, 1, {{u"房租"_s, 0}});
    }

    // The services call back into this fixture, so a window must not outlive the test object. The
    // adjust callback runs after the defaults are filled in, which lets a test replace one
    // service, such as the task gate, and keep the rest.
    std::unique_ptr<frmMainWjBD_c> window(ChangeWindowRights rights = ChangeWindowRights::everything(),
                                          const std::function<void(frmMainWjBD_c::Services&)>& adjust = {})
    {
        frmMainWjBD_c::Services s;
        s.tasks = &tasks;
        s.rights = std::move(rights);
        // The attempt is logged before the outcome is decided, so a refused lock shows as a "take"
        // with no matching "release". With refusal emptied, the error carries no words, which is
        // how a test makes the window fall back on its own text.
        s.takeLock = [this](const QString& name) -> Status {
            locks << u"take "_s + name;
            if (!heldElsewhere.contains(name))
                return {};
            return Error{ErrorKind::Refused, refusal.isEmpty() ? QString() : refusal.arg(name), {}};
        };
        s.releaseLock = [this](const QString& name) { locks << u"release "_s + name; };
        s.mainClosing = [this] { return mainClosing; };
        if (adjust)
            adjust(s);
        return openWindow(std::move(s));
    }

    // The month's marks in the order calculated, summed, for grade 001 in March. A failed query or
    // a missing row reads as {false, false}, the same as a month with neither mark.
    std::pair<bool, bool> flags()
    {
        const auto rows = db().rows(u"SELECT bCalBZ, bSumBZ FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 3"_s);
        if (!rows.ok() || rows.value().isEmpty())
            return {false, false};
        return {rows.value()[0][0].toInt() != 0, rows.value()[0][1].toInt() != 0};
    }
    int summaryRows()
    {
        return db().scalar(u"SELECT count(*) FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth = 3"_s).valueOr().toInt();
    }
    // Types a number into a cell of the grid (row 1-based) and saves it with Enter.
    static void saveCell(frmMainWjBD_c& w, int row, const QString& caption, const QString& typed)
    {
        w.wjbFlex()->setRow(row);
        w.wjbFlex()->setCol(w.gridModel().ColumnOfCaption(caption));
        for (const QChar c : typed) {
            // The target is chosen again for each key, because the first keystroke goes to the
            // grid and the edit box may open on it. Typing "1200" sends "1" to the grid and, once
            // Text1 shows, "200" to the box. Sending every key to one widget would lose part of
            // the number.
            QWidget* target = w.Text1()->isVisible() ? static_cast<QWidget*>(w.Text1()) : w.wjbFlex();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
        // Enter goes straight to the edit box, so the box has to have been opened by the typed
        // keys. An empty text would send Enter without any editing before it.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w.Text1(), &enter);
    }
    // One column as the grid displays it, top to bottom in its present order. The column is
    // 0-based, and the texts carry the number format, so a zero amount can read as an empty
    // string.
    static QStringList column(frmMainWjBD_c& w, int col)
    {
        QStringList out;
        for (int r = 0; r < w.gridModel().rowCount(); ++r)
            out << w.gridModel().text(r, col);
        return out;
    }

    shell::test::RecordingTaskGate tasks;
    // Takes and releases in the order they happened. The list grows across all windows of a test,
    // so a block that wants just its own entries clears it first.
    QStringList locks;
    // The portal's words for a lock another run holds.
    QString refusal = u"功能 %1 正在工作站“WS-2”上运行，请等它结束后再试。"_s;
    // Lock names that takeLock refuses, as if another run had them. It is read at each take, so a
    // test can hold or free a lock while a window or dialog is open.
    QSet<QString> heldElsewhere;
    // Read through a lambda at the moment the window asks, so flipping it affects a window that is
    // already open.
    bool mainClosing = false;
};

// The questions are matched by their text, so the \r characters and the blanks at the end belong
// to them and must change together with the window's own wording.
const QString kCalcAndSum = u"数据发生变动后请进行工资计算和汇总，否则工资\r\r数据可能不正确！  是否进行工资计算和汇总 ？ "_s;
const QString kSumOnly = u"数据发生变动后尚未进行汇总，是否进行汇总？ "_s;
const QString kOtherSums = u"其他用户正在汇总，是否退出工资变动 ? "_s;

// The blocks share one database and build on each other. Each types an amount different from the
// one stored before it (1200, 1000, 1300 for 张三), because entering the value a cell already holds
// saves nothing and would leave the marks alone.
TEST_P(ChangeCommandsTest, ClosingAsksAndDecidesTheMonthsFlags)
{
    const auto net = [this] {
        return db().scalar(u"SELECT F_3 FROM WA_WjData WHERE cPsn_Num = '0001'"_s).valueOr().toDouble();
    };
    // A save, then No: nothing calculated or summed, the month left as the save left it.
    ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
    // Both marks start set so that the save has something to clear. Without this, {false, false}
    // after closing would prove nothing.
    ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
    {
        auto w = window();
        saveCell(*w, 1, u"基本工资"_s, u"1200"_s);
        messages.expect(kCalcAndSum, Answer::No).withIcon(ui::MessageService::Icon::Question);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(flags(), std::make_pair(false, false));
        EXPECT_EQ(net(), 0);
        EXPECT_EQ(summaryRows(), 0);
        // Closing ends the window's own task last. QList::value with an index out of range returns
        // a default, so an empty log fails the comparison instead of stopping the run.
        EXPECT_EQ(tasks.log.value(tasks.log.size() - 1), u"end WA0302"_s);
    }
    // Yes recalculates and sums under "1501".
    {
        auto w = window();
        saveCell(*w, 1, u"基本工资"_s, u"1000"_s);
        messages.expect(kCalcAndSum, Answer::Yes);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(flags(), std::make_pair(true, true));
        EXPECT_EQ(summaryRows(), 2);
        EXPECT_EQ(locks, (QStringList{u"take 1501"_s, u"release 1501"_s}));
        // The window object is still owned by the test after close, so its last state text can be
        // read.
        EXPECT_EQ(w->stateText(), u"当前状态：系统卸载"_s);
    }
    // Summed on the other workstation after the save, not calculated: Yes
    // calculates, and sums again over the new totals.
    {
        auto w = window();
        saveCell(*w, 1, u"基本工资"_s, u"1300"_s);
        db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        // The save cleared both marks, and this sets the summed one again, so the month is summed
        // but not calculated. The missing calculation alone must bring up the full question, not
        // the one about summing.
        ASSERT_TRUE(shell::SetSumFlag(other, u"001"_s, 3, true));
        locks.clear();
        messages.expect(kCalcAndSum, Answer::Yes);
        EXPECT_TRUE(w->close());
        // The net total follows the new amount: 1300 less the 100 of 房租 is 1200, which shows that
        // the calculation ran on the value just saved.
        EXPECT_EQ(net(), 1200);
        EXPECT_EQ(flags(), std::make_pair(true, true));
        EXPECT_EQ(locks, (QStringList{u"take 1501"_s, u"release 1501"_s}));
    }
    // Recalculated in the window after a save, "1501" held elsewhere: only the
    // sum is asked, then whether to leave.
    heldElsewhere.insert(u"1501"_s);
    {
        auto w = window();
        saveCell(*w, 2, u"基本工资"_s, u"600"_s);
        // Calculating here sets the month's calculated mark and leaves the summed one clear, so
        // closing has just the sum left to ask about.
        w->ReCalculate();
        // Agreeing to sum meets the refused "1501", which leads to the second question. No keeps
        // the window open and nothing is lost; the second close goes through the same pair, and
        // Yes leaves with the month calculated but still unsummed.
        messages.expect(kSumOnly, Answer::Yes);
        messages.expect(kOtherSums, Answer::No);
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());
        messages.expect(kSumOnly, Answer::Yes);
        messages.expect(kOtherSums, Answer::Yes);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(flags(), std::make_pair(true, false));
    }
    // The main window's closing is refused in edit mode, not in view mode.
    mainClosing = true;
    {
        auto w = window();
        EXPECT_FALSE(w->close());
        // The same window closes once the flag drops. It asks nothing, since it neither wrote into
        // the month nor calculated it.
        mainClosing = false;
        EXPECT_TRUE(w->close());
    }
    mainClosing = true;
    // With March closed the window opens for viewing, where the main window's closing is no
    // obstacle.
    closeThrough(3);
    {
        auto w = window();
        EXPECT_TRUE(w->close());
    }
    EXPECT_TRUE(messages.verify());
}

// The formula of item 1 is pointed at an item that does not exist, so the recalculation agreed to
// at closing fails. The window must then stay open with the month unmarked and unsummed. The
// failure's own messages are allowed without fixing their wording.
TEST_P(ChangeCommandsTest, AFailedRecalculationKeepsTheWindowOpen)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_Formula SET cWjItemFormula = '没有这个项目*2' WHERE iWjItem_id = 1"_s));
    auto w = window();
    saveCell(*w, 1, u"基本工资"_s, u"1200"_s);
    messages.expect(kCalcAndSum, Answer::Yes);
    messages.allowUnexpectedMessages(Answer::Ok);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(flags(), std::make_pair(false, false));
    EXPECT_EQ(summaryRows(), 0);
}

// 退出 asks to calculate and sum only after this window wrote into the month or
// calculated it, and only while the database says the month is not both
// calculated and summed; a look asks nothing. The other workstation's steps go
// through a connection of its own.
TEST_P(ChangeCommandsTest, ExitAsksAfterASaveOrACalculationTheMonthHasNotSettled)
{
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // Queues the page edit dialog, types into the first line and saves. ShowPageEdit takes a
    // 1-based grid row, so 1 is 张三.
    const auto pageEdit = [this](frmMainWjBD_c& w) {
        messages.expectDialog(u"frmDataInput"_s, [](QDialog& d) {
            auto& page = static_cast<frmDataInput&>(d);
            EXPECT_TRUE(page.enterValue(0, u"1500"_s));
            page.okClicked();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(w.ShowPageEdit(1));
    };
    // Replaces the first target, 基本工资, with a constant. With no condition set, all three persons
    // count, hence "3" in the question. Answering No to the recalculation leaves both marks
    // cleared, which is why closing later asks for the full calculation and summing.
    const auto replace = [this](frmMainWjBD_c& w) {
        messages.expectDialog(u"frmDataReplace_c"_s, [](QDialog& d) {
            auto& r = static_cast<frmDataReplace_c&>(d);
            r.Combo4()->setCurrentIndex(0);
            r.Text4()->setPlainText(u"2000"_s);
            r.okClicked();
            return d.result();
        });
        messages.expect(u"数据替换后将不可恢复。   \r是否继续？"_s, Answer::Yes);
        messages.expect(u"3 条记录被替换，是否重新计算？"_s, Answer::No);
        w.DoReplace();
    };
    // A new amount each time: typing what the cell holds saves nothing.
    int amount = 1200;
    // The counter is shared by the cases because the database is not reset between them. The four
    // cases that type a cell save 1201, 1202, 1203 and 1204 in turn, none of which equals the 1500
    // or 2000 that other cases leave behind.
    const auto cell = [&amount](frmMainWjBD_c& w) { saveCell(w, 1, u"基本工资"_s, QString::number(++amount)); };
    const struct
    {
        const char* what;
        std::function<void(frmMainWjBD_c&)> steps;
        QString asked; // empty: nothing asked
    } cases[] = {
        {"only looked", [](frmMainWjBD_c& w) { w.DoDataRefresh(); }, {}},
        {"a cell saved", cell, kCalcAndSum},
        {"a cell saved, then calculated and summed",
         [&](frmMainWjBD_c& w) {
             cell(w);
             w.ReCalculate();
             w.sumCommand();
         },
         {}},
        // What the page saved is calculated as it closes: the summing is left.
        {"a page edit saved", pageEdit, kSumOnly},
        {"a replace", replace, kCalcAndSum},
        {"a cell saved, then calculated and summed on the other workstation",
         [&](frmMainWjBD_c& w) {
             cell(w);
             // The marks are set from the other connection after this window's save. Closing must
             // read them from the database, since the window itself only knows that it wrote
             // something.
             ASSERT_TRUE(shell::SetCalcFlag(other, u"001"_s, 3, true));
             ASSERT_TRUE(shell::SetSumFlag(other, u"001"_s, 3, true));
         },
         {}},
        {"a cell saved and calculated, then a save on the other workstation",
         [&](frmMainWjBD_c& w) {
             cell(w);
             w.ReCalculate();
             // The reverse case: the window has calculated, but the later save elsewhere clears
             // both marks. Trusting the window's own calculation would ask for the sum alone, so
             // the full question is the one expected.
             ASSERT_TRUE(shell::ClearMonthMarks(other, u"001"_s, 3).ok());
         },
         kCalcAndSum},
        // The calculation leaves the month unsummed: the summary holds the old totals.
        {"calculated only", [](frmMainWjBD_c& w) { w.ReCalculate(); }, kSumOnly},
        {"checked only",
         [this](frmMainWjBD_c& w) {
             messages.expect(u"执行数据检查功能可能需要较长时间。  \r是否继续？"_s, Answer::Yes);
             w.checkCommand();
         },
         kSumOnly},
        {"calculated and summed",
         [](frmMainWjBD_c& w) {
             w.ReCalculate();
             w.sumCommand();
         },
         {}},
        {"calculated, then summed on the other workstation",
         [&](frmMainWjBD_c& w) {
             w.ReCalculate();
             ASSERT_TRUE(shell::SetSumFlag(other, u"001"_s, 3, true));
         },
         {}},
        {"calculated and summed, then a save on the other workstation",
         [&](frmMainWjBD_c& w) {
             w.ReCalculate();
             w.sumCommand();
             ASSERT_TRUE(shell::ClearMonthMarks(other, u"001"_s, 3).ok());
         },
         kCalcAndSum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a month that is calculated and summed, so a mark missing at
        // closing was cleared by the case's own steps.
        ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
        ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
        auto w = window();
        c.steps(*w);
        // Checked before closing, so a message missing from the steps is not mistaken for trouble
        // with the closing question.
        ASSERT_TRUE(messages.verify());
        const std::pair<bool, bool> before = flags();
        if (!c.asked.isEmpty())
            messages.expect(c.asked, Answer::No).withIcon(ui::MessageService::Icon::Question);
        EXPECT_TRUE(w->close());
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(flags(), before) << "退出 itself marks nothing";
        EXPECT_EQ(tasks.log.value(tasks.log.size() - 1), u"end WA0302"_s);
    }
}

// 汇总 and 检查 vouch for the month inside their own transaction: a cell the
// other workstation saves right after the step's rows are written (from the
// step's own task, before the window regains control) leaves the month
// unsummed, or uncalculated, and keeps its value.
TEST_P(ChangeCommandsTest, ASaveRightAfterTheSummingOrTheCheckIsNeverVouchedFor)
{
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // A second data layer with the same grade and login, but over the other connection. It is
    // opened before the writer uses it, so its save goes the way a cell edit on another
    // workstation would.
    ChangeWindowData otherData(other, ChangeWindowContext::of(grade, login));
    ASSERT_TRUE(otherData.OpenWindowData().ok());
    const QString pay = u"F_"_s + QString::number(builder->itemId(u"基本工资"_s));
    const struct
    {
        const char* step;
        QString task;
        std::function<void(frmMainWjBD_c&)> run;
        std::pair<bool, bool> marks;
        QString asked; // at 退出
    } cases[] = {
        {"汇总", u"WA0110"_s, [](frmMainWjBD_c& w) { w.findChild<QAction*>(u"DoSum"_s)->trigger(); },
         {false, false}, {}},
        {"检查", u"WA0109"_s,
         [this](frmMainWjBD_c& w) {
             messages.expect(u"执行数据检查功能可能需要较长时间。  \r是否继续？"_s, Answer::Yes);
             w.findChild<QAction*>(u"check"_s)->trigger();
         },
         {false, false}, kCalcAndSum},
    };
    int amount = 1700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, true));
        ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
        // Typed amounts are 1701 and then 1702. A value of its own for each case shows in the
        // final read whether the step wrote over the other workstation's save.
        const QString typed = QString::number(++amount);
        // The gate stands between the window and the recording tasks and runs the save as the
        // step's task is ending. It is declared before the window, so the window, which keeps a
        // pointer to it, is destroyed first.
        StepGate gate(tasks, c.task, StepGate::At::Ending, [&] {
            EXPECT_TRUE(CellWriter(otherData).SaveNumberValue(u"基本工资"_s, typed, u"0002"_s).saved());
        });
        auto w = window(ChangeWindowRights::everything(), [&](frmMainWjBD_c::Services& s) { s.tasks = &gate; });
        c.run(*w);
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(flags(), c.marks);
        EXPECT_EQ(db().scalar(u"SELECT "_s + pay + u" FROM WA_WjData WHERE iMonth = 3 AND cPsn_Num = '0002'"_s)
                      .valueOr()
                      .toInt(),
                  amount);
        if (!c.asked.isEmpty())
            messages.expect(c.asked, Answer::No);
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(messages.verify());
    }
}

// 李四's 房租 is turned into -80 first, so the number column holds a negative, a zero and a positive
// amount. The second sort must replace the stored order rather than add a row, and a new window
// must start in that last order.
TEST_P(ChangeCommandsTest, SortsRemembersTheOrderAndReopensInIt)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_"_s + QString::number(builder->itemId(u"房租"_s))
                             + u" = -80 WHERE cPsn_Num = '0002'"_s));
    auto w = window();
    // The expectations show the second argument choosing the direction: 6 stores a descending
    // order and 3, used further down, an ascending one.
    w->DoSort(u"NAME"_s, 6);
    const auto stored = [this] {
        return db().rows(u"SELECT cCaption, cValue FROM WA_WjBOrderBy WHERE cWjGradeNum = '001' AND cName = "
                         "'bWjBDOrderBy'"_s)
            .valueOr();
    };
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0][0].toString(), u"工资变动表排序"_s);
    EXPECT_EQ(stored()[0][1].toString(), u"ORDER BY 姓名 Desc"_s);
    // By the Chinese collation (pinyin): 王 wang, 张 zhang, 李 li, descending.
    EXPECT_EQ(column(*w, 1), (QStringList{u"张三"_s, u"王五"_s, u"李四"_s}));

    // A number column: negatives, then empty and zero, then positives, keeping the number format.
    const int rent = w->gridModel().ColumnOfCaption(u"房租"_s);
    // With no column named, the sort goes by the grid's current column, so setCol has to come
    // first.
    w->wjbFlex()->setCol(rent);
    w->DoSort(QString(), 3);
    EXPECT_EQ(column(*w, rent), (QStringList{u"-80.00"_s, QString(), u"100.00"_s}));
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0][1].toString(), u"ORDER BY 房租 ASC"_s);
    screenshot(*w, u"frmMainWjBD_c-sorted"_s);
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
    // The first window is destroyed before the second opens, so the order can come only from the
    // database. By 房租 it is 0002 (-80), 0003 (0), 0001 (100), which differs from the name order
    // sorted earlier.
    w.reset();

    auto again = window();
    EXPECT_EQ(column(*again, 0), (QStringList{u"0002"_s, u"0003"_s, u"0001"_s}));
    again->close();
}

TEST_P(ChangeCommandsTest, SumButtonSumsAndMarksTheMonth)
{
    auto w = window();
    // The summing begins a task of its own, WA0110, and must not end the window's. Seeding WA0302
    // as running lets the check below notice if it were dropped.
    tasks.running.insert(u"WA0302"_s); // the window's, as its command took it
    w->findChild<QToolBar*>(u"Toolbar1"_s)->findChild<QAction*>(u"DoSum"_s)->trigger();
    EXPECT_EQ(summaryRows(), 2);
    EXPECT_TRUE(flags().second);
    EXPECT_TRUE(w->summed());
    EXPECT_EQ(w->stateText(), u"当前状态：查询"_s);
    EXPECT_TRUE(tasks.log.contains(u"begin WA0110"_s));
    EXPECT_TRUE(tasks.running.contains(u"WA0302"_s));

    // The data check: No (the default) does nothing.
    messages.expect(u"执行数据检查功能可能需要较长时间。  \r是否继续？"_s, Answer::No)
        .withIcon(ui::MessageService::Icon::Warning);
    w->checkCommand();
    // Nothing has calculated this month yet, as summing sets just the other mark, so a set flag
    // here would mean the declined check ran anyway.
    EXPECT_FALSE(flags().first);
    messages.expect(u"执行数据检查功能可能需要较长时间。  \r是否继续？"_s, Answer::Yes);
    messages.allowUnexpectedMessages(Answer::Ok);
    w->checkCommand();
    EXPECT_TRUE(flags().first);
}

// 检查 under a 数据筛选 filter that leaves 张三 out computes 李四 and 王五 but
// leaves the month's calculated mark as it was, and says so; without the
// filter it marks the month calculated, without a word.
TEST_P(ChangeCommandsTest, TheDataCheckUnderAFilterLeavesTheCalculatedMarkAndSaysSo)
{
    // The marks start opposite to each other so that both effects show: the check clears the
    // summed mark, while the calculated one has to stay as it was.
    ASSERT_TRUE(shell::SetCalcFlag(db(), u"001"_s, 3, false));
    ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
    auto w = window();
    messages.expectDialog(u"frmDataFilter_c"_s, [&](QDialog& d) {
        auto& f = static_cast<frmDataFilter_c&>(d);
        // Below 800 are 李四 with 500 and 王五, whose missing amount passes the comparison; 张三 with
        // 1000 drops out. The field comes first, then the operator list is opened and an operator
        // chosen from it, and the value is filled in last.
        f.conditions().chooseField(0, u"基本工资"_s);
        f.conditions().openOperatorList(0);
        f.conditions().chooseOperator(0, u"<"_s);
        f.conditions().valueBox(0)->setText(u"800"_s);
        f.okClicked();
        return d.result();
    });
    w->DoDataFilter();
    ASSERT_EQ(column(*w, 0), (QStringList{u"0002"_s, u"0003"_s}));
    messages.expect(u"执行数据检查功能可能需要较长时间。  \r是否继续？"_s, Answer::Yes);
    messages.expect(u"本次数据检查未包括本月的全部人员，本月的计算标志保持不变。"_s, Answer::Ok)
        .withIcon(ui::MessageService::Icon::Information)
        .withTitle(u"工资变动"_s);
    w->checkCommand();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(flags(), std::make_pair(false, false)) << "the check unsums the month and leaves it uncalculated";

    // Confirming the dialog with no conditions removes the filter, so the next check covers
    // everyone and may mark the month.
    messages.expectDialog(u"frmDataFilter_c"_s, [](QDialog& d) {
        static_cast<frmDataFilter_c&>(d).okClicked();
        return d.result();
    });
    w->DoDataFilter();
    messages.expect(u"执行数据检查功能可能需要较长时间。  \r是否继续？"_s, Answer::Yes);
    w->checkCommand();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(flags(), std::make_pair(true, false));
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// A stored filter may name items the operator has no right to see. The test opens such a filter,
// then builds, saves and deletes filters through three nested dialogs, and checks both the grid
// and the store afterwards.
TEST_P(ChangeCommandsTest, ItemFiltersShowOnlyTheirItemsAndNeverAHiddenOne)
{
    // The operator sees 基本工资 and the totals, not 房租.
    QSet<int> seen{1, 2, 3, builder->itemId(u"基本工资"_s)};
    ItemFilterStore store(db(), u"001"_s);
    ASSERT_TRUE(store.save(u"房租过滤"_s, {u"房租"_s, u"基本工资"_s}).ok());
    auto w = window(ChangeWindowRights::only(seen, {u"01"_s, u"02"_s}));
    auto* combo = w->findChild<QComboBox*>(u"Combo1"_s);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), u"房租过滤"_s);
    // An item without its right has no column at all, whereas an item a filter leaves out keeps
    // its column at width 0. That is why the positions of pay and net, taken once, still hold
    // after the filter changes.
    EXPECT_EQ(w->gridModel().ColumnOfCaption(u"房租"_s), -1);
    w->filterChosen(1);
    const int pay = w->gridModel().ColumnOfCaption(u"基本工资"_s);
    const int net = w->gridModel().ColumnOfCaption(u"实发合计"_s);
    EXPECT_EQ(w->wjbFlex()->colWidth(pay), 1200);
    EXPECT_EQ(w->wjbFlex()->colWidth(net), 0);
    screenshot(*w, u"frmMainWjBD_c-filtered"_s);

    // The dialog lists only the visible items; the chosen ones show, saved under a name.
    messages.expectDialog(u"frmItemFilter_c"_s, [&](QDialog& d) {
        auto& f = static_cast<frmItemFilter_c&>(d);
        QStringList listed;
        for (int i = 0; i < f.List1()->count(); ++i)
            listed << f.List1()->item(i)->text();
        EXPECT_EQ(listed, (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"基本工资"_s}));
        EXPECT_FALSE(d.findChild<QPushButton*>(u"cmdOK"_s)->isEnabled());
        // Saving with nothing chosen is answered by a message and no name dialog. The expectation
        // is queued inside the running dialog because the message comes up there.
        messages.expect(u"没有选择过滤项目！"_s, Answer::Ok).withIcon(ui::MessageService::Icon::Information);
        f.saveClicked();
        // Row 2 of the list is 实发合计, as the list checked above shows. Moving it to the chosen side
        // is what enables the OK button.
        f.List1()->item(2)->setSelected(true);
        f.moveSelected(true);
        EXPECT_TRUE(d.findChild<QPushButton*>(u"cmdOK"_s)->isEnabled());
        messages.expectDialog(u"frmItemFilterSaveName_c"_s, [&](QDialog& n) {
            auto& name = static_cast<frmItemFilterSaveName_c&>(n);
            // A name already in the store is refused and the dialog stays open for another. The
            // next name keeps its blanks at both ends, and it is stored, listed and looked up with
            // them.
            messages.expect(u"过滤器重名 !"_s, Answer::Ok).withIcon(ui::MessageService::Icon::Critical);
            name.Text1()->setText(u"房租过滤"_s);
            name.okClicked();
            name.Text1()->setText(u" 实发 "_s);
            screenshot(n, u"frmItemFilterSaveName_c"_s);
            name.okClicked();
            return n.result();
        });
        f.saveClicked();
        screenshot(d, u"frmItemFilter_c"_s);
        messages.expectDialog(u"frmFilterEdit_c"_s, [&](QDialog& e) {
            auto& edit = static_cast<frmFilterEdit_c&>(e);
            EXPECT_EQ(edit.List1()->count(), 2);
            screenshot(e, u"frmFilterEdit_c"_s);
            edit.List1()->setCurrentRow(0);
            // The deletion reaches the store at once. The dialog then returns Rejected, yet only
            // the new filter is left when the names are read at the end.
            edit.deleteClicked();
            EXPECT_EQ(edit.List1()->count(), 1);
            return int(QDialog::Rejected);
        });
        f.deleteClicked();
        return int(QDialog::Accepted);
    });
    w->DoItemFilterFunc();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->wjbFlex()->colWidth(net), 1200);
    EXPECT_EQ(w->wjbFlex()->colWidth(pay), 0);
    EXPECT_EQ(store.names().valueOr(), (QStringList{u" 实发 "_s}));
    EXPECT_EQ(store.items(u" 实发 "_s).valueOr(), (QStringList{u"实发合计"_s}));
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), u" 实发 "_s);
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// A working filter is set first, then three unusable ones are tried. Each refusal must clear
// FilterIsOk yet keep the earlier condition in tmpStr and the rows it selected, so the clerk never
// faces a grid that disagrees with its filter.
TEST_P(ChangeCommandsTest, DataFilterReloadsTheGridOrRefusesLeavingItAsItWas)
{
    auto w = window();
    const auto fill = [&](const char* field, const char* op, const char* value) {
        // The returned handler runs long after fill has returned, so its three parameters are
        // captured by value; references to them would dangle.
        return [&, field, op, value](QDialog& d) {
            auto& f = static_cast<frmDataFilter_c&>(d);
            f.conditions().chooseField(0, QString::fromUtf8(field));
            f.conditions().openOperatorList(0);
            // The list shows every operator whole ("<>", ">=" of a number).
            EXPECT_EQ(wj::test::entriesNotShownWhole(*f.findChild<QListWidget*>(u"List1_0"_s)), QStringList());
            f.conditions().chooseOperator(0, QString::fromUtf8(op));
            f.conditions().valueBox(0)->setText(QString::fromUtf8(value));
            screenshot(d, u"frmDataFilter_c"_s);
            f.okClicked();
            return d.result();
        };
    };
    messages.expectDialog(u"frmDataFilter_c"_s, fill("基本工资", "<", "100"));
    w->DoDataFilter();
    EXPECT_TRUE(w->FilterIsOk);
    EXPECT_FALSE(w->tmpStr.isEmpty());
    EXPECT_EQ(column(*w, 0), (QStringList{u"0003"_s}));
    const shell::CondSql kept = w->tmpStr;

    // The refusals differ in kind: a valid condition that matches no one, a quote inside a text
    // value, and a text given for a number item. None of them may reach the grid.
    for (const auto& [field, op, value, message] :
         {std::tuple{"基本工资", ">", "5000", u"  无满足条件的数据 ! "_s},
          std::tuple{"人员姓名", "=", "a'b", u" 条件值包含非法字符 ! "_s},
          std::tuple{"基本工资", "=", "x", u" 条件值非法 ! "_s}}) {
        messages.expectDialog(u"frmDataFilter_c"_s, fill(field, op, value));
        messages.expect(message, Answer::Ok);
        w->DoDataFilter();
        EXPECT_FALSE(w->FilterIsOk);
        EXPECT_EQ(w->tmpStr.sql, kept.sql);
        EXPECT_EQ(column(*w, 0), (QStringList{u"0003"_s}));
    }
    // All rows empty: everyone, and no filter.
    messages.expectDialog(u"frmDataFilter_c"_s, [](QDialog& d) {
        static_cast<frmDataFilter_c&>(d).okClicked();
        return d.result();
    });
    w->DoDataFilter();
    EXPECT_TRUE(w->FilterIsOk);
    EXPECT_TRUE(w->tmpStr.isEmpty());
    EXPECT_EQ(column(*w, 0), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s}));
    EXPECT_TRUE(messages.verify());
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// The page walks the persons in the grid's sorted order, not by number, so after sorting by name
// row 2 is 王五 and row 3 is 李四. Values are read from the second column of the page's table, whose
// first column holds the captions.
TEST_P(ChangeCommandsTest, PageEditWalksTheGridsOrderAndSavesUnderTheLock)
{
    auto w = window();
    w->DoSort(u"NAME"_s, 6); // 张三, 王五, 李四
    const auto value = [](frmDataInput& d, int line) { return d.SgrdInput()->item(line, 1)->text(); };
    const auto label = [](QDialog& d, const QString& name) { return d.findChild<QLabel*>(name)->text(); };
    messages.expectDialog(u"frmDataInput"_s, [&](QDialog& dialog) {
        auto& d = static_cast<frmDataInput&>(dialog);
        EXPECT_EQ(d.windowTitle(), u"工资数据录入---页编辑"_s);
        EXPECT_EQ(label(d, u"lblGrade"_s), u"在职人员"_s);
        EXPECT_EQ(label(d, u"lblPsnName"_s), u"王五"_s);
        EXPECT_EQ(label(d, u"lblState"_s), u"状态：变动状态"_s);
        EXPECT_EQ(d.SgrdInput()->item(0, 0)->text(), u"基本工资"_s);
        EXPECT_EQ(d.SgrdInput()->rowCount(), 2); // the totals go to their labels
        screenshot(d, u"frmDataInput"_s);
        // A number that does not begin with a digit is refused; separators are fine.
        EXPECT_FALSE(d.enterValue(0, u"-3"_s));
        EXPECT_EQ(value(d, 0), QString());
        EXPECT_TRUE(d.enterValue(0, u"1,234.5"_s));
        EXPECT_EQ(value(d, 0), u"1,234.50"_s);
        // "SYSLOCK11" held elsewhere: nothing saved, the typed value stays.
        heldElsewhere.insert(u"SYSLOCK11"_s);
        messages.expect(u"数据存盘失败，请稍后再试。  "_s, Answer::Ok).withIcon(ui::MessageService::Icon::Warning);
        d.okClicked();
        EXPECT_EQ(value(d, 0), u"1,234.50"_s);
        heldElsewhere.clear();
        d.okClicked(); // saved, on to the next person of the grid
        EXPECT_EQ(label(d, u"lblPsnName"_s), u"李四"_s);
        EXPECT_EQ(d.currentRow(), 3);
        EXPECT_FALSE(d.findChild<QPushButton*>(u"cmdNext"_s)->isEnabled());
        // Next discards typed values: back, type, forth, back again.
        d.step(-1);
        EXPECT_EQ(value(d, 0), u"1,234.50"_s);
        // This 7 must never reach the database. Stepping away drops it, and the later read still
        // finds 1234.5 for 王五.
        EXPECT_TRUE(d.enterValue(0, u"7"_s));
        d.step(1);
        d.step(-1);
        EXPECT_EQ(value(d, 0), u"1,234.50"_s);
        d.step(1);
        d.okClicked(); // the last person: saved, stays
        EXPECT_EQ(label(d, u"lblPsnName"_s), u"李四"_s);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(w->ShowPageEdit(2));
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(db().scalar(u"SELECT F_"_s + QString::number(builder->itemId(u"基本工资"_s))
                          + u" FROM WA_WjData WHERE cPsn_Num = '0003'"_s)
                  .valueOr()
                  .toDouble(),
              1234.5);
    EXPECT_EQ(w->wjbFlex()->row(), 3); // the grid stands on the last person shown
    EXPECT_TRUE(locks.contains(u"release SYSLOCK11"_s));
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// The operator has neither item 3 nor 房租, and March is closed. The page must refuse typing even
// when enterValue is called directly, not merely disable its button.
TEST_P(ChangeCommandsTest, PageEditIsReadOnlyInAClosedMonthAndHidesTotalsWithoutTheirRight)
{
    closeThrough(3);
    auto w = window(ChangeWindowRights::only({1, 2, builder->itemId(u"基本工资"_s)}, {u"01"_s, u"02"_s}));
    messages.expectDialog(u"frmDataInput"_s, [&](QDialog& dialog) {
        auto& d = static_cast<frmDataInput&>(dialog);
        EXPECT_EQ(d.findChild<QLabel*>(u"lblState"_s)->text(), u"状态：查询状态"_s);
        EXPECT_FALSE(d.findChild<QPushButton*>(u"cmdOK"_s)->isEnabled());
        EXPECT_FALSE(d.enterValue(0, u"5"_s));
        EXPECT_EQ(d.SgrdInput()->rowCount(), 1); // 房租 is not on the page
        // isVisibleTo tells whether the label would show if the dialog were shown, so the check
        // does not depend on the dialog being on screen.
        EXPECT_FALSE(d.findChild<QLabel*>(u"lblTotal3"_s)->isVisibleTo(&d));
        EXPECT_TRUE(d.findChild<QLabel*>(u"lblTotal1"_s)->isVisibleTo(&d));
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(w->ShowPageEdit(1));
    EXPECT_TRUE(messages.verify());
    w->close();
}

// Another workstation is inside a write of March. 页编辑's OK and 数据替换
// wait for it, then tell the clerk in the module's words: the typed value
// stays on the page for another try, and nothing of the month is written.
TEST_P(ChangeCommandsTest, PageEditAndReplaceSayTheDataIsInUseWhileAnotherWorkstationWritesTheMonth)
{
    auto w = window();
    const auto column = [this](const char* item) {
        QStringList out;
        for (const auto& r : db().rows(u"SELECT F_"_s + QString::number(builder->itemId(QString::fromUtf8(item)))
                                       + u" FROM WA_WjData ORDER BY cPsn_Num"_s)
                                 .valueOr())
            out << (r[0].isNull() ? u"-"_s : QString::number(r[0].toDouble()));
        return out;
    };
    const QStringList pay = column("基本工资");
    const QStringList rent = column("房租");
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(other.begin().ok());
    // The hold lasts as long as the other connection's transaction, which stays open over both
    // commands and ends with the rollback below.
    ASSERT_TRUE(shell::holdMonth(other, u"001"_s, 3).ok());
    // A short wait on the window's own connection makes each blocked write give up after about 50
    // ms, instead of holding up the test for the normal time.
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(50)).ok());
    const QString inUse = u"数据正被其他工作站使用，请稍后再试。"_s;

    messages.expectDialog(u"frmDataInput"_s, [&](QDialog& dialog) {
        auto& d = static_cast<frmDataInput&>(dialog);
        EXPECT_TRUE(d.enterValue(0, u"77"_s));
        messages.expect(inUse, Answer::Ok).withIcon(ui::MessageService::Icon::Warning);
        d.okClicked();
        EXPECT_EQ(d.SgrdInput()->item(0, 1)->text(), u"77.00"_s);
        return int(QDialog::Rejected);
    });
    w->ShowPageEdit(2);
    messages.expectDialog(u"frmDataReplace_c"_s, [&](QDialog& dialog) {
        auto& d = static_cast<frmDataReplace_c&>(dialog);
        d.Combo4()->setCurrentIndex(1);
        d.Text4()->setPlainText(u"基本工资*0.25"_s);
        d.okClicked();
        return d.result();
    });
    messages.expect(u"数据替换后将不可恢复。   \r是否继续？"_s, Answer::Yes);
    messages.expect(inUse, Answer::Ok);
    w->DoReplace();
    EXPECT_TRUE(messages.verify());
    ASSERT_TRUE(other.rollback().ok());
    EXPECT_EQ(column("基本工资"), pay);
    EXPECT_EQ(column("房租"), rent);
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// Tries the command three times: refused with the portal's words, refused without any, then
// allowed. The lock log must show three takes and a single release, since a lock that was not
// granted must not be given back.
TEST_P(ChangeCommandsTest, ReplaceRunsUnderItsLockAndAsksToRecalculate)
{
    auto w = window();
    const auto rent = [this] {
        QStringList out;
        for (const auto& r : db().rows(u"SELECT F_"_s + QString::number(builder->itemId(u"房租"_s))
                                       + u" FROM WA_WjData ORDER BY cPsn_Num"_s)
                                 .valueOr())
            out << QString::number(r[0].toDouble());
        return out;
    };
    // "1301" held by another run: refused in the portal's words, nothing replaced;
    // a refusal without words gets the window's own.
    heldElsewhere.insert(u"1301"_s);
    messages.expect(u"功能 1301 正在工作站“WS-2”上运行，请等它结束后再试。"_s, Answer::Ok)
        .withIcon(ui::MessageService::Icon::Warning);
    w->DoReplace();
    refusal.clear();
    messages.expect(u"本功能需在退出其它功能后才可运行！  "_s, Answer::Ok).withIcon(ui::MessageService::Icon::Warning);
    w->DoReplace();
    EXPECT_EQ(rent(), (QStringList{u"100"_s, u"80"_s, u"0"_s}));
    heldElsewhere.clear();

    messages.expectDialog(u"frmDataReplace_c"_s, [&](QDialog& dialog) {
        auto& d = static_cast<frmDataReplace_c&>(dialog);
        EXPECT_EQ(d.windowTitle(), u"工资项数据替换"_s);
        QStringList targets;
        for (int i = 0; i < d.Combo4()->count(); ++i)
            targets << d.Combo4()->itemText(i);
        // The totals are not offered as targets, so index 1 below is 房租.
        EXPECT_EQ(targets, (QStringList{u"基本工资"_s, u"房租"_s}));
        d.Combo4()->setCurrentIndex(1);
        d.Text4()->setPlainText(u"基本工资*0.25"_s);
        d.conditions().chooseField(0, u"部门"_s);
        d.conditions().openOperatorList(0);
        d.conditions().chooseOperator(0, u"="_s);
        d.conditions().valueBox(0)->setText(u"办公室"_s);
        screenshot(d, u"frmDataReplace_c"_s);
        d.okClicked();
        return d.result();
    });
    messages.expect(u"数据替换后将不可恢复。   \r是否继续？"_s, Answer::Yes);
    // Two persons belong to 办公室, 张三 and 王五. 张三's 房租 becomes 1000*0.25 = 250, 王五's stays 0 because
    // there is no 基本工资 to multiply, and 李四 outside the condition keeps 80.
    messages.expect(u"2 条记录被替换，是否重新计算？"_s, Answer::No).withIcon(ui::MessageService::Icon::Question);
    w->DoReplace();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(w->SelState, 1);
    EXPECT_EQ(rent(), (QStringList{u"250"_s, u"80"_s, u"0"_s}));
    EXPECT_EQ(locks, (QStringList{u"take 1301"_s, u"take 1301"_s, u"take 1301"_s, u"release 1301"_s}));
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// "函 数" puts the wizard's LSSJ call into the expression, locked, and the
// replace computes it from the history source the window's opener gives.
TEST_P(ChangeCommandsTest, ReplaceTakesTheWizardsCallAndReadsItsYear)
{
    // Stands in for another year's payroll. It notes who was asked about and gives 12.5 for 0001
    // and 0 for the others, so a value landing on the wrong row would show.
    struct OtherYear : formula::HistorySource
    {
        std::optional<money::Currency> sum(const formula::HistoryQuery& q, const formula::PayrollRow& row,
                                           formula::FormulaError*) override
        {
            *asked << q.account + u'/' + q.year + u' ' + q.item + u' ' + row.personNumber + row.personName;
            return money::Currency::fromText(row.personNumber == u"0001"_s ? u"12.5"_s : u"0"_s);
        }
        QStringList* asked = nullptr;
    };
    QStringList opened;
    QStringList asked;
    const QString call = u"LSSJ(001,2023,001,1,2,\"基本工资\")"_s;
    auto w = window(ChangeWindowRights::everything(), [&](frmMainWjBD_c::Services& s) {
        s.functionWizard = [call] { return call; };
        // The window is expected to open the history once, for account 001 and year 2023 of the
        // call, and to use it for all rows. The notes go to a list outside the source because the
        // source itself is handed over to the caller.
        s.openHistory = [&](const QString& account, int year) -> Result<std::unique_ptr<formula::HistorySource>> {
            opened << account + u'/' + QString::number(year);
            auto made = std::make_unique<OtherYear>();
            made->asked = &asked;
            return std::unique_ptr<formula::HistorySource>(std::move(made));
        };
    });
    messages.expectDialog(u"frmDataReplace_c"_s, [&](QDialog& dialog) {
        auto& d = static_cast<frmDataReplace_c&>(dialog);
        auto* hs = d.findChild<QPushButton*>(u"cmdHS"_s);
        EXPECT_TRUE(hs->isEnabled());
        hs->click();
        EXPECT_EQ(d.Text4()->toPlainText(), call);
        // The call is read-only once inserted, so it reaches the replace exactly as the wizard
        // returned it.
        EXPECT_TRUE(d.Text4()->isReadOnly());
        d.Combo4()->setCurrentIndex(1); // 房租: a number target takes the quoted call
        d.okClicked();
        return d.result();
    });
    messages.expect(u"数据替换后将不可恢复。   \r是否继续？"_s, Answer::Yes);
    messages.expect(u"3 条记录被替换，是否重新计算？"_s, Answer::No).withIcon(ui::MessageService::Icon::Question);
    w->DoReplace();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(opened, QStringList{u"001/2023"_s});
    // The first row once as the question's preview, then every row inside the write.
    EXPECT_EQ(asked, (QStringList{u"001/2023 基本工资 0001张三"_s, u"001/2023 基本工资 0001张三"_s,
                                  u"001/2023 基本工资 0002李四"_s, u"001/2023 基本工资 0003王五"_s}));
    QStringList rent;
    for (const auto& r : db().rows(u"SELECT F_"_s + QString::number(builder->itemId(u"房租"_s))
                                   + u" FROM WA_WjData ORDER BY cPsn_Num"_s)
                             .valueOr())
        rent << QString::number(r[0].toDouble());
    EXPECT_EQ(rent, (QStringList{u"12.5"_s, u"0"_s, u"0"_s}));
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// Item set-up runs under WA0202 while the window's WA0302 keeps running. A refusal must log just
// the "begin", while a successful run logs the "begin" and "end" pair, whether or not anything was
// changed.
TEST_P(ChangeCommandsTest, ItemSetUpSwapsTasksAndAsksOnlyAfterChanges)
{
    auto w = window();
    const QString question = u"工资项目或公式已经修改，是否按新的设置计算？"_s;
    // Refused "WA0202": the window holds "WA0302" throughout, no dialog.
    tasks.running.insert(u"WA0302"_s);
    tasks.refusedTasks.insert(u"WA0202"_s);
    tasks.log.clear();
    w->DoItemSetFunc();
    EXPECT_EQ(tasks.log, QStringList{u"begin WA0202"_s});
    EXPECT_TRUE(tasks.running.contains(u"WA0302"_s));
    tasks.refusedTasks.clear();

    const struct
    {
        const char* what;
        bool items, formulas;
        bool asked;
    } cases[] = {{"unchanged", false, false, false}, {"formulas", false, true, true}, {"items", true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.expectDialog(u"frmItemSet"_s, [&](QDialog& d) {
            auto& set = static_cast<items::frmItemSet&>(d);
            // The handler plays the set-up dialog by setting its two change marks. Either one is
            // enough to bring up the question, and with neither the window returns without asking.
            set.bItemChange = c.items;
            set.bGsChange = c.formulas;
            return int(QDialog::Accepted);
        });
        if (c.asked)
            messages.expect(question, Answer::No);
        tasks.log.clear();
        w->DoItemSetFunc();
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(tasks.log, (QStringList{u"begin WA0202"_s, u"end WA0202"_s}));
        EXPECT_EQ(w->SelState, 0);
        EXPECT_EQ(w->gridModel().rowCount(), 3);
        EXPECT_EQ(w->stateText(), u"当前状态：查询"_s);
    }
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// The replace dialog's 说明 shows its sentence and, on a line of its own, its
// example, each whole within the frame, on the platform the test runs on.
TEST_P(ChangeCommandsTest, TheReplaceNoteShowsItsExampleWhole)
{
    auto w = window();
    messages.expectDialog(u"frmDataReplace_c"_s, [&](QDialog& d) {
        // The dialog is shown before anything is measured, because a label's width and height are
        // settled only once the layout has run.
        wj::test::showPlaced(d);
        auto* note = d.findChild<QLabel*>(u"lblNote"_s);
        // An ASSERT macro returns without a value and so does not compile in a handler that
        // returns an int. The null case is therefore checked and then guarded by the if.
        EXPECT_TRUE(note);
        if (note) {
            const QStringList lines = note->text().split(u'\n');
            EXPECT_EQ(lines, (QStringList{u"用户可在“替换成”框中直接输入表达式。"_s,
                                          u"如：将“奖金”替换成“基本工资*0.25”。"_s}));
            for (const QString& line : lines)
                EXPECT_LE(note->fontMetrics().horizontalAdvance(line), note->contentsRect().width())
                    << line.toStdString();
            // Two lines need at least twice the font's line spacing in height; a lower label would
            // cut the example off even if each line fits in width.
            EXPECT_GE(note->height(), note->fontMetrics().lineSpacing() * int(lines.size()));
            EXPECT_TRUE(wj::test::shownWhole(*note));
        }
        screenshot(d, u"frmDataReplace_c"_s);
        d.reject();
        return d.result();
    });
    w->DoReplace();
    EXPECT_TRUE(messages.verify());
    w->close();
}

// Text is sent key by key because the limit works on typing, and setText would go past it. Ten
// Chinese characters at two bytes each fill the 20, so neither another character nor a plain "a"
// is taken. Quotes and bars are dropped while the letters around them stay.
TEST_P(ChangeCommandsTest, AFilterNameIsTypedUpToTwentyBytes)
{
    ItemFilterStore store(db(), u"001"_s);
    frmItemFilterSaveName_c dialog(store, {u"基本工资"_s});
    QLineEdit* name = dialog.Text1();
    const auto type = [&](const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(name, &press);
        }
    };
    type(u"一二三四五六七八九十"_s);
    EXPECT_EQ(name->text(), u"一二三四五六七八九十"_s);
    type(u"一a"_s); // 20 bytes already
    EXPECT_EQ(name->text(), u"一二三四五六七八九十"_s);
    name->clear();
    type(u"a'b|c"_s);
    EXPECT_EQ(name->text(), u"abc"_s);
}

// A TEST_P suite runs only when instantiated, and a derived fixture does not inherit the tests or
// the instantiation, so LongReplaceTest has its own at the end.
WJ_INSTANTIATE_DB_TEST(ChangeCommandsTest);

// A month of more than a few thousand persons.
class LongReplaceTest : public ChangeCommandsTest
{
protected:
    void addPersons(test::PayrollMonthBuilder& b) override
    {
        // The three known persons are kept and 5001 are added, which gives the 5004 records the
        // replace question must report.
        ChangeCommandsTest::addPersons(b);
        b.persons(5001);
    }
};

// Watches the module's wait windows as they show: what they say, the values
// their bars take while shown, and whether the month was still unwritten
// when the first one showed.
class WaitWatch : public QObject
{
public:
    explicit WaitWatch(std::function<bool()> unwritten) : m_unwritten(std::move(unwritten))
    {
        // A filter on the application object sees the events of every widget, so wait windows are
        // caught without knowing when or by whom they are made. The watch has to exist before the
        // command runs.
        qApp->installEventFilter(this);
    }
    ~WaitWatch() override { qApp->removeEventFilter(this); }

    QStringList captions;
    // The bar's value at the moment of showing comes first, followed by each change made while the
    // window is visible.
    QList<int> steps;
    bool beforeTheWrite = false;
    // Starts true and is combined with each shown window's result, so a single narrow bar makes it
    // false for good.
    bool wide = true;
    std::function<void(shell::frmWait&)> onShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* wait = qobject_cast<shell::frmWait*>(watched);
        if (!wait || event->type() != QEvent::Show)
            return false;
        // Asked at the first window only; by a later one the month could have been written
        // already, which would say nothing about the order.
        if (captions.isEmpty())
            beforeTheWrite = m_unwritten();
        captions << wait->caption();
        auto* bar = wait->findChild<QProgressBar*>();
        // The bar and its figure whole, whatever the window is over.
        wide = wide && bar->isVisible() && bar->width() >= bar->fontMetrics().horizontalAdvance(u"100%"_s) * 3;
        steps << bar->value();
        // The connection is bound to this object, so it ends with the watch. Changes to a hidden
        // bar, such as a reset after the work, are left out of the steps.
        QObject::connect(bar, &QProgressBar::valueChanged, this, [this, wait](int value) {
            if (wait->isVisible())
                steps << value;
        });
        if (onShow)
            onShow(*wait);
        // Returning false lets the event go on to the window; true would swallow its Show event.
        return false;
    }

private:
    std::function<bool()> m_unwritten;
};

// A replace over so many rows shows the module's wait window from the answer
// to its question on, before the month is written, and steps it while it
// writes; the window goes when the replace is done.
TEST_P(LongReplaceTest, ShowsTheWaitWindowFromTheAnswerOnAndStepsIt)
{
    // The wizard's LSSJ call, which is evaluated here, not by the database.
    struct OtherYear : formula::HistorySource
    {
        std::optional<money::Currency> sum(const formula::HistoryQuery&, const formula::PayrollRow&,
                                           formula::FormulaError*) override
        {
            return money::Currency::fromText(u"12.5"_s);
        }
    };
    auto w = window(ChangeWindowRights::everything(), [&](frmMainWjBD_c::Services& s) {
        s.functionWizard = [] { return u"LSSJ(001,2023,001,1,2,\"基本工资\")"_s; };
        s.openHistory = [](const QString&, int) -> Result<std::unique_ptr<formula::HistorySource>> {
            return std::unique_ptr<formula::HistorySource>(std::make_unique<OtherYear>());
        };
    });
    EXPECT_FALSE(w->findChild<QProgressBar*>()) << "no sliver of a bar in the toolbar";
    // The two cases take different routes through the replace: an expression the database can work
    // out itself, and a history call that is evaluated row by row. Both must show progress.
    const struct
    {
        const char* what;
        QString target;
        QString expression; // empty: the wizard's
    } cases[] = {
        {"computed by the database", u"基本工资"_s, u"基本工资+1"_s},
        {"computed here", u"房租"_s, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = db().scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {c.target})
                           .valueOr()
                           .toInt();
        const QString total =
            u"SELECT sum("_s + db::ident::itemColumn(id) + u") FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3"_s;
        // The item's total over the month serves as a cheap sign of whether anything was written.
        // Adding 1 to 5004 rows changes it, and so does giving every row 12.5, which makes 62550.
        const auto sum = [&] { return db().scalar(total).valueOr().toString(); };
        const QString before = sum();
        // The watch compares the total with its value from before the command when the window
        // first shows. Equal totals mean the wait window came up ahead of the write.
        WaitWatch watch([&] { return sum() == before; });
        watch.onShow = [&](shell::frmWait& wait) {
            if (c.target == u"基本工资"_s) {
                screenshot(*w, u"frmMainWjBD_c_replacing"_s);
                screenshot(wait, u"frmMainWjBD_c_replace_wait"_s);
            }
        };
        messages.expectDialog(u"frmDataReplace_c"_s, [&](QDialog& dialog) {
            auto& d = static_cast<frmDataReplace_c&>(dialog);
            d.Combo4()->setCurrentText(c.target);
            if (c.expression.isEmpty())
                d.wizardClicked();
            else
                d.Text4()->setPlainText(c.expression);
            d.okClicked();
            return d.result();
        });
        messages.expect(u"数据替换后将不可恢复。   \r是否继续？"_s, Answer::Yes);
        messages.expect(u"5004 条记录被替换，是否重新计算？"_s, Answer::No).withIcon(ui::MessageService::Icon::Question);
        w->DoReplace();
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(watch.captions, QStringList{u"正在进行数据替换....请等待"_s});
        EXPECT_NE(sum(), before);
        EXPECT_TRUE(watch.beforeTheWrite) << "the window shows as the question is answered";
        EXPECT_TRUE(watch.wide);
        // A progress bar signals only real changes, so three or more rising values from 0 to 100
        // mean at least one step in between rather than a jump from start to end.
        ASSERT_GE(watch.steps.size(), 3) << "no progress";
        EXPECT_EQ(watch.steps.first(), 0);
        EXPECT_TRUE(std::is_sorted(watch.steps.cbegin(), watch.steps.cend()));
        EXPECT_EQ(watch.steps.last(), 100);
        const auto* wait = w->findChild<shell::frmWait*>();
        // The command may either destroy the wait window or keep it hidden for the next use; both
        // count as gone.
        EXPECT_TRUE(!wait || !wait->isVisible());
    }
    messages.allowUnexpectedMessages(Answer::No);
    w->close();
}

// 计算, 审核 and 汇总 of so many rows show the wait window over the change
// window, each saying its step, and it goes with the step.
TEST_P(LongReplaceTest, CalculationCheckAndSumShowTheWaitWindow)
{
    auto w = window(ChangeWindowRights::everything());
    const struct
    {
        const char* command;
        QString caption;
        bool stepped; // the bar moves between 0 and 100
    } cases[] = {
        {"calculate", u"正在进行工资计算....请等待"_s, true},
        {"check", u"正在进行数据审核....请等待"_s, true},
        {"DoSum", u"正在进行数据汇总....请等待"_s, false},
    };
    // Some of these commands ask before they start, so every question gets Yes and no wording is
    // checked here.
    messages.allowUnexpectedMessages(Answer::Yes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Nothing is compared with the state before the write in this test, so the watch gets a
        // fixed answer. A new watch for each command keeps the captions and steps apart.
        WaitWatch watch([] { return true; });
        watch.onShow = [&](shell::frmWait& wait) {
            if (c.stepped)
                screenshot(wait, u"frmMainWjBD_c_wait_"_s + QString::fromLatin1(c.command));
        };
        w->findChild<QAction*>(QString::fromLatin1(c.command))->trigger();
        EXPECT_EQ(watch.captions, QStringList{c.caption});
        EXPECT_TRUE(watch.wide);
        ASSERT_FALSE(watch.steps.isEmpty());
        EXPECT_EQ(watch.steps.first(), 0);
        // More than two values means the bar moved at least twice after its start at 0. The
        // summing is held only to starting at 0 and never going back.
        if (c.stepped)
            EXPECT_GT(watch.steps.size(), 2);
        EXPECT_TRUE(std::is_sorted(watch.steps.cbegin(), watch.steps.cend()));
        const auto* wait = w->findChild<shell::frmWait*>();
        EXPECT_TRUE(!wait || !wait->isVisible());
    }
    w->close();
}

WJ_INSTANTIATE_DB_TEST(LongReplaceTest);

} // namespace
} // namespace wj::payroll
