/*
 * Drives the item set-up window and its rename dialog the way a user would, then checks the grid,
 * the messages and the stored tables. A test seeds an account through m_account, builds the window
 * in one of three modes (master list, single category, one category of several), finds controls by
 * object name and sends them key events or clicks. Messages are modal, so an expected one has to
 * be scripted before the action that raises it, and verify() then tells whether the script was
 * used up. The suites are parameterised and run through the database instantiations at the end.
 */
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "items/totals.h"
#include "items/ui/frmitemset.h"
#include "items/ui/frmrename_c.h"
#include "platform/db/suiterecordset.h"
#include "platform/ui/flexgrid.h"
#include "shell/calcstate.h"
#include "shell/monthwrite.h"
#include "testsupport/dbfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;
using wj::test::ScriptedMessageService;
using Answer = wj::ui::MessageService::Answer;

namespace {

// sendEvent() delivers straight to the widget and returns when it has been handled, so the result
// can be checked on the next line and the widget needs no focus. The text matters for keys that
// enter a character; Return, Tab and the arrows go without.
void press(QWidget* w, int key, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &up);
}

// A line edit inserts the text of the event, not its key code, so Key_unknown serves for Chinese
// characters too. Going character by character lets filters that work while typing take part,
// which setText() would pass by.
void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        press(w, Qt::Key_unknown, QString(c));
}

// EXPECT is used because gtest's ASSERT macros need a function that returns void. A wrong name is
// reported here with the name in the message, and the caller gets a null pointer.
template<typename T>
T* control(const QWidget& window, const QString& name)
{
    T* c = window.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

// The number box and its arrows keep to the cell being edited, the box wide enough for two digits.
void expectWithinCell(const wj::ui::FlexGrid& grid, int col, const QLineEdit& box, const QWidget& arrows)
{
    // Cell positions, the box and the arrows are compared in the coordinates of the grid's
    // viewport.
    const int left = grid.columnViewportPosition(col);
    const int right = left + grid.columnWidth(col);
    EXPECT_EQ(box.x(), left);
    // Two digits plus four pixels of room have to fit into the part of the box inside its frame.
    EXPECT_GE(box.contentsRect().width(), box.fontMetrics().horizontalAdvance(u"16"_s) + 4);
    EXPECT_GE(arrows.x(), box.x() + box.width()) << "the arrows beside the box, not over it";
    EXPECT_LE(arrows.x() + arrows.width(), right) << "the arrows within the cell, not over column " << col + 1;
    // One editor per cell: nothing else over it shows the number again (a
    // spin box squeezed beside the box would, in a field of its own).
    const QRect cell(left, box.y(), right - left, box.height());
    // The search goes down through children of children, so the line edit inside a spin box is
    // found as well as the spin box itself.
    QList<const QWidget*> showing;
    for (const QWidget* w : grid.viewport()->findChildren<QWidget*>())
        if (w->isVisible() && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            && QRect(w->mapTo(grid.viewport(), QPoint()), w->size()).intersects(cell))
            showing << w;
    // The list has to hold the box and nothing else, so this also fails when the box itself is
    // hidden.
    EXPECT_EQ(showing, QList<const QWidget*>{&box});
    EXPECT_LE(arrows.height(), box.height()) << "the arrows within the row";
}

// Row 0 is the header, so the names start at row 1 and entry 0 of the result belongs to grid row
// 1.
QStringList gridNames(const wj::ui::FlexGrid& grid)
{
    QStringList names;
    for (int r = 1; r < grid.rows(); ++r)
        names << grid.textMatrix(r, ColName);
    return names;
}

class FrmItemSetTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
    }

    // Adds a number item through the window: its name typed, its property chosen.
    void addItem(frmItemSet& w, const QString& name, const QString& prop)
    {
        // 增 加 appends a row and makes it current with its name box open. The type is left as the
        // window filled it in, so this helper suits the master list, where a new row starts as 数字;
        // with a category open the type starts empty.
        control<QPushButton>(w, u"chyadditem"_s)->click();
        auto* nameBox = control<QLineEdit>(w, u"Text2"_s);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(nameBox->isVisible()) << "增 加 opens the name box on the new row";
        type(nameBox, name);
        wj::test::screenshot(w, u"frmitemset_editing"_s);
        // Tab stores the name and moves on to the type column; the jump to the property column
        // below skips type, length and decimals.
        press(nameBox, Qt::Key_Tab);
        EXPECT_FALSE(nameBox->isVisible());
        auto& grid = *control<wj::ui::FlexGrid>(w, u"Flex"_s);
        EXPECT_EQ(grid.col(), ColType);
        grid.setCol(ColProp);
        press(&grid, Qt::Key_Return);
        auto* props = control<QComboBox>(w, u"Combo2"_s);
        ASSERT_TRUE(props->isVisible());
        // Changing the index alone stands for moving through the list; the Tab that follows writes
        // the choice to the cell.
        props->setCurrentIndex(props->findText(prop));
        press(props, Qt::Key_Tab);
    }

};

