/*
 * Runs the database kit against real databases: column types and rounding, transactions, schema
 * changes, recordsets, lock waits, migrations and SQLite checkpoints. The parameterised tests work
 * through the fixture's db() and are written for SQLite and PostgreSQL, branching on isSqlite()
 * where the two lock differently. Tests about conflicts and locks open a second connection to the
 * same scratch database and let it hold or change the data first. Amount columns round half away
 * from zero when stored, unlike the arithmetic of the Currency type, and many expected values rest
 * on that.
 */
#include "platform/db/checkpoint.h"
#include "platform/db/identifiers.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/migrator.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "testsupport/dbfixture.h"
#include "testsupport/tempdir.h"

#include <QDate>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace wj::db;

namespace {

// The tests create their tables without dropping old ones, so each run must begin with a database
// that has none of them.
class KitTest : public wj::test::DbTest
{
protected:
    // SchemaIsListed relies on the order, number and scales of these columns, so a change here
    // must be made there too. The ASSERT leaves only this helper when it fails: the failure is
    // recorded, but the calling test goes on without the table.
    void makePeople()
    {
        ASSERT_TRUE(db().createTable(TableDef(u"WA_people"_s)
                                         .col(ColumnDef::of(u"id"_s, ColumnType::Identity))
                                         .col(ColumnDef::text(u"cName"_s, 20))
                                         .col(ColumnDef::of(u"bFlag"_s, ColumnType::Flag).withDefault(0))
                                         .col(ColumnDef::of(u"dBorn"_s, ColumnType::Date))
                                         .col(ColumnDef::amount(u"yPay"_s, 2))
                                         .col(ColumnDef::amount(u"yRate"_s, 4))))
            << db().lastError().toStdString();
    }
    // The table name is joined into the SQL because a placeholder can stand for a value but not
    // for a name; pass fixed names here.
    int count(const QString& table)
    {
        return db().scalar(u"SELECT count(*) FROM "_s + table).valueOr().toInt();
    }
};

TEST_P(KitTest, EveryColumnTypeRoundTrips)
{
    makePeople();
    // Characters outside ASCII, an apostrophe and a bar in one text show that bound values need no
    // escaping and come back unchanged.
    const QString name = u"张三 O'Brien | x"_s;
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName, bFlag, dBorn, yPay, yRate) VALUES (?, ?, ?, ?, ?)"_s,
                             {name, -1, QDate(1980, 2, 29), 1234.56, 0.1234}));
    // openRecordset takes a bare table name as well as a SELECT, as the next test shows.
    SuiteRecordset rs = db().openRecordset(u"WA_people"_s);
    ASSERT_TRUE(rs.isOpen()) << rs.error().toStdString();
    ASSERT_EQ(rs.RecordCount(), 1);
    // Field names are found whatever their case: CNAME and bflag reach cName and bFlag.
    EXPECT_EQ(rs[u"CNAME"_s].toString(), name);
    // A flag keeps the number it was given, so true may be -1; code that reads one should compare
    // with 0 and not with 1.
    EXPECT_EQ(rs[u"bflag"_s].toInt(), -1);
    EXPECT_NE(rs[u"bFlag"_s].toInt(), 0);
    EXPECT_EQ(rs[u"dBorn"_s].toDate(), QDate(1980, 2, 29));
    EXPECT_DOUBLE_EQ(rs[u"yPay"_s].toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(rs[u"yRate"_s].toDouble(), 0.1234);
    // Values are data: a lookup by the text with an apostrophe and "|" finds the row.
    EXPECT_TRUE(db().exists(u"SELECT 1 FROM WA_people WHERE cName = ?"_s, {name}).valueOr(false));
}

TEST_P(KitTest, AmountsAreStoredRoundedHalfAwayFromZero)
{
    makePeople();
    // Several of these doubles lie slightly off the tie they are written as: 2.675 is a little
    // below it in binary, yet must be stored as 2.68. Half to even would give 1.00 for 1.005, so
    // the table tells the two rules apart.
    struct Case { double in; double expected; } cases[] = {
        {0.1 + 0.2, 0.3}, {2.675, 2.68}, {1.005, 1.01}, {-2.675, -2.68}, {0.004, 0.0}, {1234.565, 1234.57},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (yPay) VALUES (?)"_s, {c.in}));
    // Ordering by id returns the rows in the order of insertion, which lets the loop below pair
    // each row with its case.
    SuiteRecordset rs = db().openRecordset(u"SELECT yPay FROM WA_people ORDER BY id"_s);
    ASSERT_EQ(rs.RecordCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(rs[u"yPay"_s].toDouble(), c.expected) << "stored " << c.in;
        rs.MoveNext();
    }

    // A set-based update is rounded as well, and sums are exact to the cent.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_people"_s));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (yPay) VALUES (0.1)"_s));
    // In plain doubles 0.1 + 0.2 is 0.30000000000000004. Were that stored unrounded, the
    // comparison yPay = 0.3 further down would find no row instead of ten.
    ASSERT_TRUE(db().execute(u"UPDATE WA_people SET yPay = yPay + 0.2"_s));
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT yPay FROM WA_people ORDER BY id"_s).valueOr().toDouble(), 0.3);
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT sum(yPay) FROM WA_people"_s).valueOr().toDouble(), 3.0);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_people WHERE yPay = 0.3"_s).valueOr().toInt(), 10);
}

