/*
 * Runs the personnel window and its settings dialogs inside a real main window, on the demo
 * account, and checks how they affect each other. The fixture's start() installs both sets of
 * windows and picks the account. Each test then opens the list through its menu action, scripts a
 * dialog before triggering the action that shows it, and inspects the list afterwards. One test
 * follows a renamed category from the dialog to the database and the grid; the other uses a second
 * login to probe which tasks are held.
 */
#include "personnel/ui/frmpsnrecord.h"
#include "personnel/ui/personnelinstall.h"
#include "platform/ui/flexgrid.h"
#include "setup/ui/frmgrade_x.h"
#include "setup/ui/setupinstall.h"
#include "shell/grade.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "platform/portal/portallogin.h"
#include "testsupport/screenshot.h"
#include "testsupport/typing.h"
#include "wj/tests/demomarchtest.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace wj::personnel {
namespace {

using namespace Qt::Literals::StringLiterals;

class PersonnelSettingsTest : public test::DemoMarchTest
{
protected:
    void start(shell::ModuleRun& run, const QString& workstation = {})
    {
        // The workstation is captured by value, so the lambda does not depend on the caller's
        // string. An empty one leaves the run's own setting untouched.
        DemoMarchTest::start(run, [workstation](shell::ModuleRun& r) {
            if (!workstation.isEmpty())
                r.setWorkstation(workstation);
            setup::installCategoryWindows(r.registries());
            installPersonnelWindows(r.registries());
            // Selects account 001 in code. The row's grade is assigned first because that replaces
            // the whole object; a number set before it would be overwritten. A failed ASSERT
            // leaves just this lambda, so callers wrap start() in ASSERT_NO_FATAL_FAILURE.
            r.registries().startUp().chooser = [](shell::ModuleRun& m) {
                const std::optional<shell::AccountRow> row = shell::readAccountRow(m.model(), u"001"_s);
                ASSERT_TRUE(row);
                m.grade() = row->grade;
                m.grade().cWjGradeNum = u"001"_s;
            };
        });
    }

    static QStringList column(frmPsnrecord& list, int col)
    {
        QStringList out;
        // Row 0 is skipped, so a grid with rows() of 3 yields two strings, from rows 1 and 2.
        for (int r = 1; r < list.MFPsnGrid()->rows(); ++r)
            out << list.MFPsnGrid()->textMatrix(r, col);
        return out;
    }

};

WJ_INSTANTIATE_DB_TEST(PersonnelSettingsTest);

// A category renamed in 人员类别设置 while 人员档案 is open shows in the list's
// 人员类别 column as soon as the settings window closes.
TEST_P(PersonnelSettingsTest, ACategoryRenamedBesideTheOpenListShowsInIt)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run));
    shell::MDIMain* main = run.mainWindow();
    main->menuAction(u"mnuPsn"_s)->trigger();
    QMdiSubWindow* frame = main->mdiArea()->activeSubWindow();
    auto* list = frame ? qobject_cast<frmPsnrecord*>(frame->widget()) : nullptr;
    ASSERT_TRUE(list);
    ASSERT_EQ(column(*list, 3), (QStringList{u"职员"_s, u"职员"_s}));

    // Registered before the trigger so the handler is in place when the dialog appears. It returns
    // an int, which rules out ASSERT macros; hence the EXPECT followed by an explicit return.
    messages.expectDialog(u"frmgrade_x"_s, [](QDialog& d) {
        auto* box = d.findChild<QLineEdit*>(u"txtGrade"_s);
        auto* names = d.findChild<QListWidget*>(u"lstGrade"_s);
        EXPECT_TRUE(box && names);
        if (!box || !names)
            return int(QDialog::Rejected);
        // Typed over the selected name, as the operator renames it.
        names->setCurrentRow(0);
        box->selectAll();
        test::typeKeys(box, u"管理人员"_s);
        // The handler is called directly, without relying on a real focus change. The dialog then
        // ends as Rejected, so the rename has to persist without an accept.
        EXPECT_TRUE(static_cast<setup::frmgrade_x&>(d).txtGrade_LostFocus());
        return int(QDialog::Rejected);
    });
    main->menuAction(u"mnuGradeSet"_s)->trigger();
    EXPECT_TRUE(messages.verify());
    // Checking the table first separates a rename that was not stored from a list that was not
    // refreshed.
    ASSERT_EQ(run.model().scalar(u"SELECT cPsnGrd FROM WA_grade WHERE iPsnGrd_id = 1"_s).valueOr().toString(),
              u"管理人员"_s);
    EXPECT_EQ(column(*list, 3), (QStringList{u"管理人员"_s, u"管理人员"_s}));
    wj::test::screenshot(*main, u"personnel-list-category-renamed"_s);

    list->button(u"exit"_s)->trigger();
    // Deferred deletions are delivered here explicitly, before logging off, as no event loop is
    // running in the test body to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(run.LogOff());
}

