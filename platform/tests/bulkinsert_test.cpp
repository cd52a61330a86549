#include "platform/db/bulkinsert.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "testsupport/dbfixture.h"

#include <QDate>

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

// A clash in a later batch fails with the database's class of error, and the
// transaction that held the insert keeps nothing of the batches before it.
TEST_P(BulkInsertTest, AFailingBatchReportsTheDatabasesReasonAndLeavesNothingAfterRollback)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO b (k, t) VALUES (4, 'there')"_s));
    wj::db::ExecResult failure;
    {
        wj::db::Transaction tx(db());
        BulkInsert insert(db(), u"b"_s, columns, 2);
        for (int k = 1; k <= 5 && failure.errorClass == wj::db::ErrorClass::None; ++k)
            if (const wj::db::ExecResult r = insert.add({k, u"x"_s, 1, QDate(2024, 1, 1)}); !r)
                failure = r;
        if (failure.errorClass == wj::db::ErrorClass::None)
            failure = insert.finish();
    }
    EXPECT_FALSE(failure);
    EXPECT_EQ(failure.errorClass, wj::db::ErrorClass::UniqueViolation) << failure.error.toStdString();
    EXPECT_EQ(stored(), QStringList{u"4|there|<null>|<null>"_s});
}

TEST_P(BulkInsertTest, NamesAndRowsOfTheWrongShapeAreRefused)
{
    EXPECT_FALSE(BulkInsert(db(), u"b; DROP TABLE b"_s, columns).isValid());
    EXPECT_FALSE(BulkInsert(db(), u"b"_s, {{u"k) VALUES (1); --"_s, Kind::Number}}).isValid());
    BulkInsert insert(db(), u"b"_s, columns);
    ASSERT_TRUE(insert.isValid());
    EXPECT_FALSE(insert.add({1, u"short"_s}));
    EXPECT_TRUE(insert.finish());
    EXPECT_TRUE(stored().isEmpty());
}

WJ_INSTANTIATE_DB_TEST(BulkInsertTest);

} // namespace
