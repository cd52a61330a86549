// 文件 → 重新注册 into another year or another account: every command after
// it acts on the login as it is then, never on the one the run started with.

#include "platform/portal/ui/logindialog.h"
#include "shell/menumodel.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "testsupport/monthmarks.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"
#include "wj/registermodule.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace wj {
namespace {

using namespace Qt::Literals::StringLiterals;
using Answer = ui::MessageService::Answer;

// Where a re-login goes: the account, its year and name, a date in it.
struct Target
{
    // Labels the failure trace, so a failed check names the target it belongs to.
    const char* what;
    QString account;
    QString year;
    QString accountName;
    // Has to be a day within the year above, as it is typed into the same login dialog.
    QString date;
};

// Accounts 001 (2024 and 2025) and 002 (2024), each with several categories
// ('001' only, the mode of several), its month summed, and a payroll voucher
// of '001' booked in the ledger of 2025 and of 002: "sup" supervises both.
class ReLoginTest : public test::PortalTest
{
protected:
    void SetUp() override
    {
        test::PortalTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it is checked
        // here before the accounts are built.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(admin().makeSupervisor(u"sup"_s, u"002"_s)) << admin().lastError().toStdString();
        // The account each run starts in gets no booked voucher. A delete that still looked at it
        // after the re-login would not find the voucher that causes the refusal.
        ASSERT_NO_FATAL_FAILURE(makeAccount(u"001"_s, u"2024"_s, 3, false));
        ASSERT_NO_FATAL_FAILURE(makeAccount(u"001"_s, u"2025"_s, 1, true));
        ASSERT_NO_FATAL_FAILURE(makeAccount(u"002"_s, u"2024"_s, 3, true));
    }

    void TearDown() override
    {
        // The login dialog installed in start() outlives the ModuleRun, so it is taken out here to
        // keep it from reaching the next test.
        portal::PortalLogin::setLoginDialog({});
        test::PortalTest::TearDown();
    }

