// The closing writes that make a month's rows: the calculation that follows
// is planned on the rows they wrote, which PostgreSQL knows of as soon as the
// write is done, not when its own upkeep comes round (reckoning a fresh month
// at a row, it re-read the person file for every row of it).
#include "closing/monthend.h"
#include "closing/tests/closingfixture.h"
#include "closing/tests/yearendfixture.h"
#include "testsupport/tablestatistics.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::closing;
using namespace wj::closing::test;

namespace {

// Whether the planner reckons the tables at the rows they hold.
void expectAnalysed(db::SuiteDatabase& d, const QStringList& tables)
{
    for (const QString& table : tables)
        EXPECT_EQ(wj::test::reckonedRows(d, table), d.scalar(u"SELECT count(*) FROM "_s + table).valueOr().toDouble())
            << table.toStdString();
}

using MonthEndAnalysedTest = ClosingTest;

TEST_P(MonthEndAnalysedTest, TheNewMonthsRows)
{
    const MonthEndOutcome out = MonthEnd(db(), login, login, calendar, &portal).run(MonthEndAnswers{});
    ASSERT_EQ(out.kind, MonthEndOutcome::Kind::Closed) << out.message.text.toStdString();
    expectAnalysed(db(), {u"WA_WjData"_s});
}

using YearEndAnalysedTest = YearEndTest;

// The closing scenario's rows, then next year's carried ones.
TEST_P(YearEndAnalysedTest, TheLoadedYearAndTheCarriedOne)
{
    load(u"yearend.json"_s);
    expectAnalysed(cur, {u"WA_psn"_s, u"WA_WjData"_s});
    Prompts prompts;
    prompts.answers = {true, false};
    ASSERT_TRUE(carry().confirm(prompts, {}));
    expectAnalysed(nextDb, {u"WA_psn"_s, u"WA_WjData"_s});
}

WJ_INSTANTIATE_POSTGRES_TEST(MonthEndAnalysedTest);
WJ_INSTANTIATE_POSTGRES_TEST(YearEndAnalysedTest);

} // namespace
