// What 制单 and 批制 book is the month as their own transaction vouches for
// it: another workstation's save, 计算 and 汇总 since the grid was read
// refuse the booking, and the grid read again books the new figures.

#include "allocation/tests/voucherfixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace wj::allocation::test {
namespace {

using Icon = shell::Notifier::Icon;

const QString kChanged = u"本月工资数据已改变，请重新进行工资分摊。"_s;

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

    std::unique_ptr<ChangeWindowElsewhere> elsewhere;
    std::unique_ptr<ChangeWindowElsewhere> here;
};

// 工资分摊 opened on 9,000.00 by person and by department; 张三's 基本工资
// then saved as 6,000.00, calculated and summed on another workstation.
TEST_P(BookedFiguresTest, VoucherMakingOfAGridReadBeforeTheMonthChangedBooksNothing)
{
    for (const int style : {1, 0}) {
        SCOPED_TRACE(style == 1 ? "to persons, from the rows" : "to departments, from the summary");
        notifier.told.clear();
        AllocationGridModel model;
        compute(model, 1, "100", style);
        elsewhere->raise(u"0001"_s, u"基本工资"_s, style == 1 ? u"6000"_s : u"7000"_s);
        const qint64 before = counter();
        EXPECT_EQ(make(handOver(model, 1, u"工资分摊"_s, "100", style), saveAll), VoucherMaking::Outcome::Refused);
        ASSERT_EQ(notifier.told.size(), 1);
        EXPECT_EQ(notifier.told[0].text, kChanged);
        EXPECT_EQ(notifier.told[0].icon, Icon::Warning);
        EXPECT_EQ(notifier.told[0].title, u"工资分摊"_s);
        expectNothingWritten(before);

        // Opened again, the window books the month as it stands.
        AllocationGridModel again;
        compute(again, 1, "100", style);
        ASSERT_EQ(make(handOver(again, 1, u"工资分摊"_s, "100", style), saveAll), VoucherMaking::Outcome::Shown)
            << toldTexts().join(u'|').toStdString();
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
    money = u"美元 USD"_s;
    AllocationGridModel model;
    compute(model, 1, "100", 0);
    VoucherHandOver h = handOver(model, 1, u"工资分摊"_s, "100", 0);
    h.batch = true;
    h.types = store.types(u"001"_s).valueOr();
    loadRate = [this] {
        elsewhere->raise(u"0003"_s, u"基本工资"_s, u"2000"_s);
        return dec("2");
    };
    const qint64 before = counter();
    EXPECT_EQ(make(h, saveAll), VoucherMaking::Outcome::Refused);
    EXPECT_EQ(toldTexts(), QStringList{kChanged});
    expectNothingWritten(before);

    notifier.told.clear();
    loadRate = [] { return dec("2"); };
    ASSERT_EQ(make(h, saveAll), VoucherMaking::Outcome::Shown) << toldTexts().join(u'|').toStdString();
    EXPECT_EQ(booked(), u"10000.00"_s) << "the batch books the month as it stands at its own transaction";
}

WJ_INSTANTIATE_DB_TEST(BookedFiguresTest);

} // namespace
} // namespace wj::allocation::test