TEST_P(FrmItemSetTest, TwoItemsAddedAndConfirmedComeBackInTheirOrder)
{
    // The inner block closes the first window before the second is built, so the second can show
    // the items only if they were stored.
    SetUpMode s = SetUpMode::masterList();
    {
        ScriptedMessageService messages;
        frmItemSet w(db(), s.grade, s.login);
        ASSERT_TRUE(w.load());
        w.show();
        EXPECT_EQ(w.windowTitle(), u"工资项目设置"_s);
        EXPECT_FALSE(control<QTabWidget>(w, u"SSTab1"_s)->isTabVisible(1)) << "no formulas without a category";
        addItem(w, u"基本工资"_s, u"增项"_s);
        // The name is typed with a leading 1 on purpose: "1房租" has to arrive in the grid as "房租".
        addItem(w, u"1房租"_s, u"减项"_s);
        auto& grid = *control<wj::ui::FlexGrid>(w, u"Flex"_s);
        EXPECT_EQ(grid.textMatrix(grid.rows() - 1, ColName), u"房租"_s) << "a leading digit is dropped";
        EXPECT_EQ(grid.textMatrix(grid.rows() - 1, ColType), u"数字"_s);
        EXPECT_EQ(grid.textMatrix(grid.rows() - 1, ColLength), u"8"_s);
        EXPECT_EQ(grid.textMatrix(grid.rows() - 1, ColProp), u"减项"_s);
        wj::test::screenshot(grid, u"frmitemset_master"_s);

        // Scripted before the click, because the notice appears while the click is still being
        // handled.
        messages.expect(u"工资项目已经改变，请确认各工资类别的公式是否正确。   \r\n否则计算结果可能不正确。"_s, Answer::Ok)
            .withTitle(u"工资管理"_s)
            .withIcon(wj::ui::MessageService::Icon::Information);
        control<QPushButton>(w, u"Command1"_s)->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(messages.verify());
    }
    ScriptedMessageService messages;
    frmItemSet again(db(), s.grade, s.login);
    ASSERT_TRUE(again.load());
    const QStringList names = gridNames(*control<wj::ui::FlexGrid>(again, u"Flex"_s));
    // The account starts with six items, so the two added ones make eight and stand at positions 6
    // and 7, in the order they were entered.
    ASSERT_EQ(names.size(), 8);
    EXPECT_EQ(names.mid(6), (QStringList{u"基本工资"_s, u"房租"_s}));
    // The property is stored as a number; 减项 is 1.
    EXPECT_EQ(db().scalar(u"SELECT iSetWjItemProp FROM WA_WjtblSet WHERE cSetWjItemName = '房租'"_s)
                  .valueOr()
                  .toInt(),
              1);
    again.show();
    wj::test::screenshot(again, u"frmitemset"_s);
}

TEST_P(FrmItemSetTest, TheCellEditorsHoldTheirBoundsAndWriteTheirCells)
{
    SetUpMode s = SetUpMode::masterList();
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    w.show();
    control<QPushButton>(w, u"chyadditem"_s)->click();
    type(control<QLineEdit>(w, u"Text2"_s), u"津贴"_s);
    press(control<QLineEdit>(w, u"Text2"_s), Qt::Key_Return);
    auto& grid = *control<wj::ui::FlexGrid>(w, u"Flex"_s);
    // The new row is the last one. It has the type 数字 and the length 8 without being asked, which
    // the bounds below build on.
    const int row = grid.rows() - 1;

    // Decimals of a length-8 number item run from 0 to 6; a digit stands for the whole value.
    grid.setCol(ColDecimals);
    press(&grid, Qt::Key_Return);
    auto* box = control<QLineEdit>(w, u"Text3"_s);
    ASSERT_TRUE(box->isVisible());
    auto* arrows = control<QWidget>(w, u"UpDown1"_s);
    EXPECT_TRUE(arrows->isVisible());
    expectWithinCell(grid, ColDecimals, *box, *arrows);
    wj::test::screenshot(w, u"frmitemset_decimals_box"_s);
    // The upper bound is the length less two, 8 - 2 = 6, so typing 9 gives 6. Up then stays at 6
    // and Down goes to 5, which Tab writes to the cell before it moves on to the property.
    press(box, Qt::Key_9, u"9"_s);
    EXPECT_EQ(box->text(), u"6"_s);
    press(box, Qt::Key_Up);
    EXPECT_EQ(box->text(), u"6"_s);
    press(box, Qt::Key_Down);
    press(box, Qt::Key_Tab);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(grid.textMatrix(row, ColDecimals), u"5"_s);
    EXPECT_EQ(grid.col(), ColProp);

    // The length cannot go below decimals + 2.
    grid.setCol(ColLength);
    // Space opens the editor just as Return does.
    press(&grid, Qt::Key_Space);
    // The decimals are 5 by now, so the least length is 5 + 2 = 7 and typing 1 gives 7.
    press(box, Qt::Key_1, u"1"_s);
    EXPECT_EQ(box->text(), u"7"_s);
    press(box, Qt::Key_Return);
    EXPECT_EQ(grid.textMatrix(row, ColLength), u"7"_s);

    // A character item has no decimals and only the property 其它.
    grid.setCol(ColType);
    press(&grid, Qt::Key_Return);
    auto* types = control<QComboBox>(w, u"Combo1"_s);
    ASSERT_TRUE(types->isVisible());
    types->setCurrentIndex(types->findText(u"字符"_s));
    // setCurrentIndex() does not send activated(), which Qt keeps for choices by the user, so the
    // test sends it. The decimals and the property have to follow at once, before the list is
    // left.
    Q_EMIT types->activated(types->currentIndex());
    EXPECT_EQ(grid.textMatrix(row, ColDecimals), QString());
    EXPECT_EQ(grid.textMatrix(row, ColProp), u"其它"_s);
    press(types, Qt::Key_Tab);
    grid.setCol(ColProp);
    press(&grid, Qt::Key_Return);
    // The property list is filled for the type of the row: a character item is offered one entry.
    EXPECT_EQ(control<QComboBox>(w, u"Combo2"_s)->count(), 1);
    EXPECT_TRUE(messages.verify());
}

// Category 001 open alone, with a person; the window loaded and on show.
class FrmItemSetCategoryTest : public FrmItemSetTest
{
protected:
    void SetUp() override
    {
        FrmItemSetTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns from that call alone, so it has to
        // be asked about here; otherwise the lines below would work on an account that was not
        // made.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_account->category(u"001"_s, {1, 2, 3}).person(u"001"_s, u"0001"_s, u"张三"_s);
        m_window = std::make_unique<frmItemSet>(db(), m_mode.grade, m_mode.login);
        ASSERT_TRUE(m_window->load());
        m_window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the account and the database it was built on are still
        // there.
        m_window.reset();
        FrmItemSetTest::TearDown();
    }

