#include "payroll/calcengine.h"
#include "payroll/calcstore.h"
#include "payroll/changewindowdata.h"
#include "payroll/datareplace.h"
#include "payroll/monthsummary.h"
#include "payroll/payrollgridmodel.h"
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/windowregistry.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/planmonths.h"

#include <gtest/gtest.h>

namespace wj::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using wj::test::PlanMonthCase;

// 工资变动's grid, 数据替换, 计算 (withholding tax) and 汇总 read (and
// write) the category's whole month, joined to the person file or to a stage
// of the values they write. However little the statistics know of the month
// (nothing, or a dozen rows of other months) and whoever runs the step, each
// row must find its person and its value by a lookup, never by reading the
// file, the month or a stage again for every row.
class PayrollMonthPlanTest : public ::testing::TestWithParam<db::Backend>
{};

TEST_P(PayrollMonthPlanTest, EachRowFindsItsPersonAndValueByKeyWhateverTheStatistics)
{
    shell::Grade grade;
    grade.cWjGradeNum = u"001"_s;
    grade.iLastMonth = 2;
    grade.iLastYear = 2024;
    shell::LoginContext login;
    login.giAccYear = 2024;
    login.giMonth = 3;
    const ChangeWindowContext context = ChangeWindowContext::of(grade, login);
    const QList<wj::test::PlanStep> steps{
        {"工资变动's opening and first page",
         [&](db::SuiteDatabase& db, const PlanMonthCase& c) {
             ChangeWindowData data(db, context);
             ASSERT_TRUE(data.OpenWindowData().ok()) << db.lastError().toStdString();
             EXPECT_EQ(data.numofwj(), c.persons);
             PayrollGridModel grid(db);
             ASSERT_TRUE(grid.open(data.gridQuery()).ok()) << db.lastError().toStdString();
             EXPECT_EQ(grid.rowCount(), c.persons);
             EXPECT_EQ(grid.data(grid.index(0, 0)).toString(), u"000001"_s);
         }},
        {"数据替换",
         [&](db::SuiteDatabase& db, const PlanMonthCase& c) {
             ChangeWindowData data(db, context);
             ASSERT_TRUE(data.OpenWindowData().ok());
             const DataReplace::Outcome out = DataReplace(db, grade, login, data)
                                                  .replace({u"项目1"_s, u"项目2*2+项目3"_s, {}, false},
                                                           [](const QString&) { return true; });
             EXPECT_EQ(out.SelState, 1) << out.message.toStdString();
             EXPECT_EQ(out.iReplCount, c.persons);
         }},
        {"计算",
         [&](db::SuiteDatabase& db, const PlanMonthCase&) {
             CalcEngine::Settings settings{u"001"_s, 3};
             settings.taxRule = [] {
                 return shell::MonthTaxRule{{}, [](const money::Decimal& a, bool) {
                                                return a.round(0);
                                            }};
             };
             const CalcResult out = CalcEngine(db, settings).CalculateByFormulas();
             EXPECT_TRUE(out.ok) << (out.message ? out.message->text.toStdString() : std::string());
             EXPECT_TRUE(out.monthCalculated);
         }},
        {"汇总",
         [&](db::SuiteDatabase& db, const PlanMonthCase&) {
             ChangeWindowData data(db, context);
             ASSERT_TRUE(data.OpenWindowData().ok());
             EXPECT_EQ(MonthSummary(db, context, nullptr).DoSum(data.items()), MonthSummary::Outcome::Summed);
         }},
    };
    wj::test::PlanCheck check;
    check.prefixes = {u"SELECT"_s, u"UPDATE"_s, u"INSERT"_s, u"DELETE"_s};
    check.tables << u"wj_*"_s;
    wj::test::expectStepsFindRowsByKey(
        GetParam(), steps, check,
        // Withholding tax: the calculation reads each row's person-file entry.
        [](wj::test::PayrollMonthBuilder& b) { b.withholdsTax(); },
        [](wj::test::PayrollMonthBuilder& b, const PlanMonthCase&) {
            const Status added = CalcStore(b.database(), u"001"_s, 3)
                                     .addFormulas({{b.itemId(u"项目1"_s), u"项目2*2+项目3"_s}});
            return added.ok() ? QString() : added.error().text();
        });
}

WJ_INSTANTIATE_DB_TEST(PayrollMonthPlanTest);

} // namespace
} // namespace wj::payroll::test
