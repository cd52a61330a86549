// What 制单 and 批制 book is the month as their own transaction vouches for
// it: another workstation's save, 计算 and 汇总 since the grid was read
// refuse the booking, and the grid read again books the new figures. So does
// a type's composition saved since: the voucher books what its record says.

#include "allocation/bookedallocation.h"
#include "allocation/composition.h"
#include "allocation/tests/voucherfixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::allocation::test {
namespace {

using Icon = shell::Notifier::Icon;

const QString kChanged = u"本月工资数据已改变，请重新进行工资分摊。"_s;
const QString kRecomposed = u"分摊构成已改变，请重新进行工资分摊。"_s;

// The three persons of the fixture, calculated and summed: 办公室 张三 5000.00
// and 李四 3000.00, 生产部 王五 1000.00 of 基本工资, type 1 "工资分摊" 100 %.
class BookedFiguresTest : public VoucherTest
{
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        threePersons(u"660201"_s);
        ASSERT_OK(suite::ensureVoucherStaging(db()));
        elsewhere = std::make_unique<ChangeWindowElsewhere>(scratch());
        here = std::make_unique<ChangeWindowElsewhere>(scratch());
        here->calculateAndSum();
    }

    // What the month's live rows of type 1 book.
    QString booked()
    {
        return Decimal::fromVariant(
                   db().scalar(u"SELECT sum(yJT_money) FROM WA_WjFT WHERE iJT_id = 1 AND cRedFlag IS NULL"_s).valueOr())
            .value_or(Decimal())
            .toString(2);
    }

    // "department debit amount" of the month's live rows of type 1.
    QStringList bookedRows()
    {
        QStringList out;
        for (const auto& r : db().rows(u"SELECT cDept_Num, cD_codeName, sum(yJT_money) FROM WA_WjFT WHERE iJT_id = 1 "
                                       "AND cRedFlag IS NULL GROUP BY cDept_Num, cD_codeName ORDER BY cDept_Num"_s)
                                 .valueOr())
            out << u"%1 %2 %3"_s.arg(r[0].toString(), r[1].toString(),
                                     Decimal::fromVariant(r[2]).value_or(Decimal()).toString(2));
        return out;
    }
    // Type 1 as the composition window saves it (修改, then 完成): 办公室 as
    // the fixture composes it, 生产部 as given.
    static void recompose(db::SuiteDatabase& on, const CompositionSubject& production)
    {
        SavedType saved;
        saved.type = {1, u"工资分摊"_s, dec("100"), 0};
        ASSERT_OK(CompositionStore(on).saveType(
            u"001"_s, saved, {{1, u"01"_s, 1, 7, u"660201"_s, u"221101"_s}, production}));
    }
    // What the month-end asks of the month's vouchers as it stands.
    void expectBookedAsRecorded()
    {
        const Result<payroll::MonthStamp> now = payroll::monthStamp(db(), {u"001"_s, 3, 2024});
        ASSERT_OK(now);
        const Result<QList<ChangedBooking>> changed = BookedAllocation(store, context()).changed(3, std::nullopt, *now);
        ASSERT_OK(changed);
        EXPECT_TRUE(changed->isEmpty()) << BookedAllocation::refusalText(changed->value(0)).toStdString();
    }

    // 制单 of type 1's grid is refused with the warning and writes nothing;
    // the grid read again is booked.
    void refusedThenBooked(AllocationGridModel& model, int style, const QString& warning)
    {
        notifier.told.clear();
        const qint64 before = counter();
        EXPECT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100", style), saveAll), VoucherMaking::Outcome::Refused);
        ASSERT_EQ(notifier.told.size(), 1);
        EXPECT_EQ(notifier.told[0].text, warning);
        EXPECT_EQ(notifier.told[0].icon, Icon::Warning);
        EXPECT_EQ(notifier.told[0].title, u"工资分摊"_s);
        expectNothingWritten(before);

        AllocationGridModel again;
        compute(again, 1, "100", style);
        ASSERT_EQ(make(handOver(again, 1, u"工资分摊"_s, "100", style), saveAll), VoucherMaking::Outcome::Shown)
            << toldTexts().join(u'|').toStdString();
    }
    // 批制 from type 1's window by department, the category paid in 美元: it
    // reads every type's grid, then the rate window asks for the month's rate
    // while another workstation takes its step. Refused with the warning and
    // nothing written; made again, the batch books what it reads then.
    void batchRefusedThenBooked(const std::function<void()>& meanwhile, const QString& warning)
    {
        money = u"美元 USD"_s;
        AllocationGridModel model;
        compute(model, 1, "100", 0);
        VoucherHandOver h = handOver(model, 1, u"工资分摊"_s, "100", 0);
        h.batch = true;
        h.types = store.types(u"001"_s).valueOr();
        loadRate = [&meanwhile] {
            meanwhile();
            return dec("2");
        };
        const qint64 before = counter();
        EXPECT_EQ(make(h, saveAll), VoucherMaking::Outcome::Refused);
        EXPECT_EQ(toldTexts(), QStringList{warning});
        expectNothingWritten(before);

        notifier.told.clear();
        loadRate = [] { return dec("2"); };
        ASSERT_EQ(make(h, saveAll), VoucherMaking::Outcome::Shown) << toldTexts().join(u'|').toStdString();
    }

