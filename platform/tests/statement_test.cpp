#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "testsupport/dbfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using wj::money::Decimal;

class StatementTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().execute(u"CREATE TABLE t (k varchar(10), v numeric(18,6))"_s)) << db().lastError().toStdString();
    }
};

TEST_P(StatementTest, APreparedStatementRunsAgainWithNewValuesInsideOneTransaction)
{
    {
        wj::db::Transaction tx(db());
        wj::db::PreparedStatement insert(db(), u"INSERT INTO t (k, v) VALUES (?, ?)"_s);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(insert.exec({QString::number(i), u"1234567890.123456"_s}));
        wj::db::PreparedStatement update(db(), u"UPDATE t SET v = ? WHERE k = ?"_s);
        update.bind(0, u"-0.5"_s);
        update.bind(1, u"2"_s);
        const wj::db::ExecResult r = update.exec();
        ASSERT_TRUE(r);
        EXPECT_EQ(r.rowsAffected, 1);
        ASSERT_TRUE(tx.commit().ok());
    }
    // The reader hands numbers over exactly: 16 significant digits survive.
    wj::db::RowReader reader(db(), u"SELECT k, v FROM t WHERE k <> ? ORDER BY k"_s, {u"9"_s});
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    EXPECT_EQ(reader.columnCount(), 2);
    QStringList seen;
    while (reader.next())
        seen << reader.value(0).toString() + u'=' + Decimal::fromVariant(reader.value(1))->toString();
    const QString big = isSqlite() ? u"1234567890.12346"_s : u"1234567890.123456"_s;
    EXPECT_EQ(seen, (QStringList{u"0="_s + big, u"1="_s + big, u"2=-0.5"_s}));
}

// A text is bound from a view: a slice of a longer text with no null after it, the
// empty text and the null view (both stored as the empty text, never as Null, on
// either backend: Null is bindNull's), a text longer than the one bound to the same
// place before, and a text that is not ASCII all arrive as given, each row its own.
TEST_P(StatementTest, TextsBoundFromViewsArriveAsGivenRowByRow)
{
    const QString longer = u"工资ab,1234"_s; // the column's 10 characters
    const QList<QStringView> texts{QStringView(longer).first(4), QStringView(u""), QStringView(longer),
                                   QStringView(longer).sliced(2, 2), QStringView(u""), QStringView(),
                                   QStringView(QString())};
    {
        wj::db::Transaction tx(db());
        wj::db::PreparedStatement insert(db(), u"INSERT INTO t (k, v) VALUES (?, ?)"_s);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        for (int i = 0; i < texts.size(); ++i) {
            insert.bindText(0, texts[i]);
            insert.bindInt64(1, i);
            ASSERT_TRUE(insert.exec());
        }
        ASSERT_TRUE(tx.commit().ok());
    }
    wj::db::RowReader reader(db(), u"SELECT k, v FROM t ORDER BY v"_s);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    QStringList seen;
    while (reader.next())
        seen << (reader.isNull(0) ? u"<null>"_s : u'[' + reader.value(0).toString() + u']');
    EXPECT_EQ(seen, (QStringList{u"[工资ab]"_s, u"[]"_s, u"[工资ab,1234]"_s, u"[ab]"_s, u"[]"_s, u"[]"_s, u"[]"_s}))
        << seen.join(u' ').toStdString();
}