TEST_P(KitTest, TransactionRollsBackInDestructorAndNestsAsSavepoint)
{
    makePeople();
    {
        // No commit follows, so the end of this block rolls the insert back and must bring the
        // depth back to 0.
        Transaction tx(db());
        ASSERT_TRUE(tx.active());
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName) VALUES ('gone')"_s)) << db().lastError().toStdString();
    }
    EXPECT_EQ(count(u"WA_people"_s), 0);
    EXPECT_EQ(db().transactionDepth(), 0);

    {
        Transaction outer(db());
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName) VALUES ('kept')"_s));
        {
            // A Transaction opened inside another becomes a savepoint at depth 2. Its destructor
            // undoes only the row 'inner'; the earlier row 'kept' stays pending in the outer one.
            Transaction inner(db());
            ASSERT_TRUE(inner.active());
            EXPECT_EQ(db().transactionDepth(), 2);
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName) VALUES ('inner')"_s));
        }
        {
            Transaction inner(db());
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName) VALUES ('inner kept')"_s));
            // Committing the inner one merely releases the savepoint. The row becomes permanent
            // with the commit of the outer transaction.
            ASSERT_OK(inner.commit());
        }
        ASSERT_OK(outer.commit());
    }
    SuiteRecordset rs = db().openRecordset(u"SELECT cName FROM WA_people ORDER BY id"_s);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs[u"cName"_s].toString(), u"kept"_s);
    rs.MoveNext();
    EXPECT_EQ(rs[u"cName"_s].toString(), u"inner kept"_s);
}

// What is to run after a commit runs once the outermost transaction commits,
// and never for a transaction or savepoint that rolled back.
TEST_P(KitTest, AfterCommitRunsOnlyForWhatWasCommitted)
{
    QStringList ran;
    // The returned callable copies its text, since it may run long after this call has returned,
    // but refers to ran, which must outlive the transactions below.
    const auto note = [&](const QString& what) { return [&ran, what] { ran << what; }; };
    db().afterCommit(note(u"outside"_s));
    EXPECT_EQ(ran, QStringList{u"outside"_s}) << "at once outside a transaction";
    ran.clear();
    {
        Transaction outer(db());
        db().afterCommit(note(u"outer"_s));
        {
            Transaction inner(db());
            db().afterCommit(note(u"inner rolled back"_s));
        }
        {
            Transaction inner(db());
            db().afterCommit(note(u"inner released"_s));
            ASSERT_OK(inner.commit());
        }
        EXPECT_TRUE(ran.isEmpty()) << "nothing before the outermost commit";
        ASSERT_OK(outer.commit());
    }
    // Callbacks run in the order they were registered, across nesting levels, and the one from the
    // rolled back savepoint is missing.
    EXPECT_EQ(ran, (QStringList{u"outer"_s, u"inner released"_s}));
    ran.clear();
    {
        Transaction outer(db());
        {
            Transaction inner(db());
            db().afterCommit(note(u"released, then the outer rolled back"_s));
            // Releasing the savepoint hands its callback over to the outer transaction, which then
            // rolls back, so the callback must be dropped with it.
            ASSERT_OK(inner.commit());
        }
    }
    {
        Transaction tx(db());
        db().afterCommit(note(u"rolled back"_s));
    }
    // An empty transaction that commits would run callbacks left over from the two rollbacks
    // above; without it, a queue that was never cleared would go unnoticed.
    ASSERT_OK(withTransaction(db(), []() -> wj::Status { return {}; }));
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u", "_s).toStdString();
}

