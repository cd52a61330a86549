/*
 * Checks that a digest of table rows depends on the values and number of the rows, not on their
 * order, and that it can be limited to the rows a condition takes. The fixture builds table t
 * before each test. The tests then take a digest, change rows by plain SQL, take it again and
 * compare the two, first for a whole table and then for several sources asked for together.
 */
#include "platform/db/rowdigest.h"
#include "testsupport/dbfixture.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using wj::db::TableDigest;

// Three rows of a number, an amount and a text, then 150 amount columns (a
// digest on SQLite hashes them in groups).
class RowDigestTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so this one has to stop
        // by itself before it uses the database.
        if (IsSkipped())
            return;
        QStringList wide;
        for (int i = 1; i <= 150; ++i) {
            wide << u"f%1 numeric(12,2)"_s.arg(i);
            columns << u"f%1"_s.arg(i);
        }
        ASSERT_TRUE(db().execute(u"CREATE TABLE t (k integer, amount numeric(12,2), note varchar(20), "_s
                                 + wide.join(u", "_s) + u')'))
            << db().lastError().toStdString();
        columns = QStringList{u"k"_s, u"amount"_s, u"note"_s} + columns;
        // f1 to f149 are not named, so they stay Null in each row. Row 2 has a Null note and row 3
        // an empty one, which gives the Null cases below something to start from.
        ASSERT_TRUE(db().execute(u"INSERT INTO t (k, amount, note, f150) VALUES (1, 3000, '张一', 1), "
                                 "(2, 10.5, NULL, 2), (3, 0, '', 3)"_s));
    }

    TableDigest digest()
    {
        const wj::Result<TableDigest> d = wj::db::tableDigest(db(), u"t"_s, columns);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(d.ok()) << d.error().text().toStdString();
        return d.valueOr();
    }

    QStringList columns;
};

