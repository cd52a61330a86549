/*
 * Drives the installed hooks through whole module runs against a demo account in a real database.
 * Each test prepares the account, installs the windows, gives the run a category chooser, logs on
 * by command line and only then calls hooks on the main window's registry. One test follows the
 * copy dialog and the release of its task; the other runs two workstations side by side and checks
 * that a toolbar switch turned on one shows in the list of the other.
 */
#include "personnel/ui/frmpsncopy.h"
#include "personnel/ui/frmpsnrecord.h"
#include "personnel/ui/personnelinstall.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <gtest/gtest.h>

namespace wj::personnel {
namespace {

using namespace Qt::Literals::StringLiterals;

// Adds nothing to the portal fixture; it only gives these tests a suite name of their own.
class PersonnelInstallTest : public test::PortalTest
{
};

TEST_P(PersonnelInstallTest, PersonCopyOpensTheCopyWindowAndEndsItsTask)
{
    db::SuiteDatabase account;
    ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
    // The open category 001 and a source 002 whose month is still open.
    test::PayrollMonthBuilder b(account);
    // March 2024 with February as the last closed month leaves month 3 open in both categories.
    b.category(u"002"_s, u"临时工"_s).month(2024, 3).lastClosed(2024, 2);
    b.category(u"001"_s, u"测试单位"_s).month(2024, 3).lastClosed(2024, 2);
    ASSERT_TRUE(
        account.execute(u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum <> '000'"_s,
                        {QDate(2024, 1, 1)}));
    ASSERT_TRUE(b.ok()) << b.error().toStdString();

    test::TempDir temp;
    shell::ModuleRun run;
    run.setTempFolder(temp.path());
    // Installed before the command line is set, because the hooks are registered at the moment the
    // main window is ready.
    installPersonnelWindows(run.registries());
    // Several categories: the chooser opens 001, as the operator would.
    run.registries().startUp().chooser = [](shell::ModuleRun& r) {
        const std::optional<shell::AccountRow> row = shell::readAccountRow(r.model(), u"001"_s);
        ASSERT_TRUE(row);
        r.grade() = row->grade;
        r.grade().cWjGradeNum = u"001"_s;
    };
    test::ScriptedMessageService messages;
    ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
    // The command begins the task before it calls the hook.
    ASSERT_TRUE(run.taskGate()->TaskBegin(u"WA0107"_s));
    QStringList sources;
    // The handler runs while the dialog is open. It collects the source list and begins the same
    // task a second time; a refusal proves that the first is still held.
    messages.expectDialog(u"frmpsncopy"_s, [&](QDialog& d) {
        auto& window = static_cast<frmpsncopy&>(d);
        EXPECT_EQ(window.windowTitle(), u"人员表结构复制"_s);
        for (int i = 0; i < window.Combo1()->count(); ++i)
            sources << window.Combo1()->itemText(i);
        // Held while the window is open.
        EXPECT_FALSE(run.portalLogin()->Task(portal::PortalLogin::TaskBegin, u"WA0107"_s));
        // Cancels without copying anything. The task has to end on this way out as well.
        return int(QDialog::Rejected);
    });
    run.mainWindow()->registry().call(shell::hooks::PersonCopy);
    EXPECT_TRUE(messages.verify());
    // Only 002 is offered: the open category 001 is not a source for itself.
    EXPECT_EQ(sources, QStringList{u"002 临时工"_s});
    // Ended when the window closed.
    EXPECT_TRUE(run.portalLogin()->Task(portal::PortalLogin::TaskBegin, u"WA0107"_s));
    EXPECT_TRUE(run.LogOff());
}

// The caption switch is the account's: a workstation opens the list with the
// captions as the switch stands now, though another workstation turned it
// after this one logged on.
TEST_P(PersonnelInstallTest, TheListOpensWithTheSwitchAsAnotherWorkstationLeftIt)
{
    db::SuiteDatabase account;
    ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
    test::PayrollMonthBuilder b(account);
    b.category(u"001"_s, u"测试单位"_s).month(2024, 3).lastClosed(2024, 2);
    ASSERT_TRUE(b.ok()) << b.error().toStdString();
    // As the set-up wizard leaves it: plain toolbars.
    ASSERT_TRUE(account.execute(u"UPDATE WA_account SET bBank = 0 WHERE cWjGradeNum = '000'"_s));
    // Row '000' is left out here; the statement before it sets the caption switch on that row
    // alone.
    ASSERT_TRUE(account.execute(u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum <> '000'"_s,
                                {QDate(2024, 1, 1)}));

    test::TempDir temp;
    test::ScriptedMessageService messages;
    shell::ModuleRun pcA, pcB;
    // Both workstations log on before the switch is touched. A list that used a value remembered
    // from the logon would therefore show the wrong captions.
    for (auto [run, name] : {std::pair{&pcA, u"PC-A"_s}, std::pair{&pcB, u"PC-B"_s}}) {
        run->setTempFolder(temp.path());
        run->setWorkstation(name);
        installPersonnelWindows(run->registries());
        run->registries().startUp().chooser = [](shell::ModuleRun& r) {
            const std::optional<shell::AccountRow> row = shell::readAccountRow(r.model(), u"001"_s);
            ASSERT_TRUE(row);
            r.grade() = row->grade;
            r.grade().cWjGradeNum = u"001"_s;
        };
        ASSERT_TRUE(run->SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));
        // Stands in for showing the pop-up menu: it triggers the caption entry at once, so no menu
        // waits for a click.
        run->mainWindow()->setPopupRunner(
            [](QMenu& menu, const QPoint&) { menu.findChild<QAction*>(u"mnuBigtbr"_s)->trigger(); });
    }
    // The list as the dispatcher opens it; closed by the caller.
    const auto openList = [](shell::ModuleRun& run) -> frmPsnrecord* {
        run.mainWindow()->registry().call(shell::hooks::PersonnelList);
        // The window just opened is the active one; null comes back when none is active or it is
        // not the list.
        QMdiSubWindow* sub = run.mainWindow()->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<frmPsnrecord*>(sub->widget()) : nullptr;
    };
    // 退出, and the window gone as the event loop would leave it.
    const auto exitList = [](frmPsnrecord* list) {
        list->button(u"exit"_s)->trigger();
        // No event loop runs here, so the deferred deletion is carried out by hand. Otherwise the
        // hook would still hold the old window and the next call would only bring it to the front.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // PC-B's 文本标识 from its list's toolbar, the list closed again.
    const auto switchOnB = [&] {
        frmPsnrecord* list = openList(pcB);
        if (!list)
            return false;
        // A right click just inside the toolbar's corner is sent straight to it, which leads to
        // the menu runner set above.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(list->Toolbar1(), &press);
        // Read before the list is closed. Each call turns the switch over, so the first gives true
        // and the second false.
        const bool captions = shell::ClsChangeTbr::hasCaption(list->Toolbar1());
        exitList(list);
        return captions;
    };

    // PC-A has not opened its list yet, so whatever it shows next was read after PC-B's change.
    ASSERT_TRUE(switchOnB());
    frmPsnrecord* list = openList(pcA);
    ASSERT_TRUE(list);
    EXPECT_TRUE(shell::ClsChangeTbr::hasCaption(list->Toolbar1()));
    // Lets the pending layout run first, so that the height below is the final one.
    QApplication::processEvents();
    // Captions make the buttons taller; a toolbar lower than its size hint would cut them off.
    EXPECT_GE(list->Toolbar1()->height(), list->Toolbar1()->sizeHint().height());
    test::screenshot(*pcA.mainWindow(), u"personnel-list-switched-elsewhere"_s);
    exitList(list);

    // The way back is tested too, so captions that were simply always on would not pass.
    ASSERT_FALSE(switchOnB());
    list = openList(pcA);
    ASSERT_TRUE(list);
    EXPECT_FALSE(shell::ClsChangeTbr::hasCaption(list->Toolbar1()));
    exitList(list);
    EXPECT_TRUE(pcB.LogOff());
    EXPECT_TRUE(pcA.LogOff());
}

WJ_INSTANTIATE_DB_TEST(PersonnelInstallTest);

} // namespace
} // namespace wj::personnel
