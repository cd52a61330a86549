/*
 * Drives the month-end, clear-to-zero and reversal dialogs against a test database and checks
 * their texts, their state and what they leave in the tables. The fixture supplies login,
 * calendar, portal and task log through site(), and a scripted message service answers the boxes
 * and nested dialogs, so expectations are set before the click that triggers them. The fixture
 * starts in May 2024 with category 001 closed up to April; tests that need June first close May
 * and then move the business date.
 */
#include "closing/clearzero.h"
#include "closing/monthend.h"
#include "closing/tests/closingfixture.h"
#include "closing/ui/closingwindows.h"
#include "closing/ui/tests/windowtesting.h"
#include "setup/categorycommands.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shell/notifier.h"
#include "shell/portalports.h"
#include "shell/windowregistry.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/textfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::closing;
using namespace wj::closing::test;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {

// Swallows notifications, so that MenuStates can be built without showing anything.
struct QuietNotifier : wj::shell::Notifier
{
    void notify(const QString&, Icon, const QString&) override {}
};

template <class T>
T* child(QWidget& w, const QString& name)
{
    // A missing child is recorded as a failure and null is returned, since gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    T* c = w.findChild<T*>(name);
    EXPECT_TRUE(c) << name.toStdString();
    return c;
}

// The texts in the order shown, so that a comparison also checks the order.
QStringList entries(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class ClosingWindowsTest : public ClosingTest
{
protected:
    // The site points at members of the fixture, so windows built from it must not outlive the
    // test. menus is not set here; the test that needs the menu states adds them to its copy.
    ClosingSite site()
    {
        ClosingSite s;
        s.db = &db();
        s.login = &login;
        s.calendar = &calendar;
        s.portal = &portal;
        s.tasks = &tasks;
        return s;
    }
    wj::test::ScriptedMessageService messages;
    Tasks tasks;
};

// The blanks inside a note break its line where they stand: what follows
// them starts the next line, and no line shows a gap, in either frame.
TEST_P(ClosingWindowsTest, TheNotesBreakWhereTheirBlanksStand)
{
    // In December with a single category the dialog starts on the month-end notes and lets the
    // test click over to the year-end ones.
    login.giPeriod = 12;
    login.gbOnlyGrade = true;
    frmEndOfMonthProcess dialog(site());
    dialog.show();
    struct Case
    {
        const char* note;
        QString text;
        QStringList lines;
    };
    // text keeps the blanks as they stand in the label, lines is what appears: the four blanks
    // after 不可 in the first note become a line break and show on neither line.
    const Case cases[] = {
        {"Frame1Line1", u"1、将本月工资明细表置为不可    修改状态。"_s, {u"1、将本月工资明细表置为不可"_s, u"修改状态。"_s}},
        {"Frame1Line2", u"2、自动生成下月工资明细表。"_s, {u"2、自动生成下月工资明细表。"_s}},
        {"Frame1Line3", u"3、新增或删除人员不会对本月     数据产生影响。"_s,
         {u"3、新增或删除人员不会对本月"_s, u"数据产生影响。"_s}},
        {"Frame1Line4", u"4、不影响系统其它功能的执行。"_s, {u"4、不影响系统其它功能的执行。"_s}},
        {"Frame2Line1", u"1、将本年工资明细表置为不可     修改状态。"_s, {u"1、将本年工资明细表置为不可"_s, u"修改状态。"_s}},
        {"Frame2Line2", u"2、自动生成下年工资数据库。"_s, {u"2、自动生成下年工资数据库。"_s}},
        {"Frame2Line3", u"3、新增或删除人员不会对本年     数据产生影响。"_s,
         {u"3、新增或删除人员不会对本年"_s, u"数据产生影响。"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const QString name = QString::fromLatin1(c.note);
        // The year-end notes are hidden until Option2 is chosen. The click happens at the first
        // Frame2 case; after it the frame is visible and later cases skip this block.
        if (name.startsWith(u"Frame2"_s) && !child<QGroupBox>(dialog, u"Frame2"_s)->isVisible()) {
            child<QRadioButton>(dialog, u"Option2"_s)->click();
            shoot(dialog, u"frmEndOfMonthProcess_notes_yearend"_s);
        }
        // Lets the pending layout and paint events run, since the line breaks depend on the
        // label's final width.
        QApplication::processEvents();
        const QLabel* note = child<QLabel>(dialog, name);
        ASSERT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), c.text);
        EXPECT_EQ(wj::test::shownLines(*note), c.lines);
        EXPECT_TRUE(wj::test::shownWhole(*note));
        if (name == u"Frame1Line1"_s)
            shoot(dialog, u"frmEndOfMonthProcess_notes"_s);
    }
}

TEST_P(ClosingWindowsTest, TheMonthEndDialogShowsItsOptionAndClosesTheMonth)
{
    {
        frmEndOfMonthProcess dialog(site());
        EXPECT_EQ(dialog.windowTitle(), u"月末处理"_s);
        EXPECT_EQ(child<QLabel>(dialog, u"Label9"_s)->text(), u"2024年度5月"_s);
        // isHidden() is used because this dialog is not shown: isVisible() would be false for its
        // children whatever their own state.
        EXPECT_FALSE(child<QRadioButton>(dialog, u"Option1"_s)->isHidden());
        EXPECT_TRUE(child<QRadioButton>(dialog, u"Option1"_s)->isChecked());
        EXPECT_FALSE(child<QGroupBox>(dialog, u"Frame1"_s)->isHidden());
        EXPECT_TRUE(child<QGroupBox>(dialog, u"Frame2"_s)->isHidden());
        EXPECT_EQ(dialog.property("helpContextId").toInt(), 36310100);
        EXPECT_EQ(child<QLabel>(dialog, u"Frame1Line1"_s)->text(), u"1、将本月工资明细表置为不可    修改状态。"_s);
        EXPECT_EQ(child<QPushButton>(dialog, u"Command1"_s)->text(), u"确 认"_s);
        shoot(dialog, u"frmEndOfMonthProcess"_s);
        // Calling the handler directly switches the frame and the help context without a click on
        // the option.
        dialog.Option2_Click();
        EXPECT_EQ(dialog.property("helpContextId").toInt(), 36310200);
        EXPECT_FALSE(child<QGroupBox>(dialog, u"Frame2"_s)->isHidden());
    }
    {
        // Without a category the year-end is offered; in May it refuses before its question and closes the dialog.
        login.gbGradeOpen = false;
        login.gbOnlyGrade = false;
        frmEndOfMonthProcess dialog(site());
        EXPECT_TRUE(child<QRadioButton>(dialog, u"Option1"_s)->isHidden());
        EXPECT_TRUE(child<QRadioButton>(dialog, u"Option2"_s)->isChecked());
        shoot(dialog, u"frmEndOfMonthProcess_yearend"_s);
        messages.expect(u"年末处理只能在12月进行！"_s, Answer::Ok);
        dialog.Command1_Click();
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        // Restored because the month-end below uses the same login and needs the open category
        // again.
        login.gbGradeOpen = true;
        login.gbOnlyGrade = true;
    }

    // The month-end through the dialog: both questions, the clear-to-zero dialog, the end.
    messages.expect(u"  月末处理之后,本月工资将不许变动!  \n\r  继续月末处理吗？  "_s, Answer::Yes)
        .withButtons(wj::ui::MessageService::Buttons::YesNo);
    messages.expect(u"  是否选择清零项？  "_s, Answer::Yes);
    // The handler works on the nested dialog in place of a user, and its return value is the
    // result the caller receives.
    messages.expectDialog(u"frmClearZero_c"_s, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), u"选择清零项目"_s);
        auto* list1 = d.findChild<QListWidget*>(u"List1"_s);
        // The comparison is passed to setSelected(), so entries other than these two are
        // deselected and a selection left from before cannot slip in.
        for (int i = 0; i < list1->count(); ++i)
            list1->item(i)->setSelected(list1->item(i)->text() == u"奖金"_s || list1->item(i)->text() == u"备注"_s);
        d.findChild<QPushButton*>(u"Command2"_s)->click();
        // Ticked so that the choice is remembered; the SEY row counted after the month-end shows
        // that it was stored.
        d.findChild<QCheckBox*>(u"ChkSaveSel"_s)->setChecked(true);
        d.findChild<QPushButton*>(u"Command5"_s)->click();
        return d.result();
    });
    messages.expect(u"月末处理完毕！"_s, Answer::Ok);
    frmEndOfMonthProcess dialog(site());
    dialog.Command1_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    // In the new month the selected number becomes 0 and the selected text becomes empty, while
    // 上月扣零, which was not selected, holds 0.37.
    EXPECT_EQ(row(u"0001"_s, 6, {u"奖金"_s, u"备注"_s, u"上月扣零"_s}), (QStringList{u"0"_s, QString(), u"0.37"_s}));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTInfo WHERE cFTInfo = 'SEY'"_s), 1);

    // Closed now: the confirm is greyed.
    frmEndOfMonthProcess closed(site());
    EXPECT_FALSE(child<QPushButton>(closed, u"Command1"_s)->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(closed, u"Option1"_s)->isEnabled());
    shoot(closed, u"frmEndOfMonthProcess_closed"_s);
}

