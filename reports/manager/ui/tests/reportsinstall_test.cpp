#include "platform/ui/reporttreewidget.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/reporttree.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/ui/frmnewtable.h"
#include "reports/manager/ui/frmtablemanager.h"
#include "reports/manager/ui/frmuseredit.h"
#include "reports/manager/ui/frmwjbdepts.h"
#include "reports/manager/ui/tests/reportrunfixture.h"
#include "reports/manager/wjbrun.h"
#include "shell/ui/mdimain.h"
#include "shell/windowregistry.h"
#include "testsupport/scriptedmessageservice.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace wj::reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using Answer = ui::MessageService::Answer;

class ReportsInstallTest : public ReportRunTest
{
protected:
    // 王小明 of 财务科, his March summed.
    static void onePersonSummed(test::PayrollMonthBuilder& b)
    {
        b.department(u"01"_s, u"财务科"_s).personCategory(1, u"职员"_s);
        b.number(u"基本工资"_s);
        b.person(u"0001"_s, u"王小明"_s, u"01"_s, 1, {{u"基本工资"_s, 3000}});
        b.sumMonths(3, 3);
    }
};

// 修改表 and 重建表 of the report manager the module opens reach the editor and
// the regeneration the module registers: the manager's call and the
// registration meet on one hook, name and signature alike.
TEST_P(ReportsInstallTest, TheManagersEditAndRegenerateOpenTheRegisteredDialogs)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openAccount(account));
    test::TempDir temp;
    shell::ModuleRun run;
    test::ScriptedMessageService messages;
    ASSERT_NO_FATAL_FAILURE(start(run, temp));
    shell::WindowRegistry& registry = run.mainWindow()->registry();

    registry.call(shell::hooks::TableManager);
    auto* manager = run.mainWindow()->findChild<frmTableManager*>();
    ASSERT_TRUE(manager);
    const qint64 card = run.session().giSignTblId + 2;
    ASSERT_TRUE(manager->SuiteReportTree()->selectReport(card));
    manager->nodeSelected();
    ASSERT_TRUE(manager->cmdModify()->isEnabled());

    // This workstation's hold on the category's tables, in the account's own database.
    const auto held = [&] {
        return run.model()
            .scalar(u"SELECT count(*) FROM WATmp_FFBGNKZB WHERE cWjGradeNum = '001'"_s)
            .valueOr(-1)
            .toInt();
    };
    QString shownName;
    int heldWhileOpen = -1;
    messages.expectDialog(u"frmNewTable"_s, [&](QDialog& d) {
        auto& editor = static_cast<frmNewTable&>(d);
        shownName = editor.lblTableName()->text();
        heldWhileOpen = held();
        editor.cmdOK_Click();
        return editor.result();
    });
    manager->cmdModify()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(shownName, u"工资卡"_s);
    EXPECT_EQ(heldWhileOpen, 1) << "the table is held while the editor is open";
    EXPECT_EQ(held(), 0);
    WjbRun* engine = registry.call(hooks::Run).value_or(nullptr);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->giWjbId, 3);
    EXPECT_EQ(engine->gcWjbName, u"工资卡"_s);

    messages.expectDialog(u"frmReGenTbl_c"_s, [](QDialog&) { return int(QDialog::Rejected); });
    manager->cmdReGen()->click();
    EXPECT_TRUE(messages.verify());

    manager->close();
    EXPECT_TRUE(run.LogOff());
}

// A table opened from the portal holds the report task while its window is
// open, so another workstation's conflicting task is refused meanwhile.
TEST_P(ReportsInstallTest, ATableOpenedFromThePortalHoldsTheReportTask)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openAccount(account, &onePersonSummed));
    test::TempDir temp;
    shell::ModuleRun run;
    test::ScriptedMessageService messages;
    ASSERT_NO_FATAL_FAILURE(start(run, temp));
    const auto reportTasks = [&] {
        return count(u"SELECT COUNT(*) FROM UA_TaskLog WHERE cFunction_Id = 'WA04011'"_s);
    };
    int tasksWhileShown = -1;
    run.mainWindow()->registry().add(hooks::SignatureSheet,
                                     [&](const TableWindowRequest&) { tasksWhileShown = reportTasks(); });
    messages.expectDialog(u"frmWjBDepts_Z"_s, [](QDialog& d) {
        auto& picker = static_cast<frmWjBDepts_Z&>(d);
        picker.clickDept(u"01"_s);
        picker.cmdOK_Click();
        return picker.result();
    });
    run.CallFunction(u"WA00004"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(tasksWhileShown, 1);
    EXPECT_TRUE(run.mainWindow()->menus().reportTask());
    EXPECT_TRUE(run.LogOff());
}

// A new user report registers its data sources in the account's report
// dictionary under the portal's lock "WARPTDEF": held by another workstation
// past a brief wait, the report is refused in the portal's words and the
// dictionary stays as it was; once free, the sources are registered and the
// lock is let go again.
TEST_P(ReportsInstallTest, AUserReportRegistersItsSourcesUnderTheDictionaryLock)
{
    db::SuiteDatabase account;
    ASSERT_NO_FATAL_FAILURE(openAccount(account, &onePersonSummed));
    test::TempDir temp;
    shell::ModuleRun run;
    test::ScriptedMessageService messages;
    ASSERT_NO_FATAL_FAILURE(start(run, temp));
    const auto sources = [&] {
        return account.scalar(u"SELECT count(*) FROM RPT_GrpDEF WHERE SystemID = 'WA'"_s).valueOr(-1).toInt();
    };
    const int before = sources();
    auto other = loginAt(u"PC-B"_s, u"sup"_s);
    ASSERT_TRUE(other->Task(portal::PortalLogin::TaskBegin, u"WARPTDEF"_s));

    run.mainWindow()->registry().call(shell::hooks::TableManager);
    auto* manager = run.mainWindow()->findChild<frmTableManager*>();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->SuiteReportTree()->selectFolder(kUserFolder));
    manager->nodeSelected();
    ASSERT_TRUE(manager->cmdNew()->isEnabled());
    messages.expect(test::containsText(u"PC-B"_s), Answer::Ok).withIcon(ui::MessageService::Icon::Warning);
    manager->cmdNew()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(sources(), before);
    EXPECT_FALSE(run.mainWindow()->findChild<frmUserEdit*>());

    ASSERT_TRUE(other->Task(portal::PortalLogin::TaskEnd, u"WARPTDEF"_s));
    manager->cmdNew()->click();
    EXPECT_EQ(sources(), 3);
    EXPECT_TRUE(run.mainWindow()->findChild<frmUserEdit*>());
    EXPECT_TRUE(other->Task(portal::PortalLogin::TaskBegin, u"WARPTDEF"_s)) << "let go after the registration";
    other->Task(portal::PortalLogin::TaskEnd, u"WARPTDEF"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(ReportsInstallTest);

} // namespace
} // namespace wj::reports
