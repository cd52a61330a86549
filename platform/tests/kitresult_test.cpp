// The kit tells a failed query from an empty answer, and a transaction that
// could not begin runs nothing.
#include "platform/db/dialect.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "testsupport/dbfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace wj::db;
using wj::ErrorKind;
using wj::Status;

namespace {

// Fixture that gives the tests a table WA_r with a required text key cCode and an amount yPay of
// two decimals that may be NULL. The tests are parameterised, so the same body runs on the
// backends chosen where the suite is instantiated.
class KitResultTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns here like a normal call, so it has to
        // be checked before db() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().createTable(TableDef(u"WA_r"_s)
                                         .col(ColumnDef::text(u"cCode"_s, 4).required())
                                         .col(ColumnDef::amount(u"yPay"_s, 2))
                                         .key({u"cCode"_s})));
    }
    // A failed count gives -1, which no real count can equal, so a database error cannot pass for
    // an empty table.
    int rows() { return db().scalar(u"SELECT count(*) FROM WA_r"_s).valueOr(-1).toInt(); }
};

// exists asks the database for one row: a query whose second row would fail
// the statement answers from its first, where reading it in full fails.
TEST_P(KitResultTest, ExistsAsksForOneRowOnly)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_r (cCode, yPay) VALUES ('01', 1), ('02', 2)"_s));
    // Computed from the row, so that no planner works it out in advance: a text
    // that is no JSON fails SQLite's json(), one that is no integer PostgreSQL's cast.
    const QString failing = db().dialect().backend() == Backend::Sqlite ? u"json(cCode || 'x')"_s
                                                                          : u"CAST(cCode || 'x' AS integer)"_s;
    const QString secondFails = u"SELECT CASE WHEN cCode = '01' THEN 1 ELSE "_s + failing + u" END FROM WA_r"_s;
    // Guards the test itself: if reading both rows worked, the success of exists below would prove
    // nothing about where it stops.
    ASSERT_FALSE(db().rows(secondFails).ok()) << "the query fails once its second row is read";
    const auto found = db().exists(secondFails);
    ASSERT_OK(found);
    EXPECT_TRUE(found.value());
    // A query with its own LIMIT, or a union, is asked the same way.
    const auto limited = db().exists(db().dialect().limit(u"SELECT cCode FROM WA_r WHERE yPay > ?"_s, 1), {1});
    // Only '02' has a yPay above 1, so one row is left even though the statement already carries a
    // LIMIT of its own.
    ASSERT_OK(limited);
    EXPECT_TRUE(limited.value());
    // No pay exceeds 5 and no code is 99, so both halves of the union are empty. The bound value
    // belongs to the second half and must still reach it.
    const auto neither = db().exists(u"SELECT cCode FROM WA_r WHERE yPay > 5 UNION SELECT cCode FROM WA_r "
                                      "WHERE cCode = ?"_s,
                                      {u"99"_s});
    ASSERT_OK(neither);
    EXPECT_FALSE(neither.value());
}

TEST_P(KitResultTest, ScalarAndExistsTellNoRowFromFailure)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_r (cCode, yPay) VALUES ('01', 1.5)"_s));

    const auto found = db().scalar(u"SELECT yPay FROM WA_r WHERE cCode = ?"_s, {u"01"_s});
    ASSERT_OK(found);
    EXPECT_DOUBLE_EQ(found.value().toDouble(), 1.5);

    // A row whose value is NULL is a row: not "no row".
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_r (cCode) VALUES ('02')"_s));
    const auto null = db().scalar(u"SELECT yPay FROM WA_r WHERE cCode = '02'"_s);
    ASSERT_OK(null);
    EXPECT_TRUE(null.value().isNull());

    // For scalar, no row is an error of its own kind, NoRow, with an empty detail because the
    // driver has nothing to report. Callers can therefore tell it from a NULL value, which is a
    // success, and from a Database error, which carries the driver's text.
    const auto none = db().scalar(u"SELECT yPay FROM WA_r WHERE cCode = ?"_s, {u"99"_s});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, ErrorKind::NoRow);
    EXPECT_TRUE(none.error().detail.isEmpty());

    const auto broken = db().scalar(u"SELECT yPay FROM WA_missing"_s);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().kind, ErrorKind::Database);
    // The driver's own words, which name the missing table on both backends.
    EXPECT_TRUE(broken.error().detail.contains(u"wa_missing"_s, Qt::CaseInsensitive))
        << broken.error().detail.toStdString();

    const auto yes = db().exists(u"SELECT 1 FROM WA_r WHERE cCode = ?"_s, {u"01"_s});
    // Unlike scalar, exists treats no row as a successful answer, false. An error from it means
    // that the query itself failed.
    const auto no = db().exists(u"SELECT 1 FROM WA_r WHERE cCode = ?"_s, {u"99"_s});
    const auto failed = db().exists(u"SELECT 1 FROM WA_missing"_s);
    ASSERT_OK(yes);
    ASSERT_OK(no);
    EXPECT_TRUE(yes.value());
    EXPECT_FALSE(no.value());
    ASSERT_FALSE(failed.ok());
    EXPECT_FALSE(failed.error().detail.isEmpty());
}

