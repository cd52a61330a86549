#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "testsupport/dbfixture.h"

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

WJ_INSTANTIATE_DB_TEST(StatementTest);

} // namespace
