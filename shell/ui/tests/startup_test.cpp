/*
 * Drives a whole payroll module run from its command line to log-off against a demo account, and
 * checks what the operator sees when start-up stops, succeeds or is repeated by a re-login. A test
 * first prepares account rows, hooks and expected messages, then calls SetCommandLine, and last
 * reads the run's login, session, state and main window. The order matters, because hooks and rows
 * are read while the run starts. Message boxes go to a scripted service and the login dialog to a
 * lambda, so no test waits for a user. The re-login tests extend the start-up fixture and begin
 * with a run that is already up.
 */
#include "platform/db/migrator.h"
#include "platform/db/suiterecordset.h"
#include "platform/portal/portallogin.h"
#include "platform/suite/demodata.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "shell/accountschema.h"
#include "shell/bizdate.h"
#include "shell/tests/demoaccount.h"
#include "shell/tests/printdoubles.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "testsupport/portalfixture.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/tempdir.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using Answer = wj::ui::MessageService::Answer;
using Icon = wj::ui::MessageService::Icon;

namespace {

// A demo account 001/2024 whose operator "sup" logs in on 2024-03-15 (period 3).
class StartUpTest : public wj::test::PortalTest
{
public:
    // Builds the account through a short-lived login and leaves a run that is constructed but not
    // started. Each test calls SetCommandLine itself, so it can still change the account, the
    // registries or the login factory first.
    void SetUp() override
    {
        PortalTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the portal is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        auto login = loginAt(u"setup"_s, u"sup"_s);
        ASSERT_TRUE(login);
        ASSERT_TRUE(wj::test::openDemoAccount(*login, m_account));
        // The set-up login leaves before the run exists, so the login a test looks at is the one
        // its run made.
        login->ExitLogin();
        m_runPtr = std::make_unique<ModuleRun>();
        m_runPtr->setTempFolder(m_temp.path());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed SetUp, so the run may be null here. A run
        // stopped early may also have no main window to log off from.
        if (m_runPtr && m_runPtr->mainWindow())
            m_runPtr->LogOff();
        // The run is destroyed before the test's account connection closes and before the base
        // fixture takes the portal down.
        m_runPtr.reset();
        m_account.close();
        PortalTest::TearDown();
    }

    // Joins six tab-separated fields in braces after -L: account, year, operator, password, date
    // and server. An empty password still leaves its two tabs, as in "sup\t\t2024-03-15", so the
    // later fields keep their places.
    QString commandLine(const QString& password = u"sup-pw"_s, const QString& date = u"2024-03-15"_s) const
    {
        return u"-L{001\t2024\tsup\t"_s + password + u'\t' + date + u'\t' + server() + u'}';
    }
    // Adds one payroll category. The last month decides which login dates are let in: with
    // lastMonth 2 a March login opens, with lastMonth 1 it is refused. A failing ASSERT here
    // leaves only this helper, and the calling test goes on.
    void addAccountRow(const QString& num, bool onlyGrade, QDate start, int lastMonth)
    {
        ASSERT_TRUE(m_account.execute(
            u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bOnlyWjGrade, dStart_time, cMoney, iPsn_len, "
            "iLastMonth, iLastYear) VALUES (?, ?, ?, ?, '人民币 RMB', 4, ?, 2024)"_s,
            {num, num == u"000"_s ? u"原始数据"_s : u"测试单位"_s, onlyGrade ? 1 : 0, start, lastMonth}));
    }

