#include "shell/tests/demoaccount.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"
#include "tax/schema.h"
#include "tax/ui/frmratepaying.h"
#include "tax/ui/frmsdhl_f.h"
#include "tax/ui/taxinstall.h"
#include "testsupport/logcapture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <gtest/gtest.h>

namespace wj::tax {
namespace {

using namespace Qt::Literals::StringLiterals;

class TaxInstallTest : public test::PortalTest
{
protected:
    // The demo account with the tax tables and category 001 (name) in March 2024.
    void openCategory(db::SuiteDatabase& account, const QString& name)
    {
        ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
        test::PayrollMonthBuilder b(account);
        b.category(u"001"_s, name).month(2024, 3).lastClosed(2024, 2);
        b.department(u"0101"_s, u"财务科"_s).personCategory(1, u"职员"_s).person(u"0001"_s, u"王小明"_s, u"0101"_s, 1);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_OK(createTaxTables(account));
    }
};

// The declaration's command opens one window in the main window's child area,
// maximised, over the run's login and category; asked again while it is open,
// it brings that window forward instead of opening a second one. The task is
// begun as the menu begins it, and closing the window ends it.
TEST_P(TaxInstallTest, TheDeclarationOpensOnceAndComesForwardWhenAskedAgain)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openCategory(account, u"测试单位"_s));
    ASSERT_OK(addDeclarationConfig(account));

    test::TempDir temp;
    shell::ModuleRun run;
    run.setTempFolder(temp.path());
    installTaxWindows(run.registries());
    test::ScriptedMessageService messages;
    messages.allowUnexpectedMessages(ui::MessageService::Answer::Ok);
    ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
    shell::MDIMain* main = run.mainWindow();
    main->resize(1000, 600);
    main->show();
    QMdiArea* area = main->mdiArea();

    test::LogCapture log;
    ASSERT_TRUE(run.taskGate()->TaskBegin(u"WA04013"_s));
    main->registry().call(shell::hooks::Declaration);
    const auto opened = main->findChildren<frmRatePaying*>();
    ASSERT_EQ(opened.size(), 1);
    frmRatePaying* w = opened.first();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(w->windowTitle(), u"纳税所得申报表-(工资类别：测试单位)"_s);
    EXPECT_EQ(w->env().main, main);
    EXPECT_EQ(w->env().db, &run.model());

    // Another child window in front; the command brings the declaration back.
    auto* other = area->addSubWindow(new QWidget);
    other->show();
    area->setActiveSubWindow(other);
    ASSERT_NE(area->activeSubWindow(), sub);
    main->registry().call(shell::hooks::Declaration);
    EXPECT_EQ(main->findChildren<frmRatePaying*>().size(), 1);
    EXPECT_EQ(area->activeSubWindow(), sub);

    // Once closed, the task is over and the command opens a new one.
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(main->findChildren<frmRatePaying*>().isEmpty());
    ASSERT_TRUE(run.taskGate()->TaskBegin(u"WA04013"_s));
    main->registry().call(shell::hooks::Declaration);
    EXPECT_EQ(main->findChildren<frmRatePaying*>().size(), 1);
    EXPECT_TRUE(run.LogOff());
    EXPECT_FALSE(log.contains(u"wj.portal"_s, u"WA04013"_s)) << log.dump();
}

// A run logged off leaves its main window to a deferred deletion; until then
// its declaration is no window of the next run, whose command opens its own.
TEST_P(TaxInstallTest, TheNextRunOpensItsOwnDeclarationWhileTheLastOnesWindowAwaitsDeletion)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openCategory(account, u"测试单位"_s));
    ASSERT_OK(addDeclarationConfig(account));
    test::ScriptedMessageService messages;
    messages.allowUnexpectedMessages(ui::MessageService::Answer::Ok);
    test::TempDir temp;
    const QString line = u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}';

    shell::ModuleRun first;
    first.setTempFolder(temp.path());
    installTaxWindows(first.registries());
    ASSERT_TRUE(first.SetCommandLine(line));
    QPointer<shell::MDIMain> firstMain = first.mainWindow();
    ASSERT_TRUE(first.taskGate()->TaskBegin(u"WA04013"_s));
    firstMain->registry().call(shell::hooks::Declaration);
    ASSERT_EQ(firstMain->findChildren<frmRatePaying*>().size(), 1);
    ASSERT_TRUE(first.LogOff());
    ASSERT_TRUE(firstMain); // not deleted yet

    shell::ModuleRun second;
    second.setTempFolder(temp.path());
    installTaxWindows(second.registries());
    ASSERT_TRUE(second.SetCommandLine(line));
    shell::MDIMain* main = second.mainWindow();
    ASSERT_TRUE(second.taskGate()->TaskBegin(u"WA04013"_s));
    main->registry().call(shell::hooks::Declaration);
    const auto opened = main->findChildren<frmRatePaying*>();
    ASSERT_EQ(opened.size(), 1);
    auto* sub = qobject_cast<QMdiSubWindow*>(opened.first()->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->mdiArea(), main->mdiArea());
    EXPECT_EQ(opened.first()->env().main, main);
    EXPECT_TRUE(second.LogOff());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 参照 of the exchange-rate dialog in the running module: the suite's reference
// window for the month while the account keeps its own rates; the portal's rate
// of the month, after the question, once it says the rates are the suite's.
TEST_P(TaxInstallTest, TheRateDialogsReferenceReachesThePortal)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openCategory(account, u"外币单位"_s));
    ASSERT_TRUE(account.execute(u"UPDATE WA_account SET cMoney = '美元 USD' WHERE cWjGradeNum = '001'"_s));

    test::TempDir temp;
    shell::ModuleRun run;
    run.setTempFolder(temp.path());
    installTaxWindows(run.registries());
    test::ScriptedMessageService messages;
    ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));

    QString fromWindow;
    QString fromPortal;
    messages.expectDialog(u"frmSDHL_f"_s, [&](QDialog& d) {
        auto& dialog = static_cast<frmSDHL_f&>(d);
        auto* rate = dialog.findChild<QLineEdit*>(u"txtHL"_s);
        dialog.cmdCZ_Click();
        fromWindow = rate->text();
        EXPECT_TRUE(account.execute(
            u"INSERT INTO AccInformation (cSysID, cName, cValue) VALUES ('GL', 'bRateFromPortal', '1')"_s));
        EXPECT_TRUE(account.execute(u"UPDATE exch SET nflat = 7.2 WHERE cexch_name = '美元' AND iperiod = 3"_s));
        dialog.cmdCZ_Click();
        fromPortal = rate->text();
        dialog.cmdOK_Click();
        return dialog.result();
    });
    // The reference window comes up on the business month (the demo's 7.13).
    messages.expectDialog(u"PortalReference"_s, [](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    });
    messages.expect(u"是否覆盖当前汇率？   "_s, ui::MessageService::Answer::Yes)
        .withIcon(ui::MessageService::Icon::Question);
    const std::optional<money::Decimal> shown = run.mainWindow()->registry().call(shell::hooks::ShowExchangeRate);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(fromWindow, u"7.13"_s);
    EXPECT_EQ(fromPortal, u"7.2"_s);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->toString(), u"7.2"_s);
    EXPECT_EQ(account.scalar(u"SELECT iFlat FROM WA_currency WHERE cWjGradeNum = '001'"_s).valueOr().toDouble(), 7.2);
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(TaxInstallTest);

} // namespace
} // namespace wj::tax