TEST_P(KitResultTest, WithTransactionCommitsOnlyWhatSucceeded)
{
    // The callback's Status decides the outcome: success commits, an error rolls back and is
    // handed to the caller. A failed ExecResult converts to that Status, so returning early after
    // the first statement is enough to undo the work.
    const Status kept = withTransaction(db(), [&]() -> Status {
        if (const ExecResult r = db().execute(u"INSERT INTO WA_r (cCode) VALUES ('01')"_s); !r)
            return r;
        return db().execute(u"INSERT INTO WA_r (cCode) VALUES ('02')"_s);
    });
    ASSERT_OK(kept);
    EXPECT_EQ(rows(), 2);

    // The second statement breaks the key: the first is undone and the error comes back.
    const Status undone = withTransaction(db(), [&]() -> Status {
        if (const ExecResult r = db().execute(u"INSERT INTO WA_r (cCode) VALUES ('03')"_s); !r)
            return r;
        return db().execute(u"INSERT INTO WA_r (cCode) VALUES ('01')"_s);
    });
    ASSERT_FALSE(undone.ok());
    EXPECT_EQ(undone.error().kind, ErrorKind::UniqueViolation);
    EXPECT_FALSE(undone.error().detail.isEmpty());
    // Still the two rows from before: '03' went in without trouble but was undone when '01' broke
    // the key.
    EXPECT_EQ(rows(), 2);
    // The rollback must also bring the nesting depth back to zero, or later work would look as if
    // it were inside an open transaction.
    EXPECT_EQ(db().transactionDepth(), 0);

    // A value comes back through it as well.
    const wj::Result<int> counted = withTransaction(db(), [&]() -> wj::Result<int> {
        const auto n = db().scalar(u"SELECT count(*) FROM WA_r"_s);
        if (!n.ok())
            return n.error();
        return n.value().toInt();
    });
    ASSERT_OK(counted);
    EXPECT_EQ(counted.value(), 2);
}

TEST_P(KitResultTest, WithTransactionWhoseBeginFailsRunsNothing)
{
    // With the connection closed, begin cannot succeed. The flag shows whether the callback was
    // entered, since the returned error alone would not tell.
    db().close();
    bool ran = false;
    const Status s = withTransaction(db(), [&]() -> Status {
        ran = true;
        return {};
    });
    EXPECT_FALSE(ran);
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().detail.isEmpty());

    // The same failure seen on the class directly: the constructor reports it through active() and
    // beginError(), and a commit on the inactive transaction returns an error instead of
    // pretending that something was saved.
    Transaction tx(db());
    EXPECT_FALSE(tx.active());
    EXPECT_FALSE(tx.beginError().detail.isEmpty());
    EXPECT_FALSE(tx.commit().ok());
}

TEST_P(KitResultTest, IdentityKeysComeBackAndFollowKeysGivenByHand)
{
    ASSERT_TRUE(db().createTable(TableDef(u"WA_k"_s)
                                     .col(ColumnDef::of(u"iId"_s, ColumnType::Identity))
                                     .col(ColumnDef::text(u"cName"_s, 10))));
    const auto first = db().insertReturningKey(u"INSERT INTO WA_k (cName) VALUES (?)"_s, {u"a"_s}, u"iId"_s);
    ASSERT_OK(first);
    EXPECT_EQ(first.value().toInt(), 1);
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_k (iId, cName) VALUES (40, 'b')"_s));
    // A key written by hand does not advance PostgreSQL's sequence, which would hand out 2 next.
    // The reset moves it past the highest key, 40, so the next insert gets 41.
    ASSERT_OK(db().resetIdentity(u"WA_k"_s, u"iId"_s));
    const auto next = db().insertReturningKey(u"INSERT INTO WA_k (cName) VALUES (?)"_s, {u"c"_s}, u"iId"_s);
    ASSERT_OK(next);
    EXPECT_EQ(next.value().toInt(), 41);

    // Table and column names cannot be bound as values, so a name with anything like '; x' in it
    // has to come back as a failure.
    EXPECT_FALSE(db().insertReturningKey(u"INSERT INTO WA_k (cName) VALUES ('d')"_s, {}, u"iId; x"_s).ok());
    EXPECT_FALSE(db().resetIdentity(u"WA_k; x"_s, u"iId"_s).ok());
    const auto dup =
        db().insertReturningKey(u"INSERT INTO WA_k (iId, cName) VALUES (40, 'e')"_s, {}, u"iId"_s);
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error().kind, ErrorKind::UniqueViolation);
}

