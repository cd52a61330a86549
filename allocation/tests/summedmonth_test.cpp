#include "allocation/tests/voucherfixture.h"
#include "payroll/calcengine.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthgate.h"
#include "payroll/monthsummary.h"
#include "shell/calcstate.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

namespace wj::allocation::test {
namespace {

// December 2024 of the fixture's category (November closed): 办公室 张三 5000
// and 李四 3000, 生产部 王五 1000 of 基本工资, 奖金 = 基本工资*0.2 and 应发合计 =
// 基本工资+奖金, calculated and summed (10,800.00). Type 1 "工资分摊" 100 %
// allocates 应发合计 of both departments to 660201 against 221101.
class SummedMonthTest : public VoucherTest
{
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        builder->month(2024, 12).lastClosed(2024, 11);
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1, {{u"基本工资"_s, 5000}})
            .person(u"0002"_s, u"李四"_s, u"01"_s, 1, {{u"基本工资"_s, 3000}})
            .person(u"0003"_s, u"王五"_s, u"02"_s, 1, {{u"基本工资"_s, 1000}});
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        exec(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES "
             "('001', 8, '基本工资*0.2', 0), ('001', 1, '基本工资+奖金', 1), ('001', 2, '', 2), "
             "('001', 3, '应发合计-扣款合计', 3)"_s);
        type(1, u"工资分摊"_s, "100");
        compose(1, u"01"_s, 1, 1, u"660201"_s, u"221101"_s);
        compose(1, u"02"_s, 1, 1, u"660201"_s, u"221101"_s);
        remember(u"BM01"_s);
        remember(u"BM02"_s);
        ASSERT_TRUE(shell::seedCalcState(db(), u"001"_s).ok());
        ASSERT_TRUE(calculate());
        ASSERT_TRUE(sum());
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 12);
        ASSERT_EQ(monthTotal(), u"10800.00"_s);
    }

    bool calculate()
    {
        const payroll::CalcResult r =
            payroll::CalcEngine(db(), {u"001"_s, 12, QDate(2024, 12, 20), {}, {}}).CalculateByFormulas();
        EXPECT_TRUE(r.ok) << (r.message ? r.message->text.toStdString() : std::string());
        return r.ok;
    }
    payroll::ChangeWindowContext december() const
    {
        payroll::ChangeWindowContext c;
        c.category = u"001"_s;
        c.month = 12;
        c.accYear = 2024;
        c.lastMonth = 11;
        c.lastYear = 2024;
        return c;
    }
    bool sum()
    {
        payroll::ChangeWindowData data(db(), december());
        if (const Status opened = data.OpenWindowData(); !opened.ok()) {
            ADD_FAILURE() << opened.error().text().toStdString();
            return false;
        }
        payroll::MonthSummary summary(db(), december(), nullptr);
        const bool summed = summary.DoSum(data.items()) == payroll::MonthSummary::Outcome::Summed;
        EXPECT_TRUE(summed) << summary.error().toStdString();
        return summed;
    }
    // The allocation's gate, which the month-end passes too: true when the
    // month may be allocated; otherwise the warning is told.
    bool summedGate() { return payroll::monthVouched(db(), {u"001"_s, 12, 2024}, notifier); }

    // Type 1 allocated by department as the detail window does, its voucher
    // made; the voucher's debit total.
    QString voucherTotal()
    {
        RunContext run = context();
        run.businessMonth = 12;
        AllocationRequest r = request(1, "100", 0);
        r.month = 12;
        AllocationGridModel model;
        AllocationRun allocation(store, run);
        EXPECT_EQ(allocation.run(r, model), AllocationRun::Outcome::Done) << allocation.error().text().toStdString();
        VoucherHandOver h = handOver(model, 1, u"工资分摊"_s, "100", 0);
        h.month = 12;
        h.context = run;
        MakingContext c = making();
        c.businessMonth = c.period = c.datePeriod = 12;
        c.lastMonth = 11;
        c.businessDate = QDate(2024, 12, 15);
        QString total;
        VoucherMaking::Hooks hooks;
        hooks.showVouchers = [&](voucher::VoucherService& service) {
            EXPECT_EQ(service.count(), 1);
            if (service.count() > 0)
                total = service.head(0).debit.toString(2);
        };
        VoucherMaking vouchers(store, c, this->run, notifier, hooks);
        EXPECT_EQ(vouchers.make(h), VoucherMaking::Outcome::Shown) << toldTexts().join(u'|').toStdString();
        return total;
    }

    QString monthTotal()
    {
        return Decimal::fromVariant(
                   db().scalar(u"SELECT sum(F_1) FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 12"_s).valueOr())
            .value_or(Decimal())
            .toString(2);
    }
};

// 奖金 is changed to 基本工资*0.25 as 项目设置 stores it and December is
// calculated again: the month is no longer summed, so the allocation (and the
// month-end, behind the same gate) stops on the summing's warning; once summed,
// the voucher is made for the new total, never the old summary's.
TEST_P(SummedMonthTest, AMonthCalculatedAfterAFormulaChangeIsAllocatedOnlyOnceSummedAndForItsNewTotal)
{
    exec(u"UPDATE WA_Formula SET cWjItemFormula = '基本工资*0.25' WHERE cWjGradeNum = '001' AND iWjItem_id = 8"_s);
    ASSERT_TRUE(calculate());
    EXPECT_EQ(monthTotal(), u"11250.00"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 12), u"1 0"_s);

    EXPECT_FALSE(summedGate());
    EXPECT_EQ(toldTexts(), QStringList{u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s});
    notifier.told.clear();

    ASSERT_TRUE(sum());
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 12), u"1 1"_s);
    EXPECT_TRUE(summedGate());
    EXPECT_EQ(voucherTotal(), u"11250.00"_s);
    EXPECT_TRUE(notifier.told.isEmpty()) << toldTexts().join(u'|').toStdString();
}

WJ_INSTANTIATE_DB_TEST(SummedMonthTest);

} // namespace
} // namespace wj::allocation::test