TEST_P(KitTest, IgnoredFailureLeavesTransactionUsable)
{
    makePeople();
    Transaction tx(db());
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName) VALUES ('a')"_s));
    // The column cName exists already, so this statement is bound to fail inside the open
    // transaction.
    const ExecResult bad = db().executeIgnoringErrors(u"ALTER TABLE WA_people ADD cName varchar(5)"_s);
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
    // Without the savepoint PostgreSQL would refuse every further statement here.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName) VALUES ('b')"_s)) << db().lastError().toStdString();
    ASSERT_OK(tx.commit());
    EXPECT_EQ(count(u"WA_people"_s), 2);
}

TEST_P(KitTest, ItemColumnsAreAddedAlteredAndDropped)
{
    makePeople();
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName, yPay) VALUES ('a', 1)"_s));
    const QString col = ident::itemColumn(7);
    ASSERT_TRUE(db().addColumn(u"WA_people"_s, ColumnDef::amount(col, 2)));
    // The column name comes from ident::itemColumn and is joined into the SQL, giving F_7. The
    // value 10.555 has three decimals and is stored as 10.56.
    ASSERT_TRUE(db().execute(u"UPDATE WA_people SET "_s + col + u" = 10.555"_s));
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT F_7 FROM WA_people"_s).valueOr().toDouble(), 10.56);

    // Going to scale 0 rounds the values already stored, 10.56 to 11, and the new scale then holds
    // for later writes: 2.5 becomes 3, where half to even would give 2.
    ASSERT_TRUE(db().alterColumn(u"WA_people"_s, ColumnDef::amount(col, 0))) << db().lastError().toStdString();
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT F_7 FROM WA_people"_s).valueOr().toDouble(), 11.0);
    ASSERT_TRUE(db().execute(u"UPDATE WA_people SET F_7 = 2.5"_s));
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT F_7 FROM WA_people"_s).valueOr().toDouble(), 3.0);
    const auto cols = db().columns(u"WA_people"_s);
    // The names are compared without regard to case because PostgreSQL folds unquoted names to
    // lower case and lists this column as f_7.
    const auto it = std::find_if(cols.begin(), cols.end(),
                                 [](const ColumnInfo& c) { return c.name.compare(u"F_7"_s, Qt::CaseInsensitive) == 0; });
    ASSERT_NE(it, cols.end());
    EXPECT_TRUE(it->isNumeric);
    EXPECT_EQ(it->scale, 0);

    ASSERT_TRUE(db().dropColumn(u"WA_people"_s, col)) << db().lastError().toStdString();
    EXPECT_FALSE(db().columnExists(u"WA_people"_s, col));
    // Rounding of the remaining amounts still works after the drop.
    ASSERT_TRUE(db().execute(u"UPDATE WA_people SET yPay = 1.005"_s));
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT yPay FROM WA_people"_s).valueOr().toDouble(), 1.01);
}

TEST_P(KitTest, ColumnsAddedTogetherAreEachRoundedAndTheFirstFailureStops)
{
    makePeople();
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName, yPay) VALUES ('a', 1)"_s));
    // The third argument of amount limits the digits: F_8 takes four and no decimals, so 12345 is
    // refused further down.
    ASSERT_TRUE(db().addColumns(u"WA_people"_s, {ColumnDef::amount(ident::itemColumn(7), 2),
                                                 ColumnDef::amount(ident::itemColumn(8), 0, 4),
                                                 ColumnDef::text(ident::itemColumn(9), 10)}))
        << db().lastError().toStdString();
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName, yPay, F_7, F_8, F_9) VALUES ('b', 2.345, 10.555, 2.5, 'x')"_s))
        << db().lastError().toStdString();
    ASSERT_TRUE(db().execute(u"UPDATE WA_people SET F_7 = 1.004, F_8 = 7.6 WHERE cName = 'a'"_s));
    // Row 0 is 'a', changed by UPDATE, and row 1 is 'b', filled by INSERT, so rounding is checked
    // on both paths. yPay at 2.35 shows that the older column still rounds after the new ones
    // arrived.
    const Rows rows = db().rows(u"SELECT yPay, F_7, F_8, F_9 FROM WA_people ORDER BY cName"_s).valueOr();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(rows[1][0].toDouble(), 2.35);
    EXPECT_DOUBLE_EQ(rows[1][1].toDouble(), 10.56);
    EXPECT_DOUBLE_EQ(rows[1][2].toDouble(), 3.0);
    EXPECT_EQ(rows[1][3].toString(), u"x"_s);
    // Past its four digits the new column refuses the value, as the others do.
    EXPECT_FALSE(db().execute(u"UPDATE WA_people SET F_8 = 12345"_s));

    // A column that exists already ends the list there: the ones before it stay.
    const ExecResult clash = db().addColumns(
        u"WA_people"_s, {ColumnDef::amount(ident::itemColumn(10), 2), ColumnDef::amount(u"yPay"_s, 2),
                         ColumnDef::amount(ident::itemColumn(11), 2)});
    EXPECT_FALSE(clash.ok);
    EXPECT_EQ(db().lastError(), clash.error);
    // Adding several columns is not all or nothing: after a failure the caller finds the earlier
    // columns in place and must not add them again.
    EXPECT_TRUE(db().columnExists(u"WA_people"_s, ident::itemColumn(10)));
    EXPECT_FALSE(db().columnExists(u"WA_people"_s, ident::itemColumn(11)));
    ASSERT_TRUE(db().execute(u"UPDATE WA_people SET F_10 = 0.125, yPay = 0.125"_s));
    // Both values are rounded from 0.125 to 0.13, giving 0.26. Without rounding the sum would be
    // 0.25, and with half to even 0.24.
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT F_10 + yPay FROM WA_people WHERE cName = 'a'"_s).valueOr().toDouble(), 0.26);
}