    // The test's own connection to the account, used to prepare rows before a start and to read
    // back what the run wrote.
    wj::db::SuiteDatabase m_account;
    wj::test::TempDir m_temp;
    // Held by pointer so that a test can drop a run and put a new one in its place.
    std::unique_ptr<ModuleRun> m_runPtr;
    ModuleRun& run() { return *m_runPtr; }
};

// Walks through the points where start-up can stop. A case upsets one thing in an otherwise good
// set-up, so the message that appears belongs to that stop.
TEST_P(StartUpTest, EachStopShowsItsMessageInOrder)
{
    struct Case
    {
        const char* what;
        // Called after the fresh SetUp and before SetCommandLine, while the run can still be given
        // another login factory and the account other rows.
        std::function<void(StartUpTest&)> prepare;
        QString text;
        Icon icon;
        QString title;
    };
    // The dates sit right at the limits: the login is on 2024-03-15, so a payroll start of
    // 2024-03-16 is one day too late for it, and period 3 is the ledger month that has to be
    // closed to stop it. The failed login needs no preparation, since it differs only in the
    // password on the command line.
    const Case cases[] = {
        {"no login object", [](StartUpTest& t) { t.run().setLoginFactory([] { return nullptr; }); },
         u"不能创建系统对象，请稍候再进入系统！"_s, Icon::Critical, u"工资管理"_s},
        {"failed login", [](StartUpTest&) {}, u"操作员或密码错误，请重新输入。   "_s, Icon::Critical, u"工资管理"_s},
        {"no start date",
         [](StartUpTest& t) { t.m_account.execute(u"DELETE FROM AccInformation WHERE cName = 'dWAStartDate'"_s); },
         u"请设置本系统的启用日期！"_s, Icon::Information, u"工资"_s},
        {"login before the payroll start",
         [](StartUpTest& t) { t.addAccountRow(u"000"_s, true, QDate(2024, 3, 16), 0); },
         u"登录日期不能超前工资管理系统启用日期,请重新登录！"_s, Icon::Critical, u"工资管理系统"_s},
        {"ledger closed before set-up",
         [](StartUpTest& t) { t.m_account.execute(u"UPDATE GL_mend SET bflag = 1 WHERE iperiod = 3"_s); },
         u"总账系统已在当前注册会计月结账！"_s, Icon::Warning, u"工资管理"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh run and account each time.
        TearDown();
        // GoogleTest has already run SetUp once for the test, which is why the loop tears down
        // before it sets up, in the first round too.
        SetUp();
        c.prepare(*this);
        wj::test::ScriptedMessageService messages;
        // The text is trimmed because some messages end in padding blanks; the match is on the
        // words and not on the padding.
        auto& e = messages.expect(wj::test::containsText(c.text.trimmed()), Answer::Ok).withIcon(c.icon);
        e.withTitle(c.title);
        // The label is a C string, so it is wrapped in std::string to compare the characters and
        // not the pointers.
        const bool wrongPassword = std::string(c.what) == "failed login";
        EXPECT_FALSE(run().SetCommandLine(commandLine(wrongPassword ? u"wrong"_s : u"sup-pw"_s)));
        EXPECT_FALSE(run().login().gbStartOk);
        // The bad-date flag tells a refused date from the other stops, so it has to stay false in
        // the other four cases.
        EXPECT_EQ(run().login().gbDateBad, std::string(c.what) == "login before the payroll start");
    }
}

// The line breaks off after the operator, with three of the six fields. No field can then be told
// to be the password, so the kept copy is cut down to the bare switch.
TEST_P(StartUpTest, MalformedCommandLineShowsTheLoginMessage)
{
    wj::test::ScriptedMessageService messages;
    // Three blanks are enough to match here, since the login message ends in them whatever words
    // come before.
    messages.expect(wj::test::containsText(u"   "_s), Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资管理"_s);
    EXPECT_FALSE(run().SetCommandLine(u"-L{001\t2024\tsup}"_s));
    EXPECT_TRUE(messages.lastText().endsWith(u"   "_s));
    EXPECT_EQ(run().login().gcCommandLine, u"-L"_s) << "a malformed line may hold a password anywhere";
}

// No category rows are added, which is what makes start-up offer the account wizard. Answering
// false cancels it: the start fails, yet the portal login stays up, and beginning the wizard's
// task afterwards works because the run has given it back.
TEST_P(StartUpTest, CancelledWizardStopsWithTheLoginUp)
{
    bool asked = false;
    // The hook has to be in place before SetCommandLine, which calls it in the middle of the
    // start.
    run().registries().startUp().accountWizard = [&](ModuleRun&) {
        asked = true;
        return false;
    };
    wj::test::ScriptedMessageService messages;
    // The portal ends next: the operator is told why first.
    messages.expect(ModuleRun::accountNotSetUpText(), Answer::Ok).withTitle(u"工资管理"_s);
    EXPECT_FALSE(run().SetCommandLine(commandLine()));
    EXPECT_TRUE(messages.verify());
    EXPECT_TRUE(asked);
    ASSERT_NE(run().portalLogin(), nullptr);
    EXPECT_TRUE(run().portalLogin()->isLoggedIn());
    // The wizard's task was ended again.
    EXPECT_TRUE(run().portalLogin()->Task(wj::portal::PortalLogin::TaskBegin, u"WA0001"_s));
}

// Session and run state belong to one run: a new run starts with neither the
// login nor the open category nor the flags of the run before it.
TEST_P(StartUpTest, ANewRunStartsFromAFreshSessionAndState)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine())) << messages.lastText().toStdString();
    // Copied as a value, because the run that owns the session is destroyed below and the tag is
    // compared with the next run's.
    const QString firstTag = run().session().gcSessionTag;
    ASSERT_TRUE(run().state().gbGradeOpen);
    ASSERT_TRUE(run().LogOff());

