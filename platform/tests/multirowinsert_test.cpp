/*
 * Writes numbered rows through MultiRowInsert into a small table and reads them back as text to
 * compare. Rows given to add() wait until a block is full and then go out together; flush() writes
 * the remainder, so a run of add() calls has to end with it. The fixture builds the table for each
 * test, row() makes the values and stored() reads them back in order.
 */
#include "platform/db/multirowinsert.h"
#include "platform/db/storedvalues.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::db;

namespace {

class MultiRowInsertTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base SetUp() only ends that function, so this one has to return by
        // itself before it touches db().
        if (IsSkipped())
            return;
        // The unique index on cCode is what makes a repeated row fail in the second test.
        ASSERT_TRUE(db().createTable(TableDef(u"WA_multi"_s)
                                         .col(ColumnDef::text(u"cCode"_s, 10))
                                         .col(ColumnDef::of(u"iNo"_s, ColumnType::Int))
                                         .col(ColumnDef::of(u"dDay"_s, ColumnType::Date))
                                         .col(ColumnDef::amount(u"yPay"_s, 2))
                                         .index(u"IX_WA_multi"_s, {u"cCode"_s}, true)))
            << db().lastError().toStdString();
    }
    static QVariantList row(int i)
    {
        // Every third row has Nulls; texts with an apostrophe and a "?" stay data.
        const bool nulls = i % 3 == 2;
        // The Nulls keep a type, date or double. i + 0.125 is exact in binary, so storing two
        // decimals meets a true tie: row 1 goes in as 1.125 and is expected back as 1.13.
        return {u"c'%1?"_s.arg(i), i,
                nulls ? QVariant(QMetaType::fromType<QDate>()) : QVariant(QDate(2025, 1, i + 1)),
                nulls ? QVariant(QMetaType::fromType<double>()) : QVariant(i + 0.125)};
    }
    QStringList stored()
    {
        QStringList out;
        const Result<Rows> rows = db().rows(u"SELECT cCode, iNo, dDay, yPay FROM WA_multi ORDER BY iNo"_s);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        for (const QList<QVariant>& r : rows.valueOr())
            out << QStringList{r[0].toString(), r[1].toString(), storedDate(r[2]).toString(Qt::ISODate),
                               r[3].isNull() ? u"null"_s : QString::number(r[3].toDouble(), 'f', 2)}
                       .join(u'|');
        return out;
    }
    const QStringList columns{u"cCode"_s, u"iNo"_s, u"dDay"_s, u"yPay"_s};
};

TEST_P(MultiRowInsertTest, WritesEveryRowInBlocksAndTheRestOneByOne)
{
    // 3-row blocks: two blocks and one row left for flush(); and the default block size.
    for (const int block : {3, 0}) {
        // Both passes use the codes c'0? to c'6?, so rows left from the first would break the
        // unique index in the second.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_multi"_s));
        MultiRowInsert insert(db(), u"WA_multi"_s, columns, block);
        ASSERT_TRUE(insert.isValid()) << insert.error().toStdString();
        QStringList expected;
        for (int i = 0; i < 7; ++i) {
            ASSERT_TRUE(insert.add(row(i)).ok) << i;
            expected << QStringList{u"c'%1?"_s.arg(i), QString::number(i),
                                    i % 3 == 2 ? QString() : QDate(2025, 1, i + 1).toString(Qt::ISODate),
                                    i % 3 == 2 ? u"null"_s : QString::number(i + 0.13, 'f', 2)}
                            .join(u'|');
            if (block == 3 && i == 5)
                EXPECT_EQ(stored().size(), 6) << "a full block is written at once";
        }
        ASSERT_TRUE(insert.flush().ok);
        EXPECT_EQ(stored(), expected) << "block " << block;
        EXPECT_TRUE(insert.flush().ok) << "nothing left is no failure";
    }
}

TEST_P(MultiRowInsertTest, ReportsFailuresAndRefusesWhatItCannotWrite)
{
    MultiRowInsert insert(db(), u"WA_multi"_s, columns, 2);
    ASSERT_TRUE(insert.add(row(1)).ok);
    // The first add() only holds its row; this one fills the block of 2, so both go out and clash
    // on cCode. The failure surfaces at the add() that triggers the write.
    const ExecResult clash = insert.add(row(1));
    EXPECT_FALSE(clash.ok);
    EXPECT_EQ(clash.errorClass, ErrorClass::UniqueViolation) << clash.error.toStdString();
    EXPECT_FALSE(insert.add({1, 2}).ok) << "a row of the wrong size";

    EXPECT_FALSE(MultiRowInsert(db(), u"WA_multi; DROP TABLE x"_s, columns).isValid());
    EXPECT_FALSE(MultiRowInsert(db(), u"WA_multi"_s, {u"cCode"_s, u"iNo) VALUES (1"_s}).isValid());
    EXPECT_FALSE(MultiRowInsert(db(), u"WA_none"_s, columns).isValid());
    MultiRowInsert wide(db(), u"WA_multi"_s, columns);
    // 250 rows of 4 columns make 1000 values a block.
    EXPECT_EQ(wide.blockRows(), 250);
}

WJ_INSTANTIATE_DB_TEST(MultiRowInsertTest);

} // namespace
