/*
 * Checks the payroll calculation on SQLite and PostgreSQL: a JSON scenario is loaded into a
 * scratch database and calculated, and the stored month, the message and the month's calculated
 * flag are compared with what is expected. LoadedScenario does the loading and keeps a failure as
 * text, which has to be found empty before its database is used. Scenarios with an expected CSV go
 * through expectScenario() in all three modes, while other tests call CalcEngine directly or
 * change the stored rows first. The CalcScenarioJson tests need no database and check how
 * unreadable scenarios are refused.
 */
#include "payroll/calcengine.h"
#include "payroll/calcscenario.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "shell/moduleregistries.h"
#include "tax/calcrule.h"
#include "testsupport/dbfixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/tablestatistics.h"
#include "testsupport/tempdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace wj::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A file that cannot be opened gives an empty array, just as an empty file does. expectScenario()
// builds on this: no .message file means the run should succeed, and no .person.csv means
// one-person mode expects the common CSV.
QByteArray readData(const QString& name)
{
    QFile f(wj::test::testData(u"payroll"_s, u"calc/"_s + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Comparisons go through std::string because gtest prints that as text when they fail.
std::string str(const QString& s)
{
    return s.toStdString();
}

const char* modeName(CalcMode m)
{
    return m == CalcMode::Month ? "month" : m == CalcMode::Person ? "person" : "check";
}

// One month of a scenario loaded into a database of its own.
class LoadedScenario
{
public:
    // A constructor has no result to return, so the first failure goes into m_error and the
    // remaining steps are skipped. After a failure the database may be closed or only partly
    // filled, hence the check of error() before anything else.
    LoadedScenario(db::Backend backend, const QString& name)
        : m_scratch(backend)
    {
        shell::ModuleRegistries registries;
        // Has to come before loadScenario(), which receives these registries along with the
        // database.
        tax::registerCalculationSchema(registries);
        QString error;
        const std::optional<CalcScenario> s = CalcScenario::fromJson(readData(name + u".json"_s), &error);
        if (!s) {
            m_error = name + u": "_s + error;
            return;
        }
        m_scenario = *s;
        // A fixed day replaces whatever the scenario carries, so no result depends on the day the
        // tests run.
        m_scenario.today = QDate(2024, 5, 20);
        if (!m_scratch.open(m_db)) {
            m_error = name + u": "_s + m_db.lastError();
            return;
        }
        if (const Status loaded = loadScenario(m_db, registries, m_scenario); !loaded.ok())
            m_error = name + u": "_s + loaded.error().text();
    }
    QString error() const { return m_error; }
    bool skipped() const { return m_scratch.mustSkip(); }
    db::SuiteDatabase& db() { return m_db; }
    const CalcScenario& scenario() const { return m_scenario; }
    // Asks the database each time, so it shows the state after the latest run. Null or a failed
    // read becomes 0 by way of valueOr() and toInt(), and so counts as not calculated.
    bool calculatedFlag()
    {
        return m_db.scalar(u"SELECT bCalBZ FROM WA_State WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                           {m_scenario.category, m_scenario.month})
                   .valueOr()
                   .toInt()
               != 0;
    }

private:
    // Declared before m_db on purpose: members are destroyed in reverse order, so the connection
    // goes first and the scratch database under it afterwards.
    wj::test::ScratchDatabase m_scratch;
    db::SuiteDatabase m_db;
    CalcScenario m_scenario;
    QString m_error;
};

class CalcScenarioTest : public ::testing::TestWithParam<db::Backend>
{
protected:
    // Skipping here keeps the test body from running at all. The probe exists only to ask whether
    // the backend can be reached; the tests open scratch databases of their own.
    void SetUp() override
    {
        wj::test::ScratchDatabase probe(GetParam());
        if (probe.mustSkip())
            GTEST_SKIP() << str(probe.unavailable());
    }

    // Runs the scenario in every mode, each on a fresh copy, against the
    // expected CSV (the failing person's own in one-person mode, when given)
    // and message.
    void expectScenario(const QString& name)
    {
        // One set of expected files serves both backends, so SQLite and PostgreSQL have to give
        // the same CSV to the last digit.
        const QString expected = QString::fromUtf8(readData(name + u".csv"_s));
        const QByteArray personCsv = readData(name + u".person.csv"_s);
        const QString message = QString::fromUtf8(readData(name + u".message"_s));
        // An empty text here means the expected file could not be read. Stopping at once gives the
        // scenario's name instead of three failed comparisons with nothing.
        ASSERT_FALSE(expected.isEmpty()) << str(name);
        for (CalcMode mode : {CalcMode::Month, CalcMode::Person, CalcMode::Check}) {
            SCOPED_TRACE(str(name) + " / " + modeName(mode));
            // Loaded anew for each mode, because a run writes its results into the month and the
            // next mode would otherwise start from calculated rows.
            LoadedScenario loaded(GetParam(), name);
            // An ASSERT leaves only this function, not the test that called it, so a caller
            // looping over several scenarios still goes on to the next one.
            ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
            const ScenarioOutcome out = runScenario(loaded.db(), loaded.scenario(), mode);
            // The message decides the expected outcome: with an empty one the run has to succeed,
            // with any text it has to fail and give exactly that text.
            EXPECT_EQ(out.ok, message.isEmpty());
            EXPECT_EQ(str(out.message), str(message));
            const QString want =
                mode == CalcMode::Person && !personCsv.isEmpty() ? QString::fromUtf8(personCsv) : expected;
            EXPECT_EQ(str(out.csv), str(want));
            // The month's flag: set by a successful month or data check, left by a failure.
            if (mode != CalcMode::Person)
                EXPECT_EQ(loaded.calculatedFlag(), out.ok);
        }
    }
};

TEST_P(CalcScenarioTest, FormulasInCalculationOrderStoreWhatTheirColumnsHold)
{
    expectScenario(u"a"_s);
}

TEST_P(CalcScenarioTest, LocalTaxIsRoundedOnceHalfAwayFromZero)
{
    expectScenario(u"b"_s);
}

TEST_P(CalcScenarioTest, SmallChangeInEveryUnit)
{
    // Every name is a scenario with files of its own and runs in three modes, so the five names
    // make fifteen separate loads.
    for (const QString name : {u"c-yuan"_s, u"c-jiao"_s, u"c-ten"_s, u"c-notcarried"_s, u"c-unit0"_s})
        expectScenario(name);
}

TEST_P(CalcScenarioTest, ForeignCurrencyTaxConvertedBackOnce)
{
    expectScenario(u"d"_s);
    expectScenario(u"d-divide"_s);
    // Dividing by 7: the tax is exactly 100.035 and 100.105.
    expectScenario(u"d-halfcent"_s);
}

TEST_P(CalcScenarioTest, FailuresLeaveTheMonthAsItWasAndSayWhy)
{
    for (const QString name : {u"e-divide"_s, u"e-unknown"_s, u"e-overflow"_s, u"e-overflow-neg"_s,
                               u"e-nobrackets"_s, u"e-norate"_s})
        expectScenario(name);
    // The engine never stores a rate.
    LoadedScenario loaded(GetParam(), u"e-norate"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    // The outcome is not looked at, since the loop above has already compared this scenario's
    // result and message. The run is repeated only to see what it leaves in the rate table,
    // because expectScenario() keeps its databases to itself.
    runScenario(loaded.db(), loaded.scenario(), CalcMode::Month);
    EXPECT_EQ(loaded.db().scalar(u"SELECT count(*) FROM WA_currency"_s).valueOr().toInt(), 0);
}

TEST_P(CalcScenarioTest, WithoutFormulasTheDefaultsAreStoredAndUsed)
{
    expectScenario(u"f"_s);
    // Loaded once more because the copies used by expectScenario() are gone, and the formula rows
    // have to be read after a successful run.
    LoadedScenario loaded(GetParam(), u"f"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    ASSERT_TRUE(runScenario(loaded.db(), loaded.scenario(), CalcMode::Month).ok);
    QStringList rows;
    db::SuiteRecordset rs = loaded.db().openRecordset(
        u"SELECT iWjItem_id, cWjItemFormula, iFormulaNum FROM WA_Formula WHERE cWjGradeNum = '001' "
        "ORDER BY iFormulaNum"_s);
    for (const auto& r : rs.rows())
        rows << r[0].toString() + u'|' + r[1].toString() + u'|' + r[2].toString();
    // Each entry is item, formula text and position, the position counting from 0. The order
    // matters: the formula of item 3 reads 应发合计, the column of item 1, and therefore stands after
    // it.
    EXPECT_EQ(rows, (QStringList{u"1|基本工资+奖金|0"_s, u"2|房租+水电费|1"_s, u"3|应发合计-扣款合计|2"_s}));
}

TEST_P(CalcScenarioTest, OnePersonTouchesNothingOfTheOthers)
{
    LoadedScenario loaded(GetParam(), u"a"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    // Taken before the run, as the reference for every line that must stay the same.
    const QString before = scenarioCsv(loaded.db(), loaded.scenario());
    // Neither a tax rule nor a progress callback is set; the run is limited to one person by the
    // argument of CalculateByFormulas().
    CalcEngine engine(loaded.db(), {u"001"_s, 5, QDate(2024, 5, 20), {}, {}});
    ASSERT_TRUE(engine.CalculateByFormulas(u"0002"_s).ok);
    const QStringList was = before.split(u'\n');
    const QStringList now = scenarioCsv(loaded.db(), loaded.scenario()).split(u'\n');
    // The loop below uses one index for both lists, so a differing number of lines has to stop the
    // test here.
    ASSERT_EQ(was.size(), now.size());
    for (qsizetype i = 0; i < was.size(); ++i) {
        // The comma belongs to the comparison: it ends the person number, so that a longer number
        // beginning with 0002 would not be taken for this person.
        if (was[i].startsWith(u"0002,"_s))
            EXPECT_EQ(str(now[i]), "0002,3350.00,0.00,3350.70,3000.00,21.75,3000.00,200.00,150.00,,0.00,1000.00,3000.00");
        else
            EXPECT_EQ(str(now[i]), str(was[i]));
    }
    EXPECT_FALSE(loaded.calculatedFlag()) << "one person does not make the month calculated";
}

// The run reads its rows to their end before it writes any on PostgreSQL: a
// write while the read is open cuts the read short there (the driver's "Query
// results lost"), and the rows after the cut stayed uncalculated. Here the
// listed persons have one row more than they are many (0002 is held twice in
// the month), which once cut off 0003. Every row is calculated, the month too,
// and nothing is logged, on either backend.
TEST_P(CalcScenarioTest, EveryRowReadIsCalculatedAndTheDriverSaysNothing)
{
    LoadedScenario loaded(GetParam(), u"a"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    db::SuiteDatabase& db = loaded.db();
    // The row is copied by way of a temporary table with the same columns in the same order, which
    // lets it go back in by SELECT * without naming them.
    ASSERT_TRUE(db.execute(u"CREATE TEMPORARY TABLE twice AS SELECT * FROM WA_WjData WHERE cPsn_Num = '0002'"_s));
    ASSERT_TRUE(db.execute(u"INSERT INTO WA_WjData SELECT * FROM twice"_s));
    // Rows of the person holding the gross pay the formulas give him.
    const auto calculated = [&db](const QString& person, const QString& gross) {
        return db
            .scalar(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = ? AND iMonth = 5 AND F_1 = ?"_s,
                    {person, gross})
            .valueOr()
            .toInt();
    };
    // Shows that no row holds the expected gross pay yet, so the counts after the run can only
    // come from the calculation.
    ASSERT_EQ(calculated(u"0002"_s, u"3350"_s) + calculated(u"0003"_s, u"2506.94"_s), 0);

    // Starts after the rows have been prepared, so that only what the two runs below log is
    // counted.
    wj::test::LogCapture log;
    CalcEngine engine(db, {u"001"_s, 5, QDate(2024, 5, 20), {}, {}});
    const CalcResult rows = engine.CalculateRows({u"0002"_s, u"0003"_s});
    EXPECT_TRUE(rows.ok) << (rows.message ? str(rows.message->text) : std::string());
    // Two persons are asked for but three rows are read: both rows of 0002 have to hold 3350, and
    // the one row of 0003, which comes after them, 2506.94.
    EXPECT_EQ(calculated(u"0002"_s, u"3350"_s), 2);
    EXPECT_EQ(calculated(u"0003"_s, u"2506.94"_s), 1);
    const ScenarioOutcome out = runScenario(db, loaded.scenario(), CalcMode::Month);
    EXPECT_TRUE(out.ok) << str(out.message);
    // 0006 was not among the persons calculated above, so this line shows that the month's run got
    // past the doubled row to the others.
    EXPECT_TRUE(out.csv.contains(u"0006,150.00,0.00,150.00,"_s)) << str(out.csv);
    EXPECT_TRUE(log.lines().isEmpty()) << log.dump();
}

TEST_P(CalcScenarioTest, ProgressGivesTheFirstHalfToFormulasAndTheSecondToTax)
{
    LoadedScenario loaded(GetParam(), u"b"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    QList<int> seen;
    // The callback records every value in the order given. It holds a reference to seen, which has
    // to outlive the engine.
    CalcEngine::Settings settings{u"001"_s, 5, QDate(2024, 5, 20), {}, [&](int v) { seen << v; }};
    settings.taxRule = taxRuleFor(loaded.db(), {u"001"_s, 5});
    ASSERT_TRUE(CalcEngine(loaded.db(), settings).CalculateByFormulas().ok);
    ASSERT_FALSE(seen.isEmpty());
    // Sorted allows the same value twice in a row but no step back. Together with the exact 50 and
    // the final 100 this fixes where the halves meet and where the run ends.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(seen.contains(50));
    EXPECT_EQ(seen.last(), 100);
}

// SQLite's month is computed and written back in blocks of rows while it is
// read: every block gets its values, and a failure in the last block leaves
// the blocks already written as they were, as one transaction.
TEST_P(CalcScenarioTest, AMonthOfSeveralBlocksIsStoredWholeOrNotAtAll)
{
    constexpr int persons = 2100; // more than two blocks
    for (const bool lastFails : {false, true}) {
        SCOPED_TRACE(lastFails ? "last person divides by 0" : "all computed");
        // The formulas set items 1 to 3, which the item list does not define; 7 and 8 are the
        // scenario's own. Only the third formula divides, so it alone can fail on 人数.
        QByteArray json = R"({"category": "001", "year": 2024, "month": 5,
            "departments": [{"code": "01", "name": "办公室"}], "personCategories": [{"id": 1, "name": "干部"}],
            "taxWithheld": false, "smallChange": false, "smallChangeUnit": 0,
            "items": [{"id": 7, "name": "基本工资", "type": "number", "length": 10, "decimals": 2, "prop": 0},
                      {"id": 8, "name": "人数", "type": "number", "length": 10, "decimals": 2, "prop": 2}],
            "formulas": [{"item": 1, "text": "基本工资"}, {"item": 2, "text": "0"}, {"item": 3, "text": "基本工资/人数"}],
            "persons": [)";
        for (int i = 1; i <= persons; ++i) {
            // Only the very last person gets 0, so the division fails when all the other rows have
            // had their turn. Anywhere earlier, the test would say less about blocks already
            // written.
            const int count = lastFails && i == persons ? 0 : 2;
            // Person 5 becomes P0005 with 基本工资 5 and 人数 2, which should give 应发合计 5 and 实发合计 2.5.
            // The preset 11.11 marks a row the calculation has not changed: 基本工资 is a whole number
            // for everyone, so no computed 应发合计 can equal it.
            json += (i > 1 ? "," : "") + QStringLiteral(R"({"number": "P%1", "name": "P%1", "dept": "01", "category": 1,
                "values": {"基本工资": %2, "人数": %3, "应发合计": "11.11"}})")
                                             .arg(i, 4, 10, QChar(u'0'))
                                             .arg(i)
                                             .arg(count)
                                             .toUtf8();
        }
        json += "]}";
        QString error;
        std::optional<CalcScenario> scenario = CalcScenario::fromJson(json, &error);
        ASSERT_TRUE(scenario) << str(error);
        scenario->today = QDate(2024, 5, 20);
        wj::test::ScratchDatabase scratch(GetParam());
        db::SuiteDatabase database;
        shell::ModuleRegistries registries;
        tax::registerCalculationSchema(registries);
        ASSERT_TRUE(scratch.open(database)) << str(database.lastError());
        const Status loaded = loadScenario(database, registries, *scenario);
        ASSERT_TRUE(loaded.ok()) << str(loaded.error().text());
        const ScenarioOutcome out = runScenario(database, *scenario, CalcMode::Month);
        EXPECT_EQ(out.ok, !lastFails);
        // The message counts the formulas from 1, so the division, last of the three, is number 3.
        EXPECT_EQ(str(out.message), lastFails ? "计算异常[第3条公式被终止]" : "");
        // 应发合计 = 基本工资 and 实发合计 = 基本工资/2 on every row, or the preset
        // 11.11 and 0 on every row.
        const auto count = [&](const QString& condition) {
            // A failed query gives -1, which equals neither the number of persons nor 0, so it
            // cannot pass for a correct count.
            return database.scalar(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 5 AND "_s + condition)
                .valueOr(-1)
                .toInt();
        };
        if (lastFails) {
            // All 2100 rows have to match, including those of the blocks computed before the
            // failure; one row kept from them would lower the count.
            EXPECT_EQ(count(u"F_1 = 11.11 AND F_3 = 0"_s), persons);
        } else {
            // Doubling F_3 avoids a division in SQL, where whole numbers could turn 5/2 into 2.
            // For person 5 the test is 2.5 * 2 = 5.
            EXPECT_EQ(count(u"F_1 = F_7 AND F_3 * 2 = F_7"_s), persons);
            EXPECT_EQ(count(u"F_1 = 11.11"_s), 0);
        }
    }
}

TEST_P(CalcScenarioTest, OverflowOfASummaryIsCheckedOverTheStoredMonth)
{
    LoadedScenario loaded(GetParam(), u"e-overflow"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    // The scenario is only loaded here, not calculated, and as stored none of its items overflows.
    EXPECT_FALSE(CalcEngine::CheckItemOverflow(loaded.db(), u"001"_s, 5));
    // Written past the engine, so the check can find it only by reading the stored rows. The value
    // is negative: too large an amount below zero is an overflow as well.
    ASSERT_TRUE(loaded.db().execute(u"UPDATE WA_WjData SET F_8 = -10000000"_s));
    const auto message = CalcEngine::CheckItemOverflow(loaded.db(), u"001"_s, 5);
    ASSERT_TRUE(message);
    EXPECT_EQ(str(message->text), "工资项目[加班费]数据溢出。\r请检查计算公式！");
}

// The scenario gives its items' ids by hand; an item added afterwards, numbered
// by the database as the item set-up does, must not be given one of them.
TEST_P(CalcScenarioTest, AnItemAddedAfterTheScenarioTakesANewId)
{
    LoadedScenario loaded(GetParam(), u"a"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    // The statement leaves out iWjItem_id, so the database numbers the row itself. On PostgreSQL,
    // inserting ids by hand does not move an identity's counter, so the load has to see to it that
    // the next number is free.
    const Result<QVariant> key = loaded.db().insertReturningKey(
        u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, iSetWjItemProp) "
        "VALUES (?, 0, 10, 2, 0)"_s,
        {u"加班费"_s}, u"iWjItem_id"_s);
    ASSERT_TRUE(key.ok()) << str(key.error().text());
    EXPECT_EQ(key->toInt(), 16);
}

// A width stored by an older set-up or by hand that the run cannot count in:
// refused as that item's overflow in every mode, the month as it was.
TEST_P(CalcScenarioTest, AStoredWidthTheRunCannotHoldIsThatItemsOverflow)
{
    for (int length : {20, 37, 100}) {
        for (CalcMode mode : {CalcMode::Month, CalcMode::Person, CalcMode::Check}) {
            SCOPED_TRACE(std::to_string(length) + " / " + modeName(mode));
            LoadedScenario loaded(GetParam(), u"b"_s);
            ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
            // Set directly in the table because a scenario cannot bring such a width in:
            // CalcScenario::fromJson() refuses number items longer than 16.
            ASSERT_TRUE(loaded.db().execute(u"UPDATE WA_WjtblSet SET iSetWjItemLenth = ? WHERE iWjItem_id = 8"_s,
                                            {length}));
            // Read after the width was changed and before the run, so any difference found later
            // comes from the run alone.
            const QString before = scenarioCsv(loaded.db(), loaded.scenario());
            const ScenarioOutcome out = runScenario(loaded.db(), loaded.scenario(), mode);
            EXPECT_FALSE(out.ok);
            EXPECT_EQ(str(out.message), "工资项目[房租]数据溢出。\r请检查计算公式！");
            EXPECT_EQ(str(out.csv), str(before));
            EXPECT_FALSE(loaded.calculatedFlag());
            // The check on its own, without a calculation, has to name the same item in the same
            // words as the failed run.
            const auto checked = CalcEngine::CheckItemOverflow(loaded.db(), u"001"_s, 5);
            ASSERT_TRUE(checked);
            EXPECT_EQ(str(checked->text), "工资项目[房租]数据溢出。\r请检查计算公式！");
        }
    }
}

// One readable scenario and, for each fault, the text that brings it in and
// the reason given: a value of the wrong type, a reference to nothing the
// scenario defines, a person twice, a width the item set-up refuses.
// The calculation after a load is planned on the rows loaded: PostgreSQL
// knows of them at once. Reckoning a fresh month at a row, it re-read the
// person file for every row of it (minutes at 20,000 persons).
using CalcScenarioPostgresTest = CalcScenarioTest;
// The alias gives this test a suite name of its own, which is instantiated for PostgreSQL alone at
// the end. The planner's row estimates have to equal the number of persons exactly; WA_WjData
// matches it too, as the single month loaded has one row per person.
TEST_P(CalcScenarioPostgresTest, TheLoadedPersonsAreAnalysed)
{
    LoadedScenario loaded(GetParam(), u"a"_s);
    ASSERT_TRUE(loaded.error().isEmpty()) << str(loaded.error());
    const double persons = double(loaded.scenario().persons.size());
    EXPECT_EQ(wj::test::reckonedRows(loaded.db(), u"WA_psn"_s), persons);
    EXPECT_EQ(wj::test::reckonedRows(loaded.db(), u"WA_WjData"_s), persons);
}

TEST(CalcScenarioJson, WrongTypesUnknownReferencesAndRefusedWidthsAreUnreadable)
{
    const QByteArray good =
        R"({"year": 2024, "month": 5, "departments": [{"code": "01", "name": "办公室"}],
            "personCategories": [{"id": 1, "name": "工人"}],
            "items": [{"id": 7, "name": "奖金", "length": 16, "decimals": 6}, {"id": 8, "name": "备注", "type": "text"}],
            "formulas": [{"item": 1, "text": "奖金"}], "tax": {"baseItem": 7},
            "persons": [{"number": "P1", "dept": "01", "category": 1, "values": {"奖金": "12.5", "备注": "x"}},
                        {"number": "P2", "dept": "01", "category": 1, "taxed": false}]})";
    QString error;
    // The unchanged text has to be readable first; otherwise a refusal below could have a cause
    // other than the replaced part.
    ASSERT_TRUE(CalcScenario::fromJson(good, &error)) << str(error);

    struct Case
    {
        const char* from;
        const char* to;
        const char* reason;
    };
    // Each reason leads from the outside in: the person or item, then the field, then what was
    // expected. The width cases show that decimals depend on length: a number item 6 long takes at
    // most 4, so 5 is refused.
    const Case cases[] = {
        {R"("P1", "dept": "01", "category": 1)", R"("P1", "dept": "01", "category": "工人")",
         "person P1: category: a whole number expected"},
        {R"("P1", "dept": "01", "category": 1)", R"("P1", "dept": "01", "category": 1.5)",
         "person P1: category: a whole number expected"},
        {R"("taxed": false)", R"("taxed": 0)", "person P2: taxed: true or false expected"},
        {R"("month": 5)", R"("month": "5")", "month: a whole number expected"},
        {R"("奖金": "12.5")", R"("奖金": true)", "person P1: values: 奖金: a number or null expected"},
        {R"("奖金": "12.5")", R"("奖金": "12,5")", "person P1: values: 奖金: not a number"},
        {R"("备注": "x")", R"("备注": 3)", "person P1: values: 备注: a text or null expected"},
        {R"("备注": "x")", R"("加班": 3)", "person P1: values: no item 加班"},
        {R"("P2", "dept": "01")", R"("P2", "dept": "02")", "person P2: dept 02 is not among the departments"},
        {R"("P2", "dept": "01", "category": 1)", R"("P2", "dept": "01", "category": 2)",
         "person P2: category 2 is not among the personCategories"},
        {R"("number": "P2")", R"("number": "P1")", "person P1: number given twice"},
        {R"({"item": 1,)", R"({"item": 9,)", "formulas: item 9 is not among the items"},
        {R"("baseItem": 7)", R"("baseItem": 9)", "tax.baseItem 9 is not among the items"},
        {R"("id": 8, "name": "备注")", R"("id": 7, "name": "备注")", "item 备注: id 7 or name given twice"},
        {R"("length": 16, "decimals": 6)", R"("length": 37, "decimals": 2)",
         "item 奖金: length 37: a number item is 2 to 16 long"},
        {R"("length": 16, "decimals": 6)", R"("length": 17, "decimals": 2)",
         "item 奖金: length 17: a number item is 2 to 16 long"},
        {R"("length": 16, "decimals": 6)", R"("length": 6, "decimals": 5)", "item 奖金: decimals 5: 0 to 4 at length 6"},
        {R"("type": "text")", R"("type": "text", "length": 21)", "item 备注: length 21: a text item is 1 to 20 long"},
        {R"("type": "text")", R"("type": "date")", "item 备注: type is number or text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        QByteArray bad = good;
        // If the text were not found, nothing would be replaced and the readable scenario would be
        // tried again.
        ASSERT_TRUE(bad.contains(c.from));
        // replace() changes every occurrence, so each search text is long enough to fit one place
        // only. "P2" with its key, for instance, turns the second person into another P1.
        bad.replace(c.from, c.to);
        // Emptied so that the reason of the case before cannot be mistaken for this one's.
        error.clear();
        EXPECT_FALSE(CalcScenario::fromJson(bad, &error));
        EXPECT_EQ(str(error), c.reason);
    }
}

TEST(CalcScenarioJson, UnreadableScenariosAreRefusedWithAReason)
{
    // Ranges from no text at all and a JSON array to a missing month, a single item and a list
    // given as a value. Only the presence of a reason is checked here, not its wording.
    for (const char* bad : {"", "[]", "{\"year\": 2024}", "{\"year\":2024,\"month\":5,\"items\":[{\"id\":3,\"name\":\"x\"}]}",
                            "{\"year\":2024,\"month\":5,\"persons\":[{\"number\":\"1\",\"values\":{\"a\":[1]}}]}"}) {
        QString error;
        EXPECT_FALSE(CalcScenario::fromJson(QByteArray(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

} // namespace

// Runs every test of the suite once per backend, with the backend's name in the test name. A test
// added with TEST_P(CalcScenarioTest, ...) is therefore run on both.
INSTANTIATE_TEST_SUITE_P(Db, CalcScenarioTest, ::testing::Values(db::Backend::Sqlite, db::Backend::Postgres),
                         wj::test::backendName);
WJ_INSTANTIATE_POSTGRES_TEST(CalcScenarioPostgresTest);

} // namespace wj::payroll::test
