/*
 * Checks how a payroll category is created, seeded and opened. CreateGrade picks the next number,
 * writes the account and department rows, runs the seeders registered in env.registries and then
 * opens the category, which shows in the login record, the panels and the menus. The tests compare
 * the first category, which also marks earlier ledger months, with later ones, and look for
 * leftovers when the numbers run out or a seeder fails. SeedGrade is also called alone to show
 * that seeding can be repeated. TestSeeder stands in for a subsystem and is steered by static
 * flags, which SetUp resets for each test.
 */
#include "categoryfixture.h"
#include "setup/categoryopen.h"
#include "setup/newgrade.h"
#include "setup/seeding.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;

namespace {

// A seeder of a later subsystem, as it registers at start-up: its own table, only
// the rows the category lacks; told to, it fails after writing one.
struct TestSeeder
{
    // The seeder is registered as a plain function without an object, so tests can reach it only
    // through statics. These outlive a single test and would carry a failure over into the next
    // one if they were not reset.
    static inline bool failAfterFirst = false;
    static inline bool driverFails = false;
    static inline int runs = 0;

    static wj::Status seed(wj::db::SuiteDatabase& db, const QString& grade, const SeedOptions& options)
    {
        // Counted before anything can fail, so a refused run is counted too.
        ++runs;
        if (wj::Status s =
                ensureTables(db, {wj::db::TableDef(u"WA_TestSeed"_s)
                                      .col(wj::db::ColumnDef::text(u"cWjGradeNum"_s, 3))
                                      .col(wj::db::ColumnDef::of(u"iNo"_s, wj::db::ColumnType::Int))});
            !s.ok())
            return s;
        // With tax withheld there are three rows, otherwise two. The tests read the option back
        // from that count.
        QList<QVariantList> rows = {{grade, 1}, {grade, 2}};
        if (options.withholdTax)
            rows.append({grade, 6});
        // One row is written ahead of the failure points, so that a failing run really has
        // something to undo.
        if (wj::Status s =
                insertMissingRows(db, u"WA_TestSeed"_s, {u"cWjGradeNum"_s, u"iNo"_s}, 2, rows.mid(0, 1));
            !s.ok())
            return s;
        // Two kinds of failure: this one is an error made here, without the driver, while the next
        // runs a statement on a table that does not exist and so returns the driver's own reason.
        if (failAfterFirst)
            return wj::Error{wj::ErrorKind::Refused, u"refused"_s, {}};
        if (driverFails)
            return db.execute(u"INSERT INTO WA_NoSuchSeedTable (cWjGradeNum) VALUES (?)"_s, {grade});
        // The full list contains the row already written above. A count of 3 and not 4 in the
        // tests shows that rows already present are passed over.
        return insertMissingRows(db, u"WA_TestSeed"_s, {u"cWjGradeNum"_s, u"iNo"_s}, 2, rows);
    }
};

class NewGradeTest : public CategoryTest
{
protected:
    void SetUp() override
    {
        CategoryTest::SetUp();
        TestSeeder::failAfterFirst = false;
        TestSeeder::driverFails = false;
        TestSeeder::runs = 0;
        // Registered anew for each test in the fixture's own registries. env keeps only a pointer
        // to them, so they have to live as long as env is used.
        registries.addCategorySeeder(u"test"_s, &TestSeeder::seed);
        env.registries = &registries;
    }

    // The run's registries, as the new-category path reaches them.
    wj::shell::ModuleRegistries registries;

