// The transfer into the month's payroll rows: dry run, totals, the write and
// what stops it.

#include "closing/interfacedata.h"
#include "closing/interfacetransfer.h"
#include "closing/tests/interfacefixture.h"

#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"
#include "testsupport/monthmarks.h"
#include "testsupport/tablestatistics.h"

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

// A fixed time, so a test can compare the interface's dataOut with the exact value it handed to
// write(). Where a write is refused or fails, the tests check that dataOut is still invalid.
const QDateTime kNow(QDate(2024, 5, 21), QTime(10, 0));

// Sets up a stored interface with withRows(), runs it through the object from transfer(), and
// reads the result back from WA_WjData with payroll() and columnSum(). The tests follow one path:
// dryRun() gives an outcome and a plan, and write() takes the same definition and filter together
// with that plan. The store, the database, def(), saved() and item() come from InterfaceTest.
class InterfaceTransferTest : public InterfaceTest
{
protected:
    // A delimited interface keyed by person number over 基本工资, 扣款 (1
    // decimal, length 8) and 备注, its stored rows given.
    InterfaceDef withRows(const QList<DataRow>& rows, SourceKind kind = SourceKind::Delimited,
                          const QString& key = u"人员编号"_s)
    {
        // Both kinds carry the same four items in the same order, so one set of rows serves
        // either. A delimited column is found by its position, a database file's by its field
        // name. The path is only part of the definition: nothing here creates that file, as the
        // rows go in through the working table below.
        InterfaceDef d = kind == SourceKind::Delimited
                             ? def(u"传递"_s, kind, u"/tmp/t.csv"_s,
                                   {delimited(1, key, 1), delimited(2, u"基本工资"_s, 2), delimited(3, u"扣款"_s, 3),
                                    delimited(4, u"备注"_s, 4)})
                             : def(u"传递"_s, kind, u"/tmp/t.dbf"_s,
                                   {field(1, key, u"K"_s), field(2, u"基本工资"_s, u"A"_s), field(3, u"扣款"_s, u"B"_s),
                                    field(4, u"备注"_s, u"C"_s)});
        // The saved definition replaces the local one because its id is needed from here on:
        // storeWorking() files the rows under it, and the tests use it for find() and remove().
        d = saved(d);
        // The order matters: the columns come from the saved definition, the working table is
        // built from them, the rows go into it, and storeWorking() then keeps them under the
        // interface's id. A row is person number, name, then the three item values, whichever of
        // number or name is the key.
        const QList<DataColumn> columns = store->dataColumns(d).valueOr();
        // EXPECT and not ASSERT, here and below: GoogleTest's ASSERT macros return without a
        // value, which does not compile in a method that returns a definition. A failed step is
        // reported but the test goes on.
        EXPECT_OK(store->makeWorkingTable(columns));
        EXPECT_OK(store->insertWorking(columns, rows));
        EXPECT_OK(store->storeWorking(d.id, columns));
        return d;
    }

    // One person's May values as text, in the fixed order 基本工资, 扣款, 备注, so the tests can index
    // them: [0] is the base pay, [1] the deduction.
    QStringList payroll(const QString& person)
    {
        // An item's payroll column is named F_ plus the item's id, so the names must be put
        // together at run time. Each arg() fills the lowest marker left, which makes the order of
        // these calls the order of the columns. The person number is bound as a parameter instead.
        const Result<db::Rows> r = db().rows(u"SELECT F_%1, F_%2, F_%3 FROM WA_WjData WHERE cPsn_Num = ? AND iMonth = 5"_s
                                                 .arg(item(u"基本工资"_s))
                                                 .arg(item(u"扣款"_s))
                                                 .arg(item(u"备注"_s)),
                                             {person});
        EXPECT_TRUE(r.ok());
        QStringList out;
        for (const QVariant& v : r.valueOr().value(0)) {
            const std::optional<money::Decimal> d = money::Decimal::fromVariant(v);
            // Numbers pass through Decimal so that the expected text doesn't depend on how a
            // database driver hands them over; values that arrive as strings stay as they are,
            // even if they look like numbers. A null becomes a null QString, which Qt compares
            // equal to an empty one, so this can't tell a null from an empty text.
            out << (v.isNull() ? QString() : (d && v.typeId() != QMetaType::QString ? d->toString() : v.toString()));
        }
        return out;
    }

