/*
 * Drives the portal's windows through their widgets and checks what they show, return and store. A
 * scripted message service supplies the user's part: a test queues a handler for each dialog and
 * an answer for each message box, then makes the call that opens the window, and verify() checks
 * the script afterwards. The handlers find widgets by object name, so those names are part of what
 * the tests rely on. Most tests log in through the portal fixture and run against a database,
 * while the look of the login window and the calculator are tested without one.
 */
#include "testsupport/portalfixture.h"
#include "platform/portal/portalservices.h"
#include "platform/portal/ui/logindialog.h"
#include "platform/portal/ui/portalreference.h"
#include "platform/portal/ui/subjectpicker.h"
#include "platform/suite/demodata.h"
#include "platform/portal/ui/suitecalculator.h"
#include "platform/portal/ui/suitenotebook.h"
#include "platform/portal/ui/suitedeptarchive.h"
#include "platform/portal/tests/archiveyear.h"
#include "testsupport/screenshot.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::portal::PortalLogin;
using wj::test::ScriptedMessageService;

namespace {

// Finds a descendant by type and object name. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value; a missing widget is recorded by name and null goes back to the
// caller.
template <typename T>
T* child(QObject& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Installs the real login window for each test, so that a Login call without credentials opens it.
class LoginDialogTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        wj::portal::installLoginDialog();
    }
    void TearDown() override
    {
        // The login window is registered for the whole PortalLogin class, not for one object. Left
        // in place, it would stay active for tests that run later in the same process.
        PortalLogin::setLoginDialog({});
        PortalTest::TearDown();
    }
    // Fills in the whole form for account 001. The date is always 30 April of the given year, so
    // "2024" gives "2024-04-30" and a successful login falls in period 4.
    void type(QDialog& d, const QString& user, const QString& password, const QString& year)
    {
        child<QLineEdit>(d, u"txtServer"_s)->setText(server());
        child<QLineEdit>(d, u"txtUser"_s)->setText(user);
        child<QLineEdit>(d, u"txtPassword"_s)->setText(password);
        child<QLineEdit>(d, u"txtAccount"_s)->setText(u"001"_s);
        child<QLineEdit>(d, u"txtYear"_s)->setText(year);
        child<QLineEdit>(d, u"txtDate"_s)->setText(year + u"-04-30"_s);
    }
};

// The server field's hint, which says what the field takes, shows whole.
TEST(LoginDialogLook, TheServerFieldShowsItsHintWhole)
{
    PortalLogin login;
    wj::portal::LoginDialog dialog(login, u"WA"_s);
    wj::test::showPlaced(dialog);
    auto* server = child<QLineEdit>(dialog, u"txtServer"_s);
    // The pointer is used directly below, so a missing field has to end the test here.
    ASSERT_TRUE(server);
    EXPECT_EQ(server->placeholderText(), u"数据文件夹或 postgresql:// 地址，空为本机默认"_s);
    EXPECT_TRUE(wj::test::holdsWhole(*server, server->placeholderText())) << server->width();
    // As the platform paints it, with the fonts it has.
    EXPECT_TRUE(wj::test::hintPaintedClear(*server)) << server->width();
    wj::test::screenshot(dialog, u"logindialog"_s);
}