    // Builds one account year with one department, one person and the given month. Its assertions
    // return only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void makeAccount(const QString& account, const QString& year, int month, bool bookedVoucher)
    {
        db::SuiteDatabase db;
        ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s, year, account), db));
        test::PayrollMonthBuilder b(db);
        // The month before counts as the last closed one: month 3 gives 2, and month 1 gives 0.
        b.category(u"001"_s, u"一厂"_s).month(year.toInt(), month).lastClosed(year.toInt(), month - 1);
        b.department(u"0101"_s, u"财务科"_s).personCategory(1, u"职员"_s).number(u"基本工资"_s, 2);
        b.person(u"0001"_s, u"王小明"_s, u"0101"_s, 1, {{u"基本工资"_s, 3200}});
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        // The person code length of 4 fits the code '0001' added above.
        ASSERT_TRUE(db.execute(u"UPDATE WA_account SET bOnlyWjGrade = 0, dStart_time = ?, iPsn_len = 4"_s,
                               {QDate(2024, 1, 1)}));
        ASSERT_NO_FATAL_FAILURE(test::markCalculatedAndSummed(db, u"001"_s, month));
        if (bookedVoucher)
            ASSERT_TRUE(db.execute(u"INSERT INTO GL_accvouch (coutaccset, coutsysname, ioutyear, ibook, iflag) "
                                   "VALUES ('001', 'WA', ?, 1, 0)"_s,
                                   {year.toInt()}));
    }

    // The chooser opens category '001'.
    void expectChooserOpensTheCategory()
    {
        // Only queues the answer, so it has to be called before the step that brings up the
        // chooser.
        messages.expectDialog(u"frmBuildXD"_s, openTheOnlyCategory);
    }

    // Logs on to account 001 of 2024 through the command line and leaves the main window open with
    // category '001' chosen.
    void start(shell::ModuleRun& run)
    {
        run.setTempFolder(m_temp.path());
        registerModule(run.registries());
        // The chooser comes up while the command line is being handled, so its answer must be
        // queued first.
        expectChooserOpensTheCategory();
        ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'))
            << messages.lastText().toStdString();
        ASSERT_TRUE(messages.verify());
        run.mainWindow()->resize(1000, 600);
        run.mainWindow()->show();
        // Needed only from here on: the first login came from the command line, the next one goes
        // through the dialog.
        portal::installLoginDialog();
    }

    // Drives the menu's re-login through the real dialog and stops the test if the login did not
    // move to the target, since the later checks would then mean nothing.
    void reLogin(shell::ModuleRun& run, const Target& to)
    {
        messages.expectDialog(u"LoginDialog"_s, [this, to](QDialog& d) {
            d.findChild<QLineEdit*>(u"txtPassword"_s)->setText(passwordOf(u"sup"_s));
            d.findChild<QLineEdit*>(u"txtAccount"_s)->setText(to.account);
            d.findChild<QLineEdit*>(u"txtYear"_s)->setText(to.year);
            d.findChild<QLineEdit*>(u"txtDate"_s)->setText(to.date);
            // The click lets the dialog decide, and its own result is handed back, so a refused
            // login is not reported as accepted.
            d.findChild<QPushButton*>(u"cmdOK"_s)->click();
            return d.result();
        });
        // Queued second because the chooser follows the login dialog.
        expectChooserOpensTheCategory();
        trigger(run, u"mnuReLogin"_s);
        ASSERT_TRUE(messages.verify());
        ASSERT_EQ(run.portalLogin()->AccId(), to.account);
        ASSERT_EQ(run.portalLogin()->AccYear(), to.year);
    }

    void trigger(shell::ModuleRun& run, const QString& menu)
    {
        QAction* action = run.mainWindow()->menuAction(menu);
        ASSERT_TRUE(action) << menu.toStdString();
        // Triggering a disabled QAction does nothing, so without this check a greyed-out menu
        // would show up only as a dialog that never came.
        ASSERT_TRUE(action->isEnabled()) << menu.toStdString();
        action->trigger();
    }

    test::ScriptedMessageService messages;
    test::TempDir m_temp;
};

WJ_INSTANTIATE_DB_TEST(ReLoginTest);