    SetUpMode m_mode = SetUpMode::single(u"001"_s);
    // Declared before the window, so it is destroyed after it and is in place for messages from
    // load() onward.
    ScriptedMessageService messages;
    std::unique_ptr<frmItemSet> m_window;
};

// The editors over the narrow columns show their texts whole, a name from the
// reference list comes with a type, and choosing the type a row has keeps its length.
TEST_P(FrmItemSetCategoryTest, TheEditorsShowTheirTextsAndAReferenceNameComesWithItsType)
{
    frmItemSet& w = *m_window;
    auto& grid = *control<wj::ui::FlexGrid>(w, u"Flex"_s);

    // 增 加, then a name from 名称参照: the row is a complete number item but for its property.
    control<QPushButton>(w, u"chyadditem"_s)->click();
    // 增 加 makes the new row current, so its number can be taken from the grid.
    const int row = grid.row();
    auto* reference = control<QComboBox>(w, u"Combo3"_s);
    ASSERT_GT(reference->count(), 0);
    const QString picked = reference->itemText(0);
    reference->setCurrentIndex(0);
    // Sent by hand, as setCurrentIndex() alone does not count as a choice. It fills name, type,
    // length and decimals in one step and leaves the property open.
    Q_EMIT reference->activated(0);
    EXPECT_EQ(grid.textMatrix(row, ColName), picked);
    EXPECT_EQ(grid.textMatrix(row, ColType), u"数字"_s);
    EXPECT_EQ(grid.textMatrix(row, ColLength), u"8"_s);
    EXPECT_EQ(grid.textMatrix(row, ColDecimals), u"0"_s);
    // The next 增 加 asks for what is still missing, the property, not the type.
    messages.expect(u"   工资项目没有属性。    "_s, Answer::Ok);
    // The row has a type but no property, so the message has to be the one about the property. A
    // type missing from the row would bring up a different message, which the script does not
    // expect.
    control<QPushButton>(w, u"chyadditem"_s)->click();
    EXPECT_TRUE(messages.verify());

    // The type list is as wide as its texts and its arrow.
    grid.setRow(row);
    grid.setCol(ColType);
    press(&grid, Qt::Key_Return);
    auto* types = control<QComboBox>(w, u"Combo1"_s);
    ASSERT_TRUE(types->isVisible());
    // The type column is narrow, so the list may reach beyond its cell; cut to the column width it
    // would hide part of 数字 or 字符.
    EXPECT_GE(types->width(), types->sizeHint().width());
    wj::test::screenshot(w, u"frmitemset_type_list"_s);

    // The number box shows two digits whole.
    grid.setCol(ColLength);
    press(&grid, Qt::Key_Return);
    auto* box = control<QLineEdit>(w, u"Text3"_s);
    ASSERT_TRUE(box->isVisible());
    expectWithinCell(grid, ColLength, *box, *control<QWidget>(w, u"UpDown1"_s));
    // The columns were given more room for the number box, and that room must not push the grid
    // beyond the window.
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0) << "the wider number columns leave no sideways scrolling";
    wj::test::screenshot(w, u"frmitemset_length_box"_s);
    // With 0 decimals the least length is 2, so 3 is taken as typed. It also differs from the
    // default 8, which lets the next step tell a kept length from a reset one.
    press(box, Qt::Key_3, u"3"_s);
    press(box, Qt::Key_Tab);
    EXPECT_EQ(grid.textMatrix(row, ColLength), u"3"_s);

    // Choosing 数字 again, which the row is, keeps the typed length.
    grid.setCol(ColType);
    press(&grid, Qt::Key_Return);
    ASSERT_TRUE(types->isVisible());
    types->setCurrentIndex(types->findText(u"数字"_s));
    // Choosing a type fills in its defaults, which would put the length back to 8; a choice equal
    // to the row's type has to leave the 3 alone.
    Q_EMIT types->activated(types->currentIndex());
    press(types, Qt::Key_Tab);
    EXPECT_EQ(grid.textMatrix(row, ColLength), u"3"_s);
    EXPECT_TRUE(messages.verify());
}

