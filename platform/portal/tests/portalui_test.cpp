#include "testsupport/portalfixture.h"
#include "platform/portal/portalservices.h"
#include "platform/portal/ui/logindialog.h"
#include "platform/portal/ui/portalreference.h"
#include "platform/portal/ui/subjectpicker.h"
#include "platform/suite/demodata.h"
#include "platform/portal/ui/suitecalculator.h"
#include "platform/portal/ui/suitenotebook.h"
#include "testsupport/screenshot.h"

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

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::portal::PortalLogin;
using wj::test::ScriptedMessageService;

namespace {

template <typename T>
T* child(QObject& parent, const QString& name)
{
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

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
        PortalLogin::setLoginDialog({});
        PortalTest::TearDown();
    }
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

TEST_P(LoginDialogTest, StaysOpenOnARefusalAndLogsInOnSuccess)
{
    ScriptedMessageService script;
    QString shownAfterRefusal;
    script.expectDialog(u"LoginDialog"_s, [&](QDialog& d) {
        type(d, u"clerk"_s, u"guess-1"_s, u"2024"_s);
        child<QPushButton>(d, u"cmdOK"_s)->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        shownAfterRefusal = child<QLabel>(d, u"lblMessage"_s)->text();
        EXPECT_TRUE(child<QLineEdit>(d, u"txtPassword"_s)->text().isEmpty());

        child<QLineEdit>(d, u"txtPassword"_s)->setText(passwordOf(u"clerk"_s));
        child<QPushButton>(d, u"cmdOK"_s)->click();
        return d.result();
    });

    PortalLogin login;
    ASSERT_TRUE(login.Login(u"WA"_s, {}, {}, {}, {}, {}, {})) << login.ErrText().toStdString();
    EXPECT_TRUE(script.verify());
    EXPECT_EQ(login.LoginPeriod(), 4);
    EXPECT_EQ(login.UserId(), u"clerk"_s);

    PortalLogin probe;
    probe.Login(u"WA"_s, u"001"_s, u"2024"_s, u"clerk"_s, u"guess-1"_s, u"2024-04-30"_s, server());
    EXPECT_EQ(shownAfterRefusal, probe.ErrText());
    EXPECT_FALSE(shownAfterRefusal.contains(u"guess-1"_s));
}

TEST_P(LoginDialogTest, ReloginStartsFromTheCurrentLoginAndCancelKeepsIt)
{
    auto login = loginAt(u"PC-A"_s);
    ScriptedMessageService script;
    script.expectDialog(u"LoginDialog"_s, [&](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, u"txtUser"_s)->text(), u"clerk"_s);
        EXPECT_EQ(child<QLineEdit>(d, u"txtServer"_s)->text(), server());
        EXPECT_EQ(child<QLineEdit>(d, u"txtDate"_s)->text(), u"2024-03-15"_s);
        EXPECT_TRUE(child<QLineEdit>(d, u"txtPassword"_s)->text().isEmpty());
        child<QPushButton>(d, u"cmdCancel"_s)->click();
        return d.result();
    });
    EXPECT_FALSE(login->Login(u"WA"_s, {}, {}, {}, {}, {}, {}));
    EXPECT_TRUE(script.verify());
    EXPECT_EQ(login->ErrNum(), PortalLogin::KeptOrCancelled);
    EXPECT_TRUE(login->isLoggedIn());

    // An empty operator is answered in the window, without a second window.
    script.expectDialog(u"LoginDialog"_s, [&](QDialog& d) {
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
        child<QPlainTextEdit>(d, u"txtNote"_s)->setPlainText(u"发放三月工资\n带上回单"_s);
        child<QCheckBox>(d, u"chkRemind"_s)->setChecked(true);
        child<QPushButton>(d, u"cmdAdd"_s)->click();
        child<QPlainTextEdit>(d, u"txtNote"_s)->setPlainText(u"不提醒的"_s);
        child<QCheckBox>(d, u"chkRemind"_s)->setChecked(false);
        child<QPushButton>(d, u"cmdAdd"_s)->click();
        QListWidget* list = child<QListWidget>(d, u"lstNotes"_s);
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), u"发放三月工资"_s);
        child<QPushButton>(d, u"cmdClose"_s)->click();
        return d.result();
    });
    m_notebook.ShowNotes(m_login->UserName(), u"2024-03-15"_s);

    script.expect(u"今天有 1 条备忘提醒：\n1. 发放三月工资"_s, ScriptedMessageService::Answer::Ok)
        .withTitle(ScriptedMessageService::TextMatcher(u"备忘录"_s));
    m_notebook.Remind(m_login->UserName(), u"2024-03-15"_s);
    // Another day has nothing to remind of, so nothing is shown.
    m_notebook.Remind(m_login->UserName(), u"2024-03-16"_s);
    EXPECT_TRUE(script.verify());
}

