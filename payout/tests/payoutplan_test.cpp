#include "payout/bankstore.h"
#include "payout/cashstore.h"
#include "platform/db/suitedatabase.h"
#include "shell/authlist.h"
#include "testsupport/dbfixture.h"
#include "testsupport/unanalysedmonth.h"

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
        const QString built = wj::test::buildUnanalysedMonth(db, 2000);
        ASSERT_TRUE(built.isEmpty()) << built.toStdString();

        wj::test::PlanRecorder plans(db, {u"SELECT"_s});
        ASSERT_TRUE(step.run(db)) << db.lastError().toStdString();
        EXPECT_TRUE(plans.error().isEmpty()) << plans.error().toStdString();
        const wj::test::PersonFileJoins joins = wj::test::personFileJoins(plans.plans());
        EXPECT_EQ(joins.statements, 1);
        EXPECT_EQ(joins.rereads.toStdString(), "");
    }
}

WJ_INSTANTIATE_DB_TEST(PayoutPlanTest);

} // namespace
} // namespace wj::payout::test
