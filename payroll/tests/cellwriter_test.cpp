#include "payroll/cellwriter.h"
#include "payroll/tests/changewindowfixture.h"

#include "platform/db/identifiers.h"
#include "platform/db/transaction.h"
#include "testsupport/logcapture.h"

#include <memory>

namespace wj::payroll::test {
namespace {

class CellWriterTest : public ChangeWindowTest
{
protected:
    QVariant stored(const QString& item, const QString& person)
    {
        return db().scalar(u"SELECT "_s + db::ident::itemColumn(builder().itemId(item))
                               + u" FROM WA_WjData WHERE cPsn_Num = ? AND iMonth = 3"_s,
                           {person})
            .valueOr();
    }
};

TEST_P(CellWriterTest, WritesNumbersWithTheItemsDecimalsAndTextsCutToTwentyBytes)
{
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    CellWriter writer(data);
    EXPECT_TRUE(writer.SaveNumberValue(u"基本工资"_s, u"1,234.5"_s, u"0003"_s).saved());
    EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0003"_s).toDouble(), 1234.5);
    if (!isSqlite()) {
        EXPECT_EQ(db().scalar(u"SELECT CAST(F_"_s + QString::number(builder().itemId(u"基本工资"_s))
                                  + u" AS varchar(30)) FROM WA_WjData WHERE cPsn_Num = '0003'"_s).valueOr()
                      .toString(),
                  u"1234.50"_s);
    }
    EXPECT_DOUBLE_EQ(writer.SavedNumberValue(u"基本工资"_s, u"0003"_s), 1234.5);
    // A cleared number is stored as 0.
    EXPECT_TRUE(writer.SaveNumberValue(u"基本工资"_s, QString(), u"0001"_s).saved());
    EXPECT_EQ(stored(u"基本工资"_s, u"0001"_s).toDouble(), 0.0);
    EXPECT_FALSE(stored(u"基本工资"_s, u"0001"_s).isNull());
    // A computed value is rounded half away from zero.
    EXPECT_TRUE(writer.SaveNumberValue(u"基本工资"_s, -2.345, u"0002"_s).saved());
    EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0002"_s).toDouble(), -2.35);
    // Texts: at most 20 bytes (ten double-byte characters).
    EXPECT_TRUE(writer.SaveTextValue(u"备注"_s, u"一二三四五六七八九十十一"_s, u"0001"_s).saved());
    EXPECT_EQ(stored(u"备注"_s, u"0001"_s).toString(), u"一二三四五六七八九十"_s);
    // Unknown item: nothing at all.
    EXPECT_EQ(writer.SaveNumberValue(u"没有"_s, u"1"_s, u"0001"_s).outcome, CellWriter::Outcome::NotAnItem);
    EXPECT_EQ(writer.SavedNumberValue(u"基本工资"_s, u"0004"_s), 0.0);
}

TEST_P(CellWriterTest, AStoredValueThatCannotBeReadIsLogged)
{
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    const CellWriter writer(data);
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_WjData RENAME TO WA_WjDataAway"_s));
    wj::test::LogCapture log;
    // The cell shows 0 as for a missing row, and the reason is not lost.
    EXPECT_EQ(writer.SavedNumberValue(u"基本工资"_s, u"0003"_s), 0.0);
    EXPECT_TRUE(log.contains(u"wj.payroll"_s, u"基本工资"_s)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.payroll"_s, u"WA_WjData"_s)) << log.dump();
}

TEST_P(CellWriterTest, RefusesWithoutWriting)
{
    const int pay = builder().itemId(u"基本工资"_s);
    struct Case
    {
        const char* name;
        ChangeWindowContext context;
        ChangeWindowRights rights;
        QString item;
        QString value;
        QString person;
        QString message;
        int closedMonth = 2; // as the database holds it
    };
    ChangeWindowContext summary = context();
    summary.category = u"998"_s;
    const ChangeWindowRights noPay = ChangeWindowRights::only({1, 2, 3}, {u"01"_s, u"02"_s, u"03"_s});
    const ChangeWindowRights noSales = ChangeWindowRights::only({1, 2, 3, pay}, {u"01"_s, u"03"_s});
    const Case cases[] = {
        {"fixed item", context(), {}, u"实发合计"_s, u"5"_s, u"0001"_s, {}},
        // The copy says March is open; the database, where it was closed, decides.
        {"view mode", context(), {}, u"基本工资"_s, u"5"_s, u"0001"_s, {}, 3},
        // Pay stopped, transferred out, no row at all (deleted): nothing to write, and the operator is told.
        {"pay stopped", context(), {}, u"基本工资"_s, u"5"_s, u"0004"_s, CellWriter::notInPayrollMessage()},
        {"transferred", context(), {}, u"基本工资"_s, u"5"_s, u"0005"_s, CellWriter::notInPayrollMessage()},
        {"no row", context(), {}, u"基本工资"_s, u"5"_s, u"0099"_s, CellWriter::deletedMessage()},
        {"summary category", summary, {}, u"基本工资"_s, u"5"_s, u"0001"_s, {}},
        {"no item right", context(), noPay, u"基本工资"_s, u"5"_s, u"0001"_s, CellWriter::rightsMessage()},
        {"no department right", context(), noSales, u"基本工资"_s, u"5"_s, u"0002"_s, CellWriter::rightsMessage()},
        {"too long", context(), {}, u"基本工资"_s, u"123456789"_s, u"0001"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = ? WHERE cWjGradeNum = '001'"_s, {c.closedMonth}));
        ChangeWindowData data(db(), c.context, c.rights);
        ASSERT_TRUE(data.OpenWindowData().ok());
        const QVariant before = stored(c.item, c.person);
        const CellWriter::Result r = CellWriter(data).SaveNumberValue(c.item, c.value, c.person);
        EXPECT_EQ(r.outcome, CellWriter::Outcome::Refused);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(stored(c.item, c.person), before);
    }
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    const CellWriter::Result r = CellWriter(data).SaveTextValue(u"备注"_s, u"it's"_s, u"0001"_s);
    EXPECT_EQ(r.message, u" 输入内容包含非法字符 ! "_s);
    EXPECT_TRUE(stored(u"备注"_s, u"0001"_s).toString().isEmpty());
}

// 0001 has an active row in 办公室 and one in 销售部; the operator may change 基本工资 in
// 办公室 only. The save writes both rows, so it is refused, whichever the database finds first.
TEST_P(CellWriterTest, APersonWithARowOutsideTheRightsIsNotWritten)
{
    const int pay = builder().itemId(u"基本工资"_s);
    const ChangeWindowRights rights = clerkRights({u"01"_s}, {pay});
    const auto pays = [&] {
        QStringList out;
        for (const auto& r :
             db().rows(u"SELECT cDept_Num, F_"_s + QString::number(pay) +
                       u" FROM WA_WjData WHERE cPsn_Num = '0001' AND iMonth = 3 ORDER BY cDept_Num"_s)
                 .valueOr())
            out << r[0].toString() + u'=' + QString::number(r[1].toDouble());
        return out;
    };
    const struct
    {
        const char* what;
        QStringList order;
    } cases[] = {
        {"the row within the rights entered first", {u"01"_s, u"02"_s}},
        {"the row outside the rights entered first", {u"02"_s, u"01"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(db().begin().ok());
        enterInDepartments(u"0001"_s, u"张三"_s, c.order);
        ChangeWindowData data(db(), context(), rights);
        ASSERT_TRUE(data.OpenWindowData().ok());
        const CellWriter::Result r = CellWriter(data).SaveNumberValue(u"基本工资"_s, u"5"_s, u"0001"_s);
        EXPECT_EQ(r.outcome, CellWriter::Outcome::Refused);
        EXPECT_EQ(r.message, u"没有该部门或项目的数据权限，不能修改！"_s);
        EXPECT_EQ(pays(), (QStringList{u"01=100"_s, u"02=100"_s}));
        ASSERT_TRUE(db().rollback().ok());
    }
    // Both rows within the rights: both are written.
    ASSERT_TRUE(db().begin().ok());
    enterInDepartments(u"0001"_s, u"张三"_s, {u"01"_s, u"02"_s});
    ChangeWindowData data(db(), context(), clerkRights({u"01"_s, u"02"_s}, {pay}));
    ASSERT_TRUE(data.OpenWindowData().ok());
    EXPECT_TRUE(CellWriter(data).SaveNumberValue(u"基本工资"_s, u"5"_s, u"0001"_s).saved());
    EXPECT_EQ(pays(), (QStringList{u"01=5"_s, u"02=5"_s}));
    ASSERT_TRUE(db().rollback().ok());
}

TEST_P(CellWriterTest, ARowLockedElsewhereIsRetriedUntilTheOperatorGivesUp)
{
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    // Short lock waits on this connection, so that the lock shows at once.
    ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
    db::Transaction hold(other);
    ASSERT_TRUE(other.execute(u"UPDATE WA_WjData SET cPreDeptNum = '01' WHERE cPsn_Num = '0001'"_s));

    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    QList<db::ErrorClass> asked;
    CellWriter writer(data, [&asked](db::ErrorClass cls, const QString&) {
        asked << cls;
        return asked.size() < 3;
    });
    const CellWriter::Result r = writer.SaveNumberValue(u"基本工资"_s, u"77"_s, u"0001"_s);
    EXPECT_EQ(r.outcome, CellWriter::Outcome::Abandoned);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked.front(), db::ErrorClass::Busy);
    hold.rollback();
    EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0001"_s).toDouble(), 1234.5);

    // Once the lock is gone the same save goes through.
    asked.clear();
    EXPECT_TRUE(writer.SaveNumberValue(u"基本工资"_s, u"77"_s, u"0001"_s).saved());
    EXPECT_TRUE(asked.isEmpty());
}

// Two workstations: this one's window is open on March when the other changes
// the rows the save is about to write. The other's step is done by this save's
// lock question, while the save waits on the row the other holds: a decision
// taken before the wait must not let the write through.
TEST_P(CellWriterTest, ARowChangedElsewhereWhileTheSaveWaitsIsTestedAgain)
{
    const int pay = builder().itemId(u"基本工资"_s);
    const struct
    {
        const char* what;
        QString change; // the other workstation's step on 0001's March row
        QString message;
    } cases[] = {
        {"moved to a department outside the rights", u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cPsn_Num = '0001'"_s,
         CellWriter::rightsMessage()},
        {"pay stopped", u"UPDATE WA_WjData SET bDCBZ = 1 WHERE cPsn_Num = '0001'"_s, CellWriter::notInPayrollMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        ASSERT_TRUE(db().setLockWait(std::chrono::milliseconds(20)).ok());
        ChangeWindowData data(db(), context(), clerkRights({u"01"_s}, {pay}));
        ASSERT_TRUE(data.OpenWindowData().ok());
        auto hold = std::make_unique<db::Transaction>(other);
        ASSERT_TRUE(other.execute(c.change));
        int asked = 0;
        CellWriter writer(data, [&](db::ErrorClass cls, const QString&) {
            EXPECT_EQ(cls, db::ErrorClass::Busy);
            // The other workstation's save goes through while this one waits.
            if (++asked == 1)
                EXPECT_TRUE(hold->commit().ok());
            return asked < 3;
        });
        const CellWriter::Result r = writer.SaveNumberValue(u"基本工资"_s, u"777"_s, u"0001"_s);
        EXPECT_EQ(r.outcome, CellWriter::Outcome::Refused);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(asked, 1);
        EXPECT_DOUBLE_EQ(stored(u"基本工资"_s, u"0001"_s).toDouble(), 1234.5);
        hold.reset();
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET cDept_Num = '01', bDCBZ = 0 WHERE cPsn_Num = '0001'"_s));
    }
}

// The window shows 0003; the other workstation deletes him before the cell is
// saved. The clerk is told he is gone, not that his pay was stopped, and no
// row comes back.
TEST_P(CellWriterTest, ACellOfAPersonDeletedElsewhereSaysHeIsDeleted)
{
    ChangeWindowData data(db(), context());
    ASSERT_TRUE(data.OpenWindowData().ok());
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(other.execute(u"DELETE FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num = '0003'"_s));
    ASSERT_TRUE(other.execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001' AND cPsn_Num = '0003'"_s));
    const CellWriter::Result r = CellWriter(data).SaveNumberValue(u"基本工资"_s, u"999"_s, u"0003"_s);
    EXPECT_EQ(r.outcome, CellWriter::Outcome::Refused);
    EXPECT_EQ(r.message, u"该人员已被删除，不能修改！"_s);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0003'"_s).valueOr().toInt(), 0);
}

WJ_INSTANTIATE_DB_TEST(CellWriterTest);

} // namespace
} // namespace wj::payroll::test
