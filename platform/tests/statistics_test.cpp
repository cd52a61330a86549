#include "platform/db/statementwatch.h"
#include "platform/db/statistics.h"
#include "platform/db/transaction.h"
#include "testsupport/dbfixture.h"
#include "testsupport/logcapture.h"
#include "testsupport/planmonths.h"
#include "testsupport/tablestatistics.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <chrono>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

using wj::test::reckonedRows;

// The analyses of table that the product runs while it lives, counted from
// the kit's log of the statements it runs aside.
class AnalysesOf
{
public:
    explicit AnalysesOf(wj::db::SuiteDatabase& db, QString table)
        : m_db(db)
        , m_table(std::move(table))
    {
        QLoggingCategory::setFilterRules(u"wj.db.debug=true"_s);
    }
    ~AnalysesOf() { QLoggingCategory::setFilterRules(u"wj.db.debug=false"_s); }

    qsizetype count()
    {
        wj::db::waitForStatistics(m_db);
        const QRegularExpression analysed(u"ANALYZE (\\(SKIP_LOCKED\\) )?"_s + m_table + u"$"_s);
        return m_log.lines().filter(analysed).size();
    }

    QStringList lines() const { return m_log.lines(); }
    std::string dump() const { return m_log.dump(); }

private:
    wj::db::SuiteDatabase& m_db;
    QString m_table;
    wj::test::LogCapture m_log;
};

class StatisticsTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().execute(u"CREATE TABLE t (k integer)"_s)) << db().lastError().toStdString();
    }

    // rows rows of table, each column given the value of its pair.
    void add(int rows, const QString& table = u"t"_s, const QList<std::pair<QString, QVariant>>& values = {})
    {
        QStringList columns{u"k"_s};
        QStringList selected{u"g.n"_s};
        QVariantList params;
        if (!values.isEmpty()) {
            columns.clear();
            selected.clear();
        }
        for (const auto& [column, value] : values) {
            columns << column;
            selected << u"?"_s;
            params << value;
        }
        ASSERT_TRUE(db().execute(u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s)
                                     + u") WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < ?)"
                                       " SELECT "_s + selected.join(u", "_s) + u" FROM g"_s,
                                 QVariantList{rows} + params))
            << db().lastError().toStdString();
    }
};

using PostgresStatisticsTest = StatisticsTest;
using SqliteStatisticsTest = StatisticsTest;

TEST_P(PostgresStatisticsTest, AWriteOutsideATransactionIsAnalysedAtOnce)
{
    add(50);
    ASSERT_EQ(reckonedRows(db(), u"t"_s), -1);
    wj::db::analyseAfterWrite(db(), {u"t"_s}, 50);
    EXPECT_EQ(reckonedRows(db(), u"t"_s), 50);
}

// ANALYZE inside the writer's transaction would hold its lock to the end: the
// tables wait for the outermost commit, and a rollback forgets them.
TEST_P(PostgresStatisticsTest, InsideATransactionTheTablesWaitForTheOutermostCommit)
{
    {
        wj::db::Transaction outer(db());
        ASSERT_TRUE(outer.active());
        {
            wj::db::Transaction inner(db());
            add(50);
            wj::db::analyseAfterWrite(db(), {u"t"_s}, 50);
            ASSERT_TRUE(inner.commit().ok());
        }
        EXPECT_EQ(reckonedRows(db(), u"t"_s), -1);
        ASSERT_TRUE(outer.commit().ok());
    }
    EXPECT_EQ(reckonedRows(db(), u"t"_s), 50);

    ASSERT_TRUE(db().execute(u"CREATE TABLE u (k integer)"_s));
    {
        wj::db::Transaction undone(db());
        ASSERT_TRUE(db().execute(u"INSERT INTO u (k) VALUES (1), (2)"_s));
        wj::db::analyseAfterWrite(db(), {u"u"_s}, 2);
        undone.rollback();
    }
    ASSERT_TRUE(db().execute(u"INSERT INTO u (k) VALUES (1), (2), (3)"_s));
    {
        wj::db::Transaction next(db());
        ASSERT_TRUE(db().execute(u"INSERT INTO t (k) VALUES (51)"_s));
        ASSERT_TRUE(next.commit().ok());
    }
    EXPECT_EQ(reckonedRows(db(), u"u"_s), -1) << "the rolled-back write's table was analysed";
}