// A text compared where it lies: equal only to itself, not to a prefix, a longer
// text or another case; a number as its text; Null as the empty text. Its
// UTF-8 appended to a key: Null appends nothing.
TEST_P(StatementTest, TextsCompareWithoutBeingReadOut)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO t (k, v) VALUES ('工资ab', 1), (NULL, 2), ('Ab', 3)"_s));
    wj::db::RowReader reader(db(), u"SELECT k, v FROM t ORDER BY v"_s);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    const struct
    {
        const char16_t* text;
        bool key;      // equals k
        bool number;   // equals v
    } rows[][3] = {
        {{u"工资ab", true, false}, {u"工资a", false, false}, {u"1", false, true}},
        {{u"", true, false}, {u"2", false, true}, {u"0", false, false}},
        {{u"Ab", true, false}, {u"ab", false, false}, {u"Abc", false, false}},
    };
    std::string keys;
    for (const auto& row : rows) {
        ASSERT_TRUE(reader.next());
        reader.appendUtf8(0, keys);
        keys += '|';
        for (const auto& c : row) {
            const QString text = QString::fromUtf16(c.text);
            EXPECT_EQ(reader.textEquals(0, text), c.key) << text.toStdString();
            if (isSqlite() || !c.number) // PostgreSQL's numeric reads with its scale: "1.000000"
                EXPECT_EQ(reader.textEquals(1, text), c.number && isSqlite()) << text.toStdString();
        }
    }
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(keys, "工资ab||Ab|");
}

TEST_P(StatementTest, FailuresKeepTheDriversReason)
{
    wj::db::PreparedStatement bad(db(), u"UPDATE nowhere SET v = ?"_s);
    const wj::db::ExecResult r = bad.exec({1});
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.error.isEmpty());
    wj::db::RowReader reader(db(), u"SELECT nothing FROM t"_s);
    EXPECT_FALSE(reader.isValid());
    EXPECT_FALSE(reader.error().isEmpty());
    EXPECT_FALSE(reader.next());
}

// A write-back whose amounts come rounded may leave out the kit's rounding
// triggers, and only while the guard lives; a table with a trigger of its own
// keeps every trigger; failures keep their class.
TEST_P(StatementTest, RoundedWritesLeaveOutOnlyTheKitsRoundingAndOnlyWhileTheyLast)
{
    using wj::db::ColumnDef;
    using wj::db::TableDef;
    ASSERT_TRUE(db().createTable(
        TableDef(u"WA_h"_s).col(ColumnDef::text(u"k"_s, 4).required()).col(ColumnDef::amount(u"y"_s, 2)).key({u"k"_s})));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_h (k, y) VALUES ('a', 0), ('b', 0), ('c', 0)"_s));
    auto stored = [&](const char16_t* k) {
        return db().scalar(u"SELECT y FROM WA_h WHERE k = ?"_s, {QString::fromUtf16(k)}).valueOr(-1).toDouble();
    };
    const QString sql = u"UPDATE WA_h SET y = ? WHERE k = ?"_s;
    {
        const wj::db::RoundedWrites held(db(), u"WA_h"_s);
        EXPECT_EQ(held.skipsTriggers(), isSqlite());
        wj::db::PreparedStatement update(db(), sql);
        const wj::db::ExecResult r = update.exec({1234.5, u"a"_s});
        ASSERT_TRUE(r) << r.error.toStdString();
        EXPECT_EQ(r.rowsAffected, 1);
    }
    EXPECT_DOUBLE_EQ(stored(u"a"), 1234.5);
    // Afterwards the triggers round again.
    {
        wj::db::PreparedStatement update(db(), sql);
        ASSERT_TRUE(update.exec({12.345, u"b"_s}));
    }
    EXPECT_DOUBLE_EQ(stored(u"b"), 12.35);

    ASSERT_TRUE(db().execute(u"CREATE TABLE h_seen (k varchar(4))"_s));
    if (isSqlite())
        ASSERT_TRUE(db().execute(
            u"CREATE TRIGGER h_log AFTER UPDATE ON WA_h BEGIN INSERT INTO h_seen (k) VALUES (NEW.k); END"_s));
    {
        const wj::db::RoundedWrites held(db(), u"WA_h"_s);
        EXPECT_FALSE(held.skipsTriggers());
        wj::db::PreparedStatement update(db(), sql);
        ASSERT_TRUE(update.exec({-0.005, u"c"_s}));
        wj::db::PreparedStatement insert(db(), u"INSERT INTO WA_h (k, y) VALUES (?, ?)"_s);
        const wj::db::ExecResult twice = insert.exec({u"a"_s, 1});
        EXPECT_FALSE(twice);
        EXPECT_EQ(twice.errorClass, wj::db::ErrorClass::UniqueViolation) << twice.error.toStdString();
    }
    EXPECT_DOUBLE_EQ(stored(u"c"), -0.01);
    if (isSqlite())
        EXPECT_GE(db().scalar(u"SELECT count(*) FROM h_seen WHERE k = 'c'"_s).valueOr(0).toInt(), 1);
}

