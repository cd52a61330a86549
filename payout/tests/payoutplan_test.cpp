#include "payout/bankstore.h"
#include "payout/cashstore.h"
#include "platform/db/suitedatabase.h"
#include "shell/authlist.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/queryplans.h"
#include "testsupport/tablestatistics.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::payout::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The pay-out lists read a month joined to the person file. On a month whose
// statistics were never gathered (written since the last analysis, the
// server's upkeep not yet come), each of its rows must find its person by a
// lookup, not by reading the category's whole file again.
class PayoutPlanTest : public ::testing::TestWithParam<db::Backend>
{};

TEST_P(PayoutPlanTest, EachRowFindsItsPersonByKeyOnAMonthWithoutStatistics)
{
    const struct
    {
        const char* step;
        std::function<bool(db::SuiteDatabase&)> run;
    } steps[] = {
        {"银行代发's rows",
         [](db::SuiteDatabase& db) {
             return BankStore(db).payoutRows(u"001"_s, 3, 0, shell::AuthList::all(), {u"F_3"_s}, {}).ok();
         }},
        {"工资分钱清单's rows",
         [](db::SuiteDatabase& db) { return CashStore(db).persons(u"001"_s, 3, shell::AuthList::all()).ok(); }},
        {"人员过滤's persons",
         [](db::SuiteDatabase& db) { return CashStore(db).filterPersons(u"001"_s, 3, shell::AuthList::all()).ok(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        wj::test::ScratchDatabase scratch(GetParam());
        if (scratch.mustSkip())
            GTEST_SKIP() << scratch.unavailable().toStdString();
        ASSERT_TRUE(scratch.unavailable().isEmpty()) << scratch.unavailable().toStdString();
        db::SuiteDatabase db;
        ASSERT_TRUE(scratch.open(db));
        wj::test::PayrollMonthBuilder b(db);
        b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).personCategory(1, u"工人"_s);
        b.numbers(3).persons(2000);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        ASSERT_TRUE(wj::test::forgetStatistics(db, {u"WA_WjData"_s, u"WA_psn"_s}));

        wj::test::PlanRecorder plans(db, {u"SELECT"_s});
        ASSERT_TRUE(step.run(db)) << db.lastError().toStdString();
        EXPECT_TRUE(plans.error().isEmpty()) << plans.error().toStdString();
        int joined = 0;
        for (const wj::test::StatementPlan& plan : plans.plans()) {
            if (!plan.sql.contains(u"JOIN WA_psn"_s))
                continue;
            ++joined;
            EXPECT_EQ(wj::test::rowByRowScans(plan, {u"cpsn_num"_s}, {u"wa_psn"_s, u"wa_wjdata"_s}).toStdString(), "")
                << plan.sql.toStdString() << "\n" << plan.text.toStdString();
        }
        EXPECT_EQ(joined, 1);
    }
}

WJ_INSTANTIATE_DB_TEST(PayoutPlanTest);

} // namespace
} // namespace wj::payout::test