TEST_P(ClosingWindowsTest, TheClearZeroDialogShowsTheRememberedChoiceAndMovesEntries)
{
    // A remembered choice is one row per item, WI followed by the item's id, and the SEY row that
    // goes with the ticked check box.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES ('001', ?), ('001', 'SEY')"_s,
                             {u"WI%1"_s.arg(itemId(u"房租"_s))}));
    ClosingStore store(db());
    wj::Result<ClearZeroLists> lists = ClearZeroLists::load(store, ClearZeroLists::Mode::MonthEnd, u"001"_s);
    ASSERT_OK(lists);
    frmClearZero_c dialog(lists.value());
    auto* list1 = child<QListWidget>(dialog, u"List1"_s);
    auto* list2 = child<QListWidget>(dialog, u"List2"_s);
    EXPECT_EQ(entries(list2), QStringList{u"房租"_s});
    // The entry carries the item's id beside its text, so the choice does not depend on the name
    // shown.
    EXPECT_EQ(list2->item(0)->data(Qt::UserRole).toInt(), itemId(u"房租"_s));
    EXPECT_FALSE(entries(list1).contains(u"本月扣零"_s));
    EXPECT_TRUE(child<QCheckBox>(dialog, u"ChkSaveSel"_s)->isChecked());
    EXPECT_TRUE(child<QPushButton>(dialog, u"Command5"_s)->isDefault());
    shoot(dialog, u"frmClearZero_c"_s);

    // Command1 moves the whole list to the right and Command4 moves it back, which gives a full
    // left list for the selection below.
    dialog.Command1_Click();
    EXPECT_EQ(list1->count(), 0);
    EXPECT_EQ(entries(list2).first(), u"应发合计"_s) << ">> refills in item order";
    dialog.Command4_Click();
    EXPECT_EQ(list2->count(), 0);
    // Two entries that are not neighbours, so the test sees that the entry between them stays
    // behind.
    list1->item(1)->setSelected(true);
    list1->item(3)->setSelected(true);
    // The texts are kept before the move, because the positions in list1 no longer fit afterwards.
    const QStringList picked{list1->item(1)->text(), list1->item(3)->text()};
    dialog.Command2_Click();
    EXPECT_EQ(entries(list2), picked);
    list2->item(0)->setSelected(true);
    dialog.Command3_Click();
    EXPECT_EQ(entries(list2), QStringList{picked[1]});
    // An entry moved back is added at the end of the list and not at its old place.
    EXPECT_EQ(entries(list1).last(), picked[0]);
}