TEST_P(KitTest, FailuresReturnTheDriversTextAndClass)
{
    makePeople();
    const ExecResult r = db().execute(u"SELECT nothing FROM no_such_table"_s);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // The same text is available from the result and from the connection, so callers may read
    // either until the next statement.
    EXPECT_EQ(db().lastError(), r.error);

    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_u (cCode varchar(4) PRIMARY KEY)"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_u VALUES ('01')"_s));
    const ExecResult dup = db().execute(u"INSERT INTO WA_u VALUES (?)"_s, {u"01"_s});
    EXPECT_FALSE(dup.ok);
    // Callers can tell a duplicate key by its class and need not search the driver's text, which
    // differs between backends.
    EXPECT_EQ(dup.errorClass, ErrorClass::UniqueViolation);

    SuiteRecordset rs = db().openRecordset(u"SELECT * FROM no_such_table"_s);
    EXPECT_FALSE(rs.isOpen());
    EXPECT_FALSE(rs.error().isEmpty());
    // A recordset that failed to open stands at its end, so a loop that runs until Eof() does
    // nothing. Such a loop cannot tell a failure from an empty result; isOpen() can.
    EXPECT_TRUE(rs.Eof());
}

TEST_P(KitTest, SchemaIsListed)
{
    makePeople();
    EXPECT_TRUE(db().tableExists(u"WA_people"_s));
    EXPECT_TRUE(db().tableExists(u"wa_PEOPLE"_s));
    EXPECT_FALSE(db().tableExists(u"WA_none"_s));
    // The name is only looked up and never run as SQL; the checks below still find the table.
    EXPECT_FALSE(db().tableExists(u"x; DROP TABLE WA_people"_s));
    // A view is read as a table is, on both backends.
    ASSERT_TRUE(db().execute(u"CREATE TEMPORARY VIEW WA_people_v AS SELECT * FROM WA_people"_s));
    EXPECT_TRUE(db().tableExists(u"WA_people_v"_s));
    EXPECT_TRUE(db().tables().contains(u"wa_people"_s, Qt::CaseInsensitive));
    const auto cols = db().columns(u"WA_people"_s);
    // The columns come back in the order makePeople defined them, so the indexes below are
    // positions in that table: 4 is yPay and 5 is yRate.
    ASSERT_EQ(cols.size(), 6);
    EXPECT_TRUE(cols[0].identity);
    EXPECT_TRUE(cols[1].isText);
    EXPECT_EQ(cols[1].length, 20);
    EXPECT_TRUE(cols[4].isNumeric);
    EXPECT_EQ(cols[4].scale, 2);
    EXPECT_EQ(cols[5].scale, 4);
}