TEST_P(KitResultTest, AFailedStatementIsLoggedWithTheDriversTextButNotItsValues)
{
    wj::test::LogCapture log;
    // The amount is bound, not written into the SQL, so the statement can be logged with its
    // placeholders while 8888.88 stays out of the captured lines.
    const ExecResult r =
        db().execute(u"INSERT INTO WA_missing (cCode, yPay) VALUES (?, ?)"_s, {u"01"_s, u"8888.88"_s});
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(log.contains(u"wj.db"_s, r.error)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.db"_s, u"INSERT INTO WA_missing"_s)) << log.dump();
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(u"8888.88"_s)) << line.toStdString();

    // A failure the caller asked to ignore stays out of the warnings.
    wj::test::LogCapture quiet;
    EXPECT_FALSE(db().executeIgnoringErrors(u"DROP TABLE WA_missing"_s).ok);
    EXPECT_TRUE(quiet.lines().isEmpty()) << quiet.dump();
}

// An amount that, rounded to its column's decimals, does not fit its precision
// fails the statement on both backends, with PostgreSQL's words, and the rows
// the statement touched stay as they were.
TEST_P(KitResultTest, AmountsThatDoNotFitTheirColumnFailTheStatement)
{
    // The arguments after the name are decimals, then total digits: yA holds up to 999.99 and yB
    // up to 9999. yC leaves the precision at its default, and the cases place its limit between
    // 9.9e15 and 1e16.
    ASSERT_TRUE(db().createTable(TableDef(u"WA_n"_s)
                                     .col(ColumnDef::text(u"cCode"_s, 4).required())
                                     .col(ColumnDef::amount(u"yA"_s, 2, 5))
                                     .col(ColumnDef::amount(u"yB"_s, 0, 4))
                                     .col(ColumnDef::amount(u"yC"_s, 2))
                                     .key({u"cCode"_s})));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_n (cCode, yA, yB, yC) VALUES ('a', 1, 1, 1), ('b', 1, 1, 1)"_s));
    struct Case
    {
        const char16_t* column;
        double value;
        double stored; // NaN: the statement fails
    } cases[] = {
        {u"yA", 999.99, 999.99},   {u"yA", 999.994, 999.99}, {u"yA", 999.995, NAN},    {u"yA", -999.995, NAN},
        {u"yA", 1000, NAN},        {u"yA", 12.345, 12.35},   {u"yA", -0.005, -0.01},   {u"yB", 9999.4, 9999},
        {u"yB", 9999.5, NAN},      {u"yB", -9999.5, NAN},    {u"yC", 9.9e15, 9.9e15},  {u"yC", 1e16, NAN},
        {u"yC", -2.5e17, NAN},
    };
    int n = 0;
    // Rounding comes before the range check. For yA, 999.994 becomes 999.99 and is stored, but
    // 999.995 becomes 1000.00, which needs six digits, and fails. Halves go away from zero, so
    // -0.005 is stored as -0.01. Each case tries the value by insert and by update.
    for (const Case& c : cases) {
        const QString column = QString::fromUtf16(c.column);
        SCOPED_TRACE(column.toStdString() + " = " + std::to_string(c.value));
        const bool fits = !std::isnan(c.stored);
        // A fresh key for each case, so that an insert can fail over its amount but not over a
        // duplicate code.
        const QString key = QString::number(++n);
        const ExecResult inserted =
            db().execute(u"INSERT INTO WA_n (cCode, "_s + column + u") VALUES (?, ?)"_s, {key, c.value});
        EXPECT_EQ(inserted.ok, fits) << inserted.error.toStdString();
        // Both rows in one statement: one that fits alone must not be kept either.
        const ExecResult updated = db().execute(u"UPDATE WA_n SET "_s + column +
                                                    u" = CASE cCode WHEN 'a' THEN 2.0 ELSE ? END WHERE cCode IN ('a', 'b')"_s,
                                                {c.value});
        EXPECT_EQ(updated.ok, fits) << updated.error.toStdString();
        for (const ExecResult* r : {&inserted, &updated})
            if (!r->ok)
                EXPECT_TRUE(r->error.contains(u"numeric field overflow"_s)) << r->error.toStdString();
        const auto b = db().scalar(u"SELECT "_s + column + u" FROM WA_n WHERE cCode = 'b'"_s);
        const auto a = db().scalar(u"SELECT "_s + column + u" FROM WA_n WHERE cCode = 'a'"_s);
        ASSERT_OK(a);
        ASSERT_OK(b);
        // Row 'a' is given 2.0, which fits by itself, and 'b' the value under test. When 'b' is
        // refused, 'a' must be back at 1 too, showing that the statement is undone as a whole.
        EXPECT_DOUBLE_EQ(b->toDouble(), fits ? c.stored : 1.0);
        EXPECT_DOUBLE_EQ(a->toDouble(), fits ? 2.0 : 1.0);
        const auto kept = db().scalar(u"SELECT "_s + column + u" FROM WA_n WHERE cCode = ?"_s, {key});
        if (fits) {
            ASSERT_OK(kept);
            EXPECT_DOUBLE_EQ(kept->toDouble(), c.stored);
        } else {
            // A refused insert leaves no row behind, not a row with the amount blank.
            EXPECT_TRUE(kept.is(ErrorKind::NoRow));
        }
        // Puts both rows back to 1, the value that the next case expects to find after a refused
        // update.
        ASSERT_TRUE(db().execute(u"UPDATE WA_n SET "_s + column + u" = 1 WHERE cCode IN ('a', 'b')"_s));
    }
}

