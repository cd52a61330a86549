#include "payout/ui/cashinstall.h"
#include "payout/ui/frmfq_x.h"
#include "payout/ui/frmfqpme_x.h"
#include "platform/ui/flexgrid.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QCoreApplication>
#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace wj::payout {
namespace {

using namespace Qt::Literals::StringLiterals;

// The whole way on the demo account: 工资分钱清单 from the portal, the wait
// message, the list, the denomination dialog confirmed over it.
class CashListDemoTest : public test::PortalTest
{
};

TEST_P(CashListDemoTest, OpensFromThePortalWithTheDenominationDialogOnTop)
{
    db::SuiteDatabase account;
    ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
    test::PayrollMonthBuilder b(account);
    b.category(u"001"_s, u"测试单位"_s).month(2024, 3).lastClosed(2024, 2);
    ASSERT_TRUE(account.execute(u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum = '001'"_s,
                                {QDate(2024, 1, 1)}));
    b.department(u"0101"_s, u"财务科"_s).personCategory(1, u"职员"_s);
    b.person(u"0001"_s, u"王小明"_s, u"0101"_s, 1).person(u"0002"_s, u"赵丽"_s, u"0101"_s, 1);
    ASSERT_TRUE(account.execute(u"UPDATE WA_WjData SET F_3 = 3200.5"_s));
    ASSERT_TRUE(b.ok()) << b.error().toStdString();

    test::TempDir temp;
    shell::ModuleRun run;
    run.setTempFolder(temp.path());
    installCashWindows(run.registries());
    test::ScriptedMessageService messages;
    ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
    run.mainWindow()->resize(1000, 600);
    run.mainWindow()->show();
    messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
        static_cast<shell::frmMessage&>(d).t1_Timer();
        return int(QDialog::Accepted);
    });
    messages.expectDialog(u"frmfqpme_x"_s, [](QDialog& d) {
        auto& dialog = static_cast<frmfqpme_x&>(d);
        EXPECT_EQ(dialog.TextMonth()->text(), u" 3"_s);
        dialog.confirm();
        return dialog.result();
    });
    run.CallFunction(u"WA0303"_s);
    EXPECT_TRUE(messages.verify());
    auto* w = run.mainWindow()->findChild<frmfq_x*>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), u"工资分钱清单-(工资类别：测试单位)"_s);
    EXPECT_EQ(w->grid(2)->textMatrix(1, 1), u"6401.00"_s);
    EXPECT_EQ(w->grid(1)->textMatrix(1, 0), u"0001"_s);
    const QString shot = qEnvironmentVariable("WJ_SCREENSHOT_DIR");
    if (!shot.isEmpty())
        run.mainWindow()->grab().save(shot + u"/portal-cash.png"_s);
    // 退出 takes the window's frame with it.
    w->findChild<QAction*>(u"exit"_s)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(run.mainWindow()->findChild<frmfq_x*>());
    for (QMdiSubWindow* frame : run.mainWindow()->mdiArea()->subWindowList())
        EXPECT_EQ(frame->objectName(), u"frmBackgroundWindow"_s) << frame->windowTitle().toStdString();
    // The task was given back: the command opens the list again.
    messages.expectDialog(u"frmMessage"_s, [](QDialog& d) {
        static_cast<shell::frmMessage&>(d).t1_Timer();
        return int(QDialog::Accepted);
    });
    messages.expectDialog(u"frmfqpme_x"_s, [](QDialog& d) {
        static_cast<frmfqpme_x&>(d).cancel();
        return d.result();
    });
    run.CallFunction(u"WA0303"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(run.mainWindow()->findChild<frmfq_x*>());
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(CashListDemoTest);

} // namespace
} // namespace wj::payout