// With a category open a new row has no type: its list shows 数字, which Enter takes.
TEST_P(FrmItemSetCategoryTest, EnterInTheTypeAndPropertyListsTakesTheChoiceOnShow)
{
    frmItemSet& w = *m_window;
    auto& grid = *control<wj::ui::FlexGrid>(w, u"Flex"_s);
    control<QPushButton>(w, u"chyadditem"_s)->click();
    const int row = grid.row();
    // The starting point that matters here: the cell is empty although the list, once open, shows
    // 数字. Without this check the test could pass on a value that was there before.
    ASSERT_EQ(grid.textMatrix(row, ColType), QString());

    grid.setCol(ColType);
    press(&grid, Qt::Key_Return);
    auto* types = control<QComboBox>(w, u"Combo1"_s);
    ASSERT_TRUE(types->isVisible());
    EXPECT_EQ(types->currentText(), u"数字"_s);
    // No activated() is sent in this test. The key itself has to write the entry on show, even
    // though the index did not change since the list opened.
    press(types, Qt::Key_Return);
    EXPECT_FALSE(types->isVisible());
    EXPECT_EQ(grid.textMatrix(row, ColType), u"数字"_s);
    // Tab moves on to another column, Return does not; the steps below rely on that when they
    // press Return on the grid again.
    EXPECT_EQ(grid.col(), ColType) << "Enter stays on the cell";

    // A choice moved to without a click is taken as well.
    press(&grid, Qt::Key_Return);
    types->setCurrentIndex(types->findText(u"字符"_s));
    // Key_Enter is the key on the number pad, which Qt reports apart from Key_Return; both have to
    // take the choice.
    press(types, Qt::Key_Enter);
    EXPECT_EQ(grid.textMatrix(row, ColType), u"字符"_s);
    press(&grid, Qt::Key_Return);
    // Back to 数字, because a character row offers just 其它 and 减项 could not be found in the list
    // below.
    types->setCurrentIndex(types->findText(u"数字"_s));
    press(types, Qt::Key_Return);
    grid.setCol(ColProp);
    press(&grid, Qt::Key_Return);
    auto* props = control<QComboBox>(w, u"Combo2"_s);
    ASSERT_TRUE(props->isVisible());
    props->setCurrentIndex(props->findText(u"减项"_s));
    press(props, Qt::Key_Return);
    EXPECT_EQ(grid.textMatrix(row, ColProp), u"减项"_s);
    wj::test::screenshot(w, u"frmitemset_type_entered"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(FrmItemSetTest, RefusalsKeepTheWindowOpenAndTheGridAsItWas)
{
    // number() gives back the item's number, which category() takes in its list; 1, 2 and 3 are
    // the fixed totals.
    const int bonus = m_account->number(u"奖金"_s);
    m_account->category(u"001"_s, {1, 2, 3, bonus});
    SetUpMode s = SetUpMode::masterList();
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    w.show();
    auto& grid = *control<wj::ui::FlexGrid>(w, u"Flex"_s);
    // Kept to show after each refusal that no row was lost, renamed or moved.
    const QStringList before = gridNames(grid);

    // 实发合计: fixed items refuse a name edit and deletion.
    grid.setRow(3);
    grid.setCol(ColName);
    // The same row is tried three ways: an edit and a deletion are each answered with a message of
    // their own, while renaming is ruled out beforehand by a disabled button.
    messages.expect(u"  系统固定项目不得修改  "_s, Answer::Ok);
    press(&grid, Qt::Key_Return);
    messages.expect(u"系统固定项目，不能删除！请参考工资账参数"_s, Answer::Ok).withTitle(u"工资项目设置"_s);
    control<QPushButton>(w, u"chydelete"_s)->click();
    EXPECT_FALSE(control<QPushButton>(w, u"rename"_s)->isEnabled());

    // 奖金 is used by a category: refused; a new row is asked about, and No keeps it.
    grid.setRow(grid.rows() - 1);
    // 奖金 was added last, so it stands on the last row. Category 001 has it, so it is refused
    // outright, without a question.
    messages.expect(u"    该工资项目已使用不得删除。    "_s, Answer::Ok);
    control<QPushButton>(w, u"chydelete"_s)->click();
    EXPECT_EQ(gridNames(grid), before);

    control<QPushButton>(w, u"chyadditem"_s)->click();
    type(control<QLineEdit>(w, u"Text2"_s), u"津贴"_s);
    // No category can use a row that was just added, so the window asks instead of refusing. The
    // answer No has to leave the row and its typed name in place.
    messages.expect(u"  确实要删除工资项目吗？  "_s, Answer::No).withButtons(wj::ui::MessageService::Buttons::YesNo);
    control<QPushButton>(w, u"chydelete"_s)->click();
    EXPECT_EQ(gridNames(grid), before + QStringList{u"津贴"_s});

    // A twin name is refused at confirmation and nothing is stored.
    grid.setTextMatrix(grid.rows() - 1, ColName, u"奖金"_s);
    // Writing to the cells goes past the editors. The two checks below make sure the window's own
    // rows followed, since those are what the confirmation looks at.
    grid.setTextMatrix(grid.rows() - 1, ColProp, u"增项"_s);
    ASSERT_EQ(w.logic().rows().last().name, u"奖金"_s);
    ASSERT_EQ(w.logic().rows().last().prop, ItemProp::Addition);
    messages.expect(u"  非法的工资项目名称  "_s, Answer::Ok);
    control<QPushButton>(w, u"Command1"_s)->click();
    EXPECT_TRUE(w.isVisible());
    // The twins are the last two rows, the stored 奖金 and the new one, so the first of them is
    // rows() - 2.
    EXPECT_EQ(grid.row(), grid.rows() - 2) << "the first of the twins is made current";
    // Six items of the new account and 奖金 make seven; the refused row would have been the eighth.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjtblSet"_s).valueOr().toInt(), 7);
    EXPECT_TRUE(messages.verify());
}

// Another workstation's save holds March's marks while 确认 runs here: the
// confirmation saves nothing and says only that, never that the items changed.
TEST_P(FrmItemSetTest, AConfirmationThatMeetsAHeldMonthTellsOnlyItsFailure)
{
    const int basic = m_account->number(u"基本工资"_s);
    m_account->category(u"001"_s, {1, 2, 3, basic});
    // A figure in March for category 001 gives the confirmation a month of data that it has to
    // write to, and so something to meet the other workstation over.
    m_account->data(u"001"_s, u"P1"_s, 3, {{basic, 8000}});
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 2, iLastYear = 2025 WHERE cWjGradeNum = '001'"_s));
    ASSERT_OK(wj::shell::seedCalcState(db(), u"001"_s));
    // The wait for a held month is cut to 200 milliseconds, so the refusal comes quickly instead
    // of after the usual wait.
    ASSERT_OK(db().setLockWait(std::chrono::milliseconds(200)));
    SetUpMode s = SetUpMode::masterList();
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    w.show();
    addItem(w, u"津贴"_s, u"增项"_s);

    wj::db::SuiteDatabase other;
    // A second connection to the same database plays the other workstation; the window keeps
    // working on db().
    ASSERT_TRUE(scratch().open(other));
    // The month is held while the function passed in runs, so the click has to happen inside it.
    // One message is scripted: the notice about changed items, were it to come as well, would not
    // be expected.
    ASSERT_OK(wj::shell::writeIntoMonth(other, {u"001"_s, 3, 2025}, [&](wj::shell::MonthWrite&) -> wj::Status {
        messages.expect(u"工资项目未能保存，已恢复为确认前的设置。\n数据正被其他工作站使用，请稍后再试。"_s, Answer::Ok)
            .withTitle(u"工资项目设置"_s);
        control<QPushButton>(w, u"Command1"_s)->click();
        // Ends the other workstation's write without an error, which frees the month for the
        // second confirmation.
        return {};
    }));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(messages.verify());
    // The window still shows the new item, but nothing of it may have reached the table.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjtblSet WHERE cSetWjItemName = '津贴'"_s).valueOr().toInt(), 0);

    messages.expect(u"工资项目已经改变，请确认各工资类别的公式是否正确。   \r\n否则计算结果可能不正确。"_s, Answer::Ok);
    // The same window is confirmed again without a new entry, which shows that the failed attempt
    // kept what had been typed.
    control<QPushButton>(w, u"Command1"_s)->click();
    EXPECT_EQ(w.result(), QDialog::Accepted) << "saved once the month is free";
    EXPECT_TRUE(messages.verify());
}

TEST_P(FrmItemSetTest, RenamingThroughItsDialogReachesGridAndFormulas)
{
    const int bonus = m_account->number(u"奖金"_s);
    // A formula that consists of the item's name alone makes the change easy to see in the stored
    // text.
    m_account->category(u"001"_s, {1, 2, 3, bonus}).formula(u"001"_s, 1, u"奖金"_s, 0);
    SetUpMode s = SetUpMode::masterList();
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    w.show();
    auto& grid = *control<wj::ui::FlexGrid>(w, u"Flex"_s);
    grid.setRow(grid.rows() - 1);
    auto* rename = control<QPushButton>(w, u"rename"_s);
    ASSERT_TRUE(rename->isEnabled());

    // The function runs while the dialog is open inside rename->click(). What it returns is taken
    // as the dialog's result.
    messages.expectDialog(u"frmRename_c"_s, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"重新命名"_s);
        EXPECT_EQ(d.findChild<QLineEdit*>(u"Text2"_s)->text(), u"奖金"_s);
        auto* name = d.findChild<QLineEdit*>(u"Text1"_s);
        // With the bracket dropped, "奖(金" becomes "奖金", which is the name the item already has.
        // The first click is therefore refused with the message scripted below, and the dialog
        // stays open.
        type(name, u"奖(金"_s);
        EXPECT_EQ(name->text(), u"奖金"_s) << "the bracket is refused while typed";
        d.findChild<QPushButton*>(u"Command1"_s)->click();
        EXPECT_FALSE(d.result() == QDialog::Accepted);
        // setText() replaces the refused name in one go; typing would have added to it.
        name->setText(u"奖励"_s);
        wj::test::screenshot(d, u"frmrename_c"_s);
        d.findChild<QPushButton*>(u"Command1"_s)->click();
        return d.result();
    });
    // Scripted after the dialog but before the click that opens it, matching the order in which
    // the two appear.
    messages.expect(u"  不能使用已有的工资项目名称  "_s, Answer::Ok);
    rename->click();
    EXPECT_EQ(grid.textMatrix(grid.rows() - 1, ColName), u"奖励"_s);
    // The main window has not been confirmed at this point: the rename is stored by its own
    // dialog, in the formulas as well as in the item list.
    EXPECT_EQ(db().scalar(u"SELECT cWjItemFormula FROM WA_Formula WHERE cWjGradeNum = '001'"_s)
                  .valueOr()
                  .toString(),
              u"奖励"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(FrmItemSetTest, RenameBelongsToTheListAndToTheSingleCategory)
{
    const int bonus = m_account->number(u"奖金"_s);
    m_account->category(u"001"_s, {1, 2, 3, bonus});
    // The three modes share one account, so the button's visibility can differ through the mode
    // alone.
    for (const SetUpMode& s : {SetUpMode::masterList(), SetUpMode::single(u"001"_s), SetUpMode::category(u"001"_s)}) {
        SCOPED_TRACE(int(itemSetMode(s.login)));
        frmItemSet w(db(), s.grade, s.login);
        ASSERT_TRUE(w.load());
        w.show();
        // An item's name belongs to the whole account, so the button is missing where one category
        // of several is open.
        EXPECT_EQ(control<QPushButton>(w, u"rename"_s)->isVisible(), itemSetMode(s.login) != ItemSetMode::Category);
        if (itemSetMode(s.login) == ItemSetMode::SingleCategory)
            wj::test::screenshot(w, u"frmitemset_single"_s);
    }
}

TEST_P(FrmItemSetTest, ACategoryTakesItemsFromTheReferenceList)
{
    // Both items are in the master list, but category 001 gets just 基本工资, which leaves 奖金 to be
    // offered by the reference list.
    const int basic = m_account->number(u"基本工资"_s);
    m_account->number(u"奖金"_s);
    m_account->category(u"001"_s, {1, 2, 3, basic}).person(u"001"_s, u"0001"_s, u"张三"_s);
    SetUpMode s = SetUpMode::category(u"001"_s);
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    w.show();
    // Both grids exist in each mode; with a category of several open, grdSelItem takes the place
    // of Flex.
    EXPECT_FALSE(control<wj::ui::FlexGrid>(w, u"Flex"_s)->isVisible());
    auto& grid = *control<wj::ui::FlexGrid>(w, u"grdSelItem"_s);
    EXPECT_TRUE(grid.isVisible());
    auto* tab = control<QTabWidget>(w, u"SSTab1"_s);
    EXPECT_TRUE(tab->isTabVisible(1));
    EXPECT_TRUE(tab->isTabEnabled(1));

    control<QPushButton>(w, u"chyadditem"_s)->click();
    auto* reference = control<QComboBox>(w, u"Combo3"_s);
    const int pick = reference->findText(u"奖金"_s);
    // findText() gives -1 for a name that is not offered; choosing that would clear the list and
    // hide the reason for the failure.
    ASSERT_GE(pick, 0);
    reference->setCurrentIndex(pick);
    Q_EMIT reference->activated(pick);
    EXPECT_EQ(gridNames(grid).last(), u"奖金"_s);
    // The property was not chosen here: it comes from the item's entry in the master list.
    EXPECT_EQ(grid.textMatrix(grid.rows() - 1, ColProp), u"增项"_s);

    tab->setCurrentIndex(1);
    auto& formulas = *control<wj::ui::FlexGrid>(w, u"Flex1"_s);
    // Three rows are the three totals. Unlike the item grids this one has no header, so row 0 is
    // the first formula.
    ASSERT_EQ(formulas.rows(), 3);
    EXPECT_EQ(formulas.textMatrix(0, 0), u"应发合计"_s);
    // The total already counts the item just taken, before anything is confirmed: its formula is
    // put together from the items with the property 增项.
    EXPECT_EQ(formulas.textMatrix(0, 1), u"基本工资+奖金"_s);
    wj::test::screenshot(w, u"frmitemset_formulas"_s);
    tab->setCurrentIndex(0);
    wj::test::screenshot(w, u"frmitemset_category"_s);

    control<QPushButton>(w, u"Command1"_s)->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Three fixed totals, 基本工资 and 奖金 make five.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s).valueOr().toInt(),
              5);
    EXPECT_TRUE(messages.verify());
}