// Every kind of change alters the digest; undone, the digest is the same
// again. The rows' order changes nothing.
TEST_P(RowDigestTest, EachChangeOfARowAltersTheDigestAndItsUndoingRestoresIt)
{
    const TableDigest before = digest();
    EXPECT_EQ(before.rows, 3);
    EXPECT_FALSE(before.digest.isEmpty());
    struct Case
    {
        const char* what;
        QString change;
        QString undo;
    };
    // Each undo must restore the exact starting rows, since all cases share one table. The swap
    // leaves the column's total at 3010.5, so a mere sum of amounts would miss it; the two equal
    // rows would cancel out if row hashes were combined by XOR.
    const QList<Case> cases = {
        {"an amount changed", u"UPDATE t SET amount = 3000.01 WHERE k = 1"_s, u"UPDATE t SET amount = 3000 WHERE k = 1"_s},
        {"two rows' amounts swapped", u"UPDATE t SET amount = CASE k WHEN 1 THEN 10.5 ELSE 3000 END WHERE k IN (1, 2)"_s,
         u"UPDATE t SET amount = CASE k WHEN 1 THEN 3000 ELSE 10.5 END WHERE k IN (1, 2)"_s},
        {"Null become 0", u"UPDATE t SET f1 = 0 WHERE k = 2"_s, u"UPDATE t SET f1 = NULL WHERE k = 2"_s},
        {"Null become empty", u"UPDATE t SET note = '' WHERE k = 2"_s, u"UPDATE t SET note = NULL WHERE k = 2"_s},
        {"a text changed", u"UPDATE t SET note = '张二' WHERE k = 1"_s, u"UPDATE t SET note = '张一' WHERE k = 1"_s},
        {"the last of many columns", u"UPDATE t SET f150 = 9 WHERE k = 3"_s, u"UPDATE t SET f150 = 3 WHERE k = 3"_s},
        {"a row added twice", u"INSERT INTO t (k, amount) VALUES (4, 1), (4, 1)"_s, u"DELETE FROM t WHERE k = 4"_s},
        {"a row removed", u"DELETE FROM t WHERE k = 3"_s, u"INSERT INTO t (k, amount, note, f150) VALUES (3, 0, '', 3)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed change or undo ends the test, as later cases would start from the wrong rows.
        ASSERT_TRUE(db().execute(c.change)) << db().lastError().toStdString();
        EXPECT_NE(digest(), before);
        ASSERT_TRUE(db().execute(c.undo)) << db().lastError().toStdString();
        EXPECT_EQ(digest(), before);
    }
    // The copy is filled in the order 3, 2, 1. Its equal digest also shows that the table's name
    // does not enter into it.
    ASSERT_TRUE(db().execute(u"CREATE TABLE u AS SELECT * FROM t ORDER BY k DESC"_s));
    const wj::Result<TableDigest> reversed = wj::db::tableDigest(db(), u"u"_s, columns);
    ASSERT_OK(reversed);
    EXPECT_EQ(reversed.value(), before) << "rows in another order";
}

TEST_P(RowDigestTest, RefusesNamesThatAreNoPlainIdentifiers)
{
    EXPECT_EQ(wj::db::tableDigest(db(), u"t; DROP TABLE t"_s, {u"k"_s}).error().kind, wj::ErrorKind::Invalid);
    // Pasted into a statement, this name would close a bracket and comment out the rest. An empty
    // column list is refused with the same kind of error.
    EXPECT_EQ(wj::db::tableDigest(db(), u"t"_s, {u"k) FROM t --"_s}).error().kind, wj::ErrorKind::Invalid);
    EXPECT_EQ(wj::db::tableDigest(db(), u"t"_s, {}).error().kind, wj::ErrorKind::Invalid);
    EXPECT_TRUE(db().tableExists(u"t"_s));
}

// Several sources in one statement: each sees only the rows its condition
// takes, a join's columns by their table, and a source without rows has a
// digest of its own.
TEST_P(RowDigestTest, SeveralSourcesEachDigestOnlyTheRowsTheirConditionTakes)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE n (k integer, label varchar(10))"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO n (k, label) VALUES (1, '一'), (2, '二')"_s));
    // With t's keys 1, 2 and 3, the first source takes rows 2 and 3, the second only row 1 with
    // its label, the third none. Both joined tables have a k, so the join's columns carry their
    // table's name.
    const QList<wj::db::DigestSource> sources = {
        {u"t"_s, {u"k"_s, u"amount"_s}, u"k >= ?"_s, {2}},
        {u"t INNER JOIN n ON n.k = t.k"_s, {u"t.k"_s, u"n.label"_s}, u"t.note = ?"_s, {u"张一"_s}},
        {u"t"_s, {u"k"_s}, u"k > ?"_s, {99}},
    };
    const auto digests = [&] {
        const wj::Result<QList<TableDigest>> d = wj::db::rowsDigests(db(), sources);
        EXPECT_TRUE(d.ok()) << d.error().text().toStdString();
        return d.valueOr();
    };
    const QList<TableDigest> before = digests();
    // The indexing below needs all three digests, so a wrong count stops here.
    ASSERT_EQ(before.size(), 3);
    EXPECT_EQ(before[0].rows, 2);
    EXPECT_EQ(before[1].rows, 1);
    EXPECT_EQ(before[2].rows, 0);

    // Row 1 does belong to the second source, but that one does not list amount, so its digest
    // stays the same too.
    ASSERT_TRUE(db().execute(u"UPDATE t SET amount = 1 WHERE k = 1"_s));
    EXPECT_EQ(digests(), before) << "a row outside the first condition";
    ASSERT_TRUE(db().execute(u"UPDATE t SET amount = 1 WHERE k = 3"_s));
    QList<TableDigest> after = digests();
    EXPECT_NE(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    // Only the join reads the label. The first digest is not compared again, because row 3's new
    // amount has already altered it.
    ASSERT_TRUE(db().execute(u"UPDATE n SET label = '壹' WHERE k = 1"_s));
    after = digests();
    EXPECT_NE(after[1], before[1]) << "a joined row";
    EXPECT_EQ(after[2], before[2]);

    EXPECT_EQ(wj::db::rowsDigests(db(), {{u"t"_s, {u"k) FROM t --"_s}, {}, {}}}).error().kind,
              wj::ErrorKind::Invalid);
}

WJ_INSTANTIATE_DB_TEST(RowDigestTest);

} // namespace