// A write of a tenth of what the statistics reckon, or of kAnalysedWrite rows,
// is analysed; a smaller one is left to the server's upkeep.
TEST_P(PostgresStatisticsTest, AWriteIsAnalysedWhenItMovesTheTablesSize)
{
    add(100);
    wj::db::analyseAfterWrite(db(), {u"t"_s}, 100);
    ASSERT_EQ(reckonedRows(db(), u"t"_s), 100);
    struct Case
    {
        int rows;
        double reckoned; // afterwards
    };
    for (const Case& c : {Case{9, 100}, Case{11, 120}, Case{20000, 20120}, Case{999, 20120}, Case{1000, 22119}}) {
        add(c.rows);
        wj::db::analyseAfterWrite(db(), {u"t"_s}, c.rows);
        EXPECT_EQ(reckonedRows(db(), u"t"_s), c.reckoned) << c.rows << " rows written";
    }
}

// A reader of some rows (a category's month) has the table analysed when its
// statistics would reckon them at under a tenth of what is there, and they
// are kAnalysedWrite or more; statistics that know them are left as they are.
TEST_P(PostgresStatisticsTest, AReaderHasTheRowsTheStatisticsMisjudgeAnalysed)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE m (g varchar(3), n integer)"_s));
    ASSERT_TRUE(db().execute(u"ALTER TABLE m SET (autovacuum_enabled = false)"_s));
    struct Case
    {
        const char* what;
        QString g;
        int n;
        int added;         // rows (g, n) added before the reader comes
        bool analysedThen; // the table analysed after they were added
        double reckoned;   // after the reader
    };
    const Case cases[] = {
        {"never analysed, however few the rows", u"001"_s, 1, 40, false, 40},
        {"fewer rows than a second analysis pays for", u"001"_s, 1, 959, false, 40},
        {"statistics that know the rows", u"001"_s, 1, 1, false, 40},
        {"a month the statistics never saw", u"001"_s, 2, 2000, false, 3000},
        {"a category the statistics never saw", u"002"_s, 2, 1000, false, 4000},
        {"the same rows again", u"002"_s, 2, 0, false, 4000},
        {"a category of few rows, analysed", u"003"_s, 2, 100, true, 4100},
        {"the category grown a hundredfold", u"003"_s, 2, 9900, false, 14000},
    };
    for (const Case& c : cases) {
        if (c.added > 0)
            add(c.added, u"m"_s, {{u"g"_s, c.g}, {u"n"_s, c.n}});
        if (c.analysedThen)
            ASSERT_TRUE(db().execute(u"ANALYZE m"_s));
        wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, c.g}, {u"n"_s, c.n}});
        EXPECT_EQ(reckonedRows(db(), u"m"_s), c.reckoned) << c.what;
    }
    // Names are the caller's fixed identifiers: anything else is nothing to analyse.
    ASSERT_TRUE(db().execute(u"INSERT INTO m (g, n) SELECT '003', 3 FROM generate_series(1, 2000)"_s));
    wj::db::analyseBeforeRead(db(), u"m; DROP TABLE t"_s, {{u"g"_s, u"003"_s}});
    wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g = g OR g"_s, u"003"_s}});
    EXPECT_TRUE(db().tableExists(u"t"_s));
    EXPECT_EQ(reckonedRows(db(), u"m"_s), 14000);
}