    // The new run is built before the assignment destroys the old one, so both exist for a moment.
    // State shared between runs would show up in the checks that follow.
    m_runPtr = std::make_unique<ModuleRun>();
    m_runPtr->setTempFolder(m_temp.path());
    EXPECT_TRUE(run().session().gcSessionTag.isEmpty());
    EXPECT_TRUE(run().session().gcOperator.isEmpty());
    EXPECT_EQ(run().session().giMonth, 0);
    EXPECT_FALSE(run().state().gbGradeOpen);
    EXPECT_FALSE(run().state().gbUnloaded);
    EXPECT_TRUE(run().state().gcAccName.isEmpty());
    // "000" is the category number a run holds until one is opened; it is not read from the
    // account, as this run has not started yet.
    EXPECT_EQ(run().grade().cWjGradeNum, u"000"_s);

    ASSERT_TRUE(run().SetCommandLine(commandLine())) << messages.lastText().toStdString();
    EXPECT_FALSE(run().session().gcSessionTag.isEmpty());
    // The tag goes into the temporary file's name, so two runs must not share one.
    EXPECT_NE(run().session().gcSessionTag, firstTag);
    EXPECT_EQ(run().session().giMonth, 3);
    EXPECT_TRUE(run().state().gbGradeOpen);
}

