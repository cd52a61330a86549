/*
 * Checks what the portal services answer once they are initialized from a suite login, and how the
 * form manager proxy records menu calls. The database tests share one fixture, which logs in as
 * sup and opens the account database. Each test then creates the tables it needs, calls Init and
 * compares the answers with literal values. Some tables are created after Init on purpose, to show
 * that those answers are read at the time of the call. Tests about other operators log in a second
 * time from another workstation name and use a local services object. The proxy test at the end
 * needs no database and works on plain Qt objects.
 */
#include "platform/portal/formmanagerproxy.h"
#include "platform/portal/portalservices.h"
#include "platform/suite/demodata.h"
#include "testsupport/portalfixture.h"

#include <QDomDocument>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::portal::PortalServices;

namespace {

// Holds the login, the account database opened from it and the services under test. The tests call
// Init themselves, because several of them must first change the database or expect Init to fail.
class ServicesTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // A skip or a fatal assertion in the base SetUp returns from that function only, so it has
        // to be asked for here. Without the check, the login below would run without a prepared
        // database.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_login = loginAt(u"PC-A"_s, u"sup"_s);
        ASSERT_TRUE(m_account.open(m_login->ConnectString())) << m_account.lastError().toStdString();
    }
    // Runs after a failed or skipped SetUp too, so each call here must cope with members that were
    // never opened or initialized. The services end first, then the account database closes, and
    // the login from which both were set up goes last.
    void TearDown() override
    {
        m_services.Terminate();
        m_account.close();
        m_login.reset();
        PortalTest::TearDown();
    }

    // The suite's currency table as the account database holds it; idec is optional.
    void makeCurrencies()
    {
        using wj::db::ColumnDef;
        using wj::db::ColumnType;
        // An assertion that fails in this helper leaves the helper only, and the calling test goes
        // on.
        ASSERT_TRUE(m_account.createTable(wj::db::TableDef(u"foreigncurrency"_s)
                                              .col(ColumnDef::of(u"i_id"_s, ColumnType::Int))
                                              .col(ColumnDef::text(u"cexch_name"_s, 40))
                                              .col(ColumnDef::text(u"cexch_code"_s, 8))
                                              .col(ColumnDef::of(u"iotherused"_s, ColumnType::Int))
                                              .col(ColumnDef::of(u"bcal"_s, ColumnType::Flag))
                                              .col(ColumnDef::of(u"idec"_s, ColumnType::Int))));
        const QVariant none;
        // The rows cover the special cases: 人民币 has iotherused -1 and is the local currency, 日元
        // has bcal 0, Dollar alone has its own idec, and 港币 has a trailing blank and Null in the
        // three optional columns. The ids are out of sequence, so that a list sorted by i_id
        // differs from the order of insertion.
        const QList<QVariantList> rows = {
            {3, u"人民币"_s, u"RMB"_s, -1, 1, none},
            {2, u"日元"_s, u"JPY"_s, 0, 0, none},
            {1, u"Dollar"_s, u"USD"_s, 0, 1, 4},
            {4, u"港币 "_s, u"HKD"_s, none, none, none},
        };
        for (const QVariantList& r : rows)
            ASSERT_TRUE(m_account.execute(u"INSERT INTO foreigncurrency (i_id, cexch_name, cexch_code, iotherused, "
                                          "bcal, idec) VALUES (?, ?, ?, ?, ?, ?)"_s,
                                          r))
                << m_account.lastError().toStdString();
    }

    std::unique_ptr<wj::portal::PortalLogin> m_login;
    wj::db::SuiteDatabase m_account;
    PortalServices m_services;
};