TEST_P(KitTest, RecordsetMovesAndFinds)
{
    makePeople();
    SuiteRecordset empty = db().openRecordset(u"WA_people"_s);
    ASSERT_TRUE(empty.isOpen());
    // With no rows both ends are true at once, whereas a filled recordset opens on its first row
    // with Bof() false.
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    EXPECT_EQ(empty.RecordCount(), 0);

    // "bob" and "Bob" differ only in case, so the searches below can show that text is matched
    // without regard to it.
    for (const QString& n : {u"Ann"_s, u"bob"_s, u"Cy"_s, u"Bob"_s})
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_people (cName) VALUES (?)"_s, {n}));
    SuiteRecordset rs = db().openRecordset(u"SELECT id, cName FROM WA_people ORDER BY id"_s);
    ASSERT_EQ(rs.RecordCount(), 4);
    EXPECT_FALSE(rs.Bof());
    rs.MoveLast();
    EXPECT_EQ(rs[u"cName"_s].toString(), u"Bob"_s);
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    rs.MoveFirst();
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());

    // findFirst searches from the first row wherever the cursor stands, here before the beginning,
    // and stops at "bob" in row 1.
    ASSERT_TRUE(rs.findFirst(u"CNAME"_s, u"BOB"_s));
    EXPECT_EQ(rs[u"cName"_s].toString(), u"bob"_s);
    rs.MoveNext();
    // find starts at the current row and goes forward. The MoveNext before it is needed, or it
    // would stop at the same match again. Positions count from 0, so "Bob" is at 3.
    ASSERT_TRUE(rs.find(u"cName"_s, u"bob"_s));
    EXPECT_EQ(rs.position(), 3);
    rs.MoveNext();
    // "Ann" is in row 0, behind the cursor, and find does not wrap round. A failed search leaves
    // the recordset at its end, so the position held before is lost.
    EXPECT_FALSE(rs.find(u"cName"_s, u"Ann"_s));
    EXPECT_TRUE(rs.Eof());
    EXPECT_FALSE(rs.findFirst(u"cName"_s, u"nobody"_s));
    EXPECT_TRUE(rs.findFirst(u"id"_s, rs.valueAt(2, 0).toInt()));
    EXPECT_EQ(rs[u"cName"_s].toString(), u"Cy"_s);
}

TEST_P(KitTest, RecordsetWritesBackByKey)
{
    makePeople();
    SuiteRecordset rs = db().openRecordset(u"WA_people"_s);
    // AddNew starts a new row, setValue fills it, and Update writes it to the table. Afterwards
    // the recordset stands on the stored row with what the database made of it: the new id, the
    // default flag and the rounded amount.
    ASSERT_TRUE(rs.AddNew());
    rs.setValue(u"cName"_s, u"O'Neil|1"_s);
    rs.setValue(u"yPay"_s, 0.1 + 0.2);
    ASSERT_TRUE(rs.Update()) << rs.error().toStdString();
    const int id = rs[u"id"_s].toInt();
    EXPECT_GT(id, 0);
    EXPECT_EQ(rs[u"bFlag"_s].toInt(), 0); // the default, read back
    EXPECT_DOUBLE_EQ(rs[u"yPay"_s].toDouble(), 0.3);

    ASSERT_TRUE(rs.AddNew());
    rs.setValue(u"cName"_s, u"second"_s);
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(rs.RecordCount(), 2);

    // The cursor is on the row added last, so the first row must be found again before it is
    // edited. The id read earlier identifies it.
    ASSERT_TRUE(rs.findFirst(u"id"_s, id));
    ASSERT_TRUE(rs.setValue(u"yPay"_s, 99.999));
    ASSERT_TRUE(rs.Update());
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT yPay FROM WA_people WHERE id = ?"_s, {id}).valueOr().toDouble(),
                     100.0);
    EXPECT_EQ(db().scalar(u"SELECT cName FROM WA_people WHERE id = ?"_s, {id}).valueOr().toString(),
              u"O'Neil|1"_s);

    ASSERT_TRUE(rs.Delete());
    EXPECT_EQ(count(u"WA_people"_s), 1);
    EXPECT_EQ(db().scalar(u"SELECT cName FROM WA_people"_s).valueOr().toString(), u"second"_s);

    // The query brings neither a key nor the name of a table to write to. Either setValue or
    // Update may be the one that refuses, and the && accepts both.
    SuiteRecordset readOnly = db().openRecordset(u"SELECT cName FROM WA_people"_s);
    EXPECT_FALSE(readOnly.setValue(u"cName"_s, u"x"_s) && readOnly.Update());
}

TEST_P(KitTest, RowWithoutKeyChangedElsewhereIsAConflict)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_nokey (cCode varchar(4), yAmt numeric(18,2))"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_nokey VALUES ('01', 1.5), ('02', 2.5)"_s));
    // With a SELECT the third argument names the table that Update writes to, and WA_nokey has no
    // key by which to find the row again.
    SuiteRecordset rs = db().openRecordset(u"SELECT * FROM WA_nokey ORDER BY cCode"_s, {}, u"WA_nokey"_s);
    ASSERT_EQ(rs.RecordCount(), 2);

    SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // The other connection has no transaction open, so its change is committed at once, after rs
    // has read 1.5 for this row.
    ASSERT_TRUE(other.execute(u"UPDATE WA_nokey SET yAmt = 9 WHERE cCode = '01'"_s));

    ASSERT_TRUE(rs.setValue(u"yAmt"_s, 3));
    // Update must not write 3 over the 9 it has never seen. It fails as RowConflict, and the
    // stored 9 stays.
    EXPECT_FALSE(rs.Update());
    EXPECT_EQ(db().lastErrorClass(), ErrorClass::RowConflict);
    // Drops the pending edit before the cursor moves on. The next row is then edited and saved, so
    // one conflict does not spoil the recordset.
    rs.CancelUpdate();
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT yAmt FROM WA_nokey WHERE cCode = '01'"_s).valueOr().toDouble(),
                     9.0);

    rs.MoveNext();
    ASSERT_TRUE(rs.setValue(u"yAmt"_s, 4));
    EXPECT_TRUE(rs.Update()) << rs.error().toStdString();
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT yAmt FROM WA_nokey WHERE cCode = '02'"_s).valueOr().toDouble(),
                     4.0);
}

