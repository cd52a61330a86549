/*
 * Both tests drive the main window from outside: a command line logs in, CallFunction opens a
 * window by its function code, and menu or window actions then work on it. They start from
 * openMonth, which fills one payroll month in a demo account. A dialog blocks the call that opens
 * it, so its handler is queued on the message service before that call, and verify() is read after
 * it. The service, the run and the temporary folder are local to each test.
 */
#include "payout/bankstore.h"
#include "payout/tests/bankfixture.h"
#include "payout/schema.h"
#include "payout/ui/bankinstall.h"
#include "payout/ui/cashinstall.h"
#include "payout/ui/frmyhmain_q.h"
#include "payout/ui/frmfq_x.h"
#include "payout/ui/frmfqpme_x.h"
#include "platform/ui/flexgrid.h"
#include "setup/schema.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTabWidget>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace wj::payout {
namespace {

using namespace Qt::Literals::StringLiterals;

// The whole way on the demo account: 工资分钱清单 from the portal, the wait
// message, the list, the denomination dialog confirmed over it.
class CashListDemoTest : public wj::test::PortalTest
{
protected:
    // The demo account with category 001 in March 2024: two persons of 财务科
    // with a net pay of 3200.50.
    void openMonth(db::SuiteDatabase& account)
    {
        // ASSERT_ macros return from this helper only, which is why it is void and why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(wj::test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
        wj::test::PayrollMonthBuilder b(account);
        b.category(u"001"_s, u"测试单位"_s).month(2024, 3).lastClosed(2024, 2);
        // The length of 4 matches the person numbers added below, such as 0001.
        ASSERT_TRUE(account.execute(
            u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum = '001'"_s, {QDate(2024, 1, 1)}));
        b.department(u"0101"_s, u"财务科"_s).personCategory(1, u"职员"_s);
        b.person(u"0001"_s, u"王小明"_s, u"0101"_s, 1).person(u"0002"_s, u"赵丽"_s, u"0101"_s, 1);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        // There is no WHERE clause, so every pay row gets the same amount. An UPDATE reaches only
        // rows that already exist, so the persons must be added first.
        ASSERT_TRUE(account.execute(u"UPDATE WA_WjData SET F_3 = 3200.5"_s));
    }
};

TEST_P(CashListDemoTest, OpensFromThePortalWithTheDenominationDialogOnTop)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openMonth(account));

    // Declared before the run so that it is destroyed after it; the folder must outlast the
    // windows that write there.
    wj::test::TempDir temp;
    shell::ModuleRun run;
    run.setTempFolder(temp.path());
    // The windows must be registered before CallFunction can find WA0303.
    installCashWindows(run.registries());
    wj::test::ScriptedMessageService messages;
    // The fields are separated by tabs and the server comes last. Category 001 and a date in March
    // lead to the month that openMonth filled.
    ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
    run.mainWindow()->resize(1000, 600);
    run.mainWindow()->show();
    // Calling the timer slot directly makes the message do its timed work at once, without waiting
    // for a real tick.
    messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
        static_cast<shell::frmMessage&>(d).t1_Timer();
        return int(QDialog::Accepted);
    });
    messages.expectDialog(u"frmfqpme_x"_s, [](QDialog& d) {
        auto& dialog = static_cast<frmfqpme_x&>(d);
        // The month is padded to two characters, so 3 reads as a blank and a 3.
        EXPECT_EQ(dialog.TextMonth()->text(), u" 3"_s);
        dialog.confirm();
        // The handler passes on the result that confirm() left in the dialog, so the opener sees
        // the real outcome and not a fixed one.
        return dialog.result();
    });
    run.CallFunction(u"WA0303"_s);
    EXPECT_TRUE(messages.verify());
    auto* w = run.mainWindow()->findChild<frmfq_x*>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), u"工资分钱清单-(工资类别：测试单位)"_s);
    // Two persons at 3200.50 each make 6401.00.
    EXPECT_EQ(w->grid(2)->textMatrix(1, 1), u"6401.00"_s);
    EXPECT_EQ(w->grid(1)->textMatrix(1, 0), u"0001"_s);
    wj::test::screenshot(*run.mainWindow(), u"portal-cash"_s);
    // 退出 takes the window's frame with it.
    w->findChild<QAction*>(u"exit"_s)->trigger();
    // No event loop runs between these steps, so a posted deletion would stay pending and
    // findChild would still see the closed window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(run.mainWindow()->findChild<frmfq_x*>());
    // A frame left behind without its list would be caught here, since it would not carry the
    // background window's name.
    for (QMdiSubWindow* frame : run.mainWindow()->mdiArea()->subWindowList())
        EXPECT_EQ(frame->objectName(), u"frmBackgroundWindow"_s) << frame->windowTitle().toStdString();
    // The task was given back: the command opens the list again.
    messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
        static_cast<shell::frmMessage&>(d).t1_Timer();
        return int(QDialog::Accepted);
    });
    // This time the dialog is cancelled, and the list is still expected to be open afterwards.
    messages.expectDialog(u"frmfqpme_x"_s, [](QDialog& d) {
        static_cast<frmfqpme_x&>(d).cancel();
        return d.result();
    });
    run.CallFunction(u"WA0303"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(run.mainWindow()->findChild<frmfq_x*>());
    EXPECT_TRUE(run.LogOff());
}