    // The sum of an item's column over the month's rows, after the commit.
    QString columnSum(const QString& itemName)
    {
        // SQL's sum() skips nulls but gives null, not 0, when there is nothing else. Call this
        // only when the month holds at least one amount for the item, since the result is
        // dereferenced unchecked.
        const Result<QVariant> s =
            db().scalar(u"SELECT sum(F_%1) FROM WA_WjData WHERE iMonth = 5"_s.arg(item(itemName)));
        // Rounding to 2 places removes any binary floating-point remainder from the sum and loses
        // nothing, as the summed items keep 2 decimals and 1.
        return money::Decimal::fromVariant(s.valueOr())->round(2).toString();
    }

    // Account 001, May 2024, the month payroll() and columnSum() read. With the defaults no right
    // stands in the way: an unset mayEdit refuses nothing and the operator has all departments.
    // Tests about rights pass their own.
    InterfaceTransfer transfer(InterfaceTransfer::MayEdit mayEdit = {},
                               shell::AuthList departments = shell::AuthList::all())
    {
        return InterfaceTransfer(*store, u"001"_s, 5, 2024, std::move(mayEdit), std::move(departments));
    }
};

// 扣款 keeps 1 decimal, so 12.34 becomes 12.3 and 0.05 goes up to 0.1, and the total is 12.4 where
// the raw values add up to 12.39. 基本工资 gives 1234.5 + 99999.99 = 101234.49. Of the four rows two
// are left out, without stopping the others.
TEST_P(InterfaceTransferTest, WritesRoundedValuesAndTotalsTheNumberItems)
{
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"1234.5"_s, u"12.34"_s, u"奖"_s},
                                     {u"0002"_s, u"李四"_s, u"99999.99"_s, u"0.05"_s, QVariant()},
                                     // stopped: receives nothing
                                     {u"0004"_s, u"王五"_s, u"5"_s, u"5"_s, u"停"_s},
                                     // not in the month
                                     {u"0009"_s, u"外人"_s, u"5"_s, u"5"_s, u"外"_s}});
    InterfaceTransfer t = transfer();
    const InterfaceTransfer::Run dry = t.dryRun(d, {});
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << dry.message.toStdString();
    EXPECT_EQ(dry.plan.rows.size(), 2);
    EXPECT_EQ(dry.plan.totals, (QList<std::pair<QString, QString>>{{u"基本工资"_s, u"101234.49"_s}, {u"扣款"_s, u"12.4"_s}}))
        << "text items are written but not totalled";
    EXPECT_EQ(payroll(u"0001"_s), (QStringList{{}, {}, {}})) << "a dry run writes nothing";

    // The write gets the plan the dry run returned, and the column sums checked below must equal
    // the totals shown beforehand.
    const InterfaceTransfer::Run done = t.write(d, {}, dry.plan, kNow);
    ASSERT_EQ(done.outcome, InterfaceTransfer::Outcome::Ready) << done.error.text().toStdString();
    EXPECT_EQ(payroll(u"0001"_s), (QStringList{u"1234.5"_s, u"12.3"_s, u"奖"_s}));
    EXPECT_EQ(payroll(u"0002"_s), (QStringList{u"99999.99"_s, u"0.1"_s, {}}));
    EXPECT_EQ(payroll(u"0004"_s), (QStringList{{}, {}, {}}));
    EXPECT_EQ(columnSum(u"基本工资"_s), u"101234.49"_s);
    EXPECT_EQ(columnSum(u"扣款"_s), u"12.4"_s);
    // A successful write also stamps the interface with the time passed in.
    EXPECT_EQ(store->find(d.id).valueOr().dataOut, kNow);
}

TEST_P(InterfaceTransferTest, AColumnWithFewerDecimalsThanItsItemStillRoundsWhatIsWritten)
{
    // 扣款's item now says 3 decimals; its payroll column still keeps 1.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjtblSet SET iDecimal = 3 WHERE iWjItem_id = ?"_s, {item(u"扣款"_s)}));
    // 12.345 has exactly the 3 decimals the item now allows, so rounding by the item would leave
    // it alone. The 12.3 expected below can only come from the column's single decimal.
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"1234.5"_s, u"12.345"_s, u"奖"_s}});
    InterfaceTransfer t = transfer();
    const InterfaceTransfer::Run dry = t.dryRun(d, {});
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << dry.message.toStdString();
    const InterfaceTransfer::Run done = t.write(d, {}, dry.plan, kNow);
    ASSERT_EQ(done.outcome, InterfaceTransfer::Outcome::Ready) << done.error.text().toStdString();
    EXPECT_EQ(payroll(u"0001"_s), (QStringList{u"1234.5"_s, u"12.3"_s, u"奖"_s}));
}