// One dialog handler makes two attempts, first with a wrong password and then with the right one,
// to show that a refusal neither closes the window nor spoils the next attempt.
TEST_P(LoginDialogTest, StaysOpenOnARefusalAndLogsInOnSuccess)
{
    ScriptedMessageService script;
    QString shownAfterRefusal;
    script.expectDialog(u"LoginDialog"_s, [&](QDialog& d) {
        type(d, u"clerk"_s, u"guess-1"_s, u"2024"_s);
        child<QPushButton>(d, u"cmdOK"_s)->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // Kept for a comparison after the dialog, when a second login object supplies the expected
        // text.
        shownAfterRefusal = child<QLabel>(d, u"lblMessage"_s)->text();
        // A refusal empties the password. The other fields keep their content, so the second
        // attempt below has to fill in the password alone.
        EXPECT_TRUE(child<QLineEdit>(d, u"txtPassword"_s)->text().isEmpty());

        child<QLineEdit>(d, u"txtPassword"_s)->setText(passwordOf(u"clerk"_s));
        child<QPushButton>(d, u"cmdOK"_s)->click();
        return d.result();
    });

    PortalLogin login;
    // The empty arguments make Login ask through the window, where the handler above does the
    // typing.
    ASSERT_TRUE(login.Login(u"WA"_s, {}, {}, {}, {}, {}, {})) << login.ErrText().toStdString();
    EXPECT_TRUE(script.verify());
    // Period 4 follows from the date typed in the window, 2024-04-30.
    EXPECT_EQ(login.LoginPeriod(), 4);
    EXPECT_EQ(login.UserId(), u"clerk"_s);

    // Repeats the refused login with all arguments given, so its ErrText is the reason the window
    // should have shown. This avoids a copy of the message text in the test.
    PortalLogin probe;
    probe.Login(u"WA"_s, u"001"_s, u"2024"_s, u"clerk"_s, u"guess-1"_s, u"2024-04-30"_s, server());
    EXPECT_EQ(shownAfterRefusal, probe.ErrText());
    // The message must not repeat the password that was typed.
    EXPECT_FALSE(shownAfterRefusal.contains(u"guess-1"_s));
}

TEST_P(LoginDialogTest, ReloginStartsFromTheCurrentLoginAndCancelKeepsIt)
{
    auto login = loginAt(u"PC-A"_s);
    ScriptedMessageService script;
    // The window opens with the operator, server and date of the current login, but the password
    // has to be typed again.
    script.expectDialog(u"LoginDialog"_s, [&](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, u"txtUser"_s)->text(), u"clerk"_s);
        EXPECT_EQ(child<QLineEdit>(d, u"txtServer"_s)->text(), server());
        EXPECT_EQ(child<QLineEdit>(d, u"txtDate"_s)->text(), u"2024-03-15"_s);
        EXPECT_TRUE(child<QLineEdit>(d, u"txtPassword"_s)->text().isEmpty());
        child<QPushButton>(d, u"cmdCancel"_s)->click();
        return d.result();
    });
    // Cancelling makes Login return false, yet the earlier login stays valid. A caller therefore
    // has to look at ErrNum or isLoggedIn before it treats false as being logged out.
    EXPECT_FALSE(login->Login(u"WA"_s, {}, {}, {}, {}, {}, {}));
    EXPECT_TRUE(script.verify());
    EXPECT_EQ(login->ErrNum(), PortalLogin::KeptOrCancelled);
    EXPECT_TRUE(login->isLoggedIn());

    // An empty operator is answered in the window, without a second window.
    script.expectDialog(u"LoginDialog"_s, [&](QDialog& d) {
        // The window starts with the values of the current login, so they have to be cleared
        // before an empty operator can be tried.
        for (const QString& box : {u"txtServer"_s, u"txtUser"_s, u"txtPassword"_s, u"txtAccount"_s, u"txtYear"_s,
                                   u"txtDate"_s})
            child<QLineEdit>(d, box)->clear();
        child<QPushButton>(d, u"cmdOK"_s)->click();
        EXPECT_FALSE(child<QLabel>(d, u"lblMessage"_s)->text().isEmpty());
        return d.result();
    });
    EXPECT_FALSE(login->Login(u"WA"_s, {}, {}, {}, {}, {}, {}));
    EXPECT_TRUE(script.verify());
}

WJ_INSTANTIATE_DB_TEST(LoginDialogTest);

// Gives each test a notebook that is ready for use: its database is named first, then the table of
// operators.
class NotebookUiTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_login = loginAt(u"PC-A"_s);
        ASSERT_TRUE(m_notebook.SetDatabase(m_login->SysDatabaseName()));
        ASSERT_TRUE(m_notebook.SetUserTable(u"UA_User"_s));
    }
    std::unique_ptr<PortalLogin> m_login;
    wj::portal::SuiteNotebook m_notebook;
};