TEST_P(PostgresStatisticsTest, TablesAreNamedPlainlyWithOrWithoutTheirSchema)
{
    add(10);
    wj::db::analyseAfterWrite(db(), {db().schema() + u".t"_s}, 10);
    EXPECT_EQ(reckonedRows(db(), u"t"_s), 10);

    ASSERT_TRUE(db().execute(u"CREATE TABLE u (k integer)"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO u (k) VALUES (1), (2)"_s));
    for (const QString& name : {u"u; DROP TABLE t"_s, u"a.b.u"_s, u"\"u\""_s, u""_s})
        wj::db::analyseAfterWrite(db(), {name}, 2);
    EXPECT_TRUE(db().tableExists(u"t"_s));
    EXPECT_EQ(reckonedRows(db(), u"u"_s), -1);
}

// SQLite gathers by PostgreSQL's rule, the statistics waiting for the commit
// of the outermost transaction, save that a table never analysed waits for a
// write of kAnalysedWrite rows: statistics of a few rows would outlive the
// table's growth.
TEST_P(SqliteStatisticsTest, AWriteIsAnalysedOnceTheTableIsWorthIt)
{
    struct Case
    {
        int rows;
        double reckoned; // once the write's transaction committed
    };
    const Case cases[] = {{3, -1}, {999, -1}, {1000, 2002}, {99, 2002}, {201, 2302}, {1000, 3302}};
    for (const Case& c : cases) {
        const double before = reckonedRows(db(), u"t"_s);
        {
            wj::db::Transaction tx(db());
            ASSERT_TRUE(tx.active());
            add(c.rows);
            wj::db::analyseAfterWrite(db(), {u"t"_s}, c.rows);
            EXPECT_EQ(reckonedRows(db(), u"t"_s), before) << "analysed before the commit";
            ASSERT_TRUE(tx.commit().ok());
        }
        EXPECT_EQ(reckonedRows(db(), u"t"_s), c.reckoned) << c.rows << " rows written";
    }
}

// SQLite's statistics hold no share of a value, only the average rows of an
// index's leading columns: a reader has the table analysed when that average
// is under a tenth of the rows it reads, or when there are no statistics.
TEST_P(SqliteStatisticsTest, AReaderHasTheRowsTheStatisticsMisjudgeAnalysed)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE m (g varchar(3), n integer)"_s));
    ASSERT_TRUE(db().execute(u"CREATE INDEX m_gn ON m (g, n)"_s));
    struct Case
    {
        const char* what;
        QString g;
        int added;         // rows (g, 2) added before the reader comes
        bool analysedThen; // the table analysed after they were added
        double reckoned;   // after the reader
    };
    const Case cases[] = {
        {"fewer rows than an analysis pays for", u"001"_s, 999, false, -1},
        {"never analysed", u"001"_s, 1, false, 1000},
        {"statistics that know the rows", u"001"_s, 50, false, 1000},
        {"a category of few rows, analysed", u"002"_s, 100, true, 1150},
        {"the category grown a hundredfold", u"002"_s, 9900, false, 11050},
    };
    for (const Case& c : cases) {
        add(c.added, u"m"_s, {{u"g"_s, c.g}, {u"n"_s, 2}});
        if (c.analysedThen)
            ASSERT_TRUE(db().execute(u"ANALYZE m"_s));
        wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, c.g}, {u"n"_s, 2}});
        EXPECT_EQ(reckonedRows(db(), u"m"_s), c.reckoned) << c.what;
    }
}

// The rule that keeps a reader's analysis out of a write lives in the facility:
// inside a transaction a reader analyses nothing, whatever the statistics
// miss, and the next reader outside one does.
TEST_P(StatisticsTest, AReaderInsideATransactionAnalysesNothing)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE m (g varchar(3), n integer)"_s));
    ASSERT_TRUE(db().execute(u"CREATE INDEX m_gn ON m (g, n)"_s));
    add(3000, u"m"_s, {{u"g"_s, u"001"_s}, {u"n"_s, 2}});
    {
        wj::db::Transaction tx(db());
        ASSERT_TRUE(tx.active());
        wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, u"001"_s}, {u"n"_s, 2}});
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(reckonedRows(db(), u"m"_s), -1);
    wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, u"001"_s}, {u"n"_s, 2}});
    EXPECT_EQ(reckonedRows(db(), u"m"_s), 3000);
}

// An account whose other months are many and small: its large month stays
// misjudged by their average however often it is analysed, so it is
// analysed once, and again only once the table has changed.
TEST_P(StatisticsTest, ALargeMonthAmongSmallOnesIsAnalysedOnceUntilTheTableChanges)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE m (g varchar(3), n integer)"_s));
    ASSERT_TRUE(db().execute(u"CREATE INDEX m_gn ON m (g, n)"_s));
    if (!isSqlite())
        ASSERT_TRUE(db().execute(u"ALTER TABLE m SET (autovacuum_enabled = false)"_s));
    // 400 categories of five rows in each of two months, one month of 4,000.
    ASSERT_TRUE(db().execute(u"INSERT INTO m (g, n) WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c"
                             " WHERE i < 4000) SELECT substr('00' || (i % 400), -3, 3), 1 + i % 2 FROM c"_s));
    add(4000, u"m"_s, {{u"g"_s, u"999"_s}, {u"n"_s, 3}});
    AnalysesOf analyses(db(), u"m"_s);
    for (int reading = 1; reading <= 3; ++reading) {
        wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, u"999"_s}, {u"n"_s, 3}});
        wj::db::waitForStatistics(db());
    }
    EXPECT_EQ(analyses.count(), 1);
    add(4000, u"m"_s, {{u"g"_s, u"999"_s}, {u"n"_s, 4}});
    for (int reading = 1; reading <= 3; ++reading) {
        wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, u"999"_s}, {u"n"_s, 4}});
        wj::db::waitForStatistics(db());
    }
    EXPECT_EQ(analyses.count(), 2);
}

