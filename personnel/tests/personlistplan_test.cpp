#include "personnel/personstore.h"
#include "personnel/psnreplacestore.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/unanalysedmonth.h"

#include <gtest/gtest.h>

#include <functional>

namespace wj::personnel::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The person list and 人员信息替换 select the month joined to the person
// file. On a month whose statistics were never gathered (written since the
// last analysis, the server's upkeep not yet come), each of its rows must find
// its person by a lookup, not by reading the category's whole file again.
class PersonListPlanTest : public ::testing::TestWithParam<db::Backend>
{};

TEST_P(PersonListPlanTest, EachRowFindsItsPersonByKeyOnAMonthWithoutStatistics)
{
    ListQuery query;
    query.category = u"001"_s;
    query.month = 3;
    const struct
    {
        const char* step;
        std::function<bool(db::SuiteDatabase&)> run;
    } steps[] = {
        {"the person list", [&](db::SuiteDatabase& db) { return PersonStore(db).list(query, {}).ok(); }},
        {"the replace's count", [&](db::SuiteDatabase& db) { return PsnReplaceStore(db).count(query).ok(); }},
        {"the replace of a person file's column",
         [&](db::SuiteDatabase& db) { return PsnReplaceStore(db).write(query, 2024, ReplaceTarget::Taxed, 0, 1).ok(); }},
        {"the replace of a month row's column",
         [&](db::SuiteDatabase& db) {
             return PsnReplaceStore(db).write(query, 2024, ReplaceTarget::Stopped, 0, 0).ok();
         }},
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

        wj::test::PlanRecorder plans(db, {u"SELECT"_s, u"UPDATE"_s});
        ASSERT_TRUE(step.run(db)) << db.lastError().toStdString();
        EXPECT_TRUE(plans.error().isEmpty()) << plans.error().toStdString();
        const wj::test::PersonFileJoins joins = wj::test::personFileJoins(plans.plans());
        EXPECT_GE(joins.statements, 1);
        EXPECT_EQ(joins.rereads.toStdString(), "");
    }
}

WJ_INSTANTIATE_DB_TEST(PersonListPlanTest);

} // namespace
} // namespace wj::personnel::test
