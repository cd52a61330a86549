#include "setup/tests/settingsfixture.h"
#include "setup/ui/frmaddmsg.h"
#include "setup/ui/frmbanknameset.h"
#include "setup/ui/frmbztsz_f.h"
#include "shell/grade.h"
#include "shell/monthwrite.h"
#include "setup/ui/frmgrade_x.h"
#include "testsupport/screenshot.h"
#include "testsupport/typing.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {

class SettingsWindowsTest : public SettingsTest
{
protected:
    template<class W> static W* child(QWidget& window, const QString& name)
    {
        W* w = window.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static void key(QWidget* w, int key, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }
    static void keyClicks(QWidget* w, const QString& text)
    {
        for (const QChar c : text)
            key(w, Qt::Key_unknown, c);
    }
    // What typing, then pasting, leaves in a box.
    static QString typedAndPasted(QLineEdit* box, const QString& typed, const QString& pasted)
    {
        box->clear();
        keyClicks(box, typed);
        QApplication::clipboard()->setText(pasted);
        box->paste();
        return box->text();
    }

    wj::test::ScriptedMessageService messages;
};

TEST_P(SettingsWindowsTest, PersonCategoriesRefuseTheCharactersOfAFormulaTypedOrPasted)
{
    exec(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (1, '管理'), (2, '工人')"_s);
    frmgrade_x window(db());
    auto* box = child<QLineEdit>(window, u"txtGrade"_s);
    EXPECT_EQ(box->text(), u"管理"_s);
    EXPECT_FALSE(child<QPushButton>(window, u"cmdPrint"_s)->isVisibleTo(&window));
    EXPECT_TRUE(child<QPushButton>(window, u"cmdDel"_s)->isEnabled());
    EXPECT_EQ(typedAndPasted(box, u"a'b|c:d\"e"_s, u"x'y"_s), u"abcde"_s);
    box->setText(u"管理"_s);

    // Add through the button, leave the box: written at once.
    child<QPushButton>(window, u"cmdAdd"_s)->click();
    box->setText(u"临时"_s);
    window.txtGrade_LostFocus();
    EXPECT_EQ(texts(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s),
              (QStringList{u"管理"_s, u"工人"_s, u"临时"_s}));
    auto* list = child<QListWidget>(window, u"lstGrade"_s);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 2);

    // Delete asks first; Cancel keeps the row.
    messages.expect(u"是否确认删除？"_s, Answer::Cancel)
        .withTitle(u"类别设置提示信息"_s)
        .withIcon(Icon::Question);
    window.cmdDel_Click();
    messages.expect(u"是否确认删除？"_s, Answer::Ok);
    window.cmdDel_Click();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(messages.verify());
    ASSERT_NE(window.popupMenu(), nullptr);
    EXPECT_EQ(window.popupMenu()->actions().size(), 4);
}

// 临时 is nobody's when 删除 is clicked; while "是否确认删除？" is on the screen,
// another workstation's person card gives 0003 临时 (a save into March). The
// deletion asks again as it writes: 临时 stays, the clerk is told why, and
// 删除 is off for it from then on.
TEST_P(SettingsWindowsTest, APersonCategoryGivenWhileItsDeletionIsAskedStays)
{
    exec(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (1, '管理'), (2, '工人'), (3, '临时')"_s);
    addAccountRow(u"001"_s, u"正式工"_s);
    addPerson(u"001"_s, u"0003"_s, 1);
    frmgrade_x window(db());
    auto* list = child<QListWidget>(window, u"lstGrade"_s);
    list->setCurrentRow(2);
    ASSERT_EQ(child<QLineEdit>(window, u"txtGrade"_s)->text(), u"临时"_s);
    ASSERT_TRUE(child<QPushButton>(window, u"cmdDel"_s)->isEnabled());

    wj::db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    messages.expect(u"是否确认删除？"_s, Answer::Ok).whileShown([&] {
        EXPECT_OK(wj::shell::writeIntoMonth(other, {u"001"_s, 3, 2005}, [&](wj::shell::MonthWrite&) -> wj::Status {
            return other.execute(u"UPDATE WA_psn SET iPsnGrd_id = 3 WHERE cPsn_Num = '0003'"_s);
        }));
    });
    messages.expect(u"'临时'已经被使用，不能删除。"_s, Answer::Ok)
        .withTitle(u"类别设置信息提示"_s)
        .withIcon(Icon::Critical);
    window.cmdDel_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(texts(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s),
              (QStringList{u"管理"_s, u"工人"_s, u"临时"_s}));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_FALSE(child<QPushButton>(window, u"cmdDel"_s)->isEnabled());
}

// 增加 from the pop-up menu leaves the focus in the box: each name typed
// before it is stored all the same.
TEST_P(SettingsWindowsTest, EachPersonCategoryTypedBeforeTheNextAddIsStored)
{
    exec(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (1, '管理')"_s);
    frmgrade_x window(db());
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    auto* box = child<QLineEdit>(window, u"txtGrade"_s);
    QAction* add = window.popupMenu()->findChild<QAction*>(u"mnuAdd"_s);
    ASSERT_NE(add, nullptr);
    for (const QString& name : {u"工人"_s, u"干部"_s}) {
        add->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(box->hasFocus());
        keyClicks(box, name);
    }
    add->trigger();
    EXPECT_EQ(texts(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s),
              (QStringList{u"管理"_s, u"工人"_s, u"干部"_s}));
    EXPECT_EQ(child<QListWidget>(window, u"lstGrade"_s)->count(), 3);
}

// A new account's empty list: the first name typed is a new category, kept by
// 增加 as every later one, and by leaving the box; a selected entry is renamed.
TEST_P(SettingsWindowsTest, TheFirstPersonCategoryTypedIntoTheEmptyListIsKept)
{
    frmgrade_x window(db());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* box = child<QLineEdit>(window, u"txtGrade"_s);
    auto* add = child<QPushButton>(window, u"cmdAdd"_s);
    auto* list = child<QListWidget>(window, u"lstGrade"_s);
    EXPECT_EQ(list->count(), 0);

    QTest::mouseClick(box, Qt::LeftButton);
    wj::test::typeKeys(box, u"管理人员"_s);
    QTest::mouseClick(add, Qt::LeftButton);
    wj::test::typeKeys(box, u"工人"_s);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(texts(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s), (QStringList{u"管理人员"_s, u"工人"_s}));
    EXPECT_EQ(list->count(), 2);
    wj::test::screenshot(window, u"frmgrade_x-first"_s);

    // Leaving the box by the list stores the name as well.
    wj::test::typeKeys(box, u"临时"_s);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(texts(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s),
              (QStringList{u"管理人员"_s, u"工人"_s, u"临时"_s}));

    // Typing over the selected entry renames it.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(box->text(), u"管理人员"_s);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    wj::test::typeKeys(box, u"干部"_s);
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(texts(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s),
              (QStringList{u"干部"_s, u"工人"_s, u"临时"_s}));
}

// The window asks for no close box; one a window manager shows anyway, or Esc
// outside the name box, does what 返回 does: saves the list, or says why not
// and stays.
TEST_P(SettingsWindowsTest, AdditionalFieldsTakeTenBytesAndTheCloseBoxIsReturn)
{
    exec(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iMsgType, iOrder) VALUES (1, '性别', 3, 1)"_s);
    frmAddMsg window(db());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    auto* box = child<QLineEdit>(window, u"txtMsg"_s);
    EXPECT_EQ(typedAndPasted(box, u"一二三四五六"_s, u""_s), u"一二三四五"_s);
    // A paste with a refused character is refused as a whole.
    EXPECT_EQ(typedAndPasted(box, u"a,b c#"_s, u"d?e"_s), u"abc"_s);
    EXPECT_EQ(typedAndPasted(box, u"a,b c#"_s, u"de"_s), u"abcde"_s);
    box->clear();
    // Esc in the name box restores the remembered name and does not close the window.
    key(box, Qt::Key_Escape);
    EXPECT_EQ(box->text(), u"性别"_s);
    window.show();
    child<QPushButton>(window, u"cmdAdd"_s)->click();
    box->setText(u"性别"_s);
    messages.expect(u"已有 '性别' ，请指定另一附加信息名。"_s, Answer::Ok).withIcon(Icon::Critical);
    window.close();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(window.isVisible()) << "a name 返回 refuses keeps the window";
    box->setText(u"学历"_s);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(texts(u"SELECT cMsgName FROM WA_PsnMsg ORDER BY iOrder"_s),
              (QStringList{u"性别"_s, u"学历"_s}));
}

// 学历 holds no value when 删除 lets it go; before 返回, another workstation's
// person card gives 0003 学历 本科. 返回 asks again as it writes: nothing is
// stored, 学历 is back in the list and the clerk is told why.
TEST_P(SettingsWindowsTest, AnAdditionalFieldFilledBeforeReturnStays)
{
    exec(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iMsgType, iOrder) VALUES (1, '性别', 3, 1), (2, '学历', 3, 2)"_s);
    addAccountRow(u"001"_s, u"正式工"_s);
    addPerson(u"001"_s, u"0003"_s);
    frmAddMsg window(db());
    auto* list = child<QListWidget>(window, u"lstMsg"_s);
    list->setCurrentRow(1);
    messages.expect(u"是否删除？   "_s, Answer::Yes);
    window.cmdDel_Click();
    ASSERT_EQ(list->count(), 1);

    wj::db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_OK(wj::shell::writeIntoMonth(other, {u"001"_s, 3, 2005}, [&](wj::shell::MonthWrite&) -> wj::Status {
        return other.execute(u"UPDATE WA_psn SET M2 = '本科' WHERE cPsn_Num = '0003'"_s);
    }));

    messages.expect(u"'学历'已经被使用，不能删除。"_s, Answer::Ok).withTitle(u"初始设置"_s).withIcon(Icon::Critical);
    window.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_EQ(texts(u"SELECT cMsgName FROM WA_PsnMsg ORDER BY iOrder"_s), (QStringList{u"性别"_s, u"学历"_s}));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentItem()->text(), u"学历"_s);

    window.cmdOK_Click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(texts(u"SELECT cMsgName FROM WA_PsnMsg ORDER BY iOrder"_s), (QStringList{u"性别"_s, u"学历"_s}));
    EXPECT_TRUE(messages.verify());
}

TEST_P(SettingsWindowsTest, BankNamesTakeTwentyBytesWithoutRefusedCharacters)
{
    exec(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s);
    frmBankNameSet window(db());
    auto* list = child<QTreeWidget>(window, u"lstBank"_s);
    EXPECT_EQ(list->headerItem()->text(0), u"银行名称"_s);
    EXPECT_EQ(list->headerItem()->text(1), u"账号长度"_s);
    EXPECT_EQ(list->topLevelItem(0)->text(1), u"19"_s);
    auto* name = child<QLineEdit>(window, u"txtBank"_s);
    EXPECT_EQ(typedAndPasted(name, u"一二三四五六七八九十十"_s, u""_s), u"一二三四五六七八九十"_s);
    EXPECT_EQ(typedAndPasted(name, u"a|b,c/d\\e#f?g*h&i j'k\"l"_s, u""_s), u"abcdefghijkl"_s);
    auto* length = child<QLineEdit>(window, u"txtAccLen"_s);
    length->clear();
    keyClicks(length, u"1a2b3"_s);
    EXPECT_EQ(length->text(), u"12"_s);
    // Enter takes the length into the entry at once.
    key(length, Qt::Key_Return);
    EXPECT_EQ(list->topLevelItem(0)->text(1), u"12"_s);
    name->setText(u"工行"_s);
    child<QPushButton>(window, u"cmdCancel"_s)->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(texts(u"SELECT cBank_Name FROM WA_BankName"_s), QStringList{u"工行"_s});
    EXPECT_EQ(ints(u"SELECT iNum_Len FROM WA_BankName"_s), QList<int>{12});
}

// The options' rate cells take digits, a point and thousands commas only; a rate of 0
// is refused at 确定 naming its month, and nothing is written.
TEST_P(SettingsWindowsTest, OptionRatesAreTypedAsNumbers)
{
    const auto row = wj::shell::readAccountRow(db(), u"000"_s);
    ASSERT_TRUE(row);
    grade = row->grade;
    grade.cWjGradeNum = u"000"_s;
    frmbztsz_f window(env, {}, {});
    child<QTabWidget>(window, u"SSTab1"_s)->setCurrentIndex(Options::RatesTab);
    auto* grid = child<QTableWidget>(window, u"grdRate"_s);
    const auto type = [&](int row, const QString& text) {
        grid->setCurrentCell(row, 1);
        grid->editItem(grid->item(row, 1));
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, 1)));
        EXPECT_NE(editor, nullptr);
        if (editor)
            EXPECT_EQ(editor->objectName(), u"txtRate"_s);
        if (!editor)
            return QString();
        editor->clear();
        keyClicks(editor, text);
        return editor->text();
    };
    EXPECT_EQ(type(0, u"a-1,234.5x.6"_s), u"1,234.56"_s);
    window.show();
    wj::test::screenshot(window, u"frmbztsz_f-rates"_s);
    EXPECT_EQ(type(1, u"0"_s), u"0"_s);
    messages.expect(u"月份 2005.02 的汇率必须是大于零的数值，请重新输入。"_s, Answer::Ok)
        .withIcon(Icon::Critical)
        .withTitle(u"参数修改"_s);
    window.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_currency"_s), 0);

    type(1, u""_s);
    messages.expect(wj::test::containsText(u"是否继续？"_s), Answer::Yes);
    window.cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(texts(u"SELECT iFlat FROM WA_currency WHERE cHLDate = '2005.01'"_s).value(0).toDouble(), 1234.56);
}