// The step that asks for statistics goes on at once: the analysis runs on a
// connection of its own, never the step's, whose statements it would hold up.
TEST_P(StatisticsTest, TheAnalysisRunsOnAConnectionOfItsOwn)
{
    add(3000);
    int onTheStepsConnection = 0;
    const wj::db::StatementWatch watch(db(), [&](const QString& sql, const QVariantList&) {
        if (sql.contains(u"ANALYZE"_s, Qt::CaseInsensitive))
            ++onTheStepsConnection;
    });
    AnalysesOf analyses(db(), u"t"_s);
    wj::db::analyseAfterWrite(db(), {u"t"_s}, 3000);
    EXPECT_EQ(analyses.count(), 1);
    EXPECT_EQ(onTheStepsConnection, 0);
    EXPECT_EQ(reckonedRows(db(), u"t"_s), 3000);
}

WJ_INSTANTIATE_DB_TEST(StatisticsTest);

// A role that may not analyse the tables (an office's clerk role that owns
// none of them): the server skips the analysis with a warning no caller
// sees. The product says so in its log, once per connection and table, and
// does not ask the server again.
TEST_P(PostgresStatisticsTest, ARoleThatMayNotAnalyseIsToldOnce)
{
    add(3000);
    const QString role = wj::test::actAsRoleThatCannotAnalyse(db());
    ASSERT_TRUE(role.isEmpty()) << role.toStdString();
    AnalysesOf analyses(db(), u"t"_s);
    wj::db::analyseAfterWrite(db(), {u"t"_s}, 3000);
    wj::db::analyseBeforeRead(db(), u"t"_s, {{u"k"_s, 1}});
    wj::db::analyseAfterWrite(db(), {u"t"_s}, 3000);
    EXPECT_EQ(analyses.count(), 0);
    EXPECT_EQ(reckonedRows(db(), u"t"_s), -1);
    const QStringList told = analyses.lines().filter(u"does not own"_s);
    ASSERT_EQ(told.size(), 1) << analyses.dump();
    EXPECT_TRUE(told.first().startsWith(u"wj.db: statistics of t not gathered: role wj_clerk does not own it"_s))
        << told.first().toStdString();
}

WJ_INSTANTIATE_POSTGRES_TEST(PostgresStatisticsTest);
// While another program writes the file, an analysis the product starts for a
// reader does not wait for it: the reader goes on at once (with a lock wait
// of an hour, a wait would never end the test) and a later reader analyses.
TEST_P(SqliteStatisticsTest, AReaderNeverWaitsForAnotherProgramsWrite)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE m (g varchar(3), n integer)"_s));
    ASSERT_TRUE(db().execute(u"CREATE INDEX m_gn ON m (g, n)"_s));
    add(3000, u"m"_s, {{u"g"_s, u"001"_s}, {u"n"_s, 2}});
    ASSERT_TRUE(db().setLockWait(std::chrono::hours(1)).ok());
    wj::db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(other.execute(u"BEGIN IMMEDIATE"_s));
    ASSERT_TRUE(other.execute(u"INSERT INTO m (g, n) VALUES ('002', 1)"_s));
    wj::test::LogCapture log;
    wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, u"001"_s}, {u"n"_s, 2}});
    EXPECT_EQ(reckonedRows(db(), u"m"_s), -1);
    EXPECT_TRUE(log.contains(u"wj.db"_s, u"ANALYZE m left for later"_s)) << log.dump();
    EXPECT_EQ(db().scalar(u"PRAGMA busy_timeout"_s).valueOr(0).toLongLong(), 3600000) << "the lock wait is restored";
    ASSERT_TRUE(other.execute(u"COMMIT"_s));
    wj::db::analyseBeforeRead(db(), u"m"_s, {{u"g"_s, u"001"_s}, {u"n"_s, 2}});
    EXPECT_EQ(reckonedRows(db(), u"m"_s), 3001);
}

WJ_INSTANTIATE_SQLITE_TEST(SqliteStatisticsTest);

} // namespace