// 打印, 预览 and 输出 of the main window act on the window in front, as its own
// buttons do: the bank list and the cash list, each with its own title.
TEST_P(CashListDemoTest, TheMainWindowsPreviewServesTheWindowInFront)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openMonth(account));
    // These tables must exist before the bank row and the layout are written.
    ASSERT_TRUE(setup::ensureTables(account, setup::settingsTables()).ok());
    ASSERT_TRUE(setup::ensureTables(account, bankFormatTables()).ok());
    ASSERT_TRUE(account.execute(
        u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s));
    // Joins each account to bank 1, inserted just above. Appending the person number to a fixed
    // 16-digit prefix gives each person a different 20-digit account.
    ASSERT_TRUE(account.execute(u"UPDATE WA_psn SET i_id = 1, cAccount = '6222020200112233' || cPsn_Num"_s));
    BankStore bank(account);
    // The layout is stored under the same category and bank id as the rows above. Its amount
    // column reads F_3, the field openMonth set to 3200.5.
    ASSERT_TRUE(bank.saveLayout(u"001"_s, BankName{1, u"工商银行"_s, 0},
                                {payout::test::bankColumn(u"人员编号"_s, 1, 4, 0, u"人员编号"_s, u"WA_psn"_s, u"cPsn_Num"_s),
                                 payout::test::bankColumn(u"账号"_s, 1, 20, 0, u"账号"_s, u"WA_psn"_s, u"cAccount"_s),
                                 payout::test::bankColumn(u"金额"_s, 0, 10, 2, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s)},
                                {})
                    .ok());

    wj::test::TempDir temp;
    shell::ModuleRun run;
    run.setTempFolder(temp.path());
    installCashWindows(run.registries());
    installBankWindows(run.registries());
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
    shell::MDIMain* main = run.mainWindow();
    main->resize(1000, 600);
    main->show();
    run.CallFunction(u"WA0305"_s);
    ASSERT_TRUE(messages.verify());
    auto* bankList = main->findChild<frmyhmain_q*>();
    ASSERT_TRUE(bankList);
    QMdiArea* area = main->mdiArea();
    // A window in front that does not print: nothing happens.
    QMdiSubWindow* plain = area->addSubWindow(new QWidget);
    plain->show();
    area->setActiveSubWindow(plain);
    // No dialog is queued at this point, so the command has to pass without opening one.
    main->menuAction(u"mnuPreview"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // The MDI area activates frames, not their contents, and the list's parent is its frame. A
    // failed cast would give null, which deactivates the current window instead of choosing one.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(bankList->parentWidget()));

    messages.expectDialog(u"rtpPrintPreview"_s, [&](QDialog& dialog) {
        dialog.resize(900, 700);
        dialog.show();
        // Showing, layout and painting can each post further events, so several passes run before
        // the picture is taken.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        wj::test::screenshot(dialog, u"main-preview-bank-list"_s);
        return int(QDialog::Accepted);
    });
    main->menuAction(u"mnuPreview"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // The print head belongs to the run and not to a window, so the title shows which window
    // filled it last.
    EXPECT_EQ(run.printRun()->service.gPrnHead.cTitle, bankList->label(1)->text());
    EXPECT_EQ(bankList->RTPrn1().strrtpTempBase, run.temp().path());

    // The cash list in front (the two functions exclude each other): its own print header.
    bankList->parentWidget()->close();
    // Carries out the posted deletion of the bank list before the cash list is requested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
        static_cast<shell::frmMessage&>(d).t1_Timer();
        return int(QDialog::Accepted);
    });
    messages.expectDialog(u"frmfqpme_x"_s, [](QDialog& d) {
        static_cast<frmfqpme_x&>(d).confirm();
        return d.result();
    });
    run.CallFunction(u"WA0303"_s);
    auto* cashList = main->findChild<frmfq_x*>();
    ASSERT_TRUE(cashList);
    // currentSubWindow also answers when the application itself is not active, where
    // activeSubWindow could return null.
    ASSERT_EQ(area->currentSubWindow(), cashList->parentWidget());
    messages.expectDialog(u"rtpPrintPreview"_s, [](QDialog&) { return int(QDialog::Accepted); });
    main->menuAction(u"mnuPreview"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // The cash list takes its title from the selected tab, unlike the bank list, which uses a
    // label.
    EXPECT_EQ(run.printRun()->service.gPrnHead.cTitle, cashList->SSTab1()->tabText(cashList->SSTab1()->currentIndex()));
    EXPECT_TRUE(run.LogOff());
}

// Supplies the parameters for both TEST_P bodies, which would not run without it.
WJ_INSTANTIATE_DB_TEST(CashListDemoTest);

} // namespace
} // namespace wj::payout