TEST_P(ClosingWindowsTest, TheReversalChooserHandsTheCategoryToTheConfirmingDialog)
{
    // Close May, then choose June with several categories.
    {
        MonthEnd monthEnd(db(), login, login, calendar, &portal);
        ASSERT_EQ(monthEnd.run({}).kind, MonthEndOutcome::Kind::Closed);
    }
    // Category 002 also stands at month 5 and is offered beside 001. The row 000 is there to show
    // that the chooser leaves it out.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, iLastMonth, iLastYear) VALUES "
                             "('000', '原始', 0, 0), ('002', '二类', 5, 2024)"_s));
    login.moveBusinessDate(QDate(2024, 6, 3), 6, 2024);
    // With neither a single category nor an open one, the category has to come from the chooser.
    login.gbOnlyGrade = false;
    login.gbGradeOpen = false;
    login.gGrade = wj::shell::Grade{};
    wj::shell::WindowRegistry registry;
    registerClosingWindows(registry, site());

    // The expectations follow the order of events: the chooser, the confirming dialog that it
    // opens, then the closing message.
    messages.expectDialog(u"frmSelGrd"_s, [this](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(u"lstGrd"_s);
        EXPECT_EQ(entries(list), (QStringList{u"001[类别001]"_s, u"002[二类]"_s}));
        EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), u"002"_s);
        shoot(d, u"frmSelGrd"_s);
        list->setCurrentRow(0);
        d.findChild<QPushButton*>(u"cmdOK"_s)->click();
        return d.result();
    });
    messages.expectDialog(u"frmReSettle"_s, [](QDialog& d) {
        EXPECT_EQ(d.findChild<QLabel*>(u"Lblmon"_s)->text(), u"工资类别:001  进行反结账的会计月份:6月"_s);
        EXPECT_EQ(d.property("helpContextId").toInt(), 36310106);
        shoot(d, u"frmReSettle"_s);
        d.findChild<QPushButton*>(u"cmdOK"_s)->click();
        return d.result();
    });
    messages.expect(u"反结账已成功完成！"_s, Answer::Ok).withTitle(u"反结账"_s).withIcon(Icon::Information);
    registry.call(wj::setup::hooks::ReverseGradeChooser);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(tasks.log, QStringList{u"end WA0113"_s}) << "frmReSettle ends the task, frmSelGrd does not";
    // count() returns the number the query yields, here the month itself: the reversal took it
    // from 5 back to 4.
    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 4);

    // Nothing left to reverse: the chooser says so, greys 确 定 and ends the task itself.
    tasks.log.clear();
    // 001 now stands at 4 and 002 at 3. Neither is at 5, the month before June, where both stood
    // when they were listed above.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 3 WHERE cWjGradeNum = '002'"_s));
    messages.expect(u"当前月份没有可进行反结账处理的工资类别！"_s, Answer::Ok).withIcon(Icon::Critical);
    messages.expectDialog(u"frmSelGrd"_s, [](QDialog& d) {
        EXPECT_FALSE(d.findChild<QPushButton*>(u"cmdOK"_s)->isEnabled());
        EXPECT_EQ(d.findChild<QListWidget*>(u"lstGrd"_s)->count(), 0);
        shoot(d, u"frmSelGrd_empty"_s);
        d.findChild<QPushButton*>(u"cmdCancel"_s)->click();
        return d.result();
    });
    registry.call(wj::setup::hooks::ReverseGradeChooser);
    EXPECT_TRUE(messages.verify());
    // The log was cleared before this part, so the entry comes from the chooser and is not left
    // over from the reversal.
    EXPECT_EQ(tasks.log, QStringList{u"end WA0113"_s});
}

