/*
 * Checks what a PortalLogin does against a system database: who gets in and with which error,
 * which tasks may run side by side, whether a run still lives, and the parameters and periods of
 * an account year. A successful login registers its run in UA_Task, and a task it begins adds a
 * row to UA_TaskLog under the same cTaskId, so many tests count these tables as well as asking the
 * object. Ending the login, or logging in again on the same object, takes the run's rows away.
 * Whether a run is alive is decided by the lock it holds, not by its row.
 */
#include "platform/db/suiterecordset.h"
#include "platform/portal/runguard.h"
#include "testsupport/portalfixture.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::portal::PortalLogin;

namespace {

class LoginTest : public wj::test::PortalTest
{
};

TEST_P(LoginTest, SuccessfulLoginAnswersWhoWhereAndWhen)
{
    // Given only a workstation, loginAt logs clerk into account 001, year 2024, on 2024-03-15; the
    // expectations below spell this out, and the other tests build on it.
    auto login = loginAt(u"PC-A"_s);
    ASSERT_TRUE(login->isLoggedIn());
    EXPECT_EQ(login->ErrNum(), 0);
    EXPECT_EQ(login->AccId(), u"001"_s);
    EXPECT_EQ(login->AccName(), u"测试单位"_s);
    EXPECT_EQ(login->AccYear(), u"2024"_s);
    EXPECT_EQ(login->UserId(), u"clerk"_s);
    EXPECT_EQ(login->UserName(), u"用户clerk"_s);
    EXPECT_EQ(login->LoginDate(), QDate(2024, 3, 15));
    // Derived from the login date: 2024-03-15 falls in period 3.
    EXPECT_EQ(login->LoginPeriod(), 3);
    EXPECT_EQ(login->ServerName(), server());
    EXPECT_EQ(login->Subsystem(), u"WA"_s);
    // The clerk's password is not empty, so an empty answer means that the login does not hand it
    // back.
    EXPECT_TRUE(login->Password().isEmpty());
    EXPECT_TRUE(login->SysDatabase().isOpen());
    // Other objects open the system database by this name, as the notebook tests do, so it has to
    // be the very connection the login itself uses.
    EXPECT_EQ(login->SysDatabase().connection(), login->SysDatabaseName());
    EXPECT_FALSE(login->IsAccMaster());

    // The account database is a place of its own per account year.
    wj::db::SuiteDatabase account;
    ASSERT_TRUE(account.open(login->ConnectString())) << account.lastError().toStdString();
    ASSERT_TRUE(account.execute(u"CREATE TABLE probe (x integer)"_s));
    auto other = loginAt(u"PC-B"_s, u"sup"_s, u"2025"_s);
    EXPECT_TRUE(other->IsAccMaster());
    EXPECT_NE(other->ConnectString(), login->ConnectString());
    wj::db::SuiteDatabase nextYear;
    ASSERT_TRUE(nextYear.open(other->ConnectString()));
    // The probe table was created in the 2024 database; finding it here would mean that both years
    // share one.
    EXPECT_FALSE(nextYear.tableExists(u"probe"_s));
}

TEST_P(LoginTest, RefusedLoginsSayWhyAndLeaveNothingBehind)
{
    struct Case
    {
        // Names the case in the trace when an expectation inside the loop fails.
        const char* what;
        QString account, year, user, password, date;
        int errNum;
    };
    // Each row spoils one thing, so the number shows which check refused it. 2025 exists but is
    // not granted to the clerk, which gives NotGranted, while 2030 does not exist at all, which
    // gives NoAccountYear even for sup. Likewise 2025-01-01 is a real day outside 2024, but
    // 2024-02-30 is no day and counts as bad input.
    const QList<Case> cases = {
        {"wrong password", u"001"_s, u"2024"_s, u"clerk"_s, u"not-it"_s, u"2024-03-15"_s, PortalLogin::BadCredentials},
        {"unknown user", u"001"_s, u"2024"_s, u"nobody"_s, u"not-it"_s, u"2024-03-15"_s, PortalLogin::BadCredentials},
        {"disabled user", u"001"_s, u"2024"_s, u"gone"_s, u"gone-pw"_s, u"2024-03-15"_s, PortalLogin::UserDisabled},
        {"year not granted", u"001"_s, u"2025"_s, u"clerk"_s, u"clerk-pw"_s, u"2025-03-15"_s, PortalLogin::NotGranted},
        {"account not granted", u"002"_s, u"2024"_s, u"clerk"_s, u"clerk-pw"_s, u"2024-03-15"_s,
         PortalLogin::NotGranted},
        {"no such year", u"001"_s, u"2030"_s, u"sup"_s, u"sup-pw"_s, u"2030-03-15"_s, PortalLogin::NoAccountYear},
        {"date outside the year", u"001"_s, u"2024"_s, u"clerk"_s, u"clerk-pw"_s, u"2025-01-01"_s,
         PortalLogin::DateOutsideYear},
        {"no such day", u"001"_s, u"2024"_s, u"clerk"_s, u"clerk-pw"_s, u"2024-02-30"_s, PortalLogin::BadInput},
        {"two-digit year", u"001"_s, u"24"_s, u"clerk"_s, u"clerk-pw"_s, u"2024-03-15"_s, PortalLogin::BadInput},
        {"quote in account", u"0'1"_s, u"2024"_s, u"clerk"_s, u"clerk-pw"_s, u"2024-03-15"_s, PortalLogin::BadInput},
        {"no user", u"001"_s, u"2024"_s, u""_s, u"x"_s, u"2024-03-15"_s, PortalLogin::BadInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that nothing read below can stem from an earlier attempt.
        PortalLogin login;
        EXPECT_FALSE(login.Login(u"WA"_s, c.account, c.year, c.user, c.password, c.date, server()));
        EXPECT_FALSE(login.isLoggedIn());
        EXPECT_EQ(login.ErrNum(), c.errNum) << login.ErrText().toStdString();
        EXPECT_FALSE(login.ErrText().isEmpty());
        // This works only while every case has a password: QString::contains answers true for an
        // empty string, so a row without one would fail here whatever the text says.
        EXPECT_FALSE(login.ErrText().contains(c.password));
        EXPECT_TRUE(login.AccId().isEmpty());
        EXPECT_TRUE(login.ConnectString().isEmpty());
    }
    // A refused login registers no run.
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_Task"_s), 0);

    // A wrong password and an unknown operator read the same.
    PortalLogin wrong, unknown;
    wrong.Login(u"WA"_s, u"001"_s, u"2024"_s, u"clerk"_s, u"guess"_s, u"2024-03-15"_s, server());
    unknown.Login(u"WA"_s, u"001"_s, u"2024"_s, u"clerk2"_s, u"guess"_s, u"2024-03-15"_s, server());
    EXPECT_EQ(wrong.ErrText(), unknown.ErrText());
    EXPECT_EQ(wrong.ErrNum(), unknown.ErrNum());

    // A folder without a system database is refused, and nothing is created there.
    wj::test::TempDir empty;
    PortalLogin nowhere;
    EXPECT_FALSE(nowhere.Login(u"WA"_s, u"001"_s, u"2024"_s, u"clerk"_s, u"clerk-pw"_s, u"2024-03-15"_s,
                               empty.path()));
    EXPECT_EQ(nowhere.ErrNum(), PortalLogin::NoServer);
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

TEST_P(LoginTest, OnlyAHashOfThePasswordIsStored)
{
    const QString hash = admin()
                             .database()
                             .scalar(u"SELECT cPwdHash FROM UA_User WHERE cUser_Id = 'clerk'"_s)
                             .valueOr()
                             .toString();
    // The stored text begins with the name of the hash algorithm.
    EXPECT_TRUE(hash.startsWith(u"$argon2id$"_s)) << hash.toStdString();
    EXPECT_FALSE(hash.contains(passwordOf(u"clerk"_s)));
    // Two operators with one password get different salts.
    ASSERT_TRUE(admin().createUser(u"twin"_s, u"双胞胎"_s, passwordOf(u"clerk"_s)));
    EXPECT_NE(admin()
                  .database()
                  .scalar(u"SELECT cPwdHash FROM UA_User WHERE cUser_Id = 'twin'"_s)
                  .valueOr()
                  .toString(),
              hash);

    // Blanks and characters outside ASCII have to survive unchanged from setPassword to Login, and
    // the old password has to stop working at once.
    ASSERT_TRUE(admin().setPassword(u"clerk"_s, u"新密码 with blanks"_s));
    PortalLogin login;
    EXPECT_FALSE(login.Login(u"WA"_s, u"001"_s, u"2024"_s, u"clerk"_s, passwordOf(u"clerk"_s), u"2024-03-15"_s,
                             server()));
    // The operator id is matched without regard to case, and a month without its leading zero is
    // accepted. UserId() then answers with the stored spelling, not the typed one.
    EXPECT_TRUE(login.Login(u"WA"_s, u"001"_s, u"2024"_s, u"CLERK"_s, u"新密码 with blanks"_s, u"2024-3-15"_s,
                            server()))
        << login.ErrText().toStdString();
    EXPECT_EQ(login.UserId(), u"clerk"_s);

    // An empty password is a password like any other.
    ASSERT_TRUE(admin().createUser(u"demo"_s, u"演示"_s, {}));
    ASSERT_TRUE(admin().grantAccountYear(u"demo"_s, u"001"_s, 2024));
    PortalLogin demo;
    // A single blank must not be trimmed down to the empty password, or this login would succeed.
    EXPECT_FALSE(demo.Login(u"WA"_s, u"001"_s, u"2024"_s, u"demo"_s, u" "_s, u"2024-03-15"_s, server()));
    // Only the password is empty, so this is an ordinary login; the dialog is for a call in which
    // all six fields are empty.
    EXPECT_TRUE(demo.Login(u"WA"_s, u"001"_s, u"2024"_s, u"demo"_s, {}, u"2024-03-15"_s, server()))
        << demo.ErrText().toStdString();
}

TEST_P(LoginTest, RefusedReloginKeepsTheCurrentLoginAndASuccessfulOneEndsIt)
{
    auto login = loginAt(u"PC-A"_s);
    ASSERT_TRUE(login->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    // The attempt fails on the password, and the run that was there before goes on with its task
    // still registered.
    EXPECT_FALSE(login->Login(u"WA"_s, u"001"_s, u"2025"_s, u"sup"_s, u"wrong"_s, u"2025-01-02"_s, server()));
    EXPECT_TRUE(login->isLoggedIn());
    EXPECT_EQ(login->AccYear(), u"2024"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_TaskLog WHERE cFunction_Id = 'WA0302'"_s), 1);

    ASSERT_TRUE(login->Login(u"WA"_s, u"001"_s, u"2025"_s, u"sup"_s, u"sup-pw"_s, u"2025-01-02"_s, server()))
        << login->ErrText().toStdString();
    EXPECT_EQ(login->AccYear(), u"2025"_s);
    EXPECT_EQ(login->LoginPeriod(), 1);
    // The new login ended the old run together with its task: UA_Task holds one row, the new
    // run's, and not two.
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_TaskLog"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_Task"_s), 1);
}

TEST_P(LoginTest, SixEmptyFieldsGoThroughTheLoginDialog)
{
    int shown = 0;
    bool cancel = false;
    QString typedYear = u"2024"_s;
    // The callback plays the operator: it logs in on the same object with the fields filled in, so
    // the outer call ends with the state that this inner call left. Because it captures by
    // reference, changing cancel or typedYear later in the test changes what the next dialog does.
    PortalLogin::setLoginDialog([&](PortalLogin& login, const QString& subsystem) {
        ++shown;
        if (cancel)
            return false;
        return login.Login(subsystem, u"001"_s, typedYear, u"sup"_s, u"sup-pw"_s, typedYear + u"-06-30"_s, server());
    });
    // The dialog belongs to the class and would outlast this test, while the callback refers to
    // locals of the test. A destructor clears it even when an ASSERT returns early, and since it
    // is declared after those locals it runs before they are gone.
    struct Restore
    {
        ~Restore() { PortalLogin::setLoginDialog({}); }
    } restore;

    PortalLogin login;
    login.setWorkstation(u"PC-A"_s);
    ASSERT_TRUE(login.Login(u"WA"_s, {}, {}, {}, {}, {}, {})) << login.ErrText().toStdString();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(login.ErrNum(), 0);
    // The callback logs in on the last of June, so the period is 6.
    EXPECT_EQ(login.LoginPeriod(), 6);

    // The operator confirms the same account, year and operator: success, marked 100.
    EXPECT_TRUE(login.Login(u"WA"_s, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(login.ErrNum(), PortalLogin::KeptOrCancelled);

    // A different year is a real change of login, so the number is 0 this time and not the mark
    // for a kept one.
    typedYear = u"2025"_s;
    EXPECT_TRUE(login.Login(u"WA"_s, {}, {}, {}, {}, {}, {}));
    EXPECT_EQ(login.ErrNum(), 0);
    EXPECT_EQ(login.AccYear(), u"2025"_s);

    // Cancelled: failure marked 100, the current login untouched.
    cancel = true;
    EXPECT_FALSE(login.Login(u"WA"_s, {}, {}, {}, {}, {}, {}));
    // The same number marks a kept login and a cancelled one; only the return value tells them
    // apart, so a caller has to read both.
    EXPECT_EQ(login.ErrNum(), PortalLogin::KeptOrCancelled);
    EXPECT_TRUE(login.isLoggedIn());
    EXPECT_EQ(login.AccYear(), u"2025"_s);
}

TEST_P(LoginTest, LoginAsReusesAnAuthenticatedOperator)
{
    auto first = loginAt(u"PC-A"_s, u"sup"_s);
    PortalLogin second;
    // No password is passed: the operator comes from the first login, while subsystem, account,
    // year and date are given anew.
    ASSERT_TRUE(second.LoginAs(*first, u"DP"_s, u"001"_s, u"2025"_s, u"2025-12-01"_s)) << second.ErrText().toStdString();
    EXPECT_EQ(second.UserId(), u"sup"_s);
    EXPECT_EQ(second.Subsystem(), u"DP"_s);
    EXPECT_EQ(second.LoginPeriod(), 12);
    ASSERT_TRUE(second.ExitLogin());
    EXPECT_FALSE(second.isLoggedIn());

    // A login object may move itself to another year on its own authentication.
    ASSERT_TRUE(first->LoginAs(*first, u"WA"_s, u"001"_s, u"2025"_s, u"2025-01-05"_s)) << first->ErrText().toStdString();
    // Source and target are one object here, so the operator and the server have to be carried
    // over before the old login is cleared, or both would come out empty.
    EXPECT_EQ(first->UserId(), u"sup"_s);
    EXPECT_EQ(first->AccYear(), u"2025"_s);
    EXPECT_EQ(first->ServerName(), server());

    // Grants still apply, and a disabled operator is still refused.
    auto clerk = loginAt(u"PC-A"_s);
    EXPECT_FALSE(second.LoginAs(*clerk, u"DP"_s, u"001"_s, u"2025"_s, u"2025-12-01"_s));
    EXPECT_EQ(second.ErrNum(), PortalLogin::NotGranted);
    // The clerk is disabled after logging in. 2024 is granted, so only a fresh look at the
    // operator's state can refuse the call; what the source login knew is out of date.
    ASSERT_TRUE(admin().setUserDisabled(u"clerk"_s, true));
    EXPECT_FALSE(second.LoginAs(*clerk, u"DP"_s, u"001"_s, u"2024"_s, u"2024-12-01"_s));
    EXPECT_EQ(second.ErrNum(), PortalLogin::UserDisabled);
    PortalLogin nobody;
    // A login object that never logged in has no operator to lend.
    EXPECT_FALSE(second.LoginAs(nobody, u"DP"_s, u"001"_s, u"2024"_s, u"2024-12-01"_s));
    EXPECT_EQ(second.ErrNum(), PortalLogin::NotLoggedIn);
}

// A new year names itself alone: the account's other years keep theirs, and
// one made without a name takes the name of the account's latest year.
TEST_P(LoginTest, ANewYearOfAnAccountNamesOnlyItself)
{
    // Without a condition on the year this renames every existing year of 001, so 2024 and 2025
    // start out with the same name.
    ASSERT_TRUE(admin().database().execute(u"UPDATE UA_Account SET cAcc_Name = '华东分公司' WHERE cAcc_Id = '001'"_s));
    ASSERT_TRUE(admin().createAccountYear(u"001"_s, u"新名称"_s, 2027)) << admin().lastError().toStdString();
    // 2026 is created after 2027 and without a name. The latest year is then 2027, so 2026 takes
    // that name and not the one of 2025, the year just before it.
    ASSERT_TRUE(admin().createAccountYear(u"001"_s, {}, 2026)) << admin().lastError().toStdString();
    QStringList names;
    const auto rows = admin().database().rows(u"SELECT iYear, cAcc_Name FROM UA_Account ORDER BY cAcc_Id, iYear"_s);
    for (const QList<QVariant>& r : rows.valueOr())
        names << r[0].toString() + u' ' + r[1].toString();
    EXPECT_EQ(names, (QStringList{u"2024 华东分公司"_s, u"2025 华东分公司"_s, u"2026 新名称"_s, u"2027 新名称"_s,
                                  u"2024 另一单位"_s}));
    // A login takes the name of its own year: 2025 still has the old one, whatever the later years
    // are called.
    EXPECT_EQ(loginAt(u"PC-A"_s, u"sup"_s)->AccName(), u"华东分公司"_s);
}

// A system database from before the programs' operators were marked keeps its
// operators, none of them taken for a program's.
TEST_P(LoginTest, AnEarlierSystemDatabaseMarksNoOperatorAsAPrograms)
{
    wj::db::SuiteDatabase& sys = admin().database();
    ASSERT_TRUE(admin().createProgramUser(u"wjclose"_s, u"月结"_s, u"x"_s));
    // The operator was created as wjclose, so the question ignores case; an operator who does not
    // exist is answered with false.
    EXPECT_TRUE(admin().isProgramUser(u"WJCLOSE"_s));
    EXPECT_FALSE(admin().isProgramUser(u"sup"_s));
    EXPECT_FALSE(admin().isProgramUser(u"nobody"_s));
    // Rebuilds the earlier layout by hand: the program's operator goes, then the column, then the
    // record of version 3. The record has to go too, so that opening the database takes the step
    // that adds the column as still to be done.
    ASSERT_TRUE(sys.execute(u"DELETE FROM UA_User WHERE cUser_Id = 'wjclose'"_s));
    ASSERT_TRUE(sys.execute(u"ALTER TABLE UA_User DROP COLUMN bProgram"_s));
    ASSERT_TRUE(sys.execute(u"DELETE FROM wj_schema_version WHERE component = 'system' AND version = 3"_s));
    // The schema is brought up to date on opening, so the database has to be closed and opened
    // again before bProgram can be queried.
    admin().close();
    ASSERT_TRUE(admin().open(server())) << admin().lastError().toStdString();
    // The four are clerk, sup, boss and gone; each of them gets 0 in the new column.
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_User WHERE bProgram = 0"_s), 4);
    EXPECT_FALSE(admin().isProgramUser(u"sup"_s));
    loginAt(u"PC-A"_s, u"sup"_s);
}

// TEST_P only describes the tests; without an instantiation none of them would run.
WJ_INSTANTIATE_DB_TEST(LoginTest);

// Tests of what a logged-in run may do: begin and end tasks, exclude other runs, and read and
// write the account year's parameters.
class TaskTest : public wj::test::PortalTest
{
protected:
    // Counts over all runs and account years, so an answer of 1 means that the function is
    // registered once in the whole system database.
    int running(const QString& functionId)
    {
        return count(u"SELECT count(*) FROM UA_TaskLog WHERE cFunction_Id = ?"_s, {functionId});
    }
};

TEST_P(TaskTest, ModeOneAnswersTheRightAndRegistersNothing)
{
    auto clerk = loginAt(u"PC-A"_s);
    auto boss = loginAt(u"PC-B"_s, u"boss"_s);
    auto sup = loginAt(u"PC-C"_s, u"sup"_s);
    struct Case
    {
        PortalLogin* who;
        QString function;
        bool granted;
    } cases[] = {
        {clerk.get(), u"WA0302"_s, true},
        {clerk.get(), u"WA0303"_s, false},
        {boss.get(), u"WA0303"_s, true},
        {sup.get(), u"WA0114"_s, true},
    };
    // The clerk holds the right to WA0302 but not to WA0303, so one login gives both answers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who->UserId().toStdString() + " " + c.function.toStdString());
        EXPECT_EQ(c.who->Task(PortalLogin::TaskRight, c.function), c.granted);
        EXPECT_EQ(c.who->ErrNum(), c.granted ? 0 : int(PortalLogin::NoRight));
    }
    // Asking for a right leaves no row, so there is nothing to end afterwards.
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_TaskLog"_s), 0);
    EXPECT_TRUE(boss->IsAccMaster());

    PortalLogin out;
    EXPECT_FALSE(out.Task(PortalLogin::TaskRight, u"WA0302"_s));
    EXPECT_EQ(out.ErrNum(), PortalLogin::NotLoggedIn);
}

TEST_P(TaskTest, AFunctionRunsOnceInAnAccountYearAndTheRefusalNamesTheHolder)
{
    auto a = loginAt(u"PC-A"_s);
    auto b = loginAt(u"PC-B"_s);
    ASSERT_TRUE(a->Task(PortalLogin::TaskBegin, u"WA0302"_s)) << a->ErrText().toStdString();

    // On another workstation: the text names the holder's workstation, not the asker's.
    EXPECT_FALSE(b->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    EXPECT_EQ(b->ErrNum(), PortalLogin::TaskConflict);
    EXPECT_TRUE(b->ErrText().contains(u"PC-A"_s)) << b->ErrText().toStdString();
    EXPECT_FALSE(b->ErrText().contains(u"PC-B"_s));

    // In the same run, as from a second window: the text names this workstation.
    EXPECT_FALSE(a->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    EXPECT_TRUE(a->ErrText().contains(u"PC-A"_s));
    // Neither b's attempt nor a's own second one added a row. Begins are not counted up, which is
    // why a single TaskEnd below is enough and a second one fails.
    EXPECT_EQ(running(u"WA0302"_s), 1);

    // Another account year is another matter.
    auto nextYear = loginAt(u"PC-B"_s, u"sup"_s, u"2025"_s);
    // The refusal applies within one account year: the same function runs in 2024 and 2025 at
    // once.
    EXPECT_TRUE(nextYear->Task(PortalLogin::TaskBegin, u"WA0302"_s)) << nextYear->ErrText().toStdString();

    // Only the holder releases it; then anyone may take it.
    EXPECT_FALSE(b->Task(PortalLogin::TaskEnd, u"WA0302"_s));
    // Both logins belong to the clerk, so the holder of a task is the run and not the operator.
    EXPECT_EQ(b->ErrNum(), PortalLogin::TaskNotRunning);
    EXPECT_TRUE(a->Task(PortalLogin::TaskEnd, u"WA0302"_s));
    EXPECT_FALSE(a->Task(PortalLogin::TaskEnd, u"WA0302"_s));
    EXPECT_TRUE(b->Task(PortalLogin::TaskBegin, u"WA0302"_s)) << b->ErrText().toStdString();
}

TEST_P(TaskTest, ClosingExcludesEveryPayrollChangeBothWays)
{
    auto a = loginAt(u"PC-A"_s);
    auto b = loginAt(u"PC-B"_s, u"sup"_s);
    ASSERT_TRUE(a->Task(PortalLogin::TaskBegin, u"WA0302"_s));

    // The function asked for is WA0111, but the text has to name the one that stands in the way,
    // WA0302, and where it runs.
    EXPECT_FALSE(b->Task(PortalLogin::TaskBegin, u"WA0111"_s));
    EXPECT_EQ(b->ErrNum(), PortalLogin::TaskConflict);
    EXPECT_TRUE(b->ErrText().contains(u"WA0302"_s));
    EXPECT_TRUE(b->ErrText().contains(u"PC-A"_s));
    // Functions outside the list run side by side.
    EXPECT_TRUE(b->Task(PortalLogin::TaskBegin, u"WA04011"_s)) << b->ErrText().toStdString();

    // WA0302 has to be released before WA0111 can begin; b keeps WA04011, which the end of this
    // test relies on.
    ASSERT_TRUE(a->Task(PortalLogin::TaskEnd, u"WA0302"_s));
    ASSERT_TRUE(b->Task(PortalLogin::TaskBegin, u"WA0111"_s)) << b->ErrText().toStdString();
    // The same rule from the other side: now WA0111 is held and each of these functions is
    // refused, WA0302 among them.
    for (const QString& changer : {u"WA0301"_s, u"WA0302"_s, u"WA0001"_s, u"WA0113"_s, u"WA0108"_s}) {
        SCOPED_TRACE(changer.toStdString());
        EXPECT_FALSE(a->Task(PortalLogin::TaskBegin, changer));
        EXPECT_TRUE(a->ErrText().contains(u"WA0111"_s));
    }

    // A pair added later counts in both directions.
    ASSERT_TRUE(admin().addConflict(u"WA04011"_s, u"WA04012"_s));
    // b began WA04011 before the pair existed, so a new pair also counts against tasks that are
    // already running.
    EXPECT_FALSE(a->Task(PortalLogin::TaskBegin, u"WA04012"_s));
    ASSERT_TRUE(b->Task(PortalLogin::TaskEnd, u"WA04011"_s));
    // The roles are swapped with the pair entered only once, as WA04011 and WA04012, so one entry
    // has to serve both orders.
    ASSERT_TRUE(a->Task(PortalLogin::TaskBegin, u"WA04012"_s));
    EXPECT_FALSE(b->Task(PortalLogin::TaskBegin, u"WA04011"_s));
}

TEST_P(TaskTest, NamedLocksAreTasksWithoutARight)
{
    auto a = loginAt(u"PC-A"_s, u"clerk"_s);
    auto b = loginAt(u"PC-B"_s, u"boss"_s);
    // Asked as a right the name is refused, yet beginning it succeeds: a named lock needs no
    // grant, only that no other run holds it.
    EXPECT_FALSE(a->Task(PortalLogin::TaskRight, u"SYSLOCK11"_s));
    ASSERT_TRUE(a->Task(PortalLogin::TaskBegin, u"SYSLOCK11"_s));
    EXPECT_FALSE(b->Task(PortalLogin::TaskBegin, u"SYSLOCK11"_s));
    // Releasing a lock one does not hold changes nothing.
    EXPECT_FALSE(b->Task(PortalLogin::TaskEnd, u"SYSLOCK11"_s));
    EXPECT_EQ(running(u"SYSLOCK11"_s), 1);
    ASSERT_TRUE(a->Task(PortalLogin::TaskEnd, u"SYSLOCK11"_s));
    EXPECT_TRUE(b->Task(PortalLogin::TaskBegin, u"SYSLOCK11"_s));
}

TEST_P(TaskTest, ExitLoginReleasesEverythingOfTheRun)
{
    auto a = loginAt(u"PC-A"_s);
    auto b = loginAt(u"PC-B"_s);
    ASSERT_TRUE(a->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    ASSERT_TRUE(a->Task(PortalLogin::TaskBegin, u"SYSLOCK11"_s));
    ASSERT_TRUE(b->Task(PortalLogin::TaskBegin, u"WA0301"_s));

    // The module closes the login's system database before it shuts the login down.
    a->SysDatabase().close();
    // The handle was closed just before, so ExitLogin has to reach the system database without
    // relying on it; otherwise the run's rows would stay and block the functions it held.
    ASSERT_TRUE(a->ExitLogin());
    EXPECT_FALSE(a->isLoggedIn());
    EXPECT_FALSE(a->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    EXPECT_EQ(a->ErrNum(), PortalLogin::NotLoggedIn);
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_Task WHERE cStation = 'PC-A'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_TaskLog WHERE cStation = 'PC-A'"_s), 0);
    // Only the rows of a's run are gone: b can take both of its tasks, while b's own WA0301 is
    // still registered.
    EXPECT_TRUE(b->Task(PortalLogin::TaskBegin, u"WA0302"_s)) << b->ErrText().toStdString();
    EXPECT_TRUE(b->Task(PortalLogin::TaskBegin, u"SYSLOCK11"_s));
    EXPECT_EQ(running(u"WA0301"_s), 1);
}

TEST_P(TaskTest, TwoRunsOnOneWorkstationAreKeptApart)
{
    auto first = loginAt(u"PC-A"_s);
    auto second = loginAt(u"pc-a"_s);
    // pc-a and PC-A are one workstation, so the run tag is what separates the two runs.
    ASSERT_NE(first->runTag(), second->runTag());
    ASSERT_TRUE(first->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    EXPECT_FALSE(second->Task(PortalLogin::TaskBegin, u"WA0302"_s));
    // The text names this computer, so the module shows its own "quit the other function" message.
    EXPECT_TRUE(second->ErrText().contains(u"PC-A"_s, Qt::CaseInsensitive));

    // A third login on the same computer takes nothing from the two live runs.
    auto third = loginAt(u"PC-A"_s);
    // lower() brings both spellings together: first, second and third make 3 rows. Fewer would
    // mean that the third login had taken a live run for a dead one.
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_Task WHERE lower(cStation) = 'pc-a'"_s), 3);
    EXPECT_EQ(running(u"WA0302"_s), 1);
    EXPECT_FALSE(third->Task(PortalLogin::TaskBegin, u"WA0302"_s));
}

// What a run that was killed leaves behind: its rows, and on SQLite its lock
// file, which no process holds any more. Whichever workstation it ran on, the
// next task registration or login removes it, and leaves live runs alone.
TEST_P(TaskTest, ATaskRegistrationOrALoginClearsEveryWorkstationsDeadRunsAndOnlyThose)
{
    auto live = loginAt(u"PC-A"_s);
    ASSERT_TRUE(live->Task(PortalLogin::TaskBegin, u"WA0303"_s));
    // Logged in before the dead rows are written, so its own login cannot be what removes them;
    // that is left to its first Task call.
    auto other = loginAt(u"PC-C"_s);

    const auto where = wj::portal::ServerLocation::parse(server());
    ASSERT_TRUE(where);
    // On PostgreSQL a backend that is alive but holds no run lock stands for a dead run.
    const QVariant deadKey = isSqlite() ? QVariant() : db().scalar(u"SELECT pg_backend_pid()"_s).valueOr();
    // Writes what a killed run leaves behind: its UA_Task row, one UA_TaskLog row for the function
    // it was running and, on SQLite, its lock file.
    const auto leaveDeadRun = [&](const QString& taskId, const QString& station, const QString& function) {
        auto& sys = admin().database();
        ASSERT_TRUE(sys.execute(
            u"INSERT INTO UA_Task (cTaskId, cAcc_Id, iYear, cSub_Id, cUser_Id, cStation, cRunTag, dStarted, iLockKey) "
            "VALUES (?, '001', 2024, 'WA', 'clerk', ?, 'killed', ?, ?)"_s,
            {taskId, station, QDateTime::currentDateTime(), deadKey}));
        ASSERT_TRUE(sys.execute(u"INSERT INTO UA_TaskLog (cTaskId, cFunction_Id, cStation, dStarted) VALUES (?, ?, ?, ?)"_s,
                                {taskId, function, station, QDateTime::currentDateTime()}));
        if (isSqlite()) {
            // The folder is made first because opening a file for writing does not create it. The
            // file is merely there: nothing locks it, and the QFile closes it at the end of the
            // block.
            QDir().mkpath(where->runLockFolder());
            QFile stale(wj::portal::RunGuard::lockFilePath(*where, taskId));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        }
    };
    leaveDeadRun(u"deadA"_s, u"PC-A"_s, u"WA0302"_s);
    leaveDeadRun(u"deadB"_s, u"PC-B"_s, u"WA0301"_s);

    // deadA still has a row for WA0302, so this can succeed only if dead runs are cleared before
    // conflicts are looked for. Neither dead run belongs to PC-C, the workstation that asks.
    EXPECT_TRUE(other->Task(PortalLogin::TaskBegin, u"WA0302"_s)) << other->ErrText().toStdString();
    for (const QString& dead : {u"deadA"_s, u"deadB"_s}) {
        EXPECT_EQ(count(u"SELECT count(*) FROM UA_Task WHERE cTaskId = ?"_s, {dead}), 0);
        EXPECT_EQ(count(u"SELECT count(*) FROM UA_TaskLog WHERE cTaskId = ?"_s, {dead}), 0);
        if (isSqlite())
            EXPECT_FALSE(QFile::exists(wj::portal::RunGuard::lockFilePath(*where, dead)));
    }
    EXPECT_TRUE(other->Task(PortalLogin::TaskBegin, u"WA0301"_s)) << other->ErrText().toStdString();

    // The live run keeps its task.
    EXPECT_EQ(running(u"WA0303"_s), 1);
    // Refused because the run on PC-A really holds WA0303; had the clearing taken live runs too,
    // this would succeed.
    EXPECT_FALSE(other->Task(PortalLogin::TaskBegin, u"WA0303"_s));

    // A login elsewhere clears them as well.
    leaveDeadRun(u"deadC"_s, u"PC-B"_s, u"WA0304"_s);
    // No task is begun after this login, so it alone has to remove the row, although that was left
    // by PC-B and the login is on PC-D.
    auto again = loginAt(u"PC-D"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM UA_Task WHERE cTaskId = 'deadC'"_s), 0);
    EXPECT_EQ(running(u"WA0303"_s), 1);
}

// Whether a run that left rows in the module's tables still runs: the payroll
// tables' registrations ask by workstation and run tag.
TEST_P(TaskTest, RunIsLiveAsksTheRunsLockNotItsRow)
{
    auto mine = loginAt(u"PC-A"_s);
    auto other = loginAt(u"PC-B"_s);
    EXPECT_TRUE(mine->RunIsLive(u"PC-A"_s, mine->runTag()));
    // The workstation is compared without regard to case, the tag has to belong to it.
    EXPECT_TRUE(mine->RunIsLive(u"pc-b"_s, other->runTag()));
    EXPECT_FALSE(mine->RunIsLive(u"PC-A"_s, other->runTag())) << "the tag belongs to another workstation";

    // A row whose run holds no lock any more, and a run that logged off.
    const QVariant deadKey = isSqlite() ? QVariant() : db().scalar(u"SELECT pg_backend_pid()"_s).valueOr();
    // No lock file is made for this run, so on SQLite a missing file has to count as dead, just as
    // an unlocked one does.
    ASSERT_TRUE(admin().database().execute(
        u"INSERT INTO UA_Task (cTaskId, cAcc_Id, iYear, cSub_Id, cUser_Id, cStation, cRunTag, dStarted, iLockKey) "
        "VALUES ('deadC', '001', 2024, 'WA', 'clerk', 'PC-C', 'killed', ?, ?)"_s,
        {QDateTime::currentDateTime(), deadKey}));
    EXPECT_FALSE(mine->RunIsLive(u"PC-C"_s, u"killed"_s));
    // Read while the run still exists, to ask about it after the login has ended.
    const QString otherTag = other->runTag();
    ASSERT_TRUE(other->ExitLogin());
    EXPECT_FALSE(mine->RunIsLive(u"PC-B"_s, otherTag));
    // Asked by workstation and tag or by id, the answer is the same, also from a
    // login that has ended its own run.
    EXPECT_TRUE(mine->RunIsLive(mine->RunId()));
    EXPECT_FALSE(mine->RunIsLive(u"deadC"_s));
    // The question is about somebody else's run, so the asker does not need to be logged in.
    EXPECT_TRUE(other->RunIsLive(u"PC-A"_s, mine->runTag()));
    EXPECT_FALSE(other->RunIsLive(u"PC-C"_s, u"killed"_s));

    // A run the system database cannot tell of counts as live either way.
    auto& sys = admin().database();
    // With the table away the lookup fails instead of finding nothing. Both questions were
    // answered with false above and now have to give true: taking a failed lookup for a dead run
    // could cost a live run its rows.
    ASSERT_TRUE(sys.execute(u"ALTER TABLE UA_Task RENAME TO UA_Task_away"_s));
    EXPECT_TRUE(mine->RunIsLive(u"PC-C"_s, u"killed"_s));
    EXPECT_TRUE(mine->RunIsLive(u"deadC"_s));
    // The table gets its name back before the test ends, while a login still has its run
    // registered in it.
    ASSERT_TRUE(sys.execute(u"ALTER TABLE UA_Task_away RENAME TO UA_Task"_s));
}

// The module asks the system database some questions itself; these are its statements.
TEST_P(TaskTest, TheModulesOwnQueriesReadTheRegistry)
{
    auto a = loginAt(u"PC-A"_s);
    auto b = loginAt(u"PC-B"_s, u"boss"_s);
    ASSERT_TRUE(b->Task(PortalLogin::TaskBegin, u"WA0301"_s));
    auto& sys = a->SysDatabase();

    // Asks whether another workstation has a payroll task running in the account year. The columns
    // are spelled with varying case, which works because unquoted names ignore case on both
    // databases.
    const QString inUseElsewhere =
        u"SELECT * FROM UA_Task INNER JOIN UA_TaskLog ON UA_TaskLog.cTaskId=UA_Task.cTaskId WHERE cAcc_id=? "
        "AND iYear=? AND UA_Task.cSub_id='WA' AND UA_TaskLog.cStation<>?"_s;
    EXPECT_TRUE(sys.exists(inUseElsewhere, {u"001"_s, 2024, u"PC-A"_s}).valueOr(false))
        << sys.lastError().toStdString();
    // The run on PC-A has a UA_Task row but has begun no task, so the inner join drops it and PC-B
    // finds nobody else at work.
    EXPECT_FALSE(sys.exists(inUseElsewhere, {u"001"_s, 2024, u"PC-B"_s}).valueOr(false));
    EXPECT_FALSE(sys.exists(inUseElsewhere, {u"001"_s, 2025, u"PC-A"_s}).valueOr(false));

    // A manager is either the account year's cAcc_Master or an operator with the Admin entry in
    // UA_HoldAuth. The placeholders are positional, so the same account, year and operator are
    // bound twice, once for each half of the UNION.
    const QString accManager =
        u"SELECT cAcc_Master AS AccManager FROM UA_Account WHERE cAcc_Id = ? AND iYear = ? AND cAcc_Master = ? "
        "UNION SELECT cUser_Id AS AccManager FROM UA_HoldAuth WHERE cAcc_Id = ? AND iYear = ? "
        "AND cAuth_Id = 'Admin' AND cUser_Id = ?"_s;
    for (const auto& [user, manager] : {std::pair{u"sup"_s, true}, {u"boss"_s, true}, {u"clerk"_s, false}}) {
        EXPECT_EQ(sys.exists(accManager, {u"001"_s, 2024, user, u"001"_s, 2024, user}).valueOr(false),
                  manager)
            << user.toStdString();
    }

    // Logging in is enough for a row here. sup has not logged in during this test, so the second
    // question finds none.
    EXPECT_TRUE(sys.exists(u"SELECT * FROM UA_Task WHERE cUser_Id = ?"_s, {u"boss"_s}).valueOr(false));
    EXPECT_FALSE(sys.exists(u"SELECT * FROM UA_Task WHERE cUser_Id = ?"_s, {u"sup"_s}).valueOr(false));
}

TEST_P(TaskTest, ParametersRoundTripPerAccountYear)
{
    auto login = loginAt(u"PC-A"_s, u"sup"_s);
    // Defaults: business dates from the first period of the account's first year; nothing closed.
    EXPECT_EQ(login->Parameter(100), u"2024"_s);
    EXPECT_EQ(login->Parameter(101), u"1"_s);
    EXPECT_EQ(login->Parameter(202), u"0"_s);
    EXPECT_TRUE(login->Parameter(200).isEmpty());

    // Values are brought into one form on the way: 2024-3-1 is read back as 2024-03-01, and the
    // integer 2 as the text 2.
    ASSERT_TRUE(login->Parameter(200, u"2024-3-1"_s)) << login->ErrText().toStdString();
    ASSERT_TRUE(login->Parameter(202, 2));
    ASSERT_TRUE(login->Parameter(101, u"4"_s));
    ASSERT_TRUE(login->Parameter(300, u"自由文本"_s));
    // A second write has to replace the first value, not fail on it or stand beside it.
    ASSERT_TRUE(login->Parameter(300, u"改过的文本"_s));
    EXPECT_EQ(login->Parameter(200), u"2024-03-01"_s);
    EXPECT_EQ(login->Parameter(202), u"2"_s);
    EXPECT_EQ(login->Parameter(101), u"4"_s);
    EXPECT_EQ(login->Parameter(300), u"改过的文本"_s);

    // 200 and 202 are the subsystem's row, which the module's closing reversal updates directly.
    auto& sys = login->SysDatabase();
    EXPECT_EQ(sys.scalar(u"SELECT iModiPeri FROM UA_Account_sub WHERE cAcc_Id = '001' AND iYear = 2024 "
                         "AND cSub_Id = 'WA'"_s)
                  .valueOr()
                  .toInt(),
              2);
    // Changes the row past the login, from 2 to 1. Parameter(202) has to answer 1 afterwards, so
    // it may not keep a copy of what it wrote.
    ASSERT_TRUE(sys.execute(u"UPDATE UA_Account_sub SET iModiPeri = iModiPeri - 1 WHERE cAcc_Id = '001' "
                            "AND iYear = 2024 AND cSub_id = 'WA' AND iModiPeri <> 0"_s));
    EXPECT_EQ(login->Parameter(202), u"1"_s);
    // The date of parameter 200 is read from the row with iYear 9999, not from the 2024 row that
    // holds iModiPeri.
    EXPECT_EQ(sys.scalar(u"SELECT dSubSysUsed FROM UA_Account_sub WHERE cAcc_Id = '001' AND iYear = 9999 "
                         "AND cSub_Id = 'WA'"_s)
                  .valueOr()
                  .toDate(),
              QDate(2024, 3, 1));

    // Bad values are refused and change nothing.
    EXPECT_FALSE(login->Parameter(202, 13));
    // 2024 is a leap year, but its February ends on the 29th.
    EXPECT_FALSE(login->Parameter(200, u"2024-02-30"_s));
    EXPECT_EQ(login->ErrNum(), PortalLogin::BadInput);
    EXPECT_EQ(login->Parameter(202), u"1"_s);
    EXPECT_EQ(login->Parameter(200), u"2024-03-01"_s);

    // Another year of the account has parameters of its own.
    auto next = loginAt(u"PC-B"_s, u"sup"_s, u"2025"_s);
    EXPECT_TRUE(next->Parameter(300).isEmpty());
    EXPECT_EQ(next->Parameter(202), u"0"_s);

    // 10 turns account id + year into that year's connection.
    QString text = u"0012025"_s;
    // The variable serves both ways: it carries 001 and 2025 in and the connection string out, the
    // same one that a login to that year reports.
    ASSERT_TRUE(login->Parameter(10, &text)) << login->ErrText().toStdString();
    EXPECT_EQ(text, next->ConnectString());
    // Account 001 has no year 2030, so the call fails and the text stays as it was passed.
    text = u"0012030"_s;
    EXPECT_FALSE(login->Parameter(10, &text));
    EXPECT_EQ(text, u"0012030"_s);
    // A plain value gives the call nowhere to write its answer, so it is refused although the
    // account and year exist.
    EXPECT_FALSE(login->Parameter(10, QVariant(u"0012025"_s)));
}

TEST_P(TaskTest, CalendarQueryFindsThePeriodOfADate)
{
    auto login = loginAt(u"PC-A"_s, u"sup"_s);
    struct Case
    {
        QDate date;
        int period;
        QDate first, last;
    } cases[] = {
        {QDate(2024, 1, 1), 1, QDate(2024, 1, 1), QDate(2024, 1, 31)},
        {QDate(2024, 2, 29), 2, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2024, 12, 31), 12, QDate(2024, 12, 1), QDate(2024, 12, 31)},
        // Another year of the same account.
        {QDate(2025, 6, 15), 6, QDate(2025, 6, 1), QDate(2025, 6, 30)},
    };
    for (const Case& c : cases) {
        // CalendarQuery overwrites its first argument with the first day of the period and fills
        // the second with the last, so 2024-02-29 becomes 2024-02-01 and 2024-02-29. A copy is
        // passed to keep the case's own date for the message.
        QDate date = c.date, last;
        EXPECT_EQ(login->CalendarQuery(date, last), c.period) << c.date.toString().toStdString();
        EXPECT_EQ(date, c.first);
        EXPECT_EQ(last, c.last);
    }
    QDate outside(2030, 1, 1), last;
    // Periods are positive, so a negative answer marks a date that no period covers; the date
    // passed in then stays unchanged and ErrText() gives the reason.
    EXPECT_LT(login->CalendarQuery(outside, last), 0);
    EXPECT_EQ(outside, QDate(2030, 1, 1));
    EXPECT_FALSE(login->ErrText().isEmpty());
}

WJ_INSTANTIATE_DB_TEST(TaskTest);

} // namespace
