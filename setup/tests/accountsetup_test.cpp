/*
 * Exercises the logic of the payroll start wizard on a fresh demo account: reading the ledger's
 * month-end flags, offering start months and currencies, checking the start date and finishing,
 * with two kinds of failure. A test starts logged in, calls load() to build the logic over what
 * the ledger holds at that moment, and then mostly goes through checkStart() to finish() with the
 * accepted date. The logic works on the fixture's own context, category and notice recorder, so
 * its effects are read there as well as in the tables and the portal login.
 */
#include "platform/db/suiterecordset.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/portalservices.h"
#include "platform/suite/demodata.h"
#include "setup/accountsetup.h"
#include "setup/tests/categoryfixture.h"
#include "shell/accountschema.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/moduleregistries.h"
#include "shell/tests/demoaccount.h"
#include "testsupport/portalfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using Icon = wj::shell::Notifier::Icon;
using Check = AccountSetup::StartCheck;

namespace {

// A fresh demo account of 2024 (twelve calendar-month periods, the ledger's
// month-end table with nothing closed) before payroll is set up; "sup" logs
// in on the given date.
class AccountSetupTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // Returning from the base's SetUp does not stop this one, so a skipped or failed base has
        // to be noticed here before the login is tried.
        if (IsSkipped() || HasFatalFailure())
            return;
        logIn(QDate(2024, 3, 15));
        ASSERT_TRUE(wj::test::openDemoAccount(*m_login, m_account));
    }
    void TearDown() override
    {
        // The logic goes first because it was built over the services, the account and the login.
        // The login may be missing when SetUp returned early, hence the test before logging out.
        m_setup.reset();
        m_services.Terminate();
        m_account.close();
        if (m_login)
            m_login->ExitLogin();
        PortalTest::TearDown();
    }

    // May be called again inside a test to change the business date: the login object is reused
    // and ctx is rebuilt from defaults, while the open account stays. A failed ASSERT in here
    // leaves only this helper, not the calling test.
    void logIn(const QDate& date)
    {
        if (!m_login)
            m_login = std::make_unique<wj::portal::PortalLogin>();
        ASSERT_TRUE(m_login->Login(u"WA"_s, u"001"_s, u"2024"_s, u"sup"_s, passwordOf(u"sup"_s),
                                   date.toString(Qt::ISODate), server()))
            << m_login->ErrText().toStdString();
        ctx = wj::shell::LoginContext{};
        ctx.giBizYear = date.year();
        ctx.giBizMonth = date.month();
        ctx.giBizDay = date.day();
        ctx.giAccYear = 2024;
        // Period and month are both the login month, which fits because the demo account's periods
        // are calendar months.
        ctx.giPeriod = ctx.giMonth = date.month();
        ctx.gcLocalCurName = u"人民币"_s;
        ctx.gcLocalCurCode = u"RMB"_s;
    }
    // The wizard's logic as it loads, over what the ledger holds now.
    AccountSetup& load()
    {
        // The services are started anew for each load, since the login may have changed in
        // between.
        m_services.Terminate();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(m_services.Init(*m_login, m_account));
        // Replaces the logic of an earlier load(), so a reference kept from that call is no longer
        // valid. The one ctx fills both context parameters, and changes the logic makes to it are
        // seen by the test.
        m_setup = std::make_unique<AccountSetup>(m_account, ctx, ctx, grade, *m_login, m_services, notices,
                                                 registries);
        return *m_setup;
    }
    // No subsystem's seeders: '001' gets its calculation state only.
    wj::shell::ModuleRegistries registries;
    void closeLedger(const QString& column, int upTo)
    {
        // The column name is spliced in, as it cannot be bound. With upTo 4, periods 1 to 4 are
        // flagged and the later ones keep their state.
        ASSERT_TRUE(m_account.execute(u"UPDATE GL_mend SET "_s + column + u" = 1 WHERE iperiod <= ?"_s, {upTo}));
    }
    QList<int> payrollClosedPeriods()
    {
        QList<int> periods;
        // Any value other than 0 counts as closed, so -1 does as well as 1.
        const wj::db::SuiteRecordset rs =
            m_account.openRecordset(u"SELECT iperiod FROM GL_mend WHERE bflag_WA <> 0 ORDER BY iperiod"_s);
        for (const QVariantList& row : rs.rows())
            periods << row.value(0).toInt();
        return periods;
    }
    int count(const QString& sql, const QVariantList& params = {})
    {
        // A NULL and a failed query both read as 0 here.
        return m_account.scalar(sql, params).valueOr().toInt();
    }

    std::unique_ptr<wj::portal::PortalLogin> m_login;
    wj::db::SuiteDatabase m_account;
    wj::portal::PortalServices m_services;
    wj::shell::LoginContext ctx;
    wj::shell::Grade grade;
    test::Notices notices;
    // Declared last so that it is destroyed before the members it was built over.
    std::unique_ptr<AccountSetup> m_setup;
};

