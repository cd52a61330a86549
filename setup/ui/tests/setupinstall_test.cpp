/*
 * Drives the module from its command line to the settings windows and checks that the main
 * window's commands reach them. The fixture installs the category windows into the registries of a
 * fresh run, opens an account with those registries and fills in two categories; a test then
 * passes commandLine() to SetCommandLine, after which the main window exists. Dialogs are answered
 * by callbacks queued on a scripted message service, so each one has to be queued before the call
 * that opens it. A test may still change the account between the fixture's set-up and that
 * start-up.
 */
#include "platform/portal/portallogin.h"
#include "platform/suite/demodata.h"
#include "setup/categoryenv.h"
#include "setup/ui/frmseldepts.h"
#include "setup/ui/setupinstall.h"
#include "shell/accountschema.h"
#include "shell/grade.h"
#include "shell/gridtreehelpers.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include "shell/tests/demoaccount.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using Answer = wj::ui::MessageService::Answer;

namespace {

// Records the tasks the commands begin and end; every task may run.
struct TaskLog : TaskGate
{
    bool TaskBegin(const QString& id) override
    {
        calls << u"begin "_s + id;
        return true;
    }
    bool TaskEnd(const QString& id) override
    {
        calls << u"end "_s + id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    // Begins and ends share one list, so a test can check their order and pairing as well as their
    // ids.
    QStringList calls;
};

// The module's start-up on a demo account 001/2024 with the category windows
// installed; the operator "sup" logs in on 2024-03-15.
class SetupInstallTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // After a skipped or failed base set-up m_run stays null, which TearDown allows for.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_run = std::make_unique<ModuleRun>();
        m_run->setTempFolder(m_temp.path());
        // Has to come before openDemoAccount, which is handed the same registries: the first test
        // expects the category table WA_State in the account it opens.
        wj::setup::installCategoryWindows(m_run->registries());
        // This login serves only to open the account and is ended at once; the start-up under test
        // logs in by itself from commandLine().
        auto login = loginAt(u"setup"_s, u"sup"_s);
        ASSERT_TRUE(login);
        ASSERT_TRUE(wj::test::openDemoAccount(*login, m_account, &m_run->registries()));
        login->ExitLogin();
        // The placeholders take number, name, start date and last month in that order, so 000 gets
        // iLastMonth 0 and 001 gets 2, both in 2024.
        for (const auto& [num, name, last] :
             {std::tuple{u"000"_s, u"原始数据"_s, 0}, {u"001"_s, u"一厂"_s, 2}})
            ASSERT_TRUE(
                m_account.execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bOnlyWjGrade, "
                                  u"dStart_time, cMoney, iPsn_len, "
                                  "iLastMonth, iLastYear) VALUES (?, ?, 0, ?, '人民币 RMB', 4, ?, 2024)"_s,
                                  {num, name, QDate(2024, 1, 1), last}));
        ASSERT_TRUE(
            m_account.execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '02')"_s));
    }
    void TearDown() override
    {
        // A test that stopped before start-up has no main window and so nothing to log off.
        if (m_run && m_run->mainWindow())
            m_run->LogOff();
        // The run is destroyed while the account and the base fixture's portal are still there.
        m_run.reset();
        m_account.close();
        PortalTest::TearDown();
    }
    // Six fields parted by tabs. The leading 001 is the account, not the category of the same
    // number; no category is passed, which is why the chooser comes up.
    QString commandLine() const { return u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'; }

    wj::db::SuiteDatabase m_account;
    wj::test::TempDir m_temp;
    std::unique_ptr<ModuleRun> m_run;
};

TEST_P(SetupInstallTest, StartUpOpensACategoryThroughTheChooserAndTheMainWindowReachesItsDepartments)
{
    EXPECT_TRUE(m_account.tableExists(u"WA_State"_s)) << "the category tables are in the account schema";
    wj::test::ScriptedMessageService messages;
    messages.expectDialog(u"frmBuildXD"_s, [](QDialog& chooser) {
        // 000 was inserted first, yet row 0 must show 001.
        EXPECT_EQ(chooser.findChild<QListWidget*>(u"lstGrade"_s)->item(0)->text(), u" 001     一厂"_s);
        chooser.findChild<QPushButton*>(u"cmdOK"_s)->click();
        return chooser.result();
    });
    ASSERT_TRUE(m_run->SetCommandLine(commandLine())) << messages.lastText().toStdString();
    EXPECT_TRUE(m_run->login().gbGradeOpen);
    EXPECT_EQ(m_run->grade().cWjGradeNum, u"001"_s);
    MDIMain* main = m_run->mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), u"工资"_s);
    EXPECT_EQ(main->panelText(1), u"账套：(001)测试单位---(001)一厂"_s);
    EXPECT_FALSE(main->menuModel().isEnabled(u"mnuNew"_s));
    EXPECT_EQ(&wj::setup::categoryEnv(*m_run), &wj::setup::categoryEnv(*m_run)) << "one environment per run";

    DeptChoice choice;
    // Starts as false so that the true expected below can only have come from the dialog.
    choice.gbOptCancel = false;
    messages.expectDialog(u"frmSelDepts"_s, [&choice](QDialog& dialog) {
        dialog.findChild<QPushButton*>(u"cmdCancel"_s)->click();
        // Copied out inside the callback, while the dialog is sure to exist. The cast to a
        // reference throws if the dialog is of another class.
        choice = dynamic_cast<wj::setup::frmSelDepts&>(dialog).choice();
        return dialog.result();
    });
    EXPECT_TRUE(main->registry().call(hooks::GradeDepartments));
    EXPECT_TRUE(choice.gbOptCancel);
    EXPECT_TRUE(messages.verify());
}

