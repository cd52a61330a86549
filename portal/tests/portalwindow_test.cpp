// The portal window over the system database: its own commands and how the
// payroll tree follows what the module mirrors.
#include "closing/closingscenario.h"
#include "closing/tests/closingfixture.h"
#include "closing/yearend.h"
#include "platform/db/suitedatabase.h"
#include "platform/portal/yearaccount.h"
#include "platform/suite/demodata.h"
#include "portal/portalwindow.h"
#include "reports/analysis/analysissamples.h"
#include "shell/dispatch.h"
#include "shell/menulayout.h"
#include "shell/session.h"
#include "shell/stringtable.h"
#include "testsupport/accountregistries.h"
#include "testsupport/logcapture.h"
#include "testsupport/portalfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using Answer = wj::ui::MessageService::Answer;

namespace {

// Account 001 of 2026 with the demo's base archives, its supervisor "sup";
// the fixture's other years stay.
class PortalWindowTest : public test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(admin().createAccountYear(u"001"_s, u"测试单位"_s, 2026)) << admin().lastError().toStdString();
        ASSERT_TRUE(admin().createPeriods(u"001"_s, 2026));
        ASSERT_TRUE(admin().grantAccountYear(u"clerk"_s, u"001"_s, 2026));
        ASSERT_TRUE(admin().grantRights(u"clerk"_s, u"001"_s, 2026, {u"WA0301"_s, u"WA0111"_s}));
        ASSERT_TRUE(admin().database().execute(
            u"INSERT INTO UA_Account_sub (cAcc_Id, iYear, cSub_Id, dSubSysUsed, iModiPeri, bClosing) "
            "VALUES ('001', 2026, 'WA', ?, 11, 0)"_s,
            {QDate(2024, 1, 1)}));
        login = loginAt(u"ws1"_s, u"sup"_s, u"2026"_s);
        ASSERT_TRUE(cur.open(login->ConnectString())) << cur.lastError().toStdString();
        ASSERT_TRUE(suite::createDemoAccount(cur, 2026).ok());
    }

    void TearDown() override
    {
        cur.close();
        if (login)
            login->ExitLogin();
        login.reset();
        PortalTest::TearDown();
    }

    // The system menu as the operator meets it: visible in the menu bar or not.
    static bool offered(portal::PortalWindow& w)
    {
        for (QAction* a : w.menuBar()->actions())
            if (a->isVisible() && a->menu() && a->menu()->actions().contains(w.newYearAction()))
                return w.newYearAction()->isVisible();
        return false;
    }

    // The window follows `who` as it follows the module's login.
    static void follow(portal::PortalWindow& w, const wj::LoginIdentity& who)
    {
        w.setLoginSource([&who] { return who; });
    }
    wj::LoginIdentity as(const QString& user, const QString& account = u"001"_s) const
    {
        return {server(), account, 2026, user};
    }

    int count(db::SuiteDatabase& d, const QString& sql, const QVariantList& params = {})
    {
        return d.scalar(sql, params).valueOr(-1).toInt();
    }

    test::ScriptedMessageService messages;
    std::unique_ptr<portal::PortalLogin> login;
    db::SuiteDatabase cur;
};

