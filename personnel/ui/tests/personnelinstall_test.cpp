#include "personnel/ui/frmpsncopy.h"
#include "personnel/ui/personnelinstall.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/portalfixture.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace wj::personnel {
namespace {

using namespace Qt::Literals::StringLiterals;

class PersonnelInstallTest : public test::PortalTest
{
};

TEST_P(PersonnelInstallTest, PersonCopyOpensTheCopyWindowAndEndsItsTask)
{
    db::SuiteDatabase account;
    ASSERT_TRUE(test::openDemoPayrollAccount(*loginAt(u"setup"_s, u"sup"_s), account));
    // The open category 001 and a source 002 whose month is still open.
    test::PayrollMonthBuilder b(account);
    b.category(u"002"_s, u"临时工"_s).month(2024, 3).lastClosed(2024, 2);
    b.category(u"001"_s, u"测试单位"_s).month(2024, 3).lastClosed(2024, 2);
    ASSERT_TRUE(
        account.execute(u"UPDATE WA_account SET dStart_time = ?, iPsn_len = 4 WHERE cWjGradeNum <> '000'"_s,
                        {QDate(2024, 1, 1)}));
    ASSERT_TRUE(b.ok()) << b.error().toStdString();

    test::TempDir temp;
    shell::ModuleRun run;
    run.setTempFolder(temp.path());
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
    messages.expectDialog(u"frmpsncopy"_s, [&](QDialog& d) {
        auto& window = static_cast<frmpsncopy&>(d);
        EXPECT_EQ(window.windowTitle(), u"人员表结构复制"_s);
        for (int i = 0; i < window.Combo1()->count(); ++i)
            sources << window.Combo1()->itemText(i);
        // Held while the window is open.
        EXPECT_FALSE(run.portalLogin()->Task(portal::PortalLogin::TaskBegin, u"WA0107"_s));
        return int(QDialog::Rejected);
    });
    run.mainWindow()->registry().call(shell::hooks::PersonCopy);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(sources, QStringList{u"002 临时工"_s});
    // Ended when the window closed.
    EXPECT_TRUE(run.portalLogin()->Task(portal::PortalLogin::TaskBegin, u"WA0107"_s));
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(PersonnelInstallTest);

} // namespace
} // namespace wj::personnel