// What one run registered is migrated and called by that run alone; registered
// twice into it, it is migrated and called once.
TEST_P(StartUpTest, EachRunMigratesAndStartsThroughItsOwnRegistries)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    // The second run exists and is registered into before the first one starts. A registry shared
    // by the two would make the first run create the probe table.
    auto second = std::make_unique<ModuleRun>();
    second->setTempFolder(m_temp.path());
    int readyCalls = 0;
    TaskGate* gateWhenReady = nullptr;
    // Both rounds use the key "probe". The second round must not add another migration or another
    // call, which the counts of 1 at the end prove.
    for (int twice = 0; twice < 2; ++twice) {
        second->registries()
            .accountMigrator(u"probe"_s)
            .tables(1, u"probe table"_s,
                    {wj::db::TableDef(u"WA_Probe"_s).col(wj::db::ColumnDef::text(u"cNote"_s, 10))});
        // The hook writes to locals of this test through references, so the run must be started
        // inside the test body, as it is below.
        second->registries().startUp().whenMainWindowReady(u"probe"_s, [&](ModuleRun& r) {
            ++readyCalls;
            // A window's hooks take the run's task gate as they are registered.
            gateWhenReady = r.taskGate();
        });
    }
    // Counting rows in a table that does not exist fails, so ok() answers whether the table is
    // there; the count itself is not used.
    const auto probeTableThere = [this] {
        return m_account.scalar(u"SELECT count(*) FROM WA_Probe"_s).ok();
    };

    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine())) << messages.lastText().toStdString();
    EXPECT_FALSE(probeTableThere());
    EXPECT_EQ(readyCalls, 0);
    EXPECT_GT(wj::db::Migrator::currentVersion(m_account, u"shell"_s), 0) << "the run's own tables";
    ASSERT_TRUE(run().LogOff());

    // Moving the second run in destroys the first, and from here on run() means the second one.
    m_runPtr = std::move(second);
    ASSERT_TRUE(run().SetCommandLine(commandLine())) << messages.lastText().toStdString();
    EXPECT_TRUE(probeTableThere());
    EXPECT_EQ(wj::db::Migrator::currentVersion(m_account, u"probe"_s), 1);
    EXPECT_EQ(readyCalls, 1);
    // Checked before the comparison, since two null gates would also be equal.
    EXPECT_TRUE(gateWhenReady);
    EXPECT_EQ(gateWhenReady, run().taskGate());
}

// The good path from start to log-off. With the only-one-category flag set, category 001 opens
// without a chooser; then the login context, the status panels, the menu and the temporary file
// are checked in turn.
TEST_P(StartUpTest, SingleCategoryOpensAndLogOffEndsTheRun)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    // The report subsystem seeds the report list; the shell only reads the sign table's id.
    ASSERT_TRUE(m_account.execute(u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name) VALUES (4711, 'WA', '工资发放签名表')"_s));
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine())) << messages.lastText().toStdString();
    const LoginContext& ctx = run().login();
    EXPECT_TRUE(ctx.gbOnlyGrade);
    EXPECT_TRUE(ctx.gbGradeOpen);
    EXPECT_EQ(run().grade().cWjGradeNum, u"001"_s);
    // One digit per level gives the length of that level's code: "22" means 01 and then 0201.
    // Blanks fill the rule up to five characters, and they belong to the value.
    EXPECT_EQ(run().grade().cDepLevel, u"22   "_s);
    EXPECT_EQ(ctx.gcAccName, u"测试单位"_s);
    EXPECT_EQ(ctx.giMonth, 3);
    EXPECT_EQ(ctx.giAccYear, 2024);
    EXPECT_EQ(ctx.gcLocalCurName, u"人民币"_s);
    EXPECT_EQ(ctx.giSignTblId, 4711);
    EXPECT_TRUE(ctx.gcUserPwd.isEmpty());
    // The expected line is built with an empty password field, so the rest of the command line has
    // to be kept unchanged.
    EXPECT_EQ(ctx.gcCommandLine, commandLine(QString())) << "kept without its password";
    EXPECT_EQ(run().mainWindow()->panelText(1), u"账套：(001)测试单位"_s);
    EXPECT_EQ(run().mainWindow()->panelText(2), u"操作员： 用户sup(账套主管)"_s);
    EXPECT_EQ(run().mainWindow()->panelText(3), u"业务日期： 2024-03-15"_s);
    // The entry is hidden for an account with a single category; the chooser test below expects it
    // visible.
    EXPECT_FALSE(run().mainWindow()->menuModel().isVisible(u"mnuNew"_s));

    // The path is read while the run is up, because LogOff removes the file and the test has to
    // look for it afterwards.
    const QString tempFile = run().temp().path();
    EXPECT_TRUE(tempFile.contains(u"ZmWATemp"_s + ctx.gcSessionTag));
    EXPECT_TRUE(QFile::exists(tempFile));
    EXPECT_TRUE(run().LogOff());
    EXPECT_FALSE(QFile::exists(tempFile));
    EXPECT_TRUE(run().login().gbUnloaded);
}