TEST_P(NotebookUiTest, NotesWrittenInTheWindowAreRemindedOnTheirDay)
{
    ScriptedMessageService script;
    script.expectDialog(u"NotebookDialog"_s, [&](QDialog& d) {
        // The note has two lines, because the list and the reminder are expected to show the first
        // one only.
        child<QPlainTextEdit>(d, u"txtNote"_s)->setPlainText(u"发放三月工资\n带上回单"_s);
        child<QCheckBox>(d, u"chkRemind"_s)->setChecked(true);
        child<QPushButton>(d, u"cmdAdd"_s)->click();
        child<QPlainTextEdit>(d, u"txtNote"_s)->setPlainText(u"不提醒的"_s);
        // Set explicitly, so that the second note has no reminder whatever state the box was left
        // in by the first.
        child<QCheckBox>(d, u"chkRemind"_s)->setChecked(false);
        child<QPushButton>(d, u"cmdAdd"_s)->click();
        QListWidget* list = child<QListWidget>(d, u"lstNotes"_s);
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), u"发放三月工资"_s);
        child<QPushButton>(d, u"cmdClose"_s)->click();
        return d.result();
    });
    m_notebook.ShowNotes(m_login->UserName(), u"2024-03-15"_s);

    // Two notes exist for the day, but one has a reminder, so the message counts 1 and numbers
    // from 1. The answer is queued before Remind is called, because the message box appears during
    // that call.
    script.expect(u"今天有 1 条备忘提醒：\n1. 发放三月工资"_s, ScriptedMessageService::Answer::Ok)
        .withTitle(ScriptedMessageService::TextMatcher(u"备忘录"_s));
    m_notebook.Remind(m_login->UserName(), u"2024-03-15"_s);
    // Another day has nothing to remind of, so nothing is shown.
    m_notebook.Remind(m_login->UserName(), u"2024-03-16"_s);
    EXPECT_TRUE(script.verify());
}

WJ_INSTANTIATE_DB_TEST(NotebookUiTest);

// The department archive over account 001's 2024: scheme 2-2, 01 综合部 with
// 0101 办公室 below it, and 02 财务部.
class DeptArchiveUiTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_login = loginAt(u"PC-A"_s, u"sup"_s);
        ASSERT_TRUE(wj::test::openArchiveYear(*m_login, m_year));
    }
    void TearDown() override
    {
        // The year database is closed before the login it was opened through is released.
        m_year.close();
        m_login.reset();
        PortalTest::TearDown();
    }
    // Reads the table directly, as "code name" lines, so that the stored result can be checked
    // apart from what the tree shows.
    QStringList departments()
    {
        QStringList out;
        for (const QVariantList& r :
             m_year.rows(u"SELECT cDepCode, cDepName FROM Department ORDER BY cDepCode"_s).valueOr())
            out << r[0].toString() + u' ' + r[1].toString();
        return out;
    }
    // Turns the tree into lines, each indented by two blanks per level. The depth is counted by
    // walking up the parents: 测试单位 has none, 01 has one and gets 2 blanks, 0101 has two and gets
    // 4. The iterator visits a parent before its children, so the lines follow the order on
    // screen.
    static QStringList treeLines(QTreeWidget* tree)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            out << QString(depth * 2, u' ') + (*it)->text(0);
        }
        return out;
    }
    std::unique_ptr<PortalLogin> m_login;
    wj::db::SuiteDatabase m_year;
};