    // The counts are keyed by lower-case table name. The account and department rows are taken
    // out, which leaves the tables that seeding fills.
    QMap<QString, int> seedRows(const QString& number)
    {
        QMap<QString, int> rows = rowsOf(number);
        rows.remove(u"wa_account"_s);
        rows.remove(u"wa_dept"_s);
        return rows;
    }
};

TEST_P(NewGradeTest, TheFirstCategoryIsOneAndClosesTheLedgersEarlierMonthsForPayroll)
{
    const NewGradeOutcome created = CreateGrade(env, u"  一厂 "_s, {u"01"_s, u"03"_s, u"0301"_s});
    // The later checks all read category 001, so the test stops here if it was not created, and
    // the notices shown to the operator explain why.
    ASSERT_EQ(created.number, u"001"_s) << notices.texts().join(u'|').toStdString();
    EXPECT_TRUE(created.opened);

    const auto row = wj::shell::readAccountRow(db(), u"001"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->grade.cWjGradeName, u"一厂"_s);
    EXPECT_EQ(row->dStart_time, QDate(2005, 3, 15)) << "starts at the business date";
    // The business date is 15 March 2005, so the last closed month is 2, and the ledger periods 1
    // and 2 are the ones flagged below.
    EXPECT_EQ(row->grade.iLastMonth, 2);
    EXPECT_EQ(row->grade.iLastYear, 2005);
    EXPECT_EQ(row->grade.cMoney, u"人民币 RMB"_s) << "copied from the account row";
    EXPECT_TRUE(row->grade.bMinus_tax);
    EXPECT_EQ(row->grade.iPsn_len, 4);
    EXPECT_TRUE(row->bOpenClose);

    const QList<int> flagged = ints(u"SELECT iperiod FROM GL_mend WHERE bflag_WA <> 0 ORDER BY iperiod"_s);
    EXPECT_EQ(flagged, (QList<int>{1, 2}));
    ASSERT_EQ(parameters.size(), 2);
    EXPECT_EQ(parameters[0].first, 200);
    // The date is passed as text without leading zeros, 2005-3-1 and not 2005-03-01. It is the
    // first of the starting month, not the business date itself.
    EXPECT_EQ(parameters[0].second.toString(), u"2005-3-1"_s);
    EXPECT_EQ(parameters[1].first, 202);
    EXPECT_EQ(parameters[1].second.toInt(), 2);

    EXPECT_EQ(
        db().openRecordset(u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = '001' ORDER BY cDept_Num"_s)
            .rows(),
        (QList<QVariantList>{{u"01"_s}, {u"03"_s}, {u"0301"_s}}));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '001'"_s), 12);
    // Rows 1, 2 and 6: the third is there only because bMinus_tax of the account row arrived as
    // withholdTax.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_TestSeed WHERE cWjGradeNum = '001'"_s), 3)
        << "the registered seeder ran with the account row's withholding";

    // Opened: the record, the companions, the main window.
    EXPECT_EQ(grade.cWjGradeNum, u"001"_s);
    EXPECT_EQ(grade.cDepLevel, u"22   "_s);
    EXPECT_TRUE(login.gbGradeOpen);
    EXPECT_TRUE(login.gbHasGrade);
    EXPECT_EQ(login.gcAccName, u"一厂"_s);
    EXPECT_EQ(login.giLastMonth, 2);
    EXPECT_TRUE(login.gbLocalCur);
    EXPECT_EQ(caption, u"工资"_s);
    EXPECT_EQ(panels.value(1), u"账套：(001)演示账套---(001)一厂"_s);
    EXPECT_EQ(panels.value(2), u"操作员： demo(账套主管)"_s);
    EXPECT_EQ(panels.value(3), u"业务日期： 2005-03-15"_s);
    EXPECT_FALSE(model.isEnabled(u"mnuNew"_s));
    // The comparison is with a filled optional, so an entry that was never mirrored fails as well
    // instead of passing for false.
    EXPECT_EQ(mirror.last(u"WA01011"_s), std::optional<bool>(false));
    EXPECT_TRUE(model.isEnabled(u"mnuClose"_s));
}

TEST_P(NewGradeTest, ALaterCategoryCopiesTheHighestRealCategoryAndLeavesTheLedger)
{
    // The new category must take its settings from 001, the only one with dollars. 998 and 999 are
    // higher but carry yen and the opposite flags, so copying from either would show in the
    // currency, the tax flag and the rounding. Counting them would also spoil the number, which
    // has to be 002.
    addAccountRow(u"001"_s, u"一厂"_s, 2, u"美元 USD"_s, false, true, 2, 6);
    addAccountRow(u"998"_s, u"汇总工资类别"_s, 2, u"日元 JPY"_s, true, false, 0, 8);
    addAccountRow(u"999"_s, u"演示"_s, 2, u"日元 JPY"_s, true, false, 0, 8);
    const NewGradeOutcome created = CreateGrade(env, u"二厂"_s, {u"02"_s});
    ASSERT_EQ(created.number, u"002"_s) << notices.texts().join(u'|').toStdString();
    const auto row = wj::shell::readAccountRow(db(), u"002"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->grade.cMoney, u"美元 USD"_s);
    EXPECT_FALSE(row->grade.bMinus_tax);
    EXPECT_TRUE(row->grade.bInteger);
    EXPECT_EQ(row->grade.iInteger_DW, 2);
    EXPECT_EQ(row->grade.iPsn_len, 6);
    // Only the first category marks ledger months and sets the parameters; with 001 already there,
    // both must stay untouched.
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_mend WHERE bflag_WA <> 0"_s), 0);
    EXPECT_TRUE(parameters.isEmpty());
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_TestSeed WHERE cWjGradeNum = '002'"_s), 2)
        << "no tax, no tax row";
    EXPECT_FALSE(login.gbLocalCur);
}

TEST_P(NewGradeTest, NothingIsWrittenOnceTheNumbersRunOut)
{
    // The next number would be 997, and that is already refused. The last number given out is
    // therefore 996, although the message speaks of 999.
    addAccountRow(u"996"_s, u"最后"_s);
    const QMap<QString, int> before = rowsOf(u"997"_s);
    const NewGradeOutcome created = CreateGrade(env, u"多余"_s, {u"01"_s});
    EXPECT_TRUE(created.number.isEmpty());
    ASSERT_EQ(notices.list.size(), 1);
    EXPECT_EQ(notices.list[0].text, u"999套工资已建满！ 不能再创建新的工资类别。"_s);
    EXPECT_EQ(notices.list[0].title, u"建立工资类别"_s);
    EXPECT_EQ(notices.list[0].icon, wj::shell::Notifier::Icon::Information);
    // One row comes with the fixture and the other is 996 from above, so 2 means that nothing was
    // added.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account"_s), 2);
    EXPECT_EQ(rowsOf(u"997"_s), before);
    EXPECT_FALSE(login.gbGradeOpen);
}

TEST_P(NewGradeTest, SeedingTwiceAddsNothing)
{
    ASSERT_EQ(CreateGrade(env, u"一厂"_s, {u"01"_s}).number, u"001"_s);
    const QMap<QString, int> seeded = seedRows(u"001"_s);
    ASSERT_EQ(seeded.value(u"wa_state"_s), 12);
    ASSERT_EQ(seeded.value(u"wa_testseed"_s), 3);
    QString error;
    // The options match those of the first seeding, with tax withheld. Otherwise the two runs
    // would ask for different rows and equal counts would prove less.
    ASSERT_OK(SeedGrade(db(), registries, u"001"_s, {true, true}));
    EXPECT_EQ(seedRows(u"001"_s), seeded);
    // One run comes from CreateGrade and one from the direct call. The seeder did run again, so
    // the equal counts are owed to its skipping of existing rows.
    EXPECT_EQ(TestSeeder::runs, 2) << "each registered seeder runs once per seeding";
}

TEST_P(NewGradeTest, ASeederRunsOnlyFromTheRegistriesItWasRegisteredInAndOnceUnderItsName)
{
    // Another run's registries, without the test seeder: seeding through them
    // writes the calculation state and nothing of the seeder.
    const wj::shell::ModuleRegistries other;
    ASSERT_OK(SeedGrade(db(), other, u"001"_s, {true, true}));
    EXPECT_EQ(TestSeeder::runs, 0);
    EXPECT_EQ(seedRows(u"001"_s).value(u"wa_state"_s), 12);
    // The seeder creates its table itself, so the missing table shows that it was not even
    // started.
    EXPECT_FALSE(db().tableExists(u"WA_TestSeed"_s));

    // Registered again under its name, the seeder keeps one place and runs once.
    registries.addCategorySeeder(
        u"other"_s, [](wj::db::SuiteDatabase&, const QString&, const SeedOptions&) { return wj::Status{}; });
    // The second registration comes after "other", yet "test" keeps its first place in the names.
    // A second entry would show in the names and as a run count of 2.
    registries.addCategorySeeder(u"test"_s, &TestSeeder::seed);
    EXPECT_EQ(registries.categorySeederNames(), (QStringList{u"test"_s, u"other"_s}));
    ASSERT_OK(SeedGrade(db(), registries, u"001"_s, {true, true}));
    EXPECT_EQ(TestSeeder::runs, 1);
    EXPECT_EQ(seedRows(u"001"_s).value(u"wa_testseed"_s), 3);
    EXPECT_TRUE(other.categorySeederNames().isEmpty());
}

TEST_P(NewGradeTest, AFailingSeederLeavesNoCategoryBehind)
{
    TestSeeder::failAfterFirst = true;
    const NewGradeOutcome created = CreateGrade(env, u"一厂"_s, {u"01"_s});
    EXPECT_TRUE(created.number.isEmpty());
    EXPECT_EQ(notices.texts(), QStringList{categoryFailureText()});
    // What remains is the fixture's own account row. The seeder fails after the other rows of the
    // category may have been written, so creation has to be undone as a whole, ledger flags
    // included.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_Dept"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_State"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_mend WHERE bflag_WA <> 0"_s), 0);
    // These are values held by the test and not by the database, so no rollback could clear them.
    // They stay empty only if nothing is set before seeding has succeeded.
    EXPECT_TRUE(parameters.isEmpty());
    EXPECT_FALSE(login.gbGradeOpen);
    EXPECT_FALSE(login.gbHasGrade);
    // A transaction left open would swallow whatever the program writes next.
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(NewGradeTest, ADatabaseFailureIsLoggedWithTheDriversReasonWhileTheOperatorReadsTheModulesMessage)
{
    TestSeeder::driverFails = true;
    // Set up before CreateGrade, since the failure is logged during that call.
    wj::test::LogCapture log;
    const NewGradeOutcome created = CreateGrade(env, u"一厂"_s, {u"01"_s});
    EXPECT_TRUE(created.number.isEmpty());
    EXPECT_EQ(notices.texts(), QStringList{categoryFailureText()});
    // The operator gets the general text alone, while the table name from the driver's message
    // goes to the log. Letter case is ignored because a database may report the name folded.
    EXPECT_FALSE(notices.texts().join(u' ').contains(u"WA_NoSuchSeedTable"_s, Qt::CaseInsensitive));
    // The subsystem's line names what failed and carries the driver's words.
    EXPECT_TRUE(log.contains(u"wj.setup"_s, u"new category 001"_s)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.setup"_s, u"test"_s)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.setup"_s, u"WA_NoSuchSeedTable"_s)) << log.dump();
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account"_s), 1);
}

TEST_P(NewGradeTest, WizardTextsAndLedgerCheck)
{
    EXPECT_EQ(startDateQuestion(login), u"是否以 2005-03-15 为当前工资类别的启用日期？  "_s);
    EXPECT_TRUE(hasDepartments(db()));
    EXPECT_FALSE(payrollClosedInLedger(db(), 3));
    // Any value other than 0 counts as closed, here -1, and only for the period asked about: 4
    // stays open.
    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = -1 WHERE iperiod = 3"_s));
    EXPECT_TRUE(payrollClosedInLedger(db(), 3));
    EXPECT_FALSE(payrollClosedInLedger(db(), 4));
    ASSERT_TRUE(db().execute(u"DELETE FROM Department"_s));
    EXPECT_FALSE(hasDepartments(db()));
}

WJ_INSTANTIATE_DB_TEST(NewGradeTest);

} // namespace