TEST_P(InterfaceTransferTest, ValuesBeyondTheItemLimitOnEitherSideStopEverything)
{
    // 基本工资: length 8, 2 decimals: at most 99999.99 either way.
    struct Case
    {
        QString value;
        bool overflows;
    };
    // The limit is on the size of the number: 99999.99 fills the 8 places counting the point, and
    // -99999.99 passes although its sign makes it 9 characters. Each bound is tried with a value
    // that just fits and one that doesn't.
    const QList<Case> cases{{u"99999.99"_s, false}, {u"100000"_s, true}, {u"-100000"_s, true}, {u"-99999.99"_s, false}};
    for (const Case& c : cases) {
        // The first row is always valid, so a refusal shows that one overflowing value stops the
        // whole transfer and not just its own row.
        const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"1"_s, u"1"_s, QVariant()},
                                         {u"0002"_s, u"李四"_s, c.value, u"2"_s, QVariant()}});
        const InterfaceTransfer::Run dry = transfer().dryRun(d, {});
        if (c.overflows) {
            EXPECT_EQ(dry.outcome, InterfaceTransfer::Outcome::Refused) << c.value.toStdString();
            EXPECT_EQ(dry.message, u"数据溢出，不能正常导出！！！"_s);
            EXPECT_EQ(dry.title, u"数据导出"_s);
        } else {
            EXPECT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << c.value.toStdString();
        }
        // The next round saves an interface of the same name, so this one goes first.
        ASSERT_OK(store->remove(d.id));
    }
    EXPECT_EQ(payroll(u"0001"_s), (QStringList{{}, {}, {}}));
}

TEST_P(InterfaceTransferTest, EmptyValuesDependOnTheSourceKind)
{
    // 7 stands in the column beforehand so that an item left untouched can be told from one that
    // was emptied or set to 0.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_%1 = 7"_s.arg(item(u"扣款"_s))));
    const QList<DataRow> rows{{u"0001"_s, u"张三"_s, u"10"_s, QVariant(), u"x"_s}};
    // A text file's empty value empties the item; a database file's writes 0.
    for (SourceKind kind : {SourceKind::Delimited, SourceKind::DBase}) {
        const InterfaceDef d = withRows(rows, kind);
        InterfaceTransfer t = transfer();
        const InterfaceTransfer::Run dry = t.dryRun(d, {});
        ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready);
        ASSERT_EQ(t.write(d, {}, dry.plan, kNow).outcome, InterfaceTransfer::Outcome::Ready);
        // The text file comes first and turns the 7 into null; the database file then starts from
        // that null, so its 0 must have been written by its own run.
        EXPECT_EQ(payroll(u"0001"_s)[1], kind == SourceKind::Delimited ? QString() : u"0"_s);
        ASSERT_OK(store->remove(d.id));
    }
}

TEST_P(InterfaceTransferTest, ANameKeySkipsARowWhoseNameDiffers)
{
    // With the name as key, 张三丰 doesn't match the 张三 that person 0001 has in the month. The row
    // still carries a valid number, yet it is dropped from the plan, and the run stays Ready for
    // 0002.
    const InterfaceDef d = withRows({{u"0001"_s, u"张三丰"_s, u"10"_s, u"1"_s, QVariant()},
                                     {u"0002"_s, u"李四"_s, u"20"_s, u"2"_s, QVariant()}},
                                    SourceKind::Delimited, u"人员姓名"_s);
    InterfaceTransfer t = transfer();
    const InterfaceTransfer::Run dry = t.dryRun(d, {});
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready);
    ASSERT_EQ(dry.plan.rows.size(), 1);
    EXPECT_EQ(dry.plan.rows[0].number, u"0002"_s);
}