WJ_INSTANTIATE_DB_TEST(NotebookUiTest);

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
    EXPECT_EQ(calculator.Show(&owner), window);

    for (const QString& name : {u"cmdKey1"_s, u"cmdKey2"_s, u"cmdKeyPlus"_s, u"cmdKey8"_s, u"cmdKeyEquals"_s})
        child<QPushButton>(*window, name)->click();
    EXPECT_EQ(window->displayText(), u"20"_s);

    for (const QString& text : {u"*"_s, u"3"_s}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QCoreApplication::sendEvent(window, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    EXPECT_EQ(window->displayText(), u"60"_s);
    window->close();
}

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
    for (int month = 1; month <= 12; ++month)
        ASSERT_TRUE(account.execute(u"INSERT INTO exch (cexch_name, itype, iperiod, nflat) VALUES ('Dollar', 2, ?, ?)"_s,
                                    {month, 7 + month / 100.0}));
    wj::portal::PortalServices services;
    ASSERT_TRUE(services.Init(*login, account)) << services.ErrText().toStdString();
    ScriptedMessageService messages;
    wj::portal::PortalRefParams params;
    params.Viewpara1 = u"2024.03"_s;
    params.Viewpara2 = u"Dollar"_s;
    messages.expectDialog(u"PortalReference"_s, [](QDialog& dialog) {
        auto* grid = child<QTableWidget>(dialog, u"grdRef"_s);
        EXPECT_EQ(grid->rowCount(), 12);
        EXPECT_EQ(grid->currentRow(), 2);
        EXPECT_EQ(grid->item(11, 0)->text(), u"2024.12"_s);
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
        return dialog.result();
    });
    EXPECT_TRUE(wj::portal::PortalReference::run(services, params));
    EXPECT_TRUE(params.Isreturn);
    EXPECT_EQ(params.Viewreturn1, u"7.03"_s);
    messages.expectDialog(u"PortalReference"_s, [](QDialog& dialog) {
        child<QPushButton>(dialog, u"cmdCancel"_s)->click();
        return dialog.result();
    });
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
    ASSERT_OK(wj::suite::createDemoAccount(account, 2024));
    wj::portal::PortalServices services;
    ASSERT_TRUE(services.Init(*login, account)) << services.ErrText().toStdString();

    ScriptedMessageService messages;
    messages.expectDialog(u"SubjectPickerDialog"_s, [](QDialog& dialog) {
        auto& picker = static_cast<wj::portal::SubjectPickerDialog&>(dialog);
        EXPECT_EQ(picker.windowTitle(), u"科目参照"_s);
        EXPECT_EQ(picker.currentCode(), u"221102"_s);
        const QTreeWidgetItem* current = picker.tree()->currentItem();
        const QTreeWidgetItem* parent = current ? current->parent() : nullptr;
        EXPECT_EQ(parent ? parent->text(0) : QString(), u"2211"_s) << "a subject hangs under its parent by grade";
        EXPECT_EQ(parent ? parent->parent() : current, nullptr);
        wj::test::screenshot(picker, u"SubjectPickerDialog"_s);
        // By mnemonic in any letter case, by name, by the beginning of a code.
        const std::pair<QString, QString> searches[] = {
            {u"zgjy"_s, u"221106"_s}, {u"住房"_s, u"221104"_s}, {u"5001"_s, u"5001"_s}};
        for (const auto& [typed, code] : searches) {
            picker.filter(typed);
            EXPECT_EQ(picker.currentCode(), code) << typed.toStdString();
        }
        picker.filter(u"zgjy"_s);
        EXPECT_TRUE(picker.tree()->topLevelItem(0)->isHidden()) << "subjects that do not match are hidden";
        child<QPushButton>(dialog, u"cmdOK"_s)->click();
        return dialog.result();
    });
    const wj::portal::SubjectRef chosen = wj::portal::ShowSubjectRef(services, u"221102"_s);
    EXPECT_TRUE(chosen.Chosen);
    EXPECT_EQ(chosen.Result, u"221106"_s);

    messages.expectDialog(u"SubjectPickerDialog"_s, [](QDialog& dialog) {
        EXPECT_TRUE(static_cast<wj::portal::SubjectPickerDialog&>(dialog).currentCode().isEmpty());
        child<QPushButton>(dialog, u"cmdOK"_s)->click(); // nothing current: stays open
        EXPECT_EQ(dialog.result(), 0);
        child<QPushButton>(dialog, u"cmdCancel"_s)->click();
        return dialog.result();
    });
    const wj::portal::SubjectRef cancelled = wj::portal::ShowSubjectRef(services, u"不存在"_s);
    EXPECT_FALSE(cancelled.Chosen);
    EXPECT_TRUE(cancelled.Result.isEmpty());
    EXPECT_TRUE(messages.verify());
    services.Terminate();
}

WJ_INSTANTIATE_DB_TEST(SubjectReferenceTest);

} // namespace