// Takes the tree through adding, renaming, deleting and cancelling in one dialog, then compares
// the table with the tree. Its two message boxes come up while the dialog handler is running, so
// both answers are queued before ShowEditor opens the window.
TEST_P(DeptArchiveUiTest, DepartmentsAreAddedRenamedAndDeletedInTheTree)
{
    using wj::portal::DeptArchiveDialog;
    using Icon = wj::ui::MessageService::Icon;
    ScriptedMessageService script;
    wj::portal::SuiteDeptArchive archive;
    // An empty database in memory, which lets SetDatabase fail for want of the table before the
    // real one is set.
    wj::db::SuiteDatabase empty;
    ASSERT_TRUE(empty.open(u":memory:"_s));
    EXPECT_FALSE(archive.SetDatabase(empty, m_login.get())) << "no Department table, no archive";
    ASSERT_TRUE(archive.SetDatabase(m_year, m_login.get()));

    script.expectDialog(u"DeptArchiveDialog"_s, [&](QDialog& d) {
        // The cast relies on the name given to expectDialog, which is the name of this class.
        auto& w = static_cast<DeptArchiveDialog&>(d);
        EXPECT_EQ(w.windowTitle(), u"部门档案"_s);
        EXPECT_EQ(child<QLabel>(d, u"lblScheme"_s)->text(), u"编码方案：2-2"_s);
        EXPECT_EQ(treeLines(w.tree()),
                  (QStringList{u"测试单位"_s, u"  01 综合部"_s, u"    0101 办公室"_s, u"  02 财务部"_s}));
        QLineEdit* code = child<QLineEdit>(d, u"txtCode"_s);
        QLineEdit* name = child<QLineEdit>(d, u"txtName"_s);

        // 增加 below 01: its code is offered as the start of the new one.
        w.select(u"01"_s);
        child<QPushButton>(d, u"cmdAdd"_s)->click();
        EXPECT_EQ(code->text(), u"01"_s);
        EXPECT_FALSE(code->isReadOnly());
        // The tree is locked while an entry is being edited, so the selection cannot change under
        // it.
        EXPECT_FALSE(w.tree()->isEnabled());
        // The code is new and fits the 2-2 scheme below 01, but the name is already used by 0101
        // under the same parent. The first save is refused for the name alone, and changing just
        // that lets the second save through.
        code->setText(u"0102"_s);
        name->setText(u"办公室"_s);
        child<QPushButton>(d, u"cmdSave"_s)->click();
        EXPECT_TRUE(child<QPushButton>(d, u"cmdSave"_s)->isEnabled()) << "refused: still adding";
        name->setText(u"档案室"_s);
        wj::test::screenshot(d, u"DeptArchiveDialog-adding"_s);
        child<QPushButton>(d, u"cmdSave"_s)->click();
        // After a successful save the new department is selected and the tree can be used again.
        EXPECT_EQ(w.currentCode(), u"0102"_s);
        EXPECT_TRUE(w.tree()->isEnabled());

        // 修改: the name only.
        w.select(u"0101"_s);
        child<QPushButton>(d, u"cmdEdit"_s)->click();
        // The code is fixed once a department exists, so an edit can change the name only.
        EXPECT_TRUE(code->isReadOnly());
        name->setText(u"秘书处"_s);
        child<QPushButton>(d, u"cmdSave"_s)->click();

        // 删除 after the question; 放弃 of an addition writes nothing.
        w.select(u"02"_s);
        // The queued Yes confirms this deletion.
        child<QPushButton>(d, u"cmdDelete"_s)->click();
        child<QPushButton>(d, u"cmdAdd"_s)->click();
        // 09 would be a valid new top-level code, so its absence below is due to cancelling and
        // not to a refusal.
        code->setText(u"09"_s);
        name->setText(u"临时"_s);
        child<QPushButton>(d, u"cmdCancel"_s)->click();
        EXPECT_EQ(treeLines(w.tree()),
                  (QStringList{u"测试单位"_s, u"  01 综合部"_s, u"    0101 秘书处"_s, u"    0102 档案室"_s}));
        wj::test::screenshot(d, u"DeptArchiveDialog"_s);
        child<QPushButton>(d, u"cmdExit"_s)->click();
        return d.result();
    });
    // The refusal comes first and the question about deleting second, matching the sequence of
    // steps in the handler.
    script.expect(u"同一上级部门下已有部门“0101 办公室”！"_s, ScriptedMessageService::Answer::Ok)
        .withIcon(Icon::Warning)
        .withTitle(ScriptedMessageService::TextMatcher(u"部门档案"_s));
    script.expect(u"确定删除部门“02 财务部”吗？"_s, ScriptedMessageService::Answer::Yes);
    archive.ShowEditor(nullptr);
    EXPECT_TRUE(script.verify());
    // The table must agree with the tree: 0101 renamed, 0102 added, 02 gone and 09 never written.
    EXPECT_EQ(departments(), (QStringList{u"01 综合部"_s, u"0101 秘书处"_s, u"0102 档案室"_s}));
}

WJ_INSTANTIATE_DB_TEST(DeptArchiveUiTest);