// The rounding triggers are SQLite's.
using KitResultSqliteTest = KitResultTest;

// A database whose rounding triggers predate the check gets it when opened.
TEST_P(KitResultSqliteTest, OlderRoundingTriggersAreBroughtUpToDateOnOpen)
{
    // Imitates an older database: the insert trigger is replaced by one that rounds without
    // checking the range, and the update trigger is removed altogether.
    ASSERT_TRUE(db().execute(u"DROP TRIGGER wjr_WA_r_i"_s));
    ASSERT_TRUE(db().execute(u"DROP TRIGGER wjr_WA_r_u1"_s));
    ASSERT_TRUE(db().execute(u"CREATE TRIGGER wjr_WA_r_i AFTER INSERT ON WA_r FOR EACH ROW WHEN NEW.yPay <> "
                             "round(NEW.yPay, 2) BEGIN UPDATE WA_r SET yPay = round(yPay, 2) WHERE rowid = "
                             "NEW.rowid; END"_s));
    // Rounding leaves 1e17 unchanged, so the old trigger lets it in. The row also shows that a
    // database already holding such an amount can still be opened.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_r (cCode, yPay) VALUES ('old', 1e17)"_s));

    // A second connection to the same database, because the triggers are brought up to date while
    // opening; the fixture's own connection was opened before they were changed.
    SuiteDatabase reopened;
    ASSERT_TRUE(scratch().open(reopened)) << reopened.lastError().toStdString();
    const ExecResult r = reopened.execute(u"INSERT INTO WA_r (cCode, yPay) VALUES ('new', 1e17)"_s);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(u"numeric field overflow"_s)) << r.error.toStdString();
    // The amount equals what the row already holds, yet the write is refused, so the dropped
    // update trigger is back as well.
    const ExecResult u = reopened.execute(u"UPDATE WA_r SET yPay = 1e17 WHERE cCode = 'old'"_s);
    EXPECT_FALSE(u.ok);
    EXPECT_TRUE(reopened.execute(u"INSERT INTO WA_r (cCode, yPay) VALUES ('ok', 1.005)"_s));
    // Rounding must still work beside the new check. The double nearest to 1.005 lies slightly
    // below it, but the stored amount is expected to be 1.01.
    EXPECT_DOUBLE_EQ(reopened.scalar(u"SELECT yPay FROM WA_r WHERE cCode = 'ok'"_s).valueOr().toDouble(), 1.01);
}

WJ_INSTANTIATE_DB_TEST(KitResultTest);
// The alias shares the fixture class but gives its tests a suite name of their own, so they can be
// instantiated for SQLite alone.
WJ_INSTANTIATE_SQLITE_TEST(KitResultSqliteTest);

} // namespace