// A business window in front of the main window, as the print service sees it.
class PrintableChild : public QWidget, public test::WindowDouble
{
public:
    PrintableChild() : test::WindowDouble(u"frmPsnrecord"_s)
    {
        // Set in the body, because the base classes are constructed before the members and the
        // access object does not exist until then.
        grid = &access;
        flex.setTextMatrix(0, 0, u"姓名"_s);
    }
    // Parented to this widget but owned as a member: members are destroyed before the QWidget
    // base, so the grid has left its parent's list before the parent deletes its children.
    wj::ui::FlexGrid flex{this};
    // Declared after the grid it refers to, since members are constructed in the order of their
    // declaration.
    wj::ui::FlexGridAccess access{flex};
};

// Calls the main window's page set-up hook and follows it to the window in front: the window's
// print control is asked once, the result is stored in printex, and the header row lands in the
// run's temporary database.
TEST_P(StartUpTest, MainWindowPageSetupServesTheWindowInFront)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    ASSERT_NE(run().printRun(), nullptr);
    // Created with new because addSubWindow puts the widget into a sub-window that owns it; the
    // test must not delete it.
    auto* child = new PrintableChild;
    child->control.setupResults = {65536 + 9};
    run().mainWindow()->mdiArea()->addSubWindow(child)->show();
    // Made active by hand, so that the test does not depend on the platform activating a window
    // that was just shown.
    run().mainWindow()->mdiArea()->setActiveSubWindow(run().mainWindow()->mdiArea()->subWindowList().first());
    run().printRun()->service.gPrnHead.cFlag = u"工资打印标志"_s;
    // Table number 4 is the key under which the page set-up is stored, and the query below looks
    // for the same number.
    run().printRun()->service.giPrnTableNum = 4;
    EXPECT_TRUE(run().mainWindow()->registry().call(hooks::PageSetup));
    EXPECT_EQ(child->control.setupCalls.size(), 1) << run().printRun()->service.lastError().toStdString();
    EXPECT_EQ(child->control.strrtpTempBase, run().temp().path());
    EXPECT_EQ(m_account.scalar(u"SELECT borientation FROM printex WHERE csystemname = 'WA' AND ntablenum = 4"_s).valueOr(),
              u"1"_s);
    // The header row went to the run's temporary database.
    EXPECT_EQ(PrintStore::readHeaderRows(run().temp().db()).value(0).p_n, u"制表：用户sup"_s);
}

// The last closed month is 1, so February is the month to work on and a login in March is one too
// far. The message therefore names month 02, that is 1 + 1.
TEST_P(StartUpTest, SingleCategoryAheadOfItsLastClosedMonthIsRefused)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 1);
    wj::test::ScriptedMessageService messages;
    messages.expect(u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到2024 年 02 月。"_s, Answer::Ok)
        .withTitle(u"工资管理"_s);
    EXPECT_FALSE(run().SetCommandLine(commandLine()));
    // A refused date also ends the portal login, unlike the cancelled wizard, which leaves it up.
    EXPECT_FALSE(run().portalLogin()->isLoggedIn());
}

// Without the only-one-category flag no category can be opened by itself, so the start succeeds
// with the chooser up.
TEST_P(StartUpTest, MultipleCategoriesShowTheChooser)
{
    addAccountRow(u"000"_s, false, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, false, QDate(2024, 1, 1), 2);
    addAccountRow(u"002"_s, false, QDate(2024, 1, 1), 2);
    bool chooserUp = false;
    // The parameter hides the fixture's run() inside the lambda. The flag is read during the call,
    // because what counts is that the chooser is marked open by the time the hook runs.
    run().registries().startUp().chooser = [&](ModuleRun& run) {
        chooserUp = run.chooserOpen();
    };
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    EXPECT_TRUE(chooserUp);
    EXPECT_FALSE(run().login().gbOnlyGrade);
    EXPECT_TRUE(run().login().gbHasGrade);
    EXPECT_TRUE(run().mainWindow()->menuModel().isVisible(u"mnuNew"_s));
}