TEST_P(InterfaceTransferTest, DuplicateKeysAndEmptyDataStopBeforeAnyWrite)
{
    // The same key with different amounts: there is no telling which should count, so the run is
    // refused rather than letting one row win.
    const InterfaceDef dup = withRows({{u"0001"_s, u"张三"_s, u"10"_s, u"1"_s, QVariant()},
                                       {u"0001"_s, u"张三"_s, u"20"_s, u"2"_s, QVariant()}});
    InterfaceTransfer::Run r = transfer().dryRun(dup, {});
    EXPECT_EQ(r.outcome, InterfaceTransfer::Outcome::Refused);
    EXPECT_EQ(r.message, u"传递关联项目重复    ！"_s);
    ASSERT_OK(store->remove(dup.id));

    // No stored rows at all is a refusal with its own message and title, not a Ready run with an
    // empty plan.
    const InterfaceDef empty = withRows({});
    r = transfer().dryRun(empty, {});
    EXPECT_EQ(r.outcome, InterfaceTransfer::Outcome::Refused);
    EXPECT_EQ(r.message, u"传递无导出数据，导出异常！"_s);
    EXPECT_EQ(r.title, u"数据接口"_s);
}

TEST_P(InterfaceTransferTest, AFilterLimitsTheRowsAndTheDuplicateTest)
{
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"10"_s, u"1"_s, QVariant()},
                                     {u"0002"_s, u"李四"_s, u"20"_s, u"2"_s, QVariant()},
                                     {u"0002"_s, u"李四"_s, u"30"_s, u"3"_s, QVariant()}});
    // Unfiltered, the two rows for 0002 refuse the run. The filter below leaves them out, so the
    // duplicate test must look at the filtered rows and not at all that are stored.
    EXPECT_EQ(transfer().dryRun(d, {}).outcome, InterfaceTransfer::Outcome::Refused);
    const db::Condition only = db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0001"_s);
    InterfaceTransfer t = transfer();
    const InterfaceTransfer::Run dry = t.dryRun(d, only);
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << dry.message.toStdString();
    // The write takes the same filter as the dry run, so that it covers the rows the plan was made
    // from.
    ASSERT_EQ(t.write(d, only, dry.plan, kNow).outcome, InterfaceTransfer::Outcome::Ready);
    EXPECT_EQ(payroll(u"0001"_s)[0], u"10"_s);
    EXPECT_EQ(payroll(u"0002"_s)[0], QString());
}

TEST_P(InterfaceTransferTest, AMonthChangedSinceTheDryRunWritesNothing)
{
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"10"_s, u"1"_s, QVariant()},
                                     {u"0002"_s, u"李四"_s, u"20"_s, u"2"_s, QVariant()}});
    InterfaceTransfer t = transfer();
    const InterfaceTransfer::Run dry = t.dryRun(d, {});
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready);
    // Meanwhile 0002's pay is stopped at another workstation.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num = '0002'"_s));
    // The plan holds two rows, but now only 0001 could receive anything. The write finds the
    // difference and gives up as a whole: 0001 stays empty too, though nothing about that row has
    // changed.
    const InterfaceTransfer::Run done = t.write(d, {}, dry.plan, kNow);
    EXPECT_EQ(done.outcome, InterfaceTransfer::Outcome::Changed);
    EXPECT_EQ(done.message, u"工资数据已被修改，请重新传递！"_s);
    EXPECT_EQ(payroll(u"0001"_s)[0], QString());
    EXPECT_FALSE(store->find(d.id).valueOr().dataOut.isValid());
}

