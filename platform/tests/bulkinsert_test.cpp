#include "platform/db/bulkinsert.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "testsupport/dbfixture.h"

#include <QDate>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using wj::db::BulkColumn;
using wj::db::BulkInsert;
using Kind = wj::db::BulkColumn::Kind;

class BulkInsertTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(db().execute(u"CREATE TABLE b (k integer PRIMARY KEY, t varchar(20), v numeric(18,4), d date)"_s))
            << db().lastError().toStdString();
    }

    const QList<BulkColumn> columns{{u"k"_s, Kind::Number}, {u"t"_s, Kind::Text}, {u"v"_s, Kind::Number},
                                    {u"d"_s, Kind::Date}};

    // k, t, v and d of every row by k; Null as "<null>".
    QStringList stored()
    {
        wj::db::RowReader r(db(), u"SELECT k, t, v, d FROM b ORDER BY k"_s);
        EXPECT_TRUE(r.isValid()) << r.error().toStdString();
        QStringList out;
        const auto shown = [](const QVariant& v) { return v.isNull() ? u"<null>"_s : v.toString(); };
        while (r.next()) {
            const QVariant v = r.value(2);
            out << shown(r.value(0)) + u'|' + shown(r.value(1)) + u'|' +
                       (v.isNull() ? u"<null>"_s : wj::money::Decimal::fromVariant(v)->toString()) + u'|' +
                       (r.value(3).isNull() ? u"<null>"_s : r.value(3).toDate().toString(Qt::ISODate));
        }
        return out;
    }
};

