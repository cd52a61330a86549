#include "payout/bankstore.h"
#include "payout/cashstore.h"
#include "platform/db/suitedatabase.h"
#include "shell/authlist.h"
#include "testsupport/dbfixture.h"
#include "testsupport/planmonths.h"

#include <gtest/gtest.h>

namespace wj::payout::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The pay-out lists read a month joined to the person file. However little
// the statistics know of the month (nothing, or a dozen rows of other
// months) and whoever runs the step, each of its rows must find its person
// by a lookup, not by reading the category's whole file again.
class PayoutPlanTest : public ::testing::TestWithParam<db::Backend>
{};

TEST_P(PayoutPlanTest, EachRowFindsItsPersonByKeyWhateverTheStatistics)
{
    // Every person of the month is listed.
    const auto listed = [](db::SuiteDatabase& db, const wj::test::PlanMonthCase& c, const auto& rows) {
        ASSERT_TRUE(rows.ok()) << db.lastError().toStdString();
        EXPECT_EQ(rows->size(), c.persons);
    };
    const QList<wj::test::PlanStep> steps{
        {"银行代发's rows",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase& c) {
             listed(db, c, BankStore(db).payoutRows(u"001"_s, 3, 0, shell::AuthList::all(), {u"F_3"_s}, {}));
         }},
        {"工资分钱清单's rows",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase& c) {
             listed(db, c, CashStore(db).persons(u"001"_s, 3, shell::AuthList::all()));
         }},
        {"人员过滤's persons",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase& c) {
             listed(db, c, CashStore(db).filterPersons(u"001"_s, 3, shell::AuthList::all()));
         }},
    };
    wj::test::expectStepsFindRowsByKey(GetParam(), steps);
}

WJ_INSTANTIATE_DB_TEST(PayoutPlanTest);

} // namespace
} // namespace wj::payout::test