TEST_P(ClosingWindowsTest, TheSingleCategoryReversalNamesTheMonthOnly)
{
    {
        MonthEnd monthEnd(db(), login, login, calendar, &portal);
        ASSERT_EQ(monthEnd.run({}).kind, MonthEndOutcome::Kind::Closed);
    }
    login.moveBusinessDate(QDate(2024, 6, 3), 6, 2024);
    frmReSettle dialog(site(), u"001"_s);
    // The fixture's login has a single category, so the label leaves out the category that it
    // named in the chooser's test.
    EXPECT_EQ(child<QLabel>(dialog, u"Lblmon"_s)->text(), u"进行反结账的会计月份:6月"_s);
    EXPECT_EQ(child<QLabel>(dialog, u"Label1"_s)->text(), u"执行本功能,系统将自动清空该月已完成的工资变动数据!"_s);
    shoot(dialog, u"frmReSettle_single"_s);
    messages.expect(u"反结账已成功完成！"_s, Answer::Ok);
    // The business date is still in June while the reversal has reopened May, so a second message
    // asks for another date.
    messages.expect(u"该工资类别业务日期月份超前，请重新选择业务日期！\r本工资类别已处理到2024 年 5 月。"_s, Answer::Ok)
        .withTitle(u"工资管理"_s);
    dialog.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(tasks.log, QStringList{u"end WA0113"_s});
}

