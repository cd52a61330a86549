// A transfer of the data interface into a month already calculated and
// summed, then the allocation: the month must be calculated and summed again
// before a voucher is made, and the voucher then books the new amounts.

#include "allocation/tests/voucherfixture.h"
#include "closing/interfacestore.h"
#include "closing/interfacetransfer.h"
#include "closing/schema.h"
#include "payroll/calcengine.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthgate.h"
#include "payroll/monthsummary.h"
#include "shell/calcstate.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using allocation::test::saveAll;
using allocation::VoucherMaking;

// March 2024: 办公室 张三 8,000.00 + 1,000.00 and 李娜 6,000.00 + 1,500.00,
// 生产部 王五 10,000.00 + 1,900.00 (基本工资 + 奖金), 28,400.00 in all;
// "工资分摊" 100 % of both items of both departments, from the summary.
class TransferAllocationTest : public allocation::test::VoucherTest
{
protected:
    // The order matters: persons and allocation settings first, then the calculation state and
    // interface tables, and the calculation and sum last, so that each test starts from a month
    // that is ready for a voucher.
    void SetUp() override
    {
        VoucherTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 8000}, {u"奖金"_s, 1000}})
            .person(u"0002"_s, u"李娜"_s, u"01"_s, 1, {{u"基本工资"_s, 6000}, {u"奖金"_s, 1500}})
            .person(u"0003"_s, u"王五"_s, u"02"_s, 1, {{u"基本工资"_s, 10000}, {u"奖金"_s, 1900}});
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        type(1, u"工资分摊"_s, "100");
        // Two departments by two items make four allocation lines, with 7 for 基本工资 and 8 for 奖金.
        // All use the same debit and credit accounts, so the amounts can meet in one voucher.
        for (const QString& dept : {u"01"_s, u"02"_s})
            for (int item : {7, 8})
                compose(1, dept, 1, item, u"660201"_s, u"221102"_s);
        remember(u"BM01"_s);
        remember(u"BM02"_s);
        ASSERT_OK(shell::seedCalcState(db(), u"001"_s));
        ASSERT_OK(ensureInterfaceTables(db()));
        calculateAndSum();
    }

    // 计算 and 汇总 as the change window runs them, each marking the month.
    void calculateAndSum()
    {
        const payroll::CalcResult calc =
            payroll::CalcEngine(db(), {u"001"_s, 3, QDate(2024, 3, 20), {}, {}}).CalculateByFormulas();
        ASSERT_TRUE(calc.ok) << (calc.message ? calc.message->text.toStdString() : std::string());
        payroll::ChangeWindowContext month;
        // March is the open month: the last closed one is February 2024.
        month.category = u"001"_s;
        month.month = 3;
        month.accYear = 2024;
        month.lastMonth = 2;
        month.lastYear = 2024;
        payroll::ChangeWindowData data(db(), month);
        // The window data must be opened before items() is handed to the summary below.
        ASSERT_OK(data.OpenWindowData());
        payroll::MonthSummary sum(db(), month, nullptr);
        ASSERT_EQ(sum.DoSum(data.items()), payroll::MonthSummary::Outcome::Summed) << sum.error().toStdString();
        // The mark is set only after the sum has succeeded, since the assertion above leaves the
        // function otherwise.
        ASSERT_TRUE(shell::SetSumFlag(db(), u"001"_s, 3, true));
    }

    // 李娜's 奖金 of 1,800.00 through an interface keyed by person number.
    void transferBonus()
    {
        // No file is read: the one line goes straight into the working table, and fileName only
        // completes the definition.
        InterfaceStore interfaces(db());
        InterfaceDef d;
        d.grade = u"001"_s;
        d.name = u"奖金"_s;
        d.kind = SourceKind::Delimited;
        d.fileName = u"/tmp/bonus.csv"_s;
        d.keyName = u"人员编号"_s;
        d.operatorName = u"demo"_s;
        d.format = {false, false, false, 0, false, 0, true, 0, true, 0};
        InterfaceColumn key;
        key.number = 1;
        key.itemName = u"人员编号"_s;
        key.strNum = 1;
        InterfaceColumn bonus;
        bonus.number = 2;
        bonus.itemName = u"奖金"_s;
        // Item 8 is one the allocation composes, so the transferred amount reaches the voucher.
        bonus.itemId = 8;
        bonus.strNum = 2;
        d.columns = {key, bonus};
        const Result<QString> id = interfaces.save(d);
        ASSERT_TRUE(id.ok()) << id.error().text().toStdString();
        // The definition is read back after saving because the steps below need it with the id it
        // was stored under.
        d = interfaces.find(id.value()).valueOr();
        const QList<DataColumn> columns = interfaces.dataColumns(d).valueOr();
        // The working table is made from the same column list that fills and stores it, so the
        // three calls must keep this order and share that list.
        ASSERT_OK(interfaces.makeWorkingTable(columns));
        ASSERT_OK(interfaces.insertWorking(columns, {{u"0002"_s, u"李娜"_s, u"1800"_s}}));
        ASSERT_OK(interfaces.storeWorking(d.id, columns));

        InterfaceTransfer transfer(interfaces, u"001"_s, 3, 2024);
        // The dry run writes no amounts but works out the plan that write() carries out, so it has
        // to come first and end in Ready.
        const InterfaceTransfer::Run dry = transfer.dryRun(d, {});
        ASSERT_EQ(dry.outcome, InterfaceTransfer::Outcome::Ready) << dry.message.toStdString();
        const InterfaceTransfer::Run done =
            transfer.write(d, {}, dry.plan, QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
        ASSERT_EQ(done.outcome, InterfaceTransfer::Outcome::Ready) << done.error.text().toStdString();
        // One line for 0002 means one row written, and the other two persons keep their amounts.
        ASSERT_EQ(done.written, 1);
    }

    // The debit of the one voucher the allocation makes.
    QString voucherDebit()
    {
        // compute() fills the model before handOver() takes the voucher lines from it.
        allocation::AllocationGridModel model;
        compute(model, 1, "100", 0);
        allocation::VoucherHandOver h = handOver(model, 1, u"工资分摊"_s, "100", 0);
        QString debit;
        const VoucherMaking::Outcome out = make(h, [&](voucher::VoucherService& s) {
            // The debit is read only if exactly one voucher was made. With none or several the
            // string stays empty and the caller's comparison fails.
            if (s.count() == 1)
                debit = s.head(0).debit.toString(2);
            saveAll(s);
        });
        EXPECT_EQ(out, VoucherMaking::Outcome::Shown)
            << toldTexts().join(u'|').toStdString() << shown(model.grid()).join(u'\n').toStdString();
        return debit;
    }
};