// A write on a row another connection holds waits the kit's lock wait, on either
// backend, and then fails as Busy, the class the writers' lock handling waits on
// and asks about. A connection that waited without limit would hang here: should
// the write still wait after a minute, the holder's session is ended from outside,
// the write then goes through and the test fails instead of hanging.
TEST_P(KitTest, AWriteOnALockedRowGivesUpAfterTheLockWaitAsBusy)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_held (cCode varchar(4), yAmt numeric(18,2))"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_held VALUES ('01', 1)"_s));
    SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // Declared after other, so it is destroyed first and can still roll back on an open
    // connection.
    Transaction hold(other);
    ASSERT_TRUE(other.execute(u"UPDATE WA_held SET yAmt = 2"_s));

    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread watchdog;
    // SQLite has no server process to end, so the watchdog runs on PostgreSQL alone.
    if (!isSqlite()) {
        const QVariant holder = other.scalar(u"SELECT pg_backend_pid()"_s).valueOr();
        // holder and url are copied into the thread; mutex, doneChanged and done are used by
        // reference and live until the join below. The thread opens a connection of its own
        // because this test's thread is blocked in db() meanwhile.
        watchdog = std::thread([&, holder, url = scratch().connection()] {
            std::unique_lock lock(mutex);
            // The wait returns true once done is set and false after the minute. Testing done also
            // covers a notification sent before the thread began to wait, and wakeups without
            // cause.
            if (doneChanged.wait_for(lock, std::chrono::minutes(1), [&] { return done; }))
                return;
            SuiteDatabase admin;
            if (admin.open(url))
                admin.execute(u"SELECT pg_terminate_backend(?)"_s, {holder});
        });
    }
    const ExecResult r = db().execute(u"UPDATE WA_held SET yAmt = 3"_s);
    if (watchdog.joinable()) {
        {
            // Setting done under the mutex keeps the change from falling between the watchdog's
            // test and its sleep, where the notification would be missed.
            const std::lock_guard lock(mutex);
            done = true;
        }
        doneChanged.notify_all();
        // A std::thread that is destroyed while joinable ends the whole program, so no ASSERT may
        // return between its start and this join.
        watchdog.join();
    }
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorClass, ErrorClass::Busy) << r.error.toStdString();
    EXPECT_EQ(r.failure().kind, wj::ErrorKind::Busy);

    // A connection may choose a shorter wait; once the lock is gone the write goes through.
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
    const ExecResult again = db().execute(u"UPDATE WA_held SET yAmt = 3"_s);
    EXPECT_EQ(again.errorClass, ErrorClass::Busy) << again.error.toStdString();
    // Ending the holder's transaction frees the row and undoes its 2, after which the same UPDATE
    // goes through on the same connection.
    hold.rollback();
    EXPECT_TRUE(db().execute(u"UPDATE WA_held SET yAmt = 3"_s));
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT yAmt FROM WA_held"_s).valueOr().toDouble(), 3.0);
}

// A name held in one connection's transaction: another connection that asks
// for it waits, and after its lock wait is told Busy; another name, or the
// same name once the holder's transaction ended, is taken at once. Only
// inside a transaction. On SQLite the write transaction is the hold.
TEST_P(KitTest, ANameHeldElsewhereIsWaitedForAndToldAsBusy)
{
    // A held name ends with its transaction, so outside one there is nothing to tie it to and the
    // call is refused as Invalid.
    EXPECT_TRUE(db().holdName(u"month 001 3"_s).is(wj::ErrorKind::Invalid)) << "outside a transaction";
    SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
    {
        Transaction holder(other);
        ASSERT_TRUE(holder.active());
        ASSERT_TRUE(other.holdName(u"month 001 3"_s).ok());
        if (isSqlite()) {
            // On SQLite the second connection fails already at begin(), so a caller there meets
            // Busy before it can ask for any name.
            EXPECT_TRUE(db().begin().is(wj::ErrorKind::Busy)) << "the file is held by the other's transaction";
        } else {
            Transaction waiter(db());
            ASSERT_TRUE(waiter.active());
            // Names are held one by one: this one differs only in its last digit and is granted
            // while the other is taken.
            EXPECT_TRUE(db().holdName(u"month 001 4"_s).ok()) << "another name";
            const wj::Status held = db().holdName(u"month 001 3"_s);
            EXPECT_TRUE(held.is(wj::ErrorKind::Busy)) << held.error().text().toStdString();
        }
    }
    // The holder never committed. Its destructor rolled back at the end of the block, and that is
    // enough to free the name.
    Transaction after(db());
    ASSERT_TRUE(after.active());
    EXPECT_TRUE(db().holdName(u"month 001 3"_s).ok()) << "the holder's transaction has ended";
}