// The run keeps the open category in memory: after a reversal it is the row
// the reversal left, for its message, the menus and the next month-end, with
// no new start in between.
TEST_P(ClosingWindowsTest, AReversedMonthClosesAgainInTheSameRun)
{
    // menus is built on the model, the login and the notifier, so these are declared before it and
    // outlive it.
    wj::shell::MenuModel model;
    QuietNotifier notifier;
    wj::shell::MenuStates menus{model, login, login, login.gGrade, notifier};
    ClosingSite s = site();
    s.menus = &menus;
    // An ASSERT inside the lambda leaves the lambda alone; the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE so that a failure there ends the test as well.
    const auto closeMonth = [&](int month) {
        frmEndOfMonthProcess dialog(s);
        dialog.show();
        auto* confirm = child<QPushButton>(dialog, u"Command1"_s);
        ASSERT_TRUE(confirm->isEnabled()) << "month " << month << " can be closed";
        messages.expect(u"  月末处理之后,本月工资将不许变动!  \n\r  继续月末处理吗？  "_s, Answer::Yes);
        messages.expect(u"  是否选择清零项？  "_s, Answer::No);
        messages.expect(MonthEnd::doneText(), Answer::Ok);
        // A real click and not a call of the handler, since a disabled button ignores it; this
        // shows that the month can be closed from the window.
        QTest::mouseClick(confirm, Qt::LeftButton);
        EXPECT_TRUE(messages.verify());
        // Read from the login in memory and not from the database, because the running program
        // works with that copy.
        EXPECT_EQ(login.gGrade.iLastMonth, month);
        EXPECT_FALSE(model.isEnabled(u"mnuItemSet"_s)) << "a closed month's settings are greyed";
    };
    ASSERT_NO_FATAL_FAILURE(closeMonth(5));

    login.moveBusinessDate(QDate(2024, 6, 3), 6, 2024);
    {
        frmReSettle dialog(s, u"001"_s);
        dialog.show();
        shoot(dialog, u"frmReSettle_reopen"_s);
        messages.expect(u"反结账已成功完成！"_s, Answer::Ok);
        messages.expect(u"该工资类别业务日期月份超前，请重新选择业务日期！\r本工资类别已处理到2024 年 5 月。"_s,
                        Answer::Ok)
            .withTitle(u"工资管理"_s);
        QTest::mouseClick(child<QPushButton>(dialog, u"cmdOK"_s), Qt::LeftButton);
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(login.gGrade.iLastMonth, 4);
    EXPECT_TRUE(model.isEnabled(u"mnuItemSet"_s)) << "the menus follow the reopened row";

    // Back to the last day of May, the month the reversal opened, so that the same month can be
    // closed a second time.
    login.moveBusinessDate(QDate(2024, 5, 31), 5, 2024);
    ASSERT_NO_FATAL_FAILURE(closeMonth(5));
    // The table has to agree with the copy in memory that closeMonth() checked.
    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 5);
}

// A run killed between its commit and the portal's call is mended at the next start.
TEST_P(ClosingWindowsTest, EveryLoginTellsThePortalTheLedgersPeriod)
{
    wj::shell::WindowRegistry registry;
    registerClosingWindows(registry, site());
    // A value that disagrees with the ledger, whose last closed month is 4; the hook has to
    // replace it.
    portal.value = 7;
    EXPECT_TRUE(registry.call(wj::shell::hooks::AccountOpened));
    EXPECT_EQ(portal.value, 4);
}

// Tests written with TEST_P run only once they are instantiated; the macro supplies their
// parameters.
WJ_INSTANTIATE_DB_TEST(ClosingWindowsTest);

} // namespace