    std::unique_ptr<ChangeWindowElsewhere> elsewhere;
    std::unique_ptr<ChangeWindowElsewhere> here;
};

// 工资分摊 opened on 9,000.00 by person and by department; 张三's 基本工资
// then saved as 6,000.00, calculated and summed on another workstation.
TEST_P(BookedFiguresTest, VoucherMakingOfAGridReadBeforeTheMonthChangedBooksNothing)
{
    for (const int style : {1, 0}) {
        SCOPED_TRACE(style == 1 ? "to persons, from the rows" : "to departments, from the summary");
        AllocationGridModel model;
        compute(model, 1, "100", style);
        elsewhere->raise(u"0001"_s, u"基本工资"_s, style == 1 ? u"6000"_s : u"7000"_s);
        // Opened again, the window books the month as it stands.
        refusedThenBooked(model, style, kChanged);
        EXPECT_EQ(booked(), style == 1 ? u"10000.00"_s : u"11000.00"_s);
        exec(u"DELETE FROM WA_WjFT"_s);
        exec(u"DELETE FROM GL_accvouch"_s);
    }
}

// 批制 reads every type's grid first, then the rate window asks for the
// month's rate of the category's 美元: meanwhile, 王五's 基本工资 is saved as
// 2,000.00, calculated and summed elsewhere.
TEST_P(BookedFiguresTest, ABatchWhoseGridsWereReadBeforeTheMonthChangedBooksNothing)
{
    batchRefusedThenBooked([this] { elsewhere->raise(u"0003"_s, u"基本工资"_s, u"2000"_s); }, kChanged);
    EXPECT_EQ(booked(), u"10000.00"_s) << "the batch books the month as it stands at its own transaction";
}

// 工资分摊 opened by department on 办公室 8,000.00 and 生产部 1,000.00; then
// the type's composition is saved (the detail window's 重选 → 工资分摊设置 →
// 修改 → 完成, and 取消 back to the same grid). 制单 of that grid is refused
// once the composition changed, whatever the figures say, and books it when
// the composition was saved as it was; read again, the grid books what the
// composition now gives. Either way the voucher's record is what it booked.
TEST_P(BookedFiguresTest, VoucherMakingOfAGridReadBeforeItsCompositionChangedBooksNothing)
{
    struct Case
    {
        const char* what;
        CompositionSubject production;
        bool refused;
        QStringList booked; // "department debit amount"
    };
    const Case cases[] = {
        {"saved as it was",
         {1, u"02"_s, 1, 7, u"660201"_s, u"221101"_s},
         false,
         {u"01 660201 8000.00"_s, u"02 660201 1000.00"_s}},
        {"生产部 on another debit, the same figures",
         {1, u"02"_s, 1, 7, u"510101"_s, u"221101"_s},
         true,
         {u"01 660201 8000.00"_s, u"02 510101 1000.00"_s}},
        {"生产部 of 奖金, which nobody is paid", {1, u"02"_s, 1, 8, u"660201"_s, u"221101"_s}, true,
         {u"01 660201 8000.00"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recompose(db(), {1, u"02"_s, 1, 7, u"660201"_s, u"221101"_s});
        AllocationGridModel model;
        compute(model, 1, "100", 0);
        recompose(db(), c.production);
        if (c.refused)
            refusedThenBooked(model, 0, kRecomposed);
        else
            ASSERT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100", 0), saveAll), VoucherMaking::Outcome::Shown)
                << toldTexts().join(u'|').toStdString();
        EXPECT_EQ(bookedRows(), c.booked);
        expectBookedAsRecorded();
        exec(u"DELETE FROM WA_WjFT"_s);
        exec(u"DELETE FROM GL_accvouch"_s);
    }
}

// 批制 reads every type's grid first, then the rate window asks for the
// month's rate of the category's 美元: meanwhile another workstation's
// composition window puts 生产部 on 510101.
TEST_P(BookedFiguresTest, ABatchWhoseGridsWereReadBeforeTheCompositionChangedBooksNothing)
{
    batchRefusedThenBooked([this] { recompose(elsewhere->db(), {1, u"02"_s, 1, 7, u"510101"_s, u"221101"_s}); },
                           kRecomposed);
    EXPECT_EQ(bookedRows(), (QStringList{u"01 660201 8000.00"_s, u"02 510101 1000.00"_s}))
        << "the batch books the composition as it stands at its own transaction";
    expectBookedAsRecorded();
}

WJ_INSTANTIATE_DB_TEST(BookedFiguresTest);

} // namespace
} // namespace wj::allocation::test