TEST_P(AccountSetupTest, LedgerFlagsAreReadBySubsystem)
{
    ASSERT_TRUE(m_account.execute(u"UPDATE GL_mend SET bflag = 1 WHERE iperiod IN (2, 3)"_s));
    // The flag is -1 here to pin down that closed means not zero, rather than equal to 1.
    ASSERT_TRUE(m_account.execute(u"UPDATE GL_mend SET bflag_CA = -1 WHERE iperiod = 5"_s));
    ASSERT_TRUE(m_account.execute(u"UPDATE GL_mend SET bflag_FA = 1 WHERE iperiod = 7"_s));
    ASSERT_TRUE(m_account.execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod = 12"_s));
    struct Case
    {
        QString subsystem;
        int period;
        bool closed;
    };
    // An unknown code and a code in lower case read as not closed, and so do periods 0 and 13,
    // which have no row in a ledger of twelve periods.
    const Case cases[] = {
        {u"GL"_s, 3, true},  {u"GL"_s, 4, false}, {u"CA"_s, 5, true},  {u"CA"_s, 3, false},
        {u"FA"_s, 7, true},  {u"WA"_s, 12, true}, {u"XX"_s, 3, false}, {u"gl"_s, 3, false},
        {u"GL"_s, 0, false}, {u"WA"_s, 13, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PeriodClosed(m_account, c.subsystem, c.period), c.closed)
            << c.subsystem.toStdString() << ' ' << c.period;
    // The highest flagged period counts, even with open ones below it: GL has only 2 and 3 flagged
    // and gives 3, CA has only 5 and gives 5. A code without a flag column gives 0.
    EXPECT_EQ(LastClosedPeriod(m_account, u"GL"_s), 3);
    EXPECT_EQ(LastClosedPeriod(m_account, u"CA"_s), 5);
    EXPECT_EQ(LastClosedPeriod(m_account, u"WA"_s), 12);
    EXPECT_EQ(LastClosedPeriod(m_account, u"XX"_s), 0);

    // A period without its row is not closed.
    ASSERT_TRUE(m_account.execute(u"DELETE FROM GL_mend WHERE iperiod = 3"_s));
    EXPECT_FALSE(PeriodClosed(m_account, u"GL"_s, 3));
    EXPECT_EQ(LastClosedPeriod(m_account, u"GL"_s), 2);
}

TEST_P(AccountSetupTest, StartMonthsFollowTheLastPeriodClosedOrTheLoginPeriod)
{
    struct Case
    {
        const char* what;
        int glClosed;
        int caClosed;
        QDate login;
        QString first;
        QDate earliest;
    };
    // The earliest start is the later of two months: the one after the last period closed in
    // either ledger column, and the login month. Closed through 4 with a login in February gives
    // May; closed through 1 and 2 with a login in April gives April, because month 3 lies before
    // it.
    const Case cases[] = {
        {"ledger closed through 4, login in 2", 4, 0, QDate(2024, 2, 10), u" 2024-05"_s, QDate(2024, 5, 1)},
        {"cost accounting closed through 6", 0, 6, QDate(2024, 3, 15), u" 2024-07"_s, QDate(2024, 7, 1)},
        {"nothing closed", 0, 0, QDate(2024, 3, 15), u" 2024-03"_s, QDate(2024, 3, 1)},
        {"closed before the login period", 1, 2, QDate(2024, 4, 1), u" 2024-04"_s, QDate(2024, 4, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one account, so the flags of the case before are cleared first.
        ASSERT_TRUE(m_account.execute(u"UPDATE GL_mend SET bflag = 0, bflag_CA = 0"_s));
        if (c.glClosed)
            closeLedger(u"bflag"_s, c.glClosed);
        if (c.caClosed)
            closeLedger(u"bflag_CA"_s, c.caClosed);
        logIn(c.login);
        const AccountSetup& setup = load();
        EXPECT_EQ(setup.earliestStart(), c.earliest);
        // The items carry a leading blank, and checkStart is given them in that same form in the
        // tests below.
        const QStringList months = setup.monthItems();
        ASSERT_FALSE(months.isEmpty());
        EXPECT_EQ(months.first(), c.first);
        EXPECT_EQ(months.last(), u" 2024-12"_s);
        // From the first month to December there are 13 minus that month entries: a start in May
        // offers 13 - 5 = 8.
        EXPECT_EQ(months.size(), 13 - c.earliest.month());
        // The day comes from the login date even when the first month offered is a later one: a
        // login on 10 February with May as earliest start still shows 10.
        EXPECT_EQ(setup.dayText(), c.login.toString(u"dd"_s));
    }
}

TEST_P(AccountSetupTest, CurrenciesOfferTheLocalOneFirst)
{
    // The local entry is made of the name and code that logIn() puts into ctx, joined by a blank.
    EXPECT_EQ(load().currencies(), (QStringList{u"人民币 RMB"_s, u"美元 USD"_s}));
}

TEST_P(AccountSetupTest, StartDateMustBeADateFromTheEarliestStartToTheLoginDate)
{
    struct Case
    {
        QString month;
        QString day;
        Check check;
        QString dayText;
        QString notice;
    };
    const QString bad = u"日期输入不合法，请重新输入。  "_s;
    const QString ahead = u"登录日期不能超前工资管理系统启用日期,请重新登录！"_s;
    // With the login on 15 March 2024 and nothing closed, the earliest start is 1 March. 30
    // February and an empty day are no dates, and the typed day stays. 20 February and 5 January
    // 2025 are real dates outside the months offered, and the day falls back to 01. January 2025
    // also lies after the login but still gives BadDate, so the range is judged first. 1 April and
    // 16 March lie within the offered months but after the login.
    const Case cases[] = {
        {u" 2024-02"_s, u"30"_s, Check::BadDate, u"30"_s, bad},
        {u" 2024-03"_s, {}, Check::BadDate, {}, bad},
        {u" 2024-02"_s, u"20"_s, Check::BadDate, u"01"_s, bad},
        {u" 2025-01"_s, u"05"_s, Check::BadDate, u"01"_s, bad},
        {u" 2024-04"_s, u"01"_s, Check::AfterLogin, u"01"_s, ahead},
        {u" 2024-03"_s, u"16"_s, Check::AfterLogin, u"16"_s, ahead},
    };
    AccountSetup& setup = load();
    // A refused start must leave the context as it was; this copy is what it is compared with.
    const wj::shell::LoginContext before = ctx;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.month + u'-' + c.day).toStdString());
        // The recorder keeps adding to its list, so it is emptied to count the notices of one
        // call.
        notices.list.clear();
        const AccountSetup::Start start = setup.checkStart(c.month, c.day);
        EXPECT_EQ(start.check, c.check);
        EXPECT_EQ(start.dayText, c.dayText);
        ASSERT_EQ(notices.list.size(), 1);
        EXPECT_EQ(notices.list[0].text, c.notice);
        EXPECT_EQ(notices.list[0].icon, c.check == Check::BadDate ? Icon::Warning : Icon::Critical);
        EXPECT_EQ(notices.list[0].title, c.check == Check::BadDate ? u"工资管理"_s : u"工资管理系统"_s);
        EXPECT_EQ(ctx.bizDate(), before.bizDate());
        EXPECT_EQ(ctx.giMonth, before.giMonth);
    }

    notices.list.clear();
    // Cleared so that the 2024 expected below can only have been set by checkStart.
    ctx.giAccYear = 0;
    const AccountSetup::Start start = setup.checkStart(u" 2024-03"_s, u"02"_s);
    EXPECT_EQ(start.check, Check::Accepted);
    EXPECT_EQ(start.date, QDate(2024, 3, 2));
    EXPECT_TRUE(notices.list.isEmpty());
    // Accepting the start moves the business date back from the login's 15 March to 2 March.
    EXPECT_EQ(ctx.bizDate(), QDate(2024, 3, 2));
    EXPECT_EQ(ctx.giPeriod, 3);
    EXPECT_EQ(ctx.giMonth, 3);
    EXPECT_EQ(ctx.giAccYear, 2024);
}

TEST_P(AccountSetupTest, FinishWritesTheAccountSeedsTheFirstCategoryAndTellsTheSuite)
{
    struct Case
    {
        const char* what;
        bool single;
    };
    for (const Case c : {Case{"single category", true}, Case{"multiple categories", false}}) {
        SCOPED_TRACE(c.what);
        // Each case needs an account that payroll has not touched, because finishing twice in one
        // database would meet the rows of the first time. The fixture is therefore rebuilt by
        // hand, even for the first case. Only ctx is reset on the way; grade and notices keep what
        // they hold.
        TearDown();
        SetUp();
        grade.cDepLevel = u"22   "_s;
        AccountSetup& setup = load();
        const AccountSetup::Start start = setup.checkStart(u" 2024-03"_s, u"01"_s);
        ASSERT_EQ(start.check, Check::Accepted);
        AccountSetupChoice choice;
        choice.singleGrade = c.single;
        // The trailing blank is deliberate: the stored currency checked below has none.
        choice.currency = u"美元 USD "_s;
        choice.withholdTax = true;
        choice.carrySmallChange = true;
        choice.roundingUnit = 2;
        choice.psnLen = 6;
        ASSERT_TRUE(setup.finish(choice, start.date)) << notices.texts().join(u'\n').toStdString();
        EXPECT_TRUE(notices.list.isEmpty());

        // Row '000' is written in both cases and holds the wizard's choices. A row '001' joins it
        // only for a single category, which is why the row count further down is 2 or 1.
        const std::optional<wj::shell::AccountRow> account = wj::shell::readAccountRow(m_account, u"000"_s);
        ASSERT_TRUE(account);
        EXPECT_EQ(account->grade.cWjGradeName, u"原始数据"_s);
        EXPECT_EQ(account->bOnlyWjGrade, c.single);
        EXPECT_FALSE(account->bHZGrade);
        EXPECT_TRUE(account->bOpenClose);
        EXPECT_EQ(account->dStart_time, QDate(2024, 3, 1));
        EXPECT_EQ(account->grade.cMoney, u"美元 USD"_s);
        EXPECT_FALSE(account->grade.bBank);
        EXPECT_TRUE(account->grade.bMinus_tax);
        EXPECT_TRUE(account->grade.bInteger);
        EXPECT_EQ(account->grade.iInteger_DW, 2);
        EXPECT_EQ(account->grade.iPsn_len, 6);
        // The last month lies one before the start: a start in March 2024 gives month 2 of 2024.
        EXPECT_EQ(account->grade.iLastMonth, 2);
        EXPECT_EQ(account->grade.iLastYear, 2024);

        const std::optional<wj::shell::AccountRow> first = wj::shell::readAccountRow(m_account, u"001"_s);
        EXPECT_EQ(first.has_value(), c.single);
        if (first) {
            // '001' has a name of its own but takes over the settings and the start date of '000'.
            EXPECT_EQ(first->grade.cWjGradeName, u"测试单位"_s);
            EXPECT_TRUE(first->bOnlyWjGrade);
            EXPECT_EQ(first->grade.iPsn_len, 6);
            EXPECT_EQ(first->dStart_time, QDate(2024, 3, 1));
        }
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_account"_s), c.single ? 2 : 1);
        EXPECT_EQ(count(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '001'"_s), 12) << "'001' seeded either way";

        EXPECT_EQ(
            m_account
                .scalar(u"SELECT cValue FROM AccInformation WHERE cSysID = 'WA' AND cName = 'dWAStartDate'"_s)
                .valueOr()
                .toString(),
            u"2024-03-01"_s);
        // The periods before the start month become closed for payroll: a start in March closes 1
        // and 2 and leaves 3 open.
        EXPECT_EQ(payrollClosedPeriods(), (QList<int>{1, 2}));
        EXPECT_EQ(m_login->Parameter(200), u"2024-03-01"_s);
        EXPECT_EQ(m_login->Parameter(202), u"2"_s);

        // The session's own context and category have to follow the tables: work goes on in '001'
        // when it is the only category, otherwise in '000'.
        EXPECT_EQ(ctx.gbOnlyGrade, c.single);
        EXPECT_EQ(grade.cWjGradeNum, c.single ? u"001"_s : u"000"_s);
        EXPECT_EQ(grade.cMoney, u"美元 USD"_s);
        EXPECT_TRUE(grade.bMinus_tax);
        EXPECT_EQ(grade.iInteger_DW, 2);
        EXPECT_EQ(grade.iPsn_len, 6);
        EXPECT_EQ(grade.cDepLevel, u"22   "_s) << "the coding rule stays";
    }
}

TEST_P(AccountSetupTest, WithoutSmallChangeNoRoundingUnitIsStored)
{
    AccountSetup& setup = load();
    const AccountSetup::Start start = setup.checkStart(u" 2024-03"_s, u"15"_s);
    ASSERT_EQ(start.check, Check::Accepted);
    AccountSetupChoice choice;
    choice.currency = u"人民币 RMB"_s;
    // A unit is chosen while carrySmallChange keeps its default, so the 3 must not reach the
    // table: 0 is stored.
    choice.roundingUnit = 3;
    ASSERT_TRUE(setup.finish(choice, start.date));
    EXPECT_EQ(count(u"SELECT iInteger_DW FROM WA_account WHERE cWjGradeNum = '000'"_s), 0);
    EXPECT_EQ(count(u"SELECT bInteger FROM WA_account WHERE cWjGradeNum = '001'"_s), 0);
}

TEST_P(AccountSetupTest, AFailedFinishSaysSoAndWritesNothing)
{
    // Another run has set the account up meanwhile: its row is in the way.
    ASSERT_TRUE(m_account.execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName) VALUES ('000', '原始数据')"_s));
    AccountSetup& setup = load();
    const AccountSetup::Start start = setup.checkStart(u" 2024-03"_s, u"01"_s);
    // The row in the way is no reason to refuse the date; the clash comes up only in finish().
    ASSERT_EQ(start.check, Check::Accepted);
    AccountSetupChoice choice;
    choice.currency = u"人民币 RMB"_s;
    EXPECT_FALSE(setup.finish(choice, start.date));
    ASSERT_EQ(notices.list.size(), 1);
    // Only the fixed beginning is compared, since the reason that follows the colon is not pinned
    // down here.
    EXPECT_TRUE(notices.list[0].text.startsWith(u"建立工资套失败："_s)) << notices.list[0].text.toStdString();
    EXPECT_EQ(notices.list[0].icon, Icon::Critical);
    EXPECT_EQ(notices.list[0].title, u"建立工资账"_s);

    // The one row is the one inserted above, neither doubled nor removed.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account WHERE cWjGradeNum = '000'"_s), 1);
    // WA_State may exist or not after the failure; what counts is that no rows of '001' remain.
    // The table test comes first so that the count does not run against a missing table.
    EXPECT_FALSE(m_account.tableExists(u"WA_State"_s)
                 && count(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '001'"_s) > 0);
    // The account's own start date from before the attempt must still be there, not the chosen 1
    // March.
    EXPECT_EQ(m_account.scalar(u"SELECT cValue FROM AccInformation WHERE cName = 'dWAStartDate'"_s)
                  .valueOr()
                  .toString(),
              u"2024-01-01"_s);
    // The ledger, the portal login and the context must not run ahead of an account that was not
    // created.
    EXPECT_TRUE(payrollClosedPeriods().isEmpty());
    EXPECT_TRUE(m_login->Parameter(200).isEmpty());
    EXPECT_FALSE(ctx.gbOnlyGrade);
}

TEST_P(AccountSetupTest, ThePortalHearsOfTheStartOnlyOnceTheAccountIsCommitted)
{
    AccountSetup& setup = load();
    const AccountSetup::Start start = setup.checkStart(u" 2024-03"_s, u"01"_s);
    ASSERT_EQ(start.check, Check::Accepted);
    AccountSetupChoice choice;
    choice.currency = u"人民币 RMB"_s;
    // The portal's store cannot take the start: the account is made all the same.
    ASSERT_TRUE(admin().database().execute(u"DROP TABLE UA_Account_sub"_s));
    // The account is already committed when the portal is told, so finish() still returns true and
    // the trouble there becomes a warning. The account row and the closed periods checked below
    // stay.
    EXPECT_TRUE(setup.finish(choice, start.date));
    ASSERT_EQ(notices.list.size(), 1);
    EXPECT_EQ(notices.list[0].icon, Icon::Warning);
    EXPECT_EQ(notices.list[0].title, u"建立工资账"_s);
    EXPECT_FALSE(notices.list[0].text.startsWith(u"建立工资套失败："_s)) << notices.list[0].text.toStdString();
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account WHERE cWjGradeNum = '000'"_s), 1);
    EXPECT_EQ(payrollClosedPeriods(), (QList<int>{1, 2}));
}

WJ_INSTANTIATE_DB_TEST(AccountSetupTest);

// Both limits are tried from either side: 1 and 10 pass, 0 and 11 do not. Blanks around the number
// are ignored, while a null string and text that is no number are refused.
TEST(PersonNumberLength, OnlyOneToTenIsAccepted)
{
    for (const QString& text : {u"1"_s, u"6"_s, u"10"_s, u" 7 "_s})
        EXPECT_TRUE(psnLenValid(text)) << text.toStdString();
    for (const QString& text : {QString(), u"0"_s, u"-3"_s, u"11"_s, u"abc"_s})
        EXPECT_FALSE(psnLenValid(text)) << text.toStdString();
}

} // namespace