// Starts at row 0, because the formula list has no header row as the item grids do.
QStringList formulaNames(const wj::ui::FlexGrid& list)
{
    QStringList names;
    for (int r = 0; r < list.rows(); ++r)
        names << list.textMatrix(r, 0);
    return names;
}

// Searches inside the one pad and compares the whole caption, so "=" does not find ">=". A missing
// key is reported by its caption before the null pointer goes back.
QPushButton* padKey(const QWidget& window, const QString& pad, const QString& caption)
{
    for (QPushButton* b : control<QWidget>(window, pad)->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    ADD_FAILURE() << caption.toStdString();
    return nullptr;
}

// Sends the list's signal directly, so the entry need not be scrolled into view. The match is
// exact and has to be unique, or the test could click a different entry than it names.
void clickEntry(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    Q_EMIT list->itemClicked(found.first());
}

// Every name of the reference lists shows whole, the longest of twenty bytes
// included: a list is as wide as its widest entry. Every key of the operator
// and digit pads shows its caption whole ("<>", ">=", "and", "00"), the pads
// within the frame around them.
TEST_P(FrmItemSetTest, TheReferenceListsAndPadsShowEveryTextWhole)
{
    // Long names are given to items, a personnel grade and a department, so that the lists filled
    // from them have something wide to show.
    const int basic = m_account->number(u"基本工资"_s);
    const int pension = m_account->number(u"养老保险金个人部分"_s);
    const int total = m_account->number(u"总经理特别津贴"_s);
    m_account->category(u"001"_s, {1, 2, 3, basic, pension, total}).person(u"001"_s, u"0001"_s, u"张三"_s);
    m_account->grade(2, u"合同制工人（临时）"_s).department(u"001"_s, u"0101"_s, u"总经理办公室秘书科"_s);
    SetUpMode s = SetUpMode::category(u"001"_s);
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    wj::test::showPlaced(w);
    control<QTabWidget>(w, u"SSTab1"_s)->setCurrentIndex(1);
    // Sizes mean something only after the window has been placed and its page laid out, hence the
    // wait after showing, after changing the page and after swapping the pads.
    wj::test::waitPlaced(w);
    for (const QString& name : {u"List2"_s, u"List3"_s, u"List1"_s, u"HSName"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto* list = control<QListWidget>(w, name);
        // An empty list has no cut entries and would pass the next check without showing anything.
        ASSERT_GT(list->count(), 0);
        EXPECT_EQ(wj::test::cutEntries(*list), QStringList());
        EXPECT_TRUE(wj::test::shownWhole(*list)) << "not cut by the window around it";
    }
    wj::test::screenshot(w, u"frmitemset_reference_lists"_s);
    for (const QString& name : {u"operatorPad"_s, u"digitPad"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto* pad = control<QGroupBox>(w, name);
        // The pads take turns in one place. The swap button of the operator pad brings up the
        // digit pad, so the loop has to ask for the operator pad first.
        if (pad->isHidden()) {
            control<QPushButton>(w, u"operatorPadSwap"_s)->click();
            wj::test::waitPlaced(w);
        }
        ASSERT_TRUE(pad->isVisible());
        EXPECT_EQ(wj::test::cutCaptions(*pad), QStringList());
        EXPECT_EQ(wj::test::captionsPaintedToTheEdge(*pad), QStringList()) << "as the platform paints them";
        for (const QPushButton* key : pad->findChildren<QPushButton*>())
            EXPECT_TRUE(wj::test::shownWhole(*key)) << key->text().toStdString() << " lies under another key";
        EXPECT_TRUE(wj::test::shownWhole(*pad)) << "not cut by the frame around it";
        wj::test::screenshot(w, u"frmitemset_"_s + name);
    }
    // The window is destroyed before the message service, so a message it raised on closing would
    // still arrive here; it would be answered No instead of failing a test about layout.
    messages.allowUnexpectedMessages(Answer::No);
}

// 公式设置 at the size the window manager gives the dialog, in a
// single-category account and in a category of several: every caption, label
// and header of the page shows whole with the fonts the platform gives, on
// either pad.
TEST_P(FrmItemSetTest, TheFormulaPageShowsEveryCaptionWhole)
{
    const int basic = m_account->number(u"基本工资"_s);
    m_account->category(u"001"_s, {1, 2, 3, basic}).person(u"001"_s, u"0001"_s, u"张三"_s);
    m_account->grade(2, u"工人"_s).department(u"001"_s, u"0101"_s, u"财务科"_s);
    // The same category is opened in both modes, so a difference between the two rounds comes from
    // the mode and not from the data.
    for (const auto& [what, mode] : {std::pair{"single category", SetUpMode::single(u"001"_s)},
                                     std::pair{"one of several", SetUpMode::category(u"001"_s)}}) {
        SCOPED_TRACE(what);
        ScriptedMessageService messages;
        frmItemSet w(db(), mode.grade, mode.login);
        ASSERT_TRUE(w.load());
        wj::test::showPlaced(w);
        auto* tab = control<QTabWidget>(w, u"SSTab1"_s);
        tab->setCurrentIndex(1);
        wj::test::waitPlaced(w);
        ASSERT_EQ(tab->currentIndex(), 1);
        for (const QString& pad : {u"operatorPad"_s, u"digitPad"_s}) {
            SCOPED_TRACE(pad.toStdString());
            // Hidden in the second round of the inner loop, when the digit pad is wanted and the
            // operator pad is on show.
            if (control<QGroupBox>(w, pad)->isHidden()) {
                control<QPushButton>(w, u"operatorPadSwap"_s)->click();
                wj::test::waitPlaced(w);
            }
            // Looks at the formula page alone; texts on the item page are not laid out while it is
            // behind.
            EXPECT_EQ(wj::test::cutTexts(*tab->currentWidget()), QStringList());
            for (const QPushButton* key : control<QGroupBox>(w, pad)->findChildren<QPushButton*>())
                EXPECT_TRUE(wj::test::shownWhole(*key)) << key->text().toStdString() << " lies under another key";
            // Mode and pad are both part of the name, so the four pictures do not overwrite one
            // another.
            wj::test::screenshot(w, u"frmitemset_formula_page_"_s + (mode.login.gbOnlyGrade ? u"single_"_s : u"several_"_s) + pad);
        }
        messages.allowUnexpectedMessages(Answer::No);
    }
}

TEST_P(FrmItemSetTest, ThePageOfFormulasEditsTheListAndTakesOnlyValidFormulas)
{
    const int basic = m_account->number(u"基本工资"_s);
    const int post = m_account->number(u"岗位工资"_s);
    // 房租 is made a deduction, which is why it is missing from 应发合计 and makes up 扣款合计 at the end.
    const int rent = m_account->number(u"房租"_s, 2, 1);
    m_account->category(u"001"_s, {1, 2, 3, basic, post, rent}).person(u"001"_s, u"0001"_s, u"张三"_s);
    m_account->grade(2, u"工人"_s).department(u"001"_s, u"0101"_s, u"销售一部"_s);
    // Stored when 奖金 was still in the category.
    m_account->formula(u"001"_s, post, u"奖金*2"_s, 0).formula(u"001"_s, 1, QString(), 1);
    // The last argument is the place in the list, 0 to 3: 岗位工资 first, then the three totals. The
    // totals 1 and 2 are stored without a formula.
    m_account->formula(u"001"_s, 2, QString(), 2).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 3);
    SetUpMode s = SetUpMode::category(u"001"_s);
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    w.show();
    auto* tab = control<QTabWidget>(w, u"SSTab1"_s);
    auto& list = *control<wj::ui::FlexGrid>(w, u"Flex1"_s);
    auto* text = control<QPlainTextEdit>(w, u"Text1"_s);
    auto* picker = control<QComboBox>(w, u"Combo4"_s);
    auto* definition = control<QGroupBox>(w, u"formulaDefinition"_s);

    // The stored formula no longer checks: the confirmation stops on its row.
    messages.expect(u"    非法的公式定义！    "_s, Answer::Ok).withTitle(u"工资项目设置"_s);
    // Confirming has to check the stored formulas too, not just edited ones: 奖金 is not an item of
    // this account, so "奖金*2" cannot stand. The window turns to the formula page and puts the row
    // in the editor.
    control<QPushButton>(w, u"Command1"_s)->click();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(tab->currentIndex(), 1);
    EXPECT_EQ(list.row(), 0);
    EXPECT_EQ(definition->title(), u"岗位工资公式定义："_s);
    EXPECT_EQ(text->toPlainText(), u"奖金*2"_s);
    EXPECT_EQ(formulaNames(list), (QStringList{u"岗位工资"_s, u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s}));
    // Stored empty, yet shown filled: the window makes this formula from the additions 基本工资 and
    // 岗位工资.
    EXPECT_EQ(list.textMatrix(1, 1), u"基本工资+岗位工资"_s);

    // The totals stay whatever is pressed on them.
    list.setRow(2);
    // Row 2 is 扣款合计. The button and the Delete key must not remove it and Return must not open the
    // picker. No message is scripted, so the refusal has to be silent.
    control<QPushButton>(w, u"FormulaDel"_s)->click();
    press(&list, Qt::Key_Delete);
    press(&list, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(list.rows(), 4);

    // A new row goes above the totals and is named with the picker.
    list.setRow(3);
    // The current row is the last total, yet the new row goes to 1, straight after 岗位工资 and before
    // 应发合计.
    control<QPushButton>(w, u"FormulaAdd"_s)->click();
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(list.row(), 1);
    QStringList offered;
    for (int i = 0; i < picker->count(); ++i)
        offered << picker->itemText(i);
    // The fixed totals are not offered. 岗位工资 is, although it already has a formula.
    EXPECT_EQ(offered, (QStringList{u"基本工资"_s, u"岗位工资"_s, u"房租"_s}));
    wj::test::screenshot(w, u"frmitemset_picker"_s);
    picker->setCurrentIndex(2);
    press(picker, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(list.textMatrix(1, 0), u"房租"_s);
    EXPECT_EQ(definition->title(), u"房租公式定义："_s);

    // Keys of the pads and names of the lists go in at the caret.
    text->setFocus();
    control<QPushButton>(w, u"operatorPadSwap"_s)->click();
    // The key "00" enters two digits at once, so "1" and "00" make "100".
    padKey(w, u"digitPad"_s, u"1"_s)->click();
    padKey(w, u"digitPad"_s, u"00"_s)->click();
    // Return in the editor accepts the formula, as the FormulaAccept button does further down.
    press(text, Qt::Key_Return);
    EXPECT_EQ(list.textMatrix(1, 1), u"100"_s);

    list.setRow(0);
    text->clear();
    clickEntry(control<QListWidget>(w, u"List2"_s), u"基本工资"_s);
    // The swap buttons are needed because one pad is on show at a time: the operator pad for "*",
    // then the digit pad again for "0.1".
    control<QPushButton>(w, u"digitPadSwap"_s)->click();
    padKey(w, u"operatorPad"_s, u"*"_s)->click();
    control<QPushButton>(w, u"operatorPadSwap"_s)->click();
    for (const QString& key : {u"0"_s, u"."_s, u"1"_s})
        padKey(w, u"digitPad"_s, key)->click();
    // A name, an operator and three digits put in one after another, each at the caret the step
    // before left behind.
    EXPECT_EQ(text->toPlainText(), u"基本工资*0.1"_s);
    control<QPushButton>(w, u"FormulaAccept"_s)->click();
    EXPECT_EQ(list.textMatrix(0, 1), u"基本工资*0.1"_s);

    // An operator without a right-hand side. The refusal has to leave the accepted formula in the
    // list, whatever the editor holds.
    text->setPlainText(u"基本工资*"_s);
    messages.expect(u"    非法的公式定义！    "_s, Answer::Ok)
        .withTitle(u"工资项目设置"_s)
        .withIcon(wj::ui::MessageService::Icon::Information);
    press(text, Qt::Key_Return);
    EXPECT_EQ(list.textMatrix(0, 1), u"基本工资*0.1"_s);

    text->clear();
    control<QPushButton>(w, u"digitPadSwap"_s)->click();
    clickEntry(control<QListWidget>(w, u"HSName"_s), u"iff"_s);
    EXPECT_EQ(text->toPlainText(), u"iff( ,,)"_s);
    QTextCursor blank = text->textCursor();
    // In "iff( ,,)" the characters i, f, f and ( take positions 0 to 3, so the range from 4 to 5
    // is the blank that stands for the condition.
    blank.setPosition(4);
    blank.setPosition(5, QTextCursor::KeepAnchor);
    text->setTextCursor(blank);
    clickEntry(control<QListWidget>(w, u"List1"_s), u"人员类别"_s);
    padKey(w, u"operatorPad"_s, u"="_s)->click();
    // The field name 人员类别 goes in bare and its value 工人 in quotes, so the clicks alone give a
    // comparison with a text.
    clickEntry(control<QListWidget>(w, u"List1"_s), u"工人"_s);
    EXPECT_EQ(text->toPlainText(), u"iff(人员类别=\"工人\",,)"_s) << "the selection is replaced";
    text->setPlainText(QString());
    clickEntry(control<QListWidget>(w, u"List3"_s), u"部门"_s);
    padKey(w, u"operatorPad"_s, u"<>"_s)->click();
    clickEntry(control<QListWidget>(w, u"List3"_s), u"销售一部"_s);
    // The department list follows the same rule: the field bare, the value quoted.
    EXPECT_EQ(text->toPlainText(), u"部门<>\"销售一部\""_s);
    wj::test::screenshot(w, u"frmitemset_formulas_editing"_s);

    // 应发合计 is made from the items: a formula typed for it is refused with
    // the reason, and its own comes back.
    list.setRow(2);
    // 应发合计 moved from row 1 to row 2 when 房租 was put in above it. The text left in the editor for
    // 岗位工资 was not accepted and is dropped by the change of row, as the stored list at the end
    // shows.
    ASSERT_EQ(definition->title(), u"应发合计公式定义："_s);
    text->setPlainText(u"基本工资*2"_s);
    messages.expect(u"应发合计的公式由各项目的增减项生成，不能在此设置。"_s, Answer::Ok)
        .withTitle(u"工资项目设置"_s)
        .withIcon(wj::ui::MessageService::Icon::Information);
    control<QPushButton>(w, u"FormulaAccept"_s)->click();
    // The typed text is not left in the editor: the formula made from the items returns, and the
    // list row stays as it was.
    EXPECT_EQ(text->toPlainText(), u"基本工资+岗位工资"_s);
    EXPECT_EQ(list.textMatrix(2, 1), u"基本工资+岗位工资"_s);
    wj::test::screenshot(w, u"frmitemset_total_refused"_s);

    // The same button that was refused at the start goes through, now that 岗位工资 has a valid
    // formula.
    control<QPushButton>(w, u"Command1"_s)->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Read back from the database, not from the window. 扣款合计 has gained the formula "房租" without
    // being edited, made from the one deduction in the category.
    EXPECT_EQ(loadFormulaList(db(), u"001"_s),
              (QList<FormulaRow>{{u"岗位工资"_s, u"基本工资*0.1"_s},
                                 {u"房租"_s, u"100"_s},
                                 {u"应发合计"_s, u"基本工资+岗位工资"_s},
                                 {u"扣款合计"_s, u"房租"_s},
                                 {u"实发合计"_s, u"应发合计-扣款合计"_s}}));
    EXPECT_TRUE(messages.verify());
}

// Value-parameterised tests run through such an instantiation, and a derived fixture is a suite of
// its own, so it needs one as well.
WJ_INSTANTIATE_DB_TEST(FrmItemSetTest);
WJ_INSTANTIATE_DB_TEST(FrmItemSetCategoryTest);

} // namespace