// The transfer writes amounts outside the calculation: the month is to be
// calculated and summed again, and the marks go in the write's transaction.
TEST_P(InterfaceTransferTest, AWriteClearsTheMonthsMarksWithIt)
{
    // April is marked as well, as a control: at the end its marks must still stand while May's are
    // gone.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 4);
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 5);
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"10"_s, u"1"_s, QVariant()},
                                     {u"0002"_s, u"李四"_s, u"20"_s, u"2"_s, QVariant()}});
    InterfaceTransfer t = transfer();
    InterfaceTransfer::Run dry = t.dryRun(d, {});
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 5), u"1 1"_s) << "a dry run changes nothing";

    // A month changed meanwhile: nothing written, the marks as they were.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num = '0002'"_s));
    EXPECT_EQ(t.write(d, {}, dry.plan, kNow).outcome, InterfaceTransfer::Outcome::Changed);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 5), u"1 1"_s);
    // Undoing the stop makes the month match the plan again, so the same plan can be used for the
    // writes below without another dry run.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 0 WHERE cPsn_Num = '0002'"_s));

    // Marks that cannot be cleared keep the amounts out.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_State RENAME TO WA_StateAway"_s));
    // With WA_State renamed away the marks can't be updated. The outcome is Failed, a database
    // error, as opposed to Refused or Changed, and the amounts and the dataOut stamp must be
    // rolled back with it.
    const InterfaceTransfer::Run refused = t.write(d, {}, dry.plan, kNow);
    EXPECT_EQ(refused.outcome, InterfaceTransfer::Outcome::Failed);
    EXPECT_EQ(payroll(u"0001"_s)[0], QString());
    EXPECT_FALSE(store->find(d.id).valueOr().dataOut.isValid());
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_StateAway RENAME TO WA_State"_s));

    // Created after the two writes that came to nothing, so the single notice counted below
    // belongs to the successful write, and is one for the write, not one per row.
    wj::test::MarksTakenHeard heard(db());
    const InterfaceTransfer::Run done = t.write(d, {}, dry.plan, kNow);
    ASSERT_EQ(done.outcome, InterfaceTransfer::Outcome::Ready) << done.error.text().toStdString();
    EXPECT_EQ(done.written, 2);
    EXPECT_EQ(heard.take(), 1);
    EXPECT_EQ(payroll(u"0002"_s)[0], u"20"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 5), u"0 0"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 4), u"1 1"_s) << "another month is left alone";
}

// The other workstation closes May while the totals are on show: the write
// reads the closed month in its transaction and refuses it, writing nothing.
TEST_P(InterfaceTransferTest, AMonthClosedElsewhereSinceTheDryRunWritesNothing)
{
    // Marks are set first so that the end of the test can show the refused write left them alone.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 5);
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"10"_s, u"1"_s, QVariant()}});
    InterfaceTransfer t = transfer();
    const InterfaceTransfer::Run dry = t.dryRun(d, {});
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready);
    // A second connection to the same scratch database plays the other workstation; its change is
    // committed outside anything the transfer's own connection does.
    wj::db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    ASSERT_TRUE(other.execute(u"UPDATE WA_account SET iLastMonth = 5 WHERE cWjGradeNum = '001'"_s));
    const InterfaceTransfer::Run done = t.write(d, {}, dry.plan, kNow);
    // Refused and not Changed: the payroll rows still match the plan, and it is the closed month
    // alone that stops the write.
    EXPECT_EQ(done.outcome, InterfaceTransfer::Outcome::Refused);
    EXPECT_EQ(done.message, u"本月已做月结，不能重复处理。"_s);
    EXPECT_EQ(done.written, 0);
    EXPECT_EQ(payroll(u"0001"_s)[0], QString());
    EXPECT_FALSE(store->find(d.id).valueOr().dataOut.isValid());
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 5), u"1 1"_s);
}

TEST_P(InterfaceTransferTest, RightsRefuseTheWholeTransfer)
{
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"10"_s, u"1"_s, QVariant()},
                                     {u"0002"_s, u"李四"_s, u"20"_s, u"2"_s, QVariant()}});
    // Declared before the transfer because the callback holds it by reference and must not outlive
    // it.
    QStringList asked;
    InterfaceTransfer t = transfer([&](const QString& dept, const QList<int>&) {
        asked << dept;
        return dept == u"01"_s;
    });
    const InterfaceTransfer::Run dry = t.dryRun(d, {});
    EXPECT_EQ(dry.outcome, InterfaceTransfer::Outcome::Refused);
    EXPECT_EQ(dry.message, u"没有该部门或项目的数据权限，不能修改！"_s);
    // One question per department, in row order. The yes for 01 doesn't save its row: the no for
    // 02 refuses the whole transfer.
    EXPECT_EQ(asked, (QStringList{u"01"_s, u"02"_s}));
    EXPECT_EQ(payroll(u"0001"_s)[0], QString());
}

