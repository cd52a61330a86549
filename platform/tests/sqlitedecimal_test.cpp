#include "platform/db/formulanumbers.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;

class SqliteDecimalTest : public wj::test::DbTest
{};

// A condition on a stored amount judges it as a formula does: a REAL another
// program wrote (300 × 0.57 in binary floating point, 170.99999999999997)
// is its 15-digit decimal, and texts and integers compare exactly, where
// SQLite's own comparison of doubles would put them apart.
TEST_P(SqliteDecimalTest, ComparesStoredAmountsAsTheirDecimals)
{
    const struct
    {
        QVariant a;
        QVariant b;
        int expected;
    } cases[] = {
        {300 * 0.57, u"171"_s, 0},
        {0.1 + 0.2, 0.3, 0},
        {1234.56, u"1234.56"_s, 0},
        {2.675, u"2.675"_s, 0},
        {-0.0, 0, 0},
        {u"6222021234567890123"_s, u"6222021234567890122"_s, 1},
        {170.99, 171, -1},
        {qint64(9'007'199'254'740'993), u"9007199254740992"_s, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.a.toString() + u" vs "_s + c.b.toString()).toStdString());
        const auto read = db().scalar(u"SELECT wj_cmp(?, ?)"_s, {c.a, c.b});
        ASSERT_TRUE(read.ok()) << read.error().text().toStdString();
        EXPECT_EQ(read->toInt(), c.expected);
    }
    EXPECT_TRUE(db().scalar(u"SELECT wj_cmp(NULL, 1)"_s).valueOr().isNull());
    EXPECT_FALSE(db().scalar(u"SELECT wj_cmp('abc', 1)"_s).ok()) << "a text that is no number fails the statement";

    // As the conditions of 数据替换 and 数据筛选 write it.
    const QString sql = wj::db::FormulaNumbers(db().dialect()).compare(u"?"_s, u"=", u"?"_s);
    EXPECT_EQ(db().scalar(u"SELECT CASE WHEN "_s + sql + u" THEN 1 ELSE 0 END"_s, {300 * 0.57, 171}).valueOr().toInt(),
              1);
}

WJ_INSTANTIATE_SQLITE_TEST(SqliteDecimalTest);

} // namespace