TEST_P(KitTest, MigratorAppliesEachStepOnceAndUndoesAFailedOne)
{
    int applied = 0;
    Migrator m(u"account"_s);
    m.tables(1, u"people"_s,
             {TableDef(u"WA_m1"_s).col(ColumnDef::text(u"cCode"_s, 4)).index(u"ix_wa_m1"_s, {u"cCode"_s})});
    // The counter shows whether the step ran again. The second migrate() finds version 2 recorded
    // for "account" and must leave applied at 1.
    m.step(2, u"seed"_s, [&](SuiteDatabase& d) -> wj::Status {
        ++applied;
        return d.execute(u"INSERT INTO WA_m1 VALUES ('01')"_s);
    });
    ASSERT_OK(m.migrate(db()));
    ASSERT_OK(m.migrate(db()));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(Migrator::currentVersion(db(), u"account"_s), 2);
    EXPECT_EQ(count(u"WA_m1"_s), 1);

    // Added to the same migrator after two successful runs, so only step 3 is due. It inserts a
    // row and then returns an error, so the step as a whole must be undone: the row count stays 1
    // and the version 2.
    m.step(3, u"broken"_s, [](SuiteDatabase& d) -> wj::Status {
        (void)d.execute(u"INSERT INTO WA_m1 VALUES ('02')"_s);
        return wj::Error{wj::ErrorKind::Refused, u"refused"_s, {}};
    });
    const wj::Status failed = m.migrate(db());
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().text().contains(u"refused"_s));
    // The message names the migrator and the number of the step beside the step's own error, so a
    // failed update can be traced to its place.
    EXPECT_TRUE(failed.error().text().contains(u"account 3"_s));
    EXPECT_EQ(Migrator::currentVersion(db(), u"account"_s), 2);
    EXPECT_EQ(count(u"WA_m1"_s), 1);
}

// GoogleTest runs a TEST_P only for suites that are instantiated, so a new fixture needs a line
// like this one as well.
WJ_INSTANTIATE_DB_TEST(KitTest);

// A table another connection holds whole (an alteration of its columns):
// every reader and statement of the kit waits its lock wait and then fails
// as Busy, so that the clerk hears the data is in use, never the server's
// words; the text stays the driver's. PostgreSQL only: SQLite's readers
// never wait on a writer.
class KitHeldTableTest : public KitTest
{};