TEST_P(InterfaceTransferTest, RowsOfOtherDepartmentsAreNeverReadAndRefuseTheTransfer)
{
    // 0002 works in department 02, the operator in 01 only.
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"10"_s, u"1"_s, QVariant()},
                                     {u"0002"_s, u"李四"_s, u"20"_s, u"2"_s, QVariant()}});
    QStringList asked;
    // Combines both limits: the department list given to the transfer, and the callback that
    // records which departments it was asked about. The list is checked first, so a refusal by it
    // leaves asked empty.
    const auto mine = [&](const shell::AuthList& departments) {
        return transfer(
            [&](const QString& dept, const QList<int>&) {
                asked << dept;
                return dept == u"01"_s;
            },
            departments);
    };
    const InterfaceTransfer::Run refused = mine(shell::AuthList::departments({u"01"_s})).dryRun(d, {});
    EXPECT_EQ(refused.outcome, InterfaceTransfer::Outcome::Refused);
    EXPECT_EQ(refused.message, u"没有该部门或项目的数据权限，不能修改！"_s);
    EXPECT_TRUE(asked.isEmpty()) << "refused before a row is read";
    // An operator with no departments gets the same message.
    EXPECT_EQ(mine(shell::AuthList::none()).dryRun(d, {}).message, u"没有该部门或项目的数据权限，不能修改！"_s);

    // Filtered out, 0002's row neither stops the transfer nor joins it.
    const db::Condition only0001 = db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0001"_s);
    InterfaceTransfer t = mine(shell::AuthList::departments({u"01"_s}));
    const InterfaceTransfer::Run dry = t.dryRun(d, only0001);
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << dry.message.toStdString();
    ASSERT_EQ(dry.plan.rows.size(), 1);
    EXPECT_EQ(dry.plan.rows[0].number, u"0001"_s);
    // asked gathers over all runs so far, so this also shows that the run with no departments
    // never reached the callback. It is checked before the write, whose own questions are not part
    // of this test.
    EXPECT_EQ(asked, (QStringList{u"01"_s}));
    ASSERT_EQ(t.write(d, only0001, dry.plan, kNow).outcome, InterfaceTransfer::Outcome::Ready);
    EXPECT_EQ(payroll(u"0001"_s)[0], u"10"_s);
    EXPECT_EQ(payroll(u"0002"_s)[0], QString());

    // 0002 stopped: nothing of his would be written, so nothing refuses.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num = '0002'"_s));
    // The run has no filter, so 0002's row is in reach again; being stopped, it is passed over
    // before departments count.
    EXPECT_EQ(mine(shell::AuthList::departments({u"01"_s})).dryRun(d, {}).outcome, InterfaceTransfer::Outcome::Ready);
}

// A transfer writes values into the month's rows and adds none: the plans of
// the statements after it (the calculation) stand, and the operator waits for
// no analysis of the payroll rows.
using InterfaceTransferPostgresTest = InterfaceTransferTest;
// The alias is the same fixture under a second name. GoogleTest groups TEST_P tests by that name,
// which lets this one be instantiated for PostgreSQL apart from the suite above.
TEST_P(InterfaceTransferPostgresTest, TheWrittenRowsLeaveTheStatisticsAsTheyWere)
{
    ASSERT_TRUE(db().execute(u"ANALYZE WA_WjData"_s));
    const int before = wj::test::analyses(db(), u"WA_WjData"_s);
    // Without this check the test could pass emptily: a counter stuck at 0 would also be the same
    // before and after.
    ASSERT_GT(before, 0);
    const InterfaceDef d = withRows({{u"0001"_s, u"张三"_s, u"1234.5"_s, u"12.34"_s, u"奖"_s},
                                     {u"0002"_s, u"李四"_s, u"99.99"_s, u"0.05"_s, QVariant()}});
    InterfaceTransfer t = transfer();
    const InterfaceTransfer::Run dry = t.dryRun(d, {});
    ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << dry.message.toStdString();
    const InterfaceTransfer::Run done = t.write(d, {}, dry.plan, kNow);
    ASSERT_EQ(done.outcome, InterfaceTransfer::Outcome::Ready) << done.error.text().toStdString();
    // Makes sure rows really were updated; an unchanged count after a write that did nothing would
    // prove nothing.
    ASSERT_EQ(done.written, 2);
    EXPECT_EQ(wj::test::analyses(db(), u"WA_WjData"_s), before);
}

// A TEST_P suite runs no tests until it is instantiated, so each of the two names needs its own
// line here.
WJ_INSTANTIATE_DB_TEST(InterfaceTransferTest);
WJ_INSTANTIATE_POSTGRES_TEST(InterfaceTransferPostgresTest);

} // namespace
} // namespace wj::closing::test