TEST_P(ReLoginTest, EveryCommandAfterAReLoginActsOnTheNewYearAndAccount)
{
    // The first target changes only the year, the second only the account, so a command that
    // follows just one of the two is caught.
    const Target targets[] = {
        {"next year", u"001"_s, u"2025"_s, u"测试单位"_s, u"2025-01-10"_s},
        {"another account", u"002"_s, u"2024"_s, u"另一单位"_s, u"2024-03-20"_s},
    };
    struct Command
    {
        const char* what;
        std::function<void(shell::ModuleRun&, const Target&)> run;
    };
    // The order matters: the first entry reads the status bar while the category from the re-login
    // is still open, and a later one closes it before the delete is tried.
    const Command commands[] = {
        {"the category opened names the new account in the status bar",
         [](shell::ModuleRun& run, const Target& to) {
             // For the second target this is 账套：(002)另一单位---(001)一厂, where the last 001 is the
             // category and not the account.
             EXPECT_EQ(run.mainWindow()->panelText(1),
                       u"账套：(%1)%2---(001)一厂"_s.arg(to.account, to.accountName));
         }},
        {"工资分摊's department tree is the new account's",
         [this](shell::ModuleRun& run, const Target& to) {
             messages.expectDialog(u"frmWjFT"_s, [to](QDialog& d) {
                 auto* tree = d.findChild<QTreeWidget*>();
                 EXPECT_TRUE(tree && tree->topLevelItemCount() == 1);
                 // EXPECT_TRUE does not stop the handler, so the item is read only if it exists.
                 if (tree && tree->topLevelItemCount() == 1)
                     EXPECT_EQ(tree->topLevelItem(0)->text(0), to.accountName);
                 return int(QDialog::Rejected);
             });
             trigger(run, u"mnuFT"_s);
         }},
        {"选项 → 调整汇率 lists the new year's months",
         [this](shell::ModuleRun& run, const Target& to) {
             messages.expectDialog(u"frmbztsz_f"_s, [to](QDialog& d) {
                 auto* rates = d.findChild<QTableWidget*>(u"grdRate"_s);
                 EXPECT_TRUE(rates);
                 if (rates) {
                     // Rows 0 and 11 are the ends of the year, 2025.01 and 2025.12 for the first
                     // target.
                     EXPECT_EQ(rates->item(0, 0)->text(), to.year + u".01"_s);
                     EXPECT_EQ(rates->item(11, 0)->text(), to.year + u".12"_s);
                 }
                 test::screenshot(d, u"relogin-rates-"_s + to.account + u'-' + to.year);
                 return int(QDialog::Rejected);
             });
             trigger(run, u"mnuMainTain"_s);
         }},
        {"closing the category names the new account in the status bar",
         [this](shell::ModuleRun& run, const Target& to) {
             trigger(run, u"mnuClose"_s);
             // The same text as with a category open, less the ---(001)一厂 part.
             EXPECT_EQ(run.mainWindow()->panelText(1), u"账套：(%1)%2"_s.arg(to.account, to.accountName));
         }},
        {"删除工资类别 is refused over the booked voucher of the new year",
         [this](shell::ModuleRun& run, const Target&) {
             messages.expectDialog(u"frmbOpen_f"_s, [](QDialog& d) {
                 d.findChild<QListWidget*>(u"lstGrade"_s)->setCurrentRow(0);
                 d.findChild<QPushButton*>(u"cmdOK"_s)->click();
                 return int(QDialog::Rejected);
             });
             // Both confirmations are answered Yes, so that the delete gets as far as the voucher
             // check and is stopped there.
             messages.expect(u"是否删除工资类别 001 ?"_s, Answer::Yes);
             messages.expect(u"工资类别删除后将不能再使用！是否继续删除工资类别 001 ?"_s, Answer::Yes);
             messages.expect(u"请先到总账系统中取消本工资类别中的单据记账再进行此操作！"_s, Answer::Ok);
             trigger(run, u"mnuRelease"_s);
             // The refusal must leave the data alone: the category's row is still there.
             EXPECT_EQ(run.model().scalar(u"SELECT count(*) FROM WA_account WHERE cWjGradeNum = '001'"_s)
                           .valueOr()
                           .toInt(),
                       1);
             EXPECT_EQ(run.model().scalar(u"SELECT count(*) FROM GL_accvouch WHERE iflag = 0"_s).valueOr().toInt(),
                       1)
                 << "the booked voucher is not voided";
         }},
    };
    for (const Target& to : targets) {
        SCOPED_TRACE(to.what);
        // A new run for each target, so both re-logins set out from account 001 of 2024.
        shell::ModuleRun run;
        ASSERT_NO_FATAL_FAILURE(start(run));
        // 账表管理 shows the old account's reports: it cannot follow, and goes.
        ASSERT_NO_FATAL_FAILURE(trigger(run, u"mnuTableManager"_s));
        // A QPointer turns null when the window is destroyed, so it can still be tested after the
        // re-login.
        const QPointer<QWidget> manager = run.mainWindow()->findChild<QWidget*>(u"frmTableManager"_s);
        ASSERT_TRUE(manager && manager->isVisible());
        ASSERT_NO_FATAL_FAILURE(reLogin(run, to));
        // No event loop runs here, so deletions put off with deleteLater have to be delivered by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(manager && manager->isVisible());
        for (const Command& c : commands) {
            SCOPED_TRACE(c.what);
            c.run(run, to);
            // Checked after each command, so a message that never came is reported under the
            // command that owed it.
            EXPECT_TRUE(messages.verify());
        }
        test::screenshot(*run.mainWindow(), u"relogin-"_s + to.account + u'-' + to.year);
        EXPECT_TRUE(run.LogOff());
    }
}

} // namespace
} // namespace wj