TEST_P(TransferAllocationTest, TheAllocationWaitsForTheMonthToBeCalculatedAndSummedAgain)
{
    const shell::MonthScope march{u"001"_s, 3, 2024};
    // The gate is open before the transfer, so the refusals that follow are due to the transfer
    // alone.
    ASSERT_TRUE(payroll::monthVouched(db(), march, notifier));
    transferBonus();

    // 工资分摊 stops before its window opens; the pay-out, tax and declaration
    // commands warn.
    EXPECT_FALSE(payroll::monthVouched(db(), march, notifier));
    EXPECT_FALSE(payroll::monthCalculated(db(), march, notifier));
    const QString notCalculated =
        u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s;
    // Each of the two calls above tells the same text once. The first call, which passed, told
    // nothing.
    EXPECT_EQ(toldTexts(), (QStringList{notCalculated, notCalculated}));

    calculateAndSum();
    notifier.told.clear();
    ASSERT_TRUE(payroll::monthVouched(db(), march, notifier));
    // The transfer raised 李娜's 奖金 from 1,500.00 to 1,800.00, so the total of 28,400.00 grows by
    // 300.00 to 28,700.00. The old total here would mean that the voucher was made from the
    // earlier summary.
    EXPECT_EQ(voucherDebit(), u"28700.00"_s);
}

WJ_INSTANTIATE_DB_TEST(TransferAllocationTest);

} // namespace
} // namespace wj::closing::test
