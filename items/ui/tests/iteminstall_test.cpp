/*
 * Runs the portal function WA0104 against a demo account and checks that it opens the item set-up
 * dialog on the list named "Flex". The account is prepared through a set-up login and a few direct
 * statements, then a ModuleRun is started with a command line for account 001 and year 2024. The
 * scripted message service stands in for the user: it catches the dialog, reads the grid and
 * closes it.
 */
#include "items/schema.h"
#include "items/ui/frmitemset.h"
#include "platform/ui/flexgrid.h"
#include "items/ui/iteminstall.h"
#include "shell/tests/demoaccount.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "testsupport/portalfixture.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QDialog>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;

namespace {

class ItemInstallTest : public wj::test::PortalTest
{
};

TEST_P(ItemInstallTest, ThePortalCommandOpensTheItemSetUp)
{
    wj::db::SuiteDatabase account;
    {
        auto login = loginAt(u"setup"_s, u"sup"_s);
        ASSERT_TRUE(wj::test::openDemoAccount(*login, account));
        login->ExitLogin();
    }
    QString error;
    ASSERT_OK(wj::items::createItemTables(account));
    // The command line below names account 001 and year 2024, so that row must exist before the
    // run starts.
    ASSERT_TRUE(account.execute(
        u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bOnlyWjGrade, dStart_time, cMoney, iPsn_len, "
        "iLastMonth, iLastYear) VALUES ('000', '原始数据', 1, ?, '人民币 RMB', 4, 0, 2024), "
        "('001', '测试单位', 1, ?, '人民币 RMB', 4, 2, 2024)"_s,
        {QDate(2024, 1, 1), QDate(2024, 1, 1)}));

    wj::test::TempDir temp;
    ModuleRun run;
    run.setTempFolder(temp.path());
    wj::items::installItemWindows(run.registries());
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run.SetCommandLine(u"-L{001\t2024\tsup\tsup-pw\t2024-03-15\t"_s + server() + u'}'));

    // The only category of single-category mode works on the account's list.
    QString grid;
    // The expectation is set before CallFunction, which opens the dialog. The cast to a reference
    // throws when another dialog type arrives, so a wrong window fails the test.
    messages.expectDialog(u"frmItemSet"_s, [&](QDialog& dialog) {
        grid = dynamic_cast<wj::items::frmItemSet&>(dialog).itemGrid().objectName();
        return int(QDialog::Rejected);
    });
    run.CallFunction(u"WA0104"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(grid, u"Flex"_s);
    // The function's task ended with the window.
    EXPECT_TRUE(run.portalLogin()->Task(wj::portal::PortalLogin::TaskBegin, u"WA0202"_s));
    EXPECT_TRUE(run.LogOff());
}

WJ_INSTANTIATE_DB_TEST(ItemInstallTest);

} // namespace