WJ_INSTANTIATE_DB_TEST(StartUpTest);

} // namespace

namespace {

class ReLoginTest : public StartUpTest
{
protected:
    // The login dialog is set through a static function and its lambda holds this fixture, so it
    // is taken out before the fixture goes, or a later test could call into a dead object.
    void TearDown() override
    {
        wj::portal::PortalLogin::setLoginDialog({});
        StartUpTest::TearDown();
    }
    // The login dialog answers with these dates, one per showing.
    void answerDialogWith(QStringList dates)
    {
        m_dates = std::move(dates);
        wj::portal::PortalLogin::setLoginDialog([this](wj::portal::PortalLogin& login, const QString& subsystem) {
            ++m_shown;
            // No dates left stands for the operator cancelling the dialog.
            if (m_dates.isEmpty())
                return false;
            // Each showing uses up one date, so two dates mean one refused answer and one more
            // try.
            return login.Login(subsystem, u"001"_s, u"2024"_s, u"sup"_s, u"sup-pw"_s, m_dates.takeFirst(), server());
        });
    }
    QStringList m_dates;
    // Counts showings over the whole test; giving the dialog new dates does not set it back.
    int m_shown = 0;
};

// The start is 2024-02-01 and the last closed month is 3, so the first login in March and the new
// one in April (3 + 1 = 4) are both let in, while 2024-01-20 lies before the start.
TEST_P(ReLoginTest, TakesTheNewDateAndAsksAgainForOneBeforeTheStart)
{
    addAccountRow(u"000"_s, true, QDate(2024, 2, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 2, 1), 3);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    // A re-login changes the date and period but stays in the same run, so the session tag must
    // come out unchanged.
    const QString tag = run().login().gcSessionTag;

    // A date before the payroll start is refused and the dialog comes again.
    messages.expect(u"登录日期不能超前工资管理系统启用日期,请重新登录！"_s, Answer::Ok).withTitle(u"工资"_s);
    answerDialogWith({u"2024-01-20"_s, u"2024-04-10"_s});
    run().ReLogin();
    EXPECT_EQ(m_shown, 2);
    EXPECT_EQ(run().login().giMonth, 4);
    EXPECT_EQ(run().login().giBizDay, 10);
    EXPECT_EQ(run().login().gcSessionTag, tag);
    // The refused first date set this flag, and the accepted second one has to clear it.
    EXPECT_FALSE(run().login().gbDateBad);
    EXPECT_TRUE(run().login().gbGradeOpen);
    EXPECT_EQ(run().mainWindow()->panelText(3), u"业务日期： 2024-04-10"_s);
    EXPECT_EQ(run().mainWindow()->menuModel().text(u"mnuDeptSel"_s), u"部门设置"_s);
}

// Logic keeps the run's session by reference: what it holds from before a
// re-login shows the new login's date and period afterwards.
TEST_P(ReLoginTest, WhatLogicHoldsSeesTheNewLogin)
{
    addAccountRow(u"000"_s, true, QDate(2024, 2, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 2, 1), 3);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    // A reference on purpose: a copy would keep showing March and prove nothing about what logic
    // sees.
    const Session& held = run().session();
    MessageServiceNotifier notifier;
    // Built before the re-login from the run's own objects, so its texts can only turn to April if
    // those objects are updated in place and not replaced.
    BizDateChange change(run().model(), run().sessionToRedate(), run().state(), run().grade(), *run().portalLogin(),
                         run().services(), run().calendar(), notifier);
    EXPECT_EQ(change.monthText(), u"3"_s);

    answerDialogWith({u"2024-04-10"_s});
    run().ReLogin();
    EXPECT_EQ(held.bizDate(), QDate(2024, 4, 10));
    EXPECT_EQ(held.giPeriod, 4);
    EXPECT_EQ(held.giMonth, 4);
    EXPECT_EQ(change.monthText(), u"4"_s);
    EXPECT_EQ(change.dayText(), u"10"_s);
}

// The payroll tables' department filter holds the departments the last
// operator's rights let through: another login starts without one.
TEST_P(ReLoginTest, ThePayrollTablesDepartmentFilterGoesWithTheLogin)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    // The filter is narrowed to one department under the first login, so the checks below have
    // something that must disappear.
    run().state().tableFilter.setFieldDept(AuthList::departments({u"0101"_s}));
    // The shared helper logs on as the same operator each time; this test needs another one, whose
    // rights may differ.
    wj::portal::PortalLogin::setLoginDialog([this](wj::portal::PortalLogin& login, const QString& subsystem) {
        return login.Login(subsystem, u"001"_s, u"2024"_s, u"clerk"_s, passwordOf(u"clerk"_s), u"2024-03-15"_s,
                           server());
    });
    run().ReLogin();
    // An ASSERT, because without the change of operator the filter checks would say nothing.
    ASSERT_EQ(run().session().gcUserId, u"clerk"_s);
    EXPECT_TRUE(run().state().tableFilter.signatureSheetDept.isNone());
    EXPECT_TRUE(run().state().tableFilter.paySlipDept.isNone());
}