TEST_P(PortalWindowTest, OnlyAnAdministratorOfTheAccountIsOfferedANewYear)
{
    ASSERT_TRUE(admin().createUser(u"root"_s, u"系统管理员"_s, u"root-pw"_s));
    ASSERT_TRUE(admin().database().execute(u"UPDATE UA_User SET iAdmin = 1 WHERE cUser_Id = 'root'"_s));
    ASSERT_TRUE(admin().createUser(u"was"_s, u"停用管理员"_s, u"was-pw"_s));
    ASSERT_TRUE(admin().database().execute(u"UPDATE UA_User SET iAdmin = 1 WHERE cUser_Id = 'was'"_s));
    ASSERT_TRUE(admin().setUserDisabled(u"was"_s, true));
    const struct
    {
        const char16_t* user;
        const char16_t* account;
        bool offered;
    } cases[] = {
        {u"sup", u"001", true},    // the account's supervisor
        {u"SUP", u"001", true},    // operator ids in any letter case
        {u"root", u"001", true},   // the system administrator
        {u"sup", u"002", false},   // supervisor of another account only
        {u"clerk", u"001", false}, // rights in the year, no administration
        {u"boss", u"001", false},  // the payroll's administrator right is no system administration
        {u"was", u"001", false},   // disabled
    };
    for (const auto& c : cases) {
        const QString user = QString::fromUtf16(c.user);
        const QString account = QString::fromUtf16(c.account);
        portal::PortalWindow w;
        EXPECT_FALSE(offered(w)) << "before the login is known";
        const wj::LoginIdentity who = as(user, account);
        follow(w, who);
        EXPECT_EQ(offered(w), c.offered) << user.toStdString() << " in " << account.toStdString();
        EXPECT_EQ(portal::isAdministrator(admin(), user, account), c.offered) << user.toStdString();
    }

    // Run anyway (a right taken away after the menu was built): refused, nothing made.
    portal::PortalWindow w;
    const wj::LoginIdentity sup = as(u"sup"_s);
    follow(w, sup);
    ASSERT_TRUE(admin().database().execute(u"UPDATE UA_Account SET cAcc_Master = 'boss' WHERE cAcc_Id = '001'"_s));
    messages.expect(u"只有系统管理员或账套主管才能建立年度账。"_s, Answer::Ok).withIcon(ui::MessageService::Icon::Critical);
    w.newYearAction()->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(admin().accountYearExists(u"001"_s, 2027));
    QString why;
    EXPECT_FALSE(portal::createNextYear(admin(), u"clerk"_s, u"001"_s, 2026, &why));
    EXPECT_EQ(why, u"只有系统管理员或账套主管才能建立年度账。"_s);
    EXPECT_FALSE(admin().accountYearExists(u"001"_s, 2027));
}

