/*
 * Checks the marks that tell which tables were written since a given moment. arm starts the watch
 * on a set of tables, later writes mark them, and written returns the marked ones together with
 * those that can no longer be watched. Most cases follow one pattern: arm, check that the set is
 * empty, make one change, compare the set. The harder cases write while a RoundedWrites guard has
 * SQLite's triggers off, write to an attached SQLite file, or rename a PostgreSQL schema under the
 * triggers.
 */
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/db/writemarks.h"
#include "testsupport/dbfixture.h"
#include "testsupport/resultassert.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::Literals::StringLiterals;
namespace marks = wj::db::writemarks;

class WriteMarksTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().executeDdl(u"a"_s, u"CREATE TABLE a (k integer, amount numeric(12,2))"_s));
        ASSERT_TRUE(db().execute(u"CREATE TABLE b (k integer)"_s));
        ASSERT_TRUE(db().execute(u"INSERT INTO a VALUES (1, 10), (2, 20)"_s));
        ASSERT_TRUE(db().createTable(marks::marksDef()));
    }

    // Asks about "B" although the table was created as b, and the tests expect "b" back: names are
    // matched without regard to case and returned in lower case.
    QSet<QString> written()
    {
        const wj::Result<QSet<QString>> w = marks::written(db(), {}, {u"a"_s, u"B"_s});
        // A failed read falls back to an empty set, which looks just like "nothing written"; this
        // check keeps the two apart.
        EXPECT_TRUE(w.ok()) << w.error().text().toStdString();
        return w.valueOr();
    }

    void run(const QString& sql) { ASSERT_TRUE(db().execute(sql)) << db().lastError().toStdString(); }
};

