#include "personnel/personstore.h"
#include "personnel/psnreplacestore.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/planmonths.h"

#include <gtest/gtest.h>

namespace wj::personnel::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The person list and 人员信息替换 select the month joined to the person
// file. However little the statistics know of the month (nothing, or a dozen
// rows of other months) and whoever runs the step, each of its rows must find
// its person by a lookup, never by reading the category's file or the month
// again for every row.
class PersonListPlanTest : public ::testing::TestWithParam<db::Backend>
{};

TEST_P(PersonListPlanTest, EachRowFindsItsPersonByKeyWhateverTheStatistics)
{
    ListQuery query;
    query.category = u"001"_s;
    query.month = 3;
    const auto ok = [](db::SuiteDatabase& db, bool done) {
        EXPECT_TRUE(done) << db.lastError().toStdString();
    };
    const QList<wj::test::PlanStep> steps{
        {"the person list",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase&) {
             ok(db, PersonStore(db).list(query, {}).ok());
         }},
        {"the replace's count",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase&) {
             ok(db, PsnReplaceStore(db).count(query).ok());
         }},
        {"the replace of a person file's column",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase&) {
             ok(db, PsnReplaceStore(db).write(query, 2024, ReplaceTarget::Taxed, 0, 1).ok());
         }},
        {"the replace of a month row's column",
         [&](db::SuiteDatabase& db, const wj::test::PlanMonthCase&) {
             ok(db, PsnReplaceStore(db).write(query, 2024, ReplaceTarget::Stopped, 0, 0).ok());
         }},
    };
    wj::test::expectStepsFindRowsByKey(GetParam(), steps, {{u"SELECT"_s, u"UPDATE"_s}});
}

WJ_INSTANTIATE_DB_TEST(PersonListPlanTest);

} // namespace
} // namespace wj::personnel::test