// Every window shows the account, year and operator it opened under: the
// re-login closes them before it asks for the new login, and one that will
// not close keeps the login as it is.
TEST_P(ReLoginTest, ClosesTheWindowsOfTheOldLoginFirst)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    MDIMain* main = run().mainWindow();
    // A window that asks before it closes, as one with unsaved edits does.
    class Holding final : public QWidget
    {
    public:
        bool refuse = true;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            if (refuse)
                event->ignore();
            else
                QWidget::closeEvent(event);
        }
    };
    // Three kinds of window are opened: a plain child, a separate top-level window owned by the
    // main window, and a child that refuses to close. The re-login has to reach them all, not only
    // those in the MDI area.
    QPointer<QWidget> child = new QWidget;
    main->showChildWindow(child);
    QPointer<QWidget> list = new QWidget(main, Qt::Window);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
    QPointer<Holding> holding = new Holding;
    holding->setAttribute(Qt::WA_DeleteOnClose);
    main->showChildWindow(holding);

    answerDialogWith({u"2024-03-20"_s});
    run().ReLogin();
    EXPECT_EQ(m_shown, 0) << "no login asked for while a window stays";
    // The pointer is tested first, since it turns null if the window was deleted after all.
    EXPECT_TRUE(holding && holding->isVisible());
    EXPECT_EQ(run().login().bizDate(), QDate(2024, 3, 15));

    holding->refuse = false;
    run().ReLogin();
    // Windows that delete themselves on closing do so through a deferred event, which no event
    // loop delivers here. It is sent by hand, or the pointers below would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_shown, 1);
    EXPECT_EQ(run().login().bizDate(), QDate(2024, 3, 20));
    EXPECT_FALSE(child);
    EXPECT_FALSE(list);
    EXPECT_FALSE(holding);
    EXPECT_TRUE(main->desktop() != nullptr) << "the desktop stays";
}

TEST_P(ReLoginTest, CancelledDialogChangesNothing)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    // What is said after a cancelled dialog is not the point of this test, so messages are
    // answered with Ok without being listed.
    messages.allowUnexpectedMessages(Answer::Ok);
    // An empty list makes the dialog answer false at its first showing.
    answerDialogWith({});
    run().ReLogin();
    EXPECT_EQ(m_shown, 1);
    EXPECT_EQ(run().login().giMonth, 3);
    EXPECT_TRUE(run().portalLogin()->isLoggedIn());
    EXPECT_EQ(run().mainWindow()->windowTitle(), u"工资"_s);
}