// Amounts come as whole counts of a column's unit however each database
// holds them: SQLite's REAL by its 15-digit form, integers, text, more
// decimals than the column (rounded half away from zero), Null, and what is no
// number or does not fit 64 bits.
TEST_P(StatementTest, AmountsAreReadAsWholeUnitsOfTheirColumn)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE a (k integer, v numeric(18,6), t varchar(40))"_s));
    const QVariantList values[] = {
        {1, 1234.56, u"1234.56"_s},
        {2, -0.005, u"-0.005"_s},
        {3, 0.1 + 0.2, u"7"_s},
        {4, 123456789012.345678, u"123456789012.345678"_s},
        {5, QVariant(), u"1e2"_s},
        {6, 2.675, u"abc"_s},
        {7, 42, u"99999999999999999999"_s},
    };
    for (const QVariantList& v : values)
        ASSERT_TRUE(db().execute(u"INSERT INTO a (k, v, t) VALUES (?, ?, ?)"_s, v)) << db().lastError().toStdString();
    using State = wj::db::RowReader::Amount::State;
    struct Expected
    {
        State state;
        qint64 units;
    };
    const auto shown = [](const wj::db::RowReader::Amount& a) {
        return a.state == State::Null ? std::string("null")
               : a.state == State::Unreadable ? std::string("unreadable")
                                              : std::to_string(a.units);
    };
    // Column v with 2 decimals, column t (text) with 2 decimals.
    const std::pair<std::string, std::string> expected[] = {
        {"123456", "123456"},
        {"-1", "-1"},
        {"30", "700"},
        {"12345678901235", "12345678901235"},
        {"null", "10000"},
        {"268", "unreadable"},
        {"4200", "unreadable"},
    };
    wj::db::RowReader reader(db(), u"SELECT k, v, t FROM a ORDER BY k"_s);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    int row = 0;
    while (reader.next()) {
        ASSERT_LT(row, 7);
        SCOPED_TRACE(row + 1);
        EXPECT_EQ(shown(reader.amount(1, 2)), expected[row].first);
        EXPECT_EQ(shown(reader.amount(2, 2)), expected[row].second);
        EXPECT_EQ(reader.isNull(1), row == 4);
        ++row;
    }
    EXPECT_EQ(row, 7);
}

// PostgreSQL's driver hands a read over a row at a time: a statement run on the
// connection before the read is done ends it. The reader says so, instead of
// passing the cut for the last row.
using StatementPostgresTest = StatementTest;

TEST_P(StatementPostgresTest, AReadCutShortByAnotherStatementFailsInsteadOfEnding)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO t (k, v) VALUES ('a', 1), ('b', 2), ('c', 3)"_s));
    wj::db::RowReader reader(db(), u"SELECT k FROM t ORDER BY k"_s);
    ASSERT_TRUE(reader.isValid()) << reader.error().toStdString();
    ASSERT_TRUE(reader.next());
    const wj::test::LogCapture driverWarning;
    ASSERT_TRUE(db().execute(u"UPDATE t SET v = 4 WHERE k = 'c'"_s));
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.error().isEmpty());

    // Read to its end, a reader leaves no error.
    wj::db::RowReader whole(db(), u"SELECT k FROM t ORDER BY k"_s);
    int rows = 0;
    while (whole.next())
        ++rows;
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(whole.error().isEmpty()) << whole.error().toStdString();
}

WJ_INSTANTIATE_DB_TEST(StatementTest);
WJ_INSTANTIATE_POSTGRES_TEST(StatementPostgresTest);

} // namespace