// Single-category mode gives category 001 every department at start-up. A refill
// the database refuses is told with its reason, as the menu command tells it; the
// category opens with the departments it had.
TEST_P(SetupInstallTest, TheSingleCategorysStartUpTellsAFailedDepartmentRefill)
{
    ASSERT_TRUE(m_account.execute(u"UPDATE WA_account SET bOnlyWjGrade = 1"_s));
    // With the table renamed after the account was opened, the refill at start-up has no
    // Department to read from.
    ASSERT_TRUE(m_account.execute(u"ALTER TABLE Department RENAME TO Department_gone"_s));
    wj::test::ScriptedMessageService messages;
    // The reason is the database's own text, so either spelling of the table name is accepted. No
    // chooser is queued, as this mode opens its category without asking.
    messages.expect(::testing::AllOf(wj::test::containsText(u"WA_Dept"_s),
                                     ::testing::AnyOf(wj::test::containsText(u"Department"_s),
                                                      wj::test::containsText(u"department"_s))),
                    Answer::Ok)
        .withTitle(u"工资管理"_s)
        .withIcon(wj::ui::MessageService::Icon::Critical);
    ASSERT_TRUE(m_run->SetCommandLine(commandLine())) << messages.lastText().toStdString();
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(m_run->login().gbGradeOpen);
    EXPECT_EQ(m_run->grade().cWjGradeNum, u"001"_s);
    // 02 is the row from SetUp; a refill that had cleared the old departments before failing would
    // leave nothing to find here.
    EXPECT_EQ(m_account.scalar(u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = '001'"_s).valueOr().toString(),
              u"02"_s);
}

TEST_P(SetupInstallTest, EachSettingsWindowOpensFromItsCommandUnderItsTask)
{
    ASSERT_TRUE(m_account.execute(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) "
                                  "VALUES (1, '工商银行', 1, 19)"_s));
    wj::test::ScriptedMessageService messages;
    messages.expectDialog(u"frmBuildXD"_s, [](QDialog& chooser) {
        chooser.findChild<QPushButton*>(u"cmdOK"_s)->click();
        return chooser.result();
    });
    ASSERT_TRUE(m_run->SetCommandLine(commandLine())) << messages.lastText().toStdString();
    MDIMain* main = m_run->mainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(m_run->login().gbGradeOpen);
    TaskLog tasks;
    main->setTaskGate(&tasks);

    struct Case
    {
        QString functionId;
        QString window;
        // Kept apart from functionId because the two can differ: WA011201 runs under task WA0112.
        QString task;
        QString closeButton;
    };
    const QList<Case> cases = {
        {u"WA0103"_s, u"frmgrade_x"_s, u"WA0103"_s, u"cmdCancel"_s},
        {u"WA0102"_s, u"frmAddMsg"_s, u"WA0102"_s, u"cmdOK"_s},
        {u"WA0105"_s, u"frmBankNameSet"_s, u"WA0105"_s, u"cmdCancel"_s},
        {u"WA011201"_s, u"frmbztsz_f"_s, u"WA0112"_s, u"cmdCancel"_s},
    };
    for (const bool listShown : {false, true}) {
        // The personnel list stands in by its visibility until its window lands.
        main->registry().add(hooks::PersonnelListVisible, [listShown] { return listShown; });
        for (const Case& c : cases) {
            SCOPED_TRACE(QString(c.window + (listShown ? u" beside the list"_s : QString())).toStdString());
            tasks.calls.clear();
            messages.expectDialog(c.window, [&c, listShown](QDialog& dialog) {
                // Pictures are taken in the first pass only, so the second does not repeat them
                // under the same names.
                if (!listShown) {
                    dialog.show();
                    wj::test::screenshot(dialog, c.window);
                }
                dialog.findChild<QPushButton*>(c.closeButton)->click();
                return dialog.result();
            });
            main->CallExec(c.functionId);
            EXPECT_TRUE(messages.verify());
            // Beside an open personnel list too: the list's task is never given up.
            EXPECT_EQ(tasks.calls, (QStringList{u"begin "_s + c.task, u"end "_s + c.task}));
        }
    }
    // The log is a local of this test, while TearDown still logs the run off afterwards, so the
    // run's own gate is put back first.
    main->setTaskGate(m_run->taskGate());
}

WJ_INSTANTIATE_DB_TEST(SetupInstallTest);

} // namespace