// A length typed and left by Tab or by a click elsewhere is kept as Enter
// keeps it; choosing another bank afterwards does not lose it.
TEST_P(SettingsWindowsTest, AnAccountLengthLeftByTabOrAClickIsKept)
{
    exec(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19),"
         " (2, '建设银行', 1, 16)"_s);
    struct Case
    {
        const char* label;
        std::function<void(frmBankNameSet&)> leave;
    };
    const QList<Case> cases = {
        {"Tab", [](frmBankNameSet& w) { key(w.findChild<QLineEdit*>(u"txtAccLen"_s), Qt::Key_Tab); }},
        {"a click on the list", [](frmBankNameSet& w) {
             auto* list = w.findChild<QTreeWidget*>(u"lstBank"_s);
             const QPointF at = list->visualItemRect(list->topLevelItem(1)).center();
             QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(list->viewport(), &press);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        frmBankNameSet window(db());
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        auto* list = child<QTreeWidget>(window, u"lstBank"_s);
        auto* length = child<QLineEdit>(window, u"txtAccLen"_s);
        length->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(length->hasFocus());
        length->clear();
        keyClicks(length, u"12"_s);
        c.leave(window);
        QApplication::processEvents();
        EXPECT_FALSE(length->hasFocus());
        EXPECT_EQ(list->topLevelItem(0)->text(1), u"12"_s);
        list->setCurrentItem(list->topLevelItem(1));
        child<QPushButton>(window, u"cmdCancel"_s)->click();
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(ints(u"SELECT iNum_Len FROM WA_BankName ORDER BY i_id"_s), (QList<int>{12, 16}));
        exec(u"UPDATE WA_BankName SET iNum_Len = 19 WHERE i_id = 1"_s);
    }
}

WJ_INSTANTIATE_DB_TEST(SettingsWindowsTest);

} // namespace