// Batches of two: five rows make two full batches and a last short one. The texts
// are those that could end an array element or the array itself.
TEST_P(BulkInsertTest, EveryValueArrivesAsGivenAcrossBatches)
{
    struct Row
    {
        QVariant k, t, v, d;
    };
    const QList<Row> rows{
        {1, u"a \"quoted\", {braced}"_s, u"1234.5678"_s, QDate(2024, 3, 5)},
        {2, u"back\\slash"_s, u"-0.5"_s, QVariant(QMetaType::fromType<QDate>())},
        {3, u""_s, QVariant(QMetaType::fromType<QString>()), u"2024-12-31"_s},
        {4, QVariant(QMetaType::fromType<QString>()), 7, QDate(1900, 1, 1)},
        {5, u"NULL"_s, true, QDate(2025, 2, 28)},
    };
    {
        wj::db::Transaction tx(db());
        BulkInsert insert(db(), u"b"_s, columns, 2);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        for (const Row& r : rows)
            ASSERT_TRUE(insert.add({r.k, r.t, r.v, r.d})) << insert.error().toStdString();
        const wj::db::ExecResult done = insert.finish();
        ASSERT_TRUE(done) << done.error.toStdString();
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(stored(), (QStringList{u"1|a \"quoted\", {braced}|1234.5678|2024-03-05"_s,
                                     u"2|back\\slash|-0.5|<null>"_s,
                                     u"3||<null>|2024-12-31"_s,
                                     u"4|<null>|7|1900-01-01"_s,
                                     u"5|NULL|1|2025-02-28"_s}));
}

// The same rows set value by value: texts that could end an array element or the
// array, the empty text apart from Null, dates at the ends of the four-digit years
// and outside them, across full batches and a short last one.
TEST_P(BulkInsertTest, RowsSetValueByValueArriveAsGivenAcrossBatches)
{
    struct Row
    {
        int k;
        QString t; // "<null>": Null
        qint64 v;
        QDate d;
    };
    const QList<Row> rows{
        {1, u"a \"quoted\", {braced}"_s, 1234, QDate(2024, 3, 5)},
        {2, u"back\\slash"_s, -5, QDate()},
        {3, u""_s, 0, QDate(1, 1, 1)},
        {4, u"<null>"_s, 7, QDate(9999, 12, 31)},
        {5, u"工资 NULL"_s, 1, QDate(1900, 2, 28)},
    };
    {
        wj::db::Transaction tx(db());
        BulkInsert insert(db(), u"b"_s, columns, 2);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        for (const Row& r : rows) {
            insert.setInt(0, r.k);
            if (r.t == u"<null>"_s)
                insert.setNull(1);
            else
                insert.setText(1, r.t);
            insert.setInt(2, r.v);
            insert.setDate(3, r.d);
            ASSERT_TRUE(insert.addRow()) << insert.error().toStdString();
        }
        const wj::db::ExecResult done = insert.finish();
        ASSERT_TRUE(done) << done.error.toStdString();
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(stored(), (QStringList{u"1|a \"quoted\", {braced}|1234|2024-03-05"_s,
                                     u"2|back\\slash|-5|<null>"_s,
                                     u"3||0|0001-01-01"_s,
                                     u"4|<null>|7|9999-12-31"_s,
                                     u"5|工资 NULL|1|1900-02-28"_s}));
}

// Texts with what PostgreSQL's COPY reads as a separator, the end of a row, Null
// or an escape arrive unchanged, given as a list or value by value: the
// escaping must stay exact both ways.
TEST_P(BulkInsertTest, TextsWithTabsBackslashesAndNewLinesArriveAsGiven)
{
    const QVariant null(QMetaType::fromType<QString>());
    const QList<QVariant> texts{u"a\tb"_s,       u"back\\slash\\"_s, u"two\nlines\r\n"_s, u"\\N"_s,
                                u"\\."_s,       null,                 u"工资\t薪金"_s,        u""_s,
                                u" \\t\\n "_s, u"NULL"_s};
    {
        wj::db::Transaction tx(db());
        BulkInsert insert(db(), u"b"_s, {{u"k"_s, Kind::Number}, {u"t"_s, Kind::Text}}, 4);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        for (int i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(insert.add({i, texts[i]})) << insert.error().toStdString();
            insert.setInt(0, 100 + i);
            if (texts[i].isNull())
                insert.setNull(1);
            else
                insert.setText(1, texts[i].toString());
            ASSERT_TRUE(insert.addRow()) << insert.error().toStdString();
        }
        const wj::db::ExecResult done = insert.finish();
        ASSERT_TRUE(done) << done.error.toStdString();
        ASSERT_TRUE(tx.commit().ok());
    }
    wj::db::RowReader r(db(), u"SELECT k, t FROM b ORDER BY k"_s);
    ASSERT_TRUE(r.isValid()) << r.error().toStdString();
    QList<int> keys;
    while (r.next()) {
        const int k = r.value(0).toInt();
        keys << k;
        const QVariant& given = texts[k % 100];
        EXPECT_EQ(r.isNull(1), given.isNull()) << k;
        EXPECT_EQ(r.value(1).toString(), given.toString()) << k;
    }
    EXPECT_EQ(keys.size(), 2 * texts.size());
}

// Amounts set as units and places arrive as the decimal they stand for: signs,
// places below the first digit, fifteen digits, and beyond a double's exact
// integers on PostgreSQL, where a numeric holds them.
TEST_P(BulkInsertTest, AmountsSetAsUnitsArriveAsTheirDecimal)
{
    struct Case
    {
        qint64 units;
        int places;
        QString stored;
    };
    QList<Case> cases{
        {12345678, 4, u"1234.5678"_s}, {-5000, 4, u"-0.5"_s},  {1, 4, u"0.0001"_s},
        {-7, 2, u"-0.07"_s},           {1005, 3, u"1.005"_s},  {0, 4, u"0"_s},
        {42, 0, u"42"_s},              {999999999999999, 4, u"99999999999.9999"_s},
    };
    if (!db().isSqlite())
        cases.append({-123456789012345678, 4, u"-12345678901234.5678"_s});
    {
        wj::db::Transaction tx(db());
        BulkInsert insert(db(), u"b"_s, {{u"k"_s, Kind::Number}, {u"v"_s, Kind::Number}}, 3);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        for (int k = 0; k < cases.size(); ++k) {
            insert.setInt(0, k);
            insert.setAmount(1, cases[k].units, cases[k].places);
            ASSERT_TRUE(insert.addRow()) << insert.error().toStdString();
        }
        ASSERT_TRUE(insert.finish());
        ASSERT_TRUE(tx.commit().ok());
    }
    const QStringList rows = stored();
    ASSERT_EQ(rows.size(), cases.size());
    for (int k = 0; k < cases.size(); ++k)
        EXPECT_EQ(rows[k].section(u'|', 2, 2), cases[k].stored) << cases[k].units << " " << cases[k].places;
}

// A row with a column left out, set twice or out of range is refused, and so is
// everything after it: the rows would no longer line up with their columns.
TEST_P(BulkInsertTest, ARowSetWrongIsRefusedAndTheInsertStaysRefused)
{
    const QList<std::function<void(BulkInsert&)>> wrongRows{
        [](BulkInsert& in) {
            in.setInt(0, 1);
            in.setText(1, u"no v, no d");
        },
        [](BulkInsert& in) {
            in.setInt(0, 1);
            in.setText(1, u"t twice");
            in.setText(1, u"again");
            in.setInt(2, 1);
        },
        [](BulkInsert& in) {
            in.setInt(0, 1);
            in.setText(1, u"t");
            in.setInt(2, 1);
            in.setNull(3);
            in.setNull(4);
        },
    };
    for (const auto& wrong : wrongRows) {
        BulkInsert insert(db(), u"b"_s, columns);
        ASSERT_TRUE(insert.isValid());
        wrong(insert);
        EXPECT_FALSE(insert.addRow());
        insert.setInt(0, 2);
        insert.setText(1, u"good");
        insert.setInt(2, 2);
        insert.setNull(3);
        EXPECT_FALSE(insert.addRow()) << "a good row after a wrong one";
        EXPECT_FALSE(insert.finish());
        EXPECT_TRUE(stored().isEmpty());
    }
}

// Columns of the same value on every row are left out of the rows: the empty text
// stays the empty text, a truth value in a number column is 1, across batches and
// whether a row comes as a list or value by value. A row setting such a column is
// refused, and an insert of nothing but such columns cannot be made.
TEST_P(BulkInsertTest, ColumnsOfTheSameValueReachEveryRow)
{
    const QList<BulkColumn> some{{u"k"_s, Kind::Number},
                                 {u"t"_s, Kind::Text, QVariant(u""_s)},
                                 {u"v"_s, Kind::Number, QVariant(true)},
                                 {u"d"_s, Kind::Date}};
    {
        wj::db::Transaction tx(db());
        BulkInsert insert(db(), u"b"_s, some, 2);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        ASSERT_TRUE(insert.add({1, QDate(2024, 1, 1)}));
        for (int k = 2; k <= 3; ++k) {
            insert.setInt(0, k);
            insert.setDate(3, QDate(2024, 1, k));
            ASSERT_TRUE(insert.addRow()) << insert.error().toStdString();
        }
        ASSERT_TRUE(insert.finish());
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(stored(), (QStringList{u"1||1|2024-01-01"_s, u"2||1|2024-01-02"_s, u"3||1|2024-01-03"_s}));

    BulkInsert wrong(db(), u"b"_s, some);
    wrong.setInt(0, 4);
    wrong.setText(1, u"not here");
    wrong.setDate(3, QDate(2024, 1, 4));
    EXPECT_FALSE(wrong.addRow());
    EXPECT_FALSE(wrong.add({5, u"x"_s, 1, QDate(2024, 1, 5)})) << "a value for every column";
    EXPECT_FALSE(BulkInsert(db(), u"b"_s, {{u"t"_s, Kind::Text, QVariant(u"x"_s)}}).isValid());
    EXPECT_EQ(stored().size(), 3);
}

// A clash in a later batch, with a row already there or with a row of the same
// batch, fails with the database's class of error, and the transaction that held
// the insert keeps nothing of the batches before it.
TEST_P(BulkInsertTest, AFailingBatchReportsTheDatabasesReasonAndLeavesNothingAfterRollback)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO b (k, t) VALUES (4, 'there')"_s));
    for (const QList<int>& keys : {QList<int>{1, 2, 3, 4, 5}, QList<int>{1, 2, 3, 3}}) {
        SCOPED_TRACE(keys.size());
        wj::db::ExecResult failure;
        {
            wj::db::Transaction tx(db());
            BulkInsert insert(db(), u"b"_s, columns, 2);
            for (const int k : keys) {
                if (const wj::db::ExecResult r = insert.add({k, u"x"_s, 1, QDate(2024, 1, 1)}); !r) {
                    failure = r;
                    break;
                }
            }
            if (failure.errorClass == wj::db::ErrorClass::None)
                failure = insert.finish();
        }
        EXPECT_FALSE(failure);
        EXPECT_EQ(failure.errorClass, wj::db::ErrorClass::UniqueViolation) << failure.error.toStdString();
        EXPECT_EQ(stored(), QStringList{u"4|there|<null>|<null>"_s});
    }
}

// A full batch goes out at once; finish() part way writes the rest, so that a
// statement after it sees every row added so far, and adding goes on.
TEST_P(BulkInsertTest, FinishPartWayLetsALaterStatementSeeTheRowsAndAddingGoesOn)
{
    wj::db::Transaction tx(db());
    BulkInsert insert(db(), u"b"_s, columns, 3);
    ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(insert.add({k, u"t"_s, k, QDate(2024, 1, k)}));
    EXPECT_EQ(stored().size(), 3) << "a full batch is written without finish()";
    ASSERT_TRUE(insert.add({4, u"t"_s, 4, QDate(2024, 1, 4)}));
    ASSERT_TRUE(insert.finish());
    const wj::db::ExecResult update = db().execute(u"UPDATE b SET t = ? WHERE k = ?"_s, {u"changed"_s, 4});
    ASSERT_TRUE(update) << update.error.toStdString();
    EXPECT_EQ(update.rowsAffected, 1);
    ASSERT_TRUE(insert.add({5, u"it's ?"_s, QVariant(QMetaType::fromType<double>()), QDate(2024, 1, 5)}));
    ASSERT_TRUE(insert.finish());
    EXPECT_TRUE(insert.finish()) << "nothing left is no failure";
    ASSERT_TRUE(tx.commit().ok());
    EXPECT_EQ(stored(), (QStringList{u"1|t|1|2024-01-01"_s, u"2|t|2|2024-01-02"_s, u"3|t|3|2024-01-03"_s,
                                     u"4|changed|4|2024-01-04"_s, u"5|it's ?|<null>|2024-01-05"_s}));
}

TEST_P(BulkInsertTest, NamesAndRowsOfTheWrongShapeAreRefused)
{
    EXPECT_FALSE(BulkInsert(db(), u"b; DROP TABLE b"_s, columns).isValid());
    EXPECT_FALSE(BulkInsert(db(), u"b"_s, {{u"k) VALUES (1); --"_s, Kind::Number}}).isValid());
    EXPECT_FALSE(BulkInsert(db(), u"none"_s, columns).isValid()) << "a table that is not there";
    BulkInsert insert(db(), u"b"_s, columns);
    ASSERT_TRUE(insert.isValid());
    EXPECT_FALSE(insert.add({1, u"short"_s}));
    EXPECT_TRUE(insert.finish());
    EXPECT_TRUE(stored().isEmpty());
}

WJ_INSTANTIATE_DB_TEST(BulkInsertTest);

} // namespace