TEST_P(KitHeldTableTest, EveryReaderAndStatementToldAsBusy)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_held (cCode varchar(4), yAmt numeric(18,2))"_s));
    SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    Transaction hold(other);
    // This mode conflicts with even a plain SELECT, which a row lock would let through, and lasts
    // until hold ends.
    ASSERT_TRUE(other.execute(u"LOCK TABLE WA_held IN ACCESS EXCLUSIVE MODE"_s));
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
    const QString select = u"SELECT cCode, yAmt FROM WA_held"_s;
    // Each entry builds its object when called and asks it for its failure. The prepared statement
    // has no value bound and the bulk insert no row added: merely setting them up touches the
    // locked table and must already report Busy.
    const struct
    {
        const char* what;
        std::function<wj::Error()> failure;
    } cases[] = {
        {"a row reader", [&] { return RowReader(db(), select).failure(); }},
        {"a recordset", [&] { return db().openRecordset(select).failure(); }},
        {"a prepared statement",
         [&] { return PreparedStatement(db(), u"UPDATE WA_held SET yAmt = ?"_s).failure(); }},
        {"a bulk insert",
         [&] { return BulkInsert(db(), u"WA_held"_s, {{u"cCode"_s}, {u"yAmt"_s, BulkColumn::Kind::Number}}).failure(); }},
        {"rows", [&] { return db().rows(select).error(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wj::Error e = c.failure();
        EXPECT_EQ(e.kind, wj::ErrorKind::Busy) << e.text().toStdString();
        // The kind is the kit's own, but the detail keeps the driver's words. The check therefore
        // needs a server that writes its messages in English.
        EXPECT_TRUE(e.detail.contains(u"lock timeout"_s)) << e.detail.toStdString();
    }
}

WJ_INSTANTIATE_POSTGRES_TEST(KitHeldTableTest);

// A large commit under the guard stays in the log, readable, until the guard
// ends; then another thread copies it into the file, and the connection
// checkpoints its own commits again.
TEST(CheckpointAside, LeavesALargeCommitInTheLogForAThreadOfItsOwn)
{
    // Declared before the database, so the directory is removed only after the connection to the
    // file in it has closed.
    wj::test::TempDir dir;
    const QString file = dir.file(u"aside.db"_s);
    SuiteDatabase db;
    ASSERT_TRUE(db.open(file)) << db.lastError().toStdString();
    ASSERT_TRUE(db.execute(u"CREATE TABLE WA_big (cText varchar(1000))"_s));
    const QString text(1000, u'x');
    // Some 6 MB: over the 1,000 pages at which SQLite copies the log into the file.
    const auto fill = [&] {
        // One transaction around the 6000 inserts makes a single large commit. A failed insert is
        // returned as a failed status, which leaves the transaction uncommitted.
        return withTransaction(db, [&]() -> wj::Status {
            for (int i = 0; i < 6000; ++i)
                if (const ExecResult r = db.execute(u"INSERT INTO WA_big VALUES (?)"_s, {text}); !r)
                    return r;
            return {};
        });
    };
    const qint64 before = QFileInfo(file).size();
    {
        const CheckpointAside aside(db);
        ASSERT_TRUE(fill().ok()) << db.lastError().toStdString();
        // The commit has succeeded, yet the database file has not grown, so the new pages are
        // still in the log alone. The second connection below sees the rows nevertheless.
        EXPECT_EQ(QFileInfo(file).size(), before);
        SuiteDatabase other;
        ASSERT_TRUE(other.open(file));
        EXPECT_EQ(other.scalar(u"SELECT count(*) FROM WA_big"_s).valueOr().toInt(), 6000);
    }
    // The copying runs on another thread, so the file size means nothing until that thread has
    // finished.
    waitForCheckpoints(db);
    const qint64 copied = QFileInfo(file).size();
    // The rows hold 6,000,000 characters of text, so a growth of more than 5,000,000 bytes shows
    // that they were copied, with room for differences in page use.
    EXPECT_GT(copied, before + 5'000'000);
    EXPECT_EQ(db.scalar(u"PRAGMA wal_autocheckpoint"_s).valueOr().toInt(), 1000);
    ASSERT_TRUE(fill().ok()) << db.lastError().toStdString();
    // There is no wait before this check: with the limit back at 1000 pages, the commit itself
    // copies the log into the file before fill() returns.
    EXPECT_GT(QFileInfo(file).size(), copied + 5'000'000);
}

// Column names are joined into SQL as text and cannot be bound, so isPlainIdentifier has to refuse
// spaces, quotes, semicolons, a leading digit, letters outside ASCII and an empty name.
TEST(Identifiers, AreBuiltFromCheckedValuesOnly)
{
    EXPECT_EQ(ident::itemColumn(12), u"F_12"_s);
    EXPECT_EQ(ident::itemGroupColumn(3), u"FG_3"_s);
    EXPECT_EQ(ident::extraFieldColumn(2), u"M2"_s);
    // The item number is read from names of the form F_ or FG_ and digits, in either case: fg_3
    // gives 3. Anything else gives 0, as do F_ without digits and F_1x with a letter behind them.
    // F_0 gives 0 too, so 0 can serve as "no item" only while real numbers start at 1.
    struct Case { QString name; bool plain; int itemId; } cases[] = {
        {u"F_12"_s, true, 12},    {u"fg_3"_s, true, 3},        {u"WA_WjData"_s, true, 0},
        {u"F_"_s, true, 0},       {u"F_1x"_s, true, 0},        {u"1abc"_s, false, 0},
        {u"a b"_s, false, 0},     {u"t;drop"_s, false, 0},     {u"工资"_s, false, 0},
        {QString(), false, 0},    {u"F_0"_s, true, 0},         {u"x'"_s, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ident::isPlainIdentifier(c.name), c.plain) << c.name.toStdString();
        EXPECT_EQ(ident::itemIdOfColumn(c.name), c.itemId) << c.name.toStdString();
    }
}

} // namespace