// Two workstations on one account: while a settings dialog is up beside the
// open 人员档案 of PC-A, PC-B's opening of 人员档案 is refused. PC-A's list keeps
// its task throughout and stays editable; the dialog's own task ends with it.
TEST_P(PersonnelSettingsTest, TheOpenListKeepsItsTaskWhileASettingsDialogRunsBesideIt)
{
    ASSERT_NO_FATAL_FAILURE(makeAccount());
    shell::ModuleRun run;
    ASSERT_NO_FATAL_FAILURE(start(run, u"PC-A"_s));
    shell::MDIMain* main = run.mainWindow();
    main->menuAction(u"mnuPsn"_s)->trigger();
    QMdiSubWindow* frame = main->mdiArea()->activeSubWindow();
    auto* list = frame ? qobject_cast<frmPsnrecord*>(frame->widget()) : nullptr;
    ASSERT_TRUE(list);
    std::unique_ptr<portal::PortalLogin> pcB = loginAt(u"PC-B"_s, u"sup"_s);
    const QString heldByA = u"功能 WA0301 正在工作站“PC-A”上运行，请等它结束后再试。"_s;

    struct Case
    {
        QString menu;
        QString dialog;
        QString task;
    };
    // In the first case, PC-B is refused WA0301 both during and after frmgrade_x, then obtains
    // WA0103.
    const Case cases[] = {
        {u"mnuGradeSet"_s, u"frmgrade_x"_s, u"WA0103"_s},
        {u"mnuAppendSet"_s, u"frmAddMsg"_s, u"WA0102"_s},
        {u"mnuBNameSet"_s, u"frmBankNameSet"_s, u"WA0105"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog.toStdString());
        messages.expectDialog(c.dialog, [&](QDialog&) {
            // PC-B opens 人员档案 while the dialog is up.
            EXPECT_FALSE(pcB->Task(portal::PortalLogin::TaskBegin, u"WA0301"_s));
            EXPECT_EQ(pcB->ErrText(), heldByA);
            return int(QDialog::Rejected);
        });
        main->menuAction(c.menu)->trigger();
        // No refusal reached PC-A: its list never gave its task up.
        EXPECT_TRUE(messages.verify());
        // Asked again after closing, since a dialog that released the list's task on its way out
        // would let PC-B in here.
        EXPECT_FALSE(pcB->Task(portal::PortalLogin::TaskBegin, u"WA0301"_s));
        EXPECT_EQ(pcB->ErrText(), heldByA);
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(list->button(u"add"_s)->isEnabled());
        // The dialog's task went with it.
        EXPECT_TRUE(pcB->Task(portal::PortalLogin::TaskBegin, c.task)) << pcB->ErrText().toStdString();
        // PC-B gives the task back so it holds nothing from this case when the next begins.
        EXPECT_TRUE(pcB->Task(portal::PortalLogin::TaskEnd, c.task));
    }

    list->button(u"exit"_s)->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The request refused throughout the loop now succeeds, which ties the earlier refusals to the
    // open list.
    EXPECT_TRUE(pcB->Task(portal::PortalLogin::TaskBegin, u"WA0301"_s)) << "PC-A's list ended its task";
    EXPECT_TRUE(run.LogOff());
}

} // namespace
} // namespace wj::personnel