TEST_P(PortalWindowTest, TheSupervisorMakesNextYearAndTheYearEndCarriesIntoIt)
{
    // 2026 as a payroll account at its year-end: the closing scenario moved to 2026.
    QFile f(test::testData(u"closing"_s, u"close/yearend.json"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
    json[u"year"_s] = 2026;
    QString error;
    const std::optional<closing::ClosingScenario> scenario =
        closing::ClosingScenario::fromJson(QJsonDocument(json).toJson(), &error);
    ASSERT_TRUE(scenario) << error.toStdString();
    shell::ModuleRegistries registries = test::accountRegistries();
    ASSERT_TRUE(closing::loadClosingScenario(cur, admin().database(), u"001"_s, registries, *scenario).ok());

    shell::LoginContext ctx;
    ctx.moveBusinessDate(QDate(2026, 12, 15), 12, 2026);
    ctx.gcAccId = u"001"_s;
    ctx.gbOnlyGrade = scenario->singleCategory;
    closing::test::FakePortal period;
    const closing::AccountYearParameter parameter10 = [this](QString& text) { return login->Parameter(10, &text); };
    const auto yearEnd = [&] {
        return closing::YearEndCarry(
            cur, ctx, ctx, {parameter10, [&](db::SuiteDatabase& d) { return registries.migrateAccountDatabase(d); }, &period});
    };
    // Today's refusal: no year 2027.
    EXPECT_EQ(yearEnd().check().value_or(closing::Message{}).text, u"未建下一年的年度账，不能进行年末处理！  "_s);

    portal::PortalWindow w;
    const wj::LoginIdentity sup = as(u"sup"_s);
    follow(w, sup);
    w.show();
    QApplication::processEvents();
    ASSERT_TRUE(offered(w));
    messages.expect(u"从2026年度建立账套[001]的2027年度账吗？"_s, Answer::Yes);
    messages.expect(u"账套[001]的2027年度账已建立。"_s, Answer::Ok);
    w.newYearAction()->trigger();
    ASSERT_TRUE(messages.verify());
    test::screenshot(w, u"portal_new_year"_s);

    // The year, its periods, operators, rights and subsystem start in the system database.
    EXPECT_TRUE(admin().accountYearExists(u"001"_s, 2027));
    db::SuiteDatabase& sys = admin().database();
    EXPECT_EQ(count(sys, u"SELECT count(*) FROM UA_period WHERE cAcc_Id = '001' AND iYear = 2027"_s), 12);
    EXPECT_EQ(count(sys, u"SELECT count(*) FROM UA_AccUser WHERE cAcc_Id = '001' AND iYear = 2027 AND cUser_Id = 'clerk'"_s), 1);
    EXPECT_EQ(count(sys, u"SELECT count(*) FROM UA_HoldAuth WHERE cAcc_Id = '001' AND iYear = 2027 AND cUser_Id = 'clerk'"_s), 2);
    EXPECT_EQ(sys.scalar(u"SELECT cAcc_Master FROM UA_Account WHERE cAcc_Id = '001' AND iYear = 2027"_s).valueOr().toString(),
              u"sup"_s);
    EXPECT_EQ(count(sys, u"SELECT count(*) FROM UA_Account_sub WHERE cAcc_Id = '001' AND iYear = 2027 AND cSub_Id = 'WA' "
                         "AND iModiPeri = 0 AND dSubSysUsed = ?"_s,
                    {QDate(2024, 1, 1)}),
              1);
    // Once made, the same command refuses and keeps the year as it is.
    messages.expect(u"从2026年度建立账套[001]的2027年度账吗？"_s, Answer::Yes);
    messages.expect(u"建立年度账失败：账套[001]已有2027年度。"_s, Answer::Ok).withIcon(ui::MessageService::Icon::Critical);
    w.newYearAction()->trigger();
    EXPECT_TRUE(messages.verify());

    // The database: the base archives carried, the ledger empty, no payroll yet.
    {
        QString place = u"0012027"_s;
        ASSERT_TRUE(login->Parameter(10, &place));
        db::SuiteDatabase next;
        ASSERT_TRUE(next.open(place)) << next.lastError().toStdString();
        for (const QString& table : {u"Department"_s, u"Code"_s, u"person"_s, u"foreigncurrency"_s, u"dsign"_s, u"AccInformation"_s})
            EXPECT_EQ(count(next, u"SELECT count(*) FROM "_s + table), count(cur, u"SELECT count(*) FROM "_s + table))
                << table.toStdString();
        EXPECT_GT(count(next, u"SELECT count(*) FROM Department"_s), 0);
        EXPECT_EQ(count(next, u"SELECT count(*) FROM GL_mend WHERE bflag = 0 AND bflag_WA = 0"_s), 12);
        EXPECT_EQ(count(next, u"SELECT count(*) FROM GL_accvouch"_s), 0);
        EXPECT_FALSE(next.tableExists(u"WA_WjData"_s)) << "the module makes its own tables";
    }

    // The year-end of 2026 now runs into it.
    EXPECT_FALSE(yearEnd().check().has_value());
    closing::test::Prompts prompts;
    prompts.answers = {true, false};
    EXPECT_TRUE(yearEnd().confirm(prompts, [](closing::ClearZeroLists&) { return std::optional<closing::ClearChoice>(); }));
    ASSERT_FALSE(prompts.told.isEmpty());
    EXPECT_EQ(prompts.told.last().text, u"年末处理完毕！"_s);
    QString place = u"0012027"_s;
    ASSERT_TRUE(login->Parameter(10, &place));
    db::SuiteDatabase next;
    ASSERT_TRUE(next.open(place)) << next.lastError().toStdString();
    EXPECT_EQ(count(next, u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0001' AND iYear = 2027 AND iMonth = 1"_s), 1);
    EXPECT_EQ(count(next, u"SELECT count(*) FROM WA_account WHERE iLastYear <> 2027 OR iLastMonth <> 0"_s), 0);
    EXPECT_GT(count(next, u"SELECT count(*) FROM WA_account"_s), 0);
}

// The command follows the login as it is now, however it was made: offered
// once a dialog log-on makes the supervisor the operator, withdrawn after
// 重新注册 as a clerk, and refused to the clerk even if the window has not yet
// heard of the change when the command runs.
TEST_P(PortalWindowTest, TheNewYearCommandFollowsTheCurrentLogin)
{
    wj::LoginIdentity who; // nobody logged on yet
    portal::PortalWindow w;
    follow(w, who);
    EXPECT_FALSE(offered(w));
    who = as(u"sup"_s);
    w.LoginChanged();
    EXPECT_TRUE(offered(w)) << "after a dialog log-on as the supervisor";
    who = as(u"clerk"_s);
    w.LoginChanged();
    EXPECT_FALSE(offered(w)) << "after 重新注册 as a clerk";

    who = as(u"sup"_s);
    w.LoginChanged();
    ASSERT_TRUE(offered(w));
    who = as(u"clerk"_s);
    messages.expect(u"只有系统管理员或账套主管才能建立年度账。"_s, Answer::Ok)
        .withIcon(ui::MessageService::Icon::Critical);
    w.newYearAction()->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(admin().accountYearExists(u"001"_s, 2027));
    EXPECT_FALSE(offered(w)) << "withdrawn once refused";
}

// A failure says what to do about it; the driver's words go to the log only.
// A column of the current year the new year's table cannot take refuses the
// command naming the table, and nothing is registered.
TEST_P(PortalWindowTest, AFailedNewYearSaysWhyInTheOperatorsWords)
{
    portal::PortalWindow w;
    const wj::LoginIdentity sup = as(u"sup"_s);
    follow(w, sup);
    ASSERT_TRUE(offered(w));

    ASSERT_TRUE(cur.execute(u"ALTER TABLE Department ADD cwjnote varchar(20)"_s));
    messages.expect(u"从2026年度建立账套[001]的2027年度账吗？"_s, Answer::Yes);
    messages
        .expect(u"建立年度账失败：表[Department]的列[cwjnote]不能带入新年度，请与系统管理员联系。"_s,
                Answer::Ok)
        .withIcon(ui::MessageService::Icon::Critical);
    w.newYearAction()->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(admin().accountYearExists(u"001"_s, 2027));
    ASSERT_TRUE(cur.execute(u"ALTER TABLE Department DROP COLUMN cwjnote"_s));

    // The system database refuses the registration (a period of 2027 is there
    // already): the operator reads what to do, the log what the driver said.
    ASSERT_TRUE(admin().database().execute(
        u"INSERT INTO UA_period (cAcc_Id, iYear, iId, dBegin, dEnd) VALUES ('001', 2027, 1, ?, ?)"_s,
        {QDate(2027, 1, 1), QDate(2027, 1, 31)}));
    test::LogCapture log;
    messages.expect(u"从2026年度建立账套[001]的2027年度账吗？"_s, Answer::Yes);
    messages
        .expect(u"建立年度账失败：系统数据库登记账套[001]的2027年度失败，请检查服务器是否可用后重试。"_s,
                Answer::Ok)
        .withIcon(ui::MessageService::Icon::Critical);
    w.newYearAction()->trigger();
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(admin().accountYearExists(u"001"_s, 2027));
    EXPECT_TRUE(log.contains(u"wj.portal"_s, u"ua_period"_s)) << log.dump();
}

// The module mirrors only some function ids; the tree's other entries follow
// the main window's menu that holds them, and the run itself.
TEST(PortalWindowTree, EntriesTheModuleNeverMirrorsFollowTheirMenuAndTheRun)
{
    portal::PortalWindow w;
    const auto disabled = [&w](const QString& id) { return w.itemOf(id)->isDisabled(); };
    // A category open: every menu on.
    for (const QString& id : {u"WA04011"_s, u"WA04012"_s, u"WA0202"_s, u"WA0301"_s})
        w.SetMenuVisible(id, true);
    EXPECT_FALSE(disabled(u"WA00004"_s));
    EXPECT_FALSE(disabled(u"WA00010"_s));
    EXPECT_FALSE(disabled(u"WA00016"_s));
    EXPECT_FALSE(disabled(u"WA0106"_s));
    // A report window open: the tables and analyses wait, the rights setting not.
    w.SetMenuVisible(u"WA04011"_s, false);
    w.SetMenuVisible(u"WA04012"_s, false);
    EXPECT_TRUE(disabled(u"WA00004"_s));
    EXPECT_TRUE(disabled(u"WA00010"_s));
    EXPECT_TRUE(disabled(u"WA00016"_s));
    EXPECT_FALSE(disabled(u"WA0106"_s));
    w.SetMenuVisible(u"WA04011"_s, true);
    EXPECT_FALSE(disabled(u"WA00001"_s));
    EXPECT_TRUE(disabled(u"WA00019"_s));
    // 文件 → 退出: the module disables everything it mirrors.
    for (const QString& id : {u"WA04011"_s, u"WA04012"_s, u"WA0202"_s, u"WA0301"_s})
        w.SetMenuVisible(id, false);
    for (const QString& id : {u"WA00001"_s, u"WA00008"_s, u"WA00010"_s, u"WA00011"_s, u"WA00019"_s, u"WA0106"_s})
        EXPECT_TRUE(disabled(id)) << id.toStdString();
}

// Each table and analysis entry names what its id opens: the table's name, or
// the analysis list's text of the kind the id opens.
TEST(PortalWindowTree, EachTableAndAnalysisEntryNamesWhatItsIdOpens)
{
    portal::PortalWindow w;
    const QStringList kinds = reports::analysisListTexts();
    QSet<QString> tables;
    QSet<QString> analyses;
    for (QTreeWidgetItemIterator it(w.findChild<QTreeWidget*>(u"tvwMenu"_s)); *it; ++it) {
        const QString id = (*it)->data(0, Qt::UserRole).toString();
        const QString text = (*it)->text(0);
        if (const auto table = shell::Dispatcher::fixedTableOf(id)) {
            EXPECT_EQ(text, table->name) << id.toStdString();
            tables.insert(id);
        } else if (const auto kind = shell::Dispatcher::analysisKindOf(id)) {
            EXPECT_EQ(text, kinds.value(*kind)) << id.toStdString();
            analyses.insert(id);
        }
    }
    EXPECT_EQ(tables.size(), 10);
    EXPECT_EQ(analyses.size(), 9);
}

// The entry that copies persons between categories carries the name of the
// main window's command its id runs (人员信息复制, whose window is 人员表结构复制).
TEST(PortalWindowTree, ThePersonCopyEntryNamesTheCommandItRuns)
{
    portal::PortalWindow w;
    const QString menu = shell::Dispatcher::menuOfFunction(u"WA0107"_s);
    QString command;
    shell::forEachMenuEntry(shell::menuBarLayout(), [&](const shell::MenuEntry& e) {
        if (e.name == menu)
            command = shell::resString(e.textNumber);
    });
    command = command.section(u'(', 0, 0).trimmed();
    ASSERT_EQ(command, u"人员信息复制"_s);
    QString entry;
    for (QTreeWidgetItemIterator it(w.findChild<QTreeWidget*>(u"tvwMenu"_s)); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == u"WA0107"_s)
            entry = (*it)->text(0);
    EXPECT_EQ(entry, command);
}

WJ_INSTANTIATE_DB_TEST(PortalWindowTest);

} // namespace