// Works out 12 + 8 with the buttons, then multiplies the result by 3 from the keyboard, which
// shows that both ways of input act on the same calculation.
TEST(CalculatorUiTest, ButtonsAndKeysDriveTheDisplay)
{
    QWidget owner;
    wj::portal::SuiteCalculator calculator;
    calculator.setCaption(u"计算器"_s);
    calculator.setSettings(0, 0, 0);
    wj::portal::CalculatorDialog* window = calculator.Show(&owner);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"计算器"_s);
    EXPECT_EQ(window->parentWidget(), &owner);
    // A second Show returns the window that is already open instead of creating another.
    EXPECT_EQ(calculator.Show(&owner), window);

    for (const QString& name : {u"cmdKey1"_s, u"cmdKey2"_s, u"cmdKeyPlus"_s, u"cmdKey8"_s, u"cmdKeyEquals"_s})
        child<QPushButton>(*window, name)->click();
    EXPECT_EQ(window->displayText(), u"20"_s);

    for (const QString& text : {u"*"_s, u"3"_s}) {
        // The key code is 0, so the window has to recognize the key by its text. Return below is
        // the opposite case, a key code without text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        // sendEvent delivers the event before it returns, so the event can live on the stack and
        // the display can be read straight afterwards.
        QCoreApplication::sendEvent(window, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // The 20 on display is the first operand: 20 * 3 = 60.
    EXPECT_EQ(window->displayText(), u"60"_s);
    window->close();
}

// Adds nothing to the portal fixture, but gives these tests a name of their own to be instantiated
// under.
class RateReferenceTest : public wj::test::PortalTest
{
};

TEST_P(RateReferenceTest, TheReferenceAnswersTheRateOfTheChosenMonth)
{
    auto login = loginAt(u"PC-A"_s, u"sup"_s);
    ASSERT_TRUE(login);
    wj::db::SuiteDatabase account;
    ASSERT_TRUE(account.open(login->ConnectString()));
    ASSERT_TRUE(account.createTable(wj::db::TableDef(u"exch"_s)
                                        .col(wj::db::ColumnDef::text(u"cexch_name"_s, 40))
                                        .col(wj::db::ColumnDef::of(u"itype"_s, wj::db::ColumnType::Int))
                                        .col(wj::db::ColumnDef::of(u"iperiod"_s, wj::db::ColumnType::Int))
                                        .col(wj::db::ColumnDef::of(u"nflat"_s, wj::db::ColumnType::Double))));
    // Each month gets a rate of its own, 7.01 for January up to 7.12 for December, so the answer
    // shows which row was chosen. Dividing by 100.0 keeps the fraction that an integer division
    // would drop.
    for (int month = 1; month <= 12; ++month)
        ASSERT_TRUE(account.execute(u"INSERT INTO exch (cexch_name, itype, iperiod, nflat) VALUES ('Dollar', 2, ?, ?)"_s,
                                    {month, 7 + month / 100.0}));
    wj::portal::PortalServices services;
    ASSERT_TRUE(services.Init(*login, account)) << services.ErrText().toStdString();
    ScriptedMessageService messages;
    wj::portal::PortalRefParams params;
    // The month is given in the form of the calendar texts, and the window is expected to open on
    // it.
    params.Viewpara1 = u"2024.03"_s;
    params.Viewpara2 = u"Dollar"_s;
    messages.expectDialog(u"PortalReference"_s, [](QDialog& dialog) {
        auto* grid = child<QTableWidget>(dialog, u"grdRef"_s);
        EXPECT_EQ(grid->rowCount(), 12);
        // Rows count from 0, so 2024.03 is row 2 and 2024.12 is row 11.
        EXPECT_EQ(grid->currentRow(), 2);
        EXPECT_EQ(grid->item(11, 0)->text(), u"2024.12"_s);
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
        return dialog.result();
    });
    EXPECT_TRUE(wj::portal::PortalReference::run(services, params));
    EXPECT_TRUE(params.Isreturn);
    // The rate comes back as text: 7 + 3 / 100 gives "7.03".
    EXPECT_EQ(params.Viewreturn1, u"7.03"_s);
    messages.expectDialog(u"PortalReference"_s, [](QDialog& dialog) {
        child<QPushButton>(dialog, u"cmdCancel"_s)->click();
        return dialog.result();
    });
    // The same params still hold the answer of the first run, so the cancellation is read from the
    // return value.
    EXPECT_FALSE(wj::portal::PortalReference::run(services, params));
    EXPECT_TRUE(messages.verify());
    services.Terminate();
}

WJ_INSTANTIATE_DB_TEST(RateReferenceTest);

class SubjectReferenceTest : public wj::test::PortalTest
{
};

TEST_P(SubjectReferenceTest, OpensOnTheStartSubjectSearchesAndAnswersTheChoice)
{
    auto login = loginAt(u"PC-A"_s, u"sup"_s);
    ASSERT_TRUE(login);
    wj::db::SuiteDatabase account;
    ASSERT_TRUE(account.open(login->ConnectString()));
    // Creates the subjects that the picker shows, so it has to come before the services and the
    // window are used.
    ASSERT_OK(wj::suite::createDemoAccount(account, 2024));
    wj::portal::PortalServices services;
    ASSERT_TRUE(services.Init(*login, account)) << services.ErrText().toStdString();

    ScriptedMessageService messages;
    messages.expectDialog(u"SubjectPickerDialog"_s, [](QDialog& dialog) {
        auto& picker = static_cast<wj::portal::SubjectPickerDialog&>(dialog);
        EXPECT_EQ(picker.windowTitle(), u"科目参照"_s);
        EXPECT_EQ(picker.currentCode(), u"221102"_s);
        const QTreeWidgetItem* current = picker.tree()->currentItem();
        // Guarded against null so that a window with nothing selected fails the comparisons below
        // instead of crashing the test.
        const QTreeWidgetItem* parent = current ? current->parent() : nullptr;
        EXPECT_EQ(parent ? parent->text(0) : QString(), u"2211"_s) << "a subject hangs under its parent by grade";
        // 2211 is at the top level, which makes the tree two levels deep at this point.
        EXPECT_EQ(parent ? parent->parent() : current, nullptr);
        wj::test::screenshot(picker, u"SubjectPickerDialog"_s);
        // By mnemonic in any letter case, by name, by the beginning of a code.
        const std::pair<QString, QString> searches[] = {
            {u"zgjy"_s, u"221106"_s}, {u"住房"_s, u"221104"_s}, {u"5001"_s, u"5001"_s}};
        // Filtering also moves the selection to the match, so currentCode answers without a click
        // in the tree.
        for (const auto& [typed, code] : searches) {
            picker.filter(typed);
            EXPECT_EQ(picker.currentCode(), code) << typed.toStdString();
        }
        // The loop ended on 5001, so the filter is set again before OK. The result, 221106,
        // differs from the start subject 221102, which proves that the choice is returned and not
        // the starting value.
        picker.filter(u"zgjy"_s);
        EXPECT_TRUE(picker.tree()->topLevelItem(0)->isHidden()) << "subjects that do not match are hidden";
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
        return dialog.result();
    });
    const wj::portal::SubjectRef chosen = wj::portal::ShowSubjectRef(services, u"221102"_s);
    EXPECT_TRUE(chosen.Chosen);
    EXPECT_EQ(chosen.Result, u"221106"_s);

    messages.expectDialog(u"SubjectPickerDialog"_s, [](QDialog& dialog) {
        // A start subject that is not found leaves nothing selected, rather than falling back to
        // the first row.
        EXPECT_TRUE(static_cast<wj::portal::SubjectPickerDialog&>(dialog).currentCode().isEmpty());
        child<QPushButton>(dialog, u"cmdOK"_s)->click(); // nothing current: stays open
        EXPECT_EQ(dialog.result(), 0);
        child<QPushButton>(dialog, u"cmdCancel"_s)->click();
        return dialog.result();
    });
    // After Cancel the result is empty and does not repeat the text that was passed in.
    const wj::portal::SubjectRef cancelled = wj::portal::ShowSubjectRef(services, u"不存在"_s);
    EXPECT_FALSE(cancelled.Chosen);
    EXPECT_TRUE(cancelled.Result.isEmpty());
    EXPECT_TRUE(messages.verify());
    // Ends the services while the account database and the login are still open.
    services.Terminate();
}

WJ_INSTANTIATE_DB_TEST(SubjectReferenceTest);

} // namespace
