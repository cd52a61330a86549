#include "personnel/personstore.h"
#include "personnel/psnreplacestore.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/planmonths.h"

#include <gtest/gtest.h>

#include <functional>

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
    for (const wj::test::PlanMonthCase& c : wj::test::planMonthCases()) {
        SCOPED_TRACE(c.name());
        wj::test::ScratchDatabase scratch(GetParam());
        if (scratch.mustSkip())
            GTEST_SKIP() << scratch.unavailable().toStdString();
        ASSERT_TRUE(scratch.unavailable().isEmpty()) << scratch.unavailable().toStdString();
        db::SuiteDatabase db;
        ASSERT_TRUE(scratch.open(db));
        wj::test::PayrollMonthBuilder b(db);
        b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).personCategory(1, u"工人"_s);
        b.numbers(3);
        const QString built = wj::test::buildPlanMonth(db, b, c);
        ASSERT_TRUE(built.isEmpty()) << built.toStdString();
        const QString role = wj::test::actAsRoleThatCannotAnalyse(db);
        ASSERT_TRUE(role.isEmpty()) << role.toStdString();
        for (const auto& step : steps) {
            SCOPED_TRACE(step.step);
            wj::test::PlanRecorder plans(db, {u"SELECT"_s, u"UPDATE"_s});
            ASSERT_TRUE(step.run(db)) << db.lastError().toStdString();
            EXPECT_TRUE(plans.error().isEmpty()) << plans.error().toStdString();
            int statements = 0;
            const QString rereads = wj::test::rereadsOf(plans.plans(), {u"wa_psn"_s, u"wa_wjdata"_s},
                                                        {u"cpsn_num"_s}, &statements);
            EXPECT_GE(statements, 1);
            EXPECT_EQ(rereads.toStdString(), "");
        }
    }
}

WJ_INSTANTIATE_DB_TEST(PersonListPlanTest);

} // namespace
} // namespace wj::personnel::test