// Any write after the marks were armed marks its table, the writes that skip
// SQLite's triggers included; a table whose triggers are gone or off counts
// as written; arming again starts afresh.
TEST_P(WriteMarksTest, EveryWriteMarksItsTableAndNoOther)
{
    // Without an earlier arm no write could have been recorded, so both tables count as written
    // rather than as untouched.
    EXPECT_EQ(written(), (QSet<QString>{u"a"_s, u"b"_s})) << "never armed";
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on the same table and leave their changes behind, so a is
    // already empty when the guard case comes.
    QList<Case> cases = {
        {"a row inserted", [&] { run(u"INSERT INTO a VALUES (3, 30)"_s); }},
        {"a value changed", [&] { run(u"UPDATE a SET amount = 11 WHERE k = 1"_s); }},
        {"a value written as it was", [&] { run(u"UPDATE a SET amount = 10 WHERE k = 1"_s); }},
        {"a row deleted", [&] { run(u"DELETE FROM a WHERE k = 2"_s); }},
        {"every row deleted", [&] { run(u"DELETE FROM a"_s); }},
        {"a write that skips the rounding triggers",
         [&] {
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             // The guard turns triggers off on SQLite alone; elsewhere they go on firing and make
             // the mark themselves.
             EXPECT_EQ(rounded.skipsTriggers(), isSqlite());
             // No row with k = 1 is left at this point, yet the mark is expected: under the guard
             // the statement counts, not the rows it changed.
             run(u"UPDATE a SET amount = 12 WHERE k = 1"_s);
         }},
        {"its triggers dropped",
         [&] { run(isSqlite() ? u"DROP TRIGGER wjw_a_u"_s : u"DROP TRIGGER wjw_written ON a"_s); }},
        {"the table made again",
         [&] {
             // Dropping a table drops its triggers, so the new one has nothing watching it and
             // must count as written.
             run(u"DROP TABLE a"_s);
             run(u"CREATE TABLE a (k integer, amount numeric(12,2))"_s);
         }},
        // Its triggers went with it, under the names they had.
        {"the table renamed away and made again under its name",
         [&] {
             run(u"DROP TABLE IF EXISTS a_old"_s);
             run(u"ALTER TABLE a RENAME TO a_old"_s);
             run(u"CREATE TABLE a (k integer, amount numeric(12,2))"_s);
         }},
    };
    // SQLite has no TRUNCATE, no switch for a single table's trigger and no replication role, so
    // these cases are for PostgreSQL.
    if (!isSqlite()) {
        cases.append({"the table truncated", [&] { run(u"TRUNCATE a"_s); }});
        cases.append({"its trigger off", [&] { run(u"ALTER TABLE a DISABLE TRIGGER wjw_written"_s); }});
        // A plain ENABLE TRIGGER fires in ordinary sessions but not in replica mode. Writes could
        // then go unseen, so the table counts as written although no row changed.
        cases.append({"its trigger on for origin sessions only",
                      [&] { run(u"ALTER TABLE a ENABLE TRIGGER wjw_written"_s); }});
        cases.append({"its trigger on for replica sessions only",
                      [&] { run(u"ALTER TABLE a ENABLE REPLICA TRIGGER wjw_written"_s); }});
        cases.append({"written by a session in replica mode", [&] {
                          // Ordinary triggers stay silent in this mode; the write is marked only
                          // if the trigger was armed to fire in every mode.
                          run(u"SET session_replication_role = replica"_s);
                          run(u"UPDATE a SET amount = 13 WHERE k = 1"_s);
                          // The role belongs to the session, so it must be set back or the later
                          // cases would run in replica mode too.
                          run(u"SET session_replication_role = origin"_s);
                      }});
    }
    // No trigger fires for a column's type, yet fewer decimals round the stored amounts.
    cases.append({"its amounts' decimals lowered",
                  [&] { ASSERT_TRUE(db().alterColumn(u"a"_s, wj::db::ColumnDef::amount(u"amount"_s, 0, 12))); }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_OK(marks::arm(db(), {}, {u"a"_s, u"B"_s}));
        // Arming has to replace triggers the previous case dropped or switched off. Were an old
        // mark left over, the check after the change would pass without proving anything.
        EXPECT_EQ(written(), QSet<QString>());
        c.change();
        // b was armed as well, so this also shows that the change did not spread to a table it
        // left alone.
        EXPECT_EQ(written(), QSet<QString>{u"a"_s});
    }
    ASSERT_OK(marks::arm(db(), {}, {u"a"_s, u"B"_s}));
    run(u"SELECT count(*) FROM a"_s);
    EXPECT_EQ(written(), QSet<QString>()) << "a read";
    // PostgreSQL's triggers fire per statement, rows or none.
    run(u"UPDATE a SET amount = 1 WHERE k = 99"_s);
    // SQLite has row triggers only, so an update that finds no row leaves no mark there.
    EXPECT_EQ(written(), isSqlite() ? QSet<QString>() : QSet<QString>{u"a"_s}) << "a write of no row";
    ASSERT_OK(marks::arm(db(), {}, {u"a"_s, u"B"_s}));
    // A table that does not exist is no error for disarm. With its triggers gone, a counts as
    // written again, while b keeps its own and stays unmarked.
    ASSERT_OK(marks::disarm(db(), {}, {u"a"_s, u"nothere"_s}));
    EXPECT_EQ(written(), QSet<QString>{u"a"_s}) << "disarmed";
}

// The guard that turns SQLite's triggers off for one table's write-back has
// them off for the whole connection: whatever it lets through to another
// table with marks is marked all the same, before the transaction commits
// (outside one, right after the statement), also by a statement prepared
// before the guard.
TEST_P(WriteMarksTest, AWriteToAnotherTableWhileTheTriggersAreOffMarksIt)
{
    // Gives b a row, so that the update in the cases below really changes something.
    ASSERT_TRUE(db().execute(u"INSERT INTO b VALUES (1)"_s));
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const QString update = u"UPDATE b SET k = k + 1"_s;
    const QList<Case> cases = {
        {"a statement of the transaction",
         [&] {
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             // Declared after the guard and so destroyed before it: the triggers stay off for the
             // whole transaction.
             wj::db::Transaction tx(db());
             run(update);
             ASSERT_OK(tx.commit());
         }},
        {"a statement prepared before the guard",
         [&] {
             // Prepared while the triggers are still on and run while they are off, so the mark
             // can't depend on the guard being there first.
             wj::db::PreparedStatement early(db(), update);
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             wj::db::Transaction tx(db());
             ASSERT_TRUE(early.exec());
             ASSERT_OK(tx.commit());
         }},
        {"a guard that outlives the transaction, read before its end",
         [&] {
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             {
                 wj::db::Transaction tx(db());
                 run(update);
                 ASSERT_OK(tx.commit());
             }
             // The guard is still open here, so the mark must have been made by the commit and not
             // when the guard ends.
             EXPECT_EQ(written(), QSet<QString>{u"b"_s});
         }},
        {"a statement run again in a second transaction after the first rolled back",
         [&] {
             wj::db::PreparedStatement again(db(), update);
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             {
                 // Left without a commit, so the rollback takes back the first run and any mark
                 // made with it. The second run has to mark b anew; remembering that b was marked
                 // once would lose it.
                 wj::db::Transaction tx(db());
                 ASSERT_TRUE(again.exec());
             }
             wj::db::Transaction tx(db());
             ASSERT_TRUE(again.exec());
             ASSERT_OK(tx.commit());
             EXPECT_EQ(written(), QSet<QString>{u"b"_s});
         }},
        {"a write outside any transaction, read before the guard's end",
         [&] {
             wj::db::PreparedStatement early(db(), update);
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             ASSERT_TRUE(early.exec());
             EXPECT_EQ(written(), QSet<QString>{u"b"_s});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_OK(marks::arm(db(), {}, {u"a"_s, u"B"_s}));
        c.change();
        // a stays unmarked: opening a guard for a table is not a write to it.
        EXPECT_EQ(written(), QSet<QString>{u"b"_s});
    }
    // Nothing written, nothing marked; the triggers fire again afterwards.
    ASSERT_OK(marks::arm(db(), {}, {u"a"_s, u"B"_s}));
    {
        // The inner scope ends the guard before the marks are read, so the delete further down
        // runs with the triggers back on.
        wj::db::RoundedWrites rounded(db(), u"a"_s);
        run(u"SELECT count(*) FROM b"_s);
    }
    EXPECT_EQ(written(), QSet<QString>());
    run(u"DELETE FROM a WHERE k = 1"_s);
    EXPECT_EQ(written(), QSet<QString>{u"a"_s});
}

// A file attached while the guard has the triggers off is read as it stands
// when it is written: its armed tables are marked like the main file's.
class WriteMarksSqliteTest : public WriteMarksTest
{
};

TEST_P(WriteMarksSqliteTest, AFileAttachedWhileTheTriggersAreOffIsMarked)
{
    wj::test::TempDir dir;
    const QString armedFile = dir.file(u"armed.db"_s);
    {
        // The scope closes this connection before the fixture's own connection attaches the file.
        wj::db::SuiteDatabase other;
        ASSERT_TRUE(other.open(armedFile)) << other.lastError().toStdString();
        ASSERT_TRUE(other.execute(u"CREATE TABLE c (k integer)"_s));
        ASSERT_TRUE(other.execute(u"INSERT INTO c VALUES (1)"_s));
        // The file gets a marks table of its own, as the main database did in SetUp.
        ASSERT_TRUE(other.createTable(marks::marksDef()));
    }
    const auto attach = [&](const QString& file) {
        // The path is bound as a parameter, so quotes or spaces in the temporary directory's name
        // can't break the statement.
        ASSERT_TRUE(db().execute(u"ATTACH DATABASE ? AS f"_s, {file})) << db().lastError().toStdString();
    };
    const QString update = u"UPDATE f.c SET k = k + 1"_s;
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const QList<Case> cases = {
        {"written in a transaction",
         [&] {
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             // If the triggers were still firing, the case would pass without testing the guard at
             // all.
             ASSERT_TRUE(rounded.skipsTriggers());
             attach(armedFile);
             wj::db::Transaction tx(db());
             run(update);
             ASSERT_OK(tx.commit());
         }},
        {"written outside a transaction, read before the guard's end",
         [&] {
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             attach(armedFile);
             run(update);
             EXPECT_EQ(marks::written(db(), u"f"_s, {u"c"_s}).valueOr(), QSet<QString>{u"c"_s});
         }},
        {"its alias read at the guard's start naming another file",
         [&] {
             // When the guard starts, f stands for a file without any armed table. The armed file
             // then takes over the same alias, so anything remembered under the name f would be
             // out of date.
             attach(dir.file(u"plain.db"_s));
             wj::db::RoundedWrites rounded(db(), u"a"_s);
             run(u"DETACH DATABASE f"_s);
             attach(armedFile);
             wj::db::Transaction tx(db());
             run(update);
             ASSERT_OK(tx.commit());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        attach(armedFile);
        ASSERT_OK(marks::arm(db(), u"f"_s, {u"c"_s}));
        // Triggers and marks are stored in the file and outlast the detach. It is detached here so
        // that each case can attach it again while its guard is open.
        run(u"DETACH DATABASE f"_s);
        c.change();
        EXPECT_EQ(marks::written(db(), u"f"_s, {u"c"_s}).valueOr(), QSet<QString>{u"c"_s});
        // The case left f attached; the next round needs the alias free.
        run(u"DETACH DATABASE f"_s);
    }
}

// ATTACH is SQLite's own, which is why this test has a fixture class apart from the one run on
// both databases.
WJ_INSTANTIATE_SQLITE_TEST(WriteMarksSqliteTest);

// An administrator renames the year's schema, or restores it under another
// name beside the original: writes go on, each marking the schema it is in.
class WriteMarksSchemaTest : public WriteMarksTest
{
};

TEST_P(WriteMarksSchemaTest, ARenamedSchemaIsWrittenAndMarksItselfOnly)
{
    const QString name = db().scalar(u"SELECT current_schema()"_s).valueOr().toString();
    // Schema names can't be bound as parameters and are joined into the SQL below, so the name
    // must be a plain identifier first.
    ASSERT_TRUE(wj::db::ident::isPlainIdentifier(name)) << name.toStdString();
    const QString renamed = name + u"_r"_s;
    const auto writtenIn = [&](const QString& schema) {
        const wj::Result<QSet<QString>> w = marks::written(db(), schema, {u"a"_s, u"B"_s});
        EXPECT_TRUE(w.ok()) << w.error().text().toStdString();
        return w.valueOr();
    };
    ASSERT_OK(marks::arm(db(), {}, {u"a"_s, u"B"_s}));
    run(u"ALTER SCHEMA "_s + name + u" RENAME TO "_s + renamed);
    run(u"UPDATE "_s + renamed + u".a SET amount = 11 WHERE k = 1"_s);
    // The triggers move with the renamed schema, so they must find the marks table beside them and
    // not under the name it had when they were armed.
    EXPECT_EQ(writtenIn(renamed), QSet<QString>{u"a"_s});

    // The original restored under its own name beside the copy.
    run(u"CREATE SCHEMA "_s + name);
    // The unqualified names reach the new schema: the search path holds names, and the original
    // name exists again.
    run(u"CREATE TABLE a (k integer, amount numeric(12,2))"_s);
    run(u"CREATE TABLE b (k integer)"_s);
    ASSERT_TRUE(db().createTable(marks::marksDef()));
    ASSERT_OK(marks::arm(db(), name, {u"a"_s, u"B"_s}));
    run(u"INSERT INTO "_s + renamed + u".b VALUES (1)"_s);
    // The copy was not armed again, so it still has the mark on a from before and gains the one on
    // b.
    EXPECT_EQ(writtenIn(renamed), (QSet<QString>{u"a"_s, u"b"_s}));
    // Both schemas have tables of the same names; a write in the copy must not show up in the
    // restored one.
    EXPECT_EQ(writtenIn(name), QSet<QString>());
    run(u"INSERT INTO "_s + name + u".a VALUES (3, 30)"_s);
    EXPECT_EQ(writtenIn(name), QSet<QString>{u"a"_s});
    // PostgreSQL refuses to drop a schema that still holds tables unless CASCADE is given.
    run(u"DROP SCHEMA "_s + renamed + u" CASCADE"_s);
}

WJ_INSTANTIATE_POSTGRES_TEST(WriteMarksSchemaTest);

TEST_P(WriteMarksTest, RefusesNamesThatAreNoPlainIdentifiers)
{
    // Table names end up inside SQL text, so one that is not a plain identifier is turned down
    // with Invalid. That b still exists at the end shows the second statement in the name was not
    // run.
    EXPECT_EQ(marks::arm(db(), {}, {u"a; DROP TABLE b"_s}).error().kind, wj::ErrorKind::Invalid);
    // The schema name is held to the same rule, even when the table name is a good one.
    EXPECT_EQ(marks::arm(db(), u"x y"_s, {u"a"_s}).error().kind, wj::ErrorKind::Invalid);
    EXPECT_TRUE(db().tableExists(u"b"_s));
}

WJ_INSTANTIATE_DB_TEST(WriteMarksTest);

} // namespace