TEST_P(ServicesTest, CalendarHasTheTwelvePeriodsOfTheAccountYear)
{
    ASSERT_TRUE(m_services.Init(*m_login, m_account)) << m_services.ErrText().toStdString();
    const auto calendar = m_services.Calendar();
    ASSERT_EQ(calendar.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(calendar[i].period, i + 1);
        EXPECT_EQ(calendar[i].begin, QDate(2024, i + 1, 1));
        // The last day is found by going to the first of the next month and one day back: for i =
        // 1, 2024-02-01 becomes 2024-03-01 and then 2024-02-29.
        EXPECT_EQ(calendar[i].end, QDate(2024, i + 1, 1).addMonths(1).addDays(-1));
        // The month is padded to two digits, so i = 2 gives "2024.03".
        EXPECT_EQ(calendar[i].text, u"2024.%1"_s.arg(i + 1, 2, 10, QChar(u'0')));
    }
    // A literal leap day, which does not depend on the date arithmetic used in the loop.
    EXPECT_EQ(calendar[1].end, QDate(2024, 2, 29));

    // Both ends of a period belong to it, as 2024-02-29 and 2024-03-01 show. A date outside the
    // account year answers 0, which is no period number because periods count from 1.
    struct Case
    {
        QDate date;
        int period;
    } cases[] = {
        {QDate(2024, 1, 1), 1},  {QDate(2024, 2, 29), 2}, {QDate(2024, 3, 1), 3},
        {QDate(2024, 12, 31), 12}, {QDate(2023, 12, 31), 0}, {QDate(2025, 1, 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_services.PeriodOfDate(c.date), c.period) << c.date.toString().toStdString();
}

TEST_P(ServicesTest, DateTextsAreCheckedAndParsed)
{
    ASSERT_TRUE(m_services.Init(*m_login, m_account));
    // A date needs a four-digit year and the same separator twice: "-", "/" or ".". Month and day
    // may have one digit, and blanks around the text are ignored. The day must exist, so 2024-2-29
    // passes and 2023-2-29 does not. An empty QDate stands for a refused text.
    struct Case
    {
        QString text;
        QDate date;
    } cases[] = {
        {u"2024-2-29"_s, QDate(2024, 2, 29)},
        {u"2024/12/31"_s, QDate(2024, 12, 31)},
        {u"2024.1.5"_s, QDate(2024, 1, 5)},
        {u" 1990-07-01 "_s, QDate(1990, 7, 1)},
        {u"2023-2-29"_s, {}},
        {u"2024-02-30"_s, {}},
        {u"2024-13-01"_s, {}},
        {u"2024-1/5"_s, {}},
        {u"24-1-5"_s, {}},
        {u""_s, {}},
        {u"明天"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // One expected date serves both checks, since a default QDate is invalid: the text must be
        // refused here and parse to that same empty date below.
        EXPECT_EQ(m_services.IsValidDate(c.text), c.date.isValid());
        EXPECT_EQ(m_services.ParseDate(c.text), c.date);
    }
}

TEST_P(ServicesTest, CurrenciesComeFromTheAccountDatabase)
{
    makeCurrencies();
    ASSERT_TRUE(m_services.Init(*m_login, m_account));
    // Names are matched without regard to letter case or outer blanks, and the answer carries the
    // trimmed name as stored, so " DOLLAR" gives "Dollar". A Null idec means 5 decimals and a Null
    // bcal means multiply. A currency that is not found has these same defaults and empty texts,
    // so found is what tells the two apart.
    struct Case
    {
        QString asked;
        bool found;
        QString name, code;
        bool multiply;
        int decimals;
        bool local;
    } cases[] = {
        {u"Dollar"_s, true, u"Dollar"_s, u"USD"_s, true, 4, false},
        {u" DOLLAR"_s, true, u"Dollar"_s, u"USD"_s, true, 4, false},
        {u"日元"_s, true, u"日元"_s, u"JPY"_s, false, 5, false},
        {u"人民币"_s, true, u"人民币"_s, u"RMB"_s, true, 5, true},
        {u"港币"_s, true, u"港币"_s, u"HKD"_s, true, 5, false},
        {u"欧元"_s, false, {}, {}, true, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        const auto cur = m_services.GetCurrency(c.asked);
        EXPECT_EQ(cur.found, c.found);
        EXPECT_EQ(cur.CurName, c.name);
        EXPECT_EQ(cur.CurCode, c.code);
        EXPECT_EQ(cur.RateMultiply, c.multiply);
        EXPECT_EQ(cur.RateDecimals, c.decimals);
        EXPECT_EQ(cur.IsLocal, c.local);
    }
    // The list runs by i_id (1, 2, 4) and leaves out the local currency, id 3. Its entries join
    // the trimmed name and the code with one blank.
    EXPECT_EQ(m_services.FillCurrencyList(), (QStringList{u"Dollar USD"_s, u"日元 JPY"_s, u"港币 HKD"_s}));
}

TEST_P(ServicesTest, ExchangeRatesAndTheRateSettingComeFromTheAccountDatabase)
{
    ASSERT_TRUE(m_services.Init(*m_login, m_account));
    // Without the table or the setting: no rate, rates are the module's own.
    EXPECT_EQ(m_services.ExchangeRate(u"Dollar"_s, 2, 3), 0);
    // Neither the missing table nor the missing setting is an error; both have a default answer.
    EXPECT_FALSE(m_services.AccSettings().RateFromPortal);
    ASSERT_TRUE(m_account.createTable(wj::db::TableDef(u"exch"_s)
                                          .col(wj::db::ColumnDef::text(u"cexch_name"_s, 40))
                                          .col(wj::db::ColumnDef::of(u"itype"_s, wj::db::ColumnType::Int))
                                          .col(wj::db::ColumnDef::of(u"iperiod"_s, wj::db::ColumnType::Int))
                                          .col(wj::db::ColumnDef::of(u"nflat"_s, wj::db::ColumnType::Double))));
    // Two rates for the same currency and month, which differ in itype alone, so the lookup below
    // must respect the type: 2 gives 7.25, where 1 would give 7.5.
    ASSERT_TRUE(m_account.execute(u"INSERT INTO exch (cexch_name, itype, iperiod, nflat) VALUES ('Dollar', 2, 3, 7.25), ('Dollar', 1, 3, 7.5)"_s));
    EXPECT_EQ(m_services.ExchangeRate(u" dollar"_s, 2, 3), 7.25);
    // Month 4 has no row, and the rate of month 3 is not carried over.
    EXPECT_EQ(m_services.ExchangeRate(u"Dollar"_s, 2, 4), 0);
    // This table appears after Init, and no second Init follows. The setting is still seen below,
    // so AccSettings reads it when called.
    ASSERT_TRUE(m_account.createTable(wj::db::TableDef(u"AccInformation"_s)
                                          .col(wj::db::ColumnDef::text(u"cSysID"_s, 10))
                                          .col(wj::db::ColumnDef::text(u"cName"_s, 60))
                                          .col(wj::db::ColumnDef::text(u"cValue"_s, 200))));
    ASSERT_TRUE(m_account.execute(u"INSERT INTO AccInformation (cSysID, cName, cValue) VALUES ('GL', 'bRateFromPortal', '1')"_s));
    EXPECT_TRUE(m_services.AccSettings().RateFromPortal);
}

TEST_P(ServicesTest, UserRightsCarryTheSupervisorFlag)
{
    ASSERT_TRUE(m_services.Init(*m_login, m_account));
    auto rights = m_services.UserRights();
    EXPECT_TRUE(rights.isAccountSupervisor);
    EXPECT_TRUE(rights.has(u"WA0111"_s));

    auto clerkLogin = loginAt(u"PC-B"_s);
    PortalServices clerk;
    // Init without an account database is enough for the questions about rights.
    ASSERT_TRUE(clerk.Init(*clerkLogin)) << clerk.ErrText().toStdString();
    rights = clerk.UserRights();
    EXPECT_FALSE(rights.isAccountSupervisor);
    // The whole list is compared, so an extra right fails the test as well as a missing one, and
    // so does another order.
    EXPECT_EQ(rights.rights, (QStringList{u"WA0111"_s, u"WA0301"_s, u"WA0302"_s}));
    EXPECT_FALSE(rights.has(u"WA0303"_s));

    auto bossLogin = loginAt(u"PC-C"_s, u"boss"_s);
    PortalServices boss;
    // This overload takes the parts of a login one by one instead of the login object, and must
    // recognize the supervisor just the same.
    ASSERT_TRUE(boss.Init(u"WA"_s, bossLogin->SysDatabase(), m_account, bossLogin->AccId(), 2024,
                          bossLogin->UserId(), bossLogin->LoginDate(), {}));
    EXPECT_TRUE(boss.UserRights().isAccountSupervisor);

    // Terminated, it answers nothing.
    boss.Terminate();
    EXPECT_FALSE(boss.UserRights().isAccountSupervisor);
    EXPECT_TRUE(boss.Calendar().isEmpty());
}

TEST_P(ServicesTest, AnswersTheRightsWindowAboutAnyOperatorOfTheAccount)
{
    // The lambda returns nothing because ASSERT_TRUE needs a void function. A failure is recorded
    // with the database's error text, but leaves the lambda only.
    const auto ok = [this](bool done) {
        ASSERT_TRUE(done) << admin().lastError().toStdString();
    };
    // The operators differ in one respect each: late has rights in 2025 only, elsewhere has them
    // in account 002 only, and sysop has a WA right beside a GL one. The right of late is granted
    // in small letters and still has to count as a WA right.
    ok(admin().createUser(u"late"_s, u"明年"_s, u"late-pw"_s));
    ok(admin().grantAccountYear(u"late"_s, u"001"_s, 2025));
    ok(admin().grantRights(u"late"_s, u"001"_s, 2025, {u"wa0101"_s}));
    ok(admin().createUser(u"elsewhere"_s, u"别处"_s, u"x-pw"_s));
    ok(admin().grantAccountYear(u"elsewhere"_s, u"002"_s, 2024));
    ok(admin().grantRights(u"elsewhere"_s, u"002"_s, 2024, {u"WA0301"_s}));
    ok(admin().createUser(u"sysop"_s, u"系统"_s, u"s-pw"_s));
    ok(admin().grantAccountYear(u"sysop"_s, u"001"_s, 2024));
    ok(admin().grantRights(u"sysop"_s, u"001"_s, 2024, {u"WA0106"_s, u"GL01"_s}));
    ok(admin().grantRights(u"sup"_s, u"001"_s, 2024, {u"WA0114"_s}));
    ok(admin().grantRights(u"gone"_s, u"001"_s, 2024, {u"GL0101"_s}));
    // Needed for the login of boss to account 002 near the end of the test.
    ok(admin().grantAccountYear(u"boss"_s, u"002"_s, 2024));
    // Sets the flag that the list below reports as iAdmin, so that sysop shows 1 without being an
    // account master.
    ASSERT_TRUE(admin().database().execute(u"UPDATE UA_User SET iAdmin = 1 WHERE cUser_Id = 'sysop'"_s));

    auto clerkLogin = loginAt(u"PC-B"_s);
    PortalServices clerk;
    ASSERT_TRUE(clerk.Init(*clerkLogin, m_account)) << clerk.ErrText().toStdString();
    // The operator's id is compared without regard to letter case.
    for (const QString& user : {u"sup"_s, u"SUP"_s, u"boss"_s, u"Boss"_s})
        EXPECT_TRUE(clerk.IsAccManager(user)) << user.toStdString();
    // The last name is a piece of SQL. It has to be taken as plain text that matches no operator.
    for (const QString& user : {u"clerk"_s, u"late"_s, u"nobody"_s, u"' OR '1'='1"_s})
        EXPECT_FALSE(clerk.IsAccManager(user)) << user.toStdString();

    // Each operator becomes one line of id, name, iAdmin and master mark, so a single comparison
    // covers content, order and duplicates.
    QStringList listed;
    for (const wj::portal::PortalOperator& o : clerk.OperatorsWithRights(u"WA"_s))
        listed << u"%1 %2 %3 %4"_s.arg(o.userId, o.userName)
                      .arg(o.iAdmin)
                      .arg(o.isAccountMaster ? u"master"_s : u"-"_s);
    // 'Admin' and rights of other subsystems or accounts do not count; any year does.
    EXPECT_EQ(listed, (QStringList{u"clerk 用户clerk 0 -"_s, u"late 明年 0 -"_s, u"sup 用户sup 0 master"_s,
                                   u"sysop 系统 1 -"_s}));
    // Used as an SQL pattern, W% would match the WA rights and list operators. Compared literally,
    // it matches none.
    EXPECT_TRUE(clerk.OperatorsWithRights(u"W%"_s).isEmpty()) << "the prefix is no pattern";

    EXPECT_TRUE(clerk.HasRunningTask(u"CLERK"_s)) << "its own run";
    EXPECT_TRUE(clerk.HasRunningTask(u"sup"_s)) << "the fixture's run";
    EXPECT_FALSE(clerk.HasRunningTask(u"boss"_s));
    auto bossLogin = loginAt(u"PC-C"_s, u"boss"_s, u"2024"_s, u"002"_s);
    EXPECT_TRUE(clerk.HasRunningTask(u"boss"_s)) << "a run in another account";
    // Leaving the login ends its run, so the same question turns from true to false.
    ASSERT_TRUE(bossLogin->ExitLogin());
    EXPECT_FALSE(clerk.HasRunningTask(u"boss"_s));
}

TEST_P(ServicesTest, InitNeedsALoginAndACompleteCalendar)
{
    // A login object that never logged in. Init must refuse it, stay uninitialized and leave an
    // error text.
    wj::portal::PortalLogin none;
    EXPECT_FALSE(m_services.Init(none));
    EXPECT_FALSE(m_services.isInitialized());
    EXPECT_FALSE(m_services.ErrText().isEmpty());

    // Leaves eleven of the twelve periods. Init must then fail as a whole rather than offer a
    // calendar with a gap.
    ASSERT_TRUE(admin().database().execute(u"DELETE FROM UA_period WHERE cAcc_Id = '001' AND iYear = 2024 AND iId = 7"_s));
    EXPECT_FALSE(m_services.Init(*m_login, m_account));
    EXPECT_FALSE(m_services.isInitialized());
}

TEST_P(ServicesTest, ResolvesATypedSubjectByCodeNameOrMnemonic)
{
    ASSERT_OK(wj::suite::createDemoAccount(m_account, 2024));
    // A second subject named like an existing one, and a row the suite left without flags.
    ASSERT_TRUE(m_account.execute(u"INSERT INTO Code (ccode, ccode_name, cmnemonic, igrade) VALUES "
                                  "('221107', '职工福利', 'FL2', 2), ('221108', '辞退福利', 'CTFL', 2)"_s));
    ASSERT_TRUE(m_services.Init(*m_login, m_account)) << m_services.ErrText().toStdString();

    struct Case
    {
        QString typed;
        QString code;
    };
    // An empty code means that nothing was chosen. Outer blanks are dropped, and mnemonics match
    // in either letter case, as zgfl and GZ show. A subject with others below it, such as 2211, is
    // found too; whether it is a detail subject is a separate question, asked further down.
    const Case cases[] = {
        {u"221101"_s, u"221101"_s},  {u" 221101 "_s, u"221101"_s}, {u"2211"_s, u"2211"_s},
        // 职工福利 names two subjects now: only a single name chooses.
        {u"职工福利"_s, {}},          {u"应付职工薪酬"_s, u"2211"_s}, {u"zgfl"_s, u"221102"_s},
        {u"GZ"_s, u"221101"_s},       {u"工资"_s, {}},             {u"9999"_s, {}},
        {u""_s, {}},                  {u"  "_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_services.SubjectName(c.typed, 2), c.code) << c.typed.toStdString();

    EXPECT_TRUE(m_services.IsEndSubject(u"221102"_s, 29));
    EXPECT_FALSE(m_services.IsEndSubject(u"2211"_s, 29));
    EXPECT_FALSE(m_services.IsEndSubject(u"221108"_s, 29)) << "a Null detail flag is no detail subject";
    EXPECT_FALSE(m_services.IsEndSubject(u"9999"_s, 29));

    const QList<wj::portal::PortalSubject> subjects = m_services.Subjects();
    // Stops here on an empty list, because first() below needs an element.
    ASSERT_FALSE(subjects.isEmpty());
    EXPECT_EQ(subjects.first().code, u"1001"_s);
    // Strictly rising codes also rule out duplicates. They compare as text, so 2211 comes before
    // 221101 and a parent precedes its children.
    for (qsizetype i = 1; i < subjects.size(); ++i)
        EXPECT_LT(subjects[i - 1].code, subjects[i].code);
}

// TEST_P only describes the tests; this line gives them their parameters, without which none of
// them would run.
WJ_INSTANTIATE_DB_TEST(ServicesTest);

// Calls the proxy with and without a state document and compares the record of calls, the signals
// and the document. Afterwards it asks for the active form before and after a provider is set.
TEST(FormManagerProxyTest, RecordsEveryMenuCallAndTellsThePortalWindow)
{
    wj::portal::FormManagerProxy proxy;
    QList<QPair<QString, bool>> seen;
    QObject::connect(&proxy, &wj::portal::FormManagerProxy::menuVisibleChanged,
                     [&](const QString& id, bool enabled) { seen.append({id, enabled}); });

    proxy.SetMenuVisible(u"WA0111"_s, false);
    proxy.SetMenuVisible(u"WA01011"_s, true);
    QDomDocument state;
    // This overload takes the flag before the id. It reverses the first call, so WA0111 now has
    // two records with different flags.
    proxy.SetMenuVisible(state, true, u"WA0111"_s);

    ASSERT_EQ(proxy.calls().size(), 3);
    EXPECT_EQ(proxy.calls()[0].functionId, u"WA0111"_s);
    EXPECT_FALSE(proxy.calls()[0].enabled);
    EXPECT_EQ(seen, (QList<QPair<QString, bool>>{{u"WA0111"_s, false}, {u"WA01011"_s, true}, {u"WA0111"_s, true}}));
    // The latest call counts: WA0111 was switched off first and on last.
    EXPECT_EQ(proxy.menuEnabled(u"WA0111"_s), true);
    EXPECT_EQ(proxy.menuEnabled(u"WA01011"_s), true);
    // An id that was never set has no value, which is different from being disabled.
    EXPECT_FALSE(proxy.menuEnabled(u"WA0302"_s).has_value());

    const QDomElement root = state.documentElement();
    EXPECT_EQ(root.tagName(), u"menus"_s);
    const QDomNodeList menus = root.elementsByTagName(u"menu"_s);
    // Three calls leave two entries, one for each id with its latest flag. WA01011 is among them
    // although its call had no document, so the document is filled from what the proxy has
    // recorded. The entries stand in the order of first use.
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus.at(0).toElement().attribute(u"id"_s), u"WA0111"_s);
    EXPECT_EQ(menus.at(0).toElement().attribute(u"enabled"_s), u"1"_s);
    EXPECT_EQ(menus.at(1).toElement().attribute(u"id"_s), u"WA01011"_s);

    EXPECT_EQ(proxy.getActiveForm(), nullptr);
    QObject front;
    front.setObjectName(u"frmSelectTable"_s);
    // The provider holds a reference to front, so it may be asked only while front exists.
    proxy.setActiveFormProvider([&] { return &front; });
    ASSERT_NE(proxy.getActiveForm(), nullptr);
    EXPECT_EQ(proxy.getActiveForm()->objectName(), u"frmSelectTable"_s);
}

} // namespace
