// The kit tells a failed query from an empty answer, and a transaction that
// could not begin runs nothing.
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "testsupport/dbfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::db;
using wj::ErrorKind;
using wj::Status;

namespace {

class KitResultTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().createTable(TableDef(u"WA_r"_s)
                                         .col(ColumnDef::text(u"cCode"_s, 4).required())
                                         .col(ColumnDef::amount(u"yPay"_s, 2))
                                         .key({u"cCode"_s})));
    }
    int rows() { return db().scalar(u"SELECT count(*) FROM WA_r"_s).valueOr(-1).toInt(); }
};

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
    EXPECT_EQ(rows(), 2);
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
    db().close();
    bool ran = false;
    const Status s = withTransaction(db(), [&]() -> Status {
        ran = true;
        return {};
    });
    EXPECT_FALSE(ran);
    ASSERT_FALSE(s.ok());
    EXPECT_FALSE(s.error().detail.isEmpty());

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
    ASSERT_OK(db().resetIdentity(u"WA_k"_s, u"iId"_s));
    const auto next = db().insertReturningKey(u"INSERT INTO WA_k (cName) VALUES (?)"_s, {u"c"_s}, u"iId"_s);
    ASSERT_OK(next);
    EXPECT_EQ(next.value().toInt(), 41);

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

WJ_INSTANTIATE_DB_TEST(KitResultTest);

} // namespace