TEST_P(ReLoginTest, ACancelledWizardEndsTheReLoginWithoutTheChooser)
{
    addAccountRow(u"000"_s, false, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, false, QDate(2024, 1, 1), 2);
    int choosers = 0;
    run().registries().startUp().chooser = [&](ModuleRun&) {
        ++choosers;
    };
    wj::test::ScriptedMessageService messages;
    ASSERT_TRUE(run().SetCommandLine(commandLine()));
    ASSERT_EQ(choosers, 1);

    // Meanwhile the account lost its rows: the re-login offers the wizard, which is cancelled.
    ASSERT_TRUE(m_account.execute(u"DELETE FROM WA_account"_s));
    int wizards = 0;
    // Set only now, after the start has succeeded, so the wizard can be called by the re-login
    // alone.
    run().registries().startUp().accountWizard = [&](ModuleRun&) {
        ++wizards;
        return false;
    };
    answerDialogWith({u"2024-04-10"_s});
    messages.expect(ModuleRun::accountNotSetUpText(), Answer::Ok);
    run().ReLogin();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(choosers, 1) << "no chooser after a cancelled wizard";
    EXPECT_TRUE(run().portalLogin()->Task(wj::portal::PortalLogin::TaskBegin, u"WA0001"_s))
        << "the wizard's task was ended again";
}

// The portal is told whenever the run's login may be another: after a dialog
// log-on, after every 重新注册 and when the run ends. Each time it reads who is
// logged on now.
TEST_P(ReLoginTest, ThePortalHearsOfEveryLoginHoweverItWasMade)
{
    addAccountRow(u"000"_s, true, QDate(2024, 1, 1), 0);
    addAccountRow(u"001"_s, true, QDate(2024, 1, 1), 2);
    // Stands in for the portal and notes, at each call, who is logged on at that moment; a dash
    // means nobody.
    struct Portal final : MenuMirror
    {
        ModuleRun* run = nullptr;
        QStringList heard;
        void SetMenuVisible(const QString&, bool) override {}
        void LoginChanged() override
        {
            // Asked anew at each call, because the login object may be missing or logged off by
            // the time the run ends.
            wj::portal::PortalLogin* login = run->portalLogin();
            heard << (login && login->isLoggedIn() ? login->UserId() : u"-"_s);
        }
    } portal;
    portal.run = &run();
    run().SetFrmProxy(&portal);
    // The portal is a local and dies before TearDown, so the run must let go of it first. The
    // guard is declared after the portal and therefore runs before the portal is destroyed, even
    // when an ASSERT leaves the test early.
    const auto detach = qScopeGuard([this] { run().SetFrmProxy(nullptr); });
    QStringList users{u"sup"_s, u"clerk"_s};
    wj::portal::PortalLogin::setLoginDialog([&](wj::portal::PortalLogin& login, const QString& subsystem) {
        const QString user = users.takeFirst();
        return login.Login(subsystem, u"001"_s, u"2024"_s, user, passwordOf(user), u"2024-03-15"_s, server());
    });
    wj::test::ScriptedMessageService messages;
    messages.allowUnexpectedMessages(Answer::Ok);

    // An empty command line carries no login, so the first operator comes from the dialog as well.
    ASSERT_TRUE(run().SetCommandLine(QString())) << "the dialog logs on";
    EXPECT_EQ(portal.heard, QStringList{u"sup"_s});
    run().ReLogin();
    EXPECT_EQ(portal.heard, (QStringList{u"sup"_s, u"clerk"_s}));
    ASSERT_TRUE(run().LogOff());
    EXPECT_EQ(portal.heard.last(), u"-"_s);
}

// The derived fixture is a test suite of its own, and GoogleTest runs its parameterized tests only
// when it is instantiated too.
WJ_INSTANTIATE_DB_TEST(ReLoginTest);

} // namespace
