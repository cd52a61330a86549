#include "payroll/changewindowdata.h"
#include "payroll/datareplace.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/queryplans.h"
#include "testsupport/tablestatistics.h"

namespace wj::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// 数据替换's read and write over a month as a clerk's database may hold it:
// no statistics at all, those of the month when it was small, or those the
// product gathered. Each row of the month must find its person and its value
// by a lookup, not by reading the person file or every staged value again.
class DataReplacePlanTest : public ::testing::TestWithParam<db::Backend>
{
protected:
    // March 2024 of category 001 with persons persons, statistics gathered
    // first over `small` persons (none: never gathered).
    static void buildMonth(db::SuiteDatabase& db, int persons, int small)
    {
        wj::test::PayrollMonthBuilder b(db);
        b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
        b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).personCategory(1, u"工人"_s);
        b.numbers(3);
        if (small > 0) {
            b.persons(small);
            ASSERT_TRUE(db.execute(db.isSqlite() ? u"ANALYZE"_s : u"ANALYZE WA_WjData, WA_psn"_s));
            ASSERT_TRUE(db.execute(u"DELETE FROM WA_WjData"_s));
            ASSERT_TRUE(db.execute(u"DELETE FROM WA_psn"_s));
        }
        b.persons(persons);
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
    }
};

TEST_P(DataReplacePlanTest, EachRowFindsItsPersonAndValueByKeyWithoutStatistics)
{
    const struct
    {
        int persons;
        int small;   // persons of the month when its statistics were gathered
        bool forget; // none of the month's statistics when the replace runs
    } cases[] = {{200, 0, true}, {2000, 0, true}, {2000, 3, false}, {2000, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.persons) + " persons, statistics of " + std::to_string(c.small)
                     + (c.forget ? ", forgotten" : ""));
        wj::test::ScratchDatabase scratch(GetParam());
        if (scratch.mustSkip())
            GTEST_SKIP() << scratch.unavailable().toStdString();
        ASSERT_TRUE(scratch.unavailable().isEmpty()) << scratch.unavailable().toStdString();
        db::SuiteDatabase db;
        ASSERT_TRUE(scratch.open(db));
        buildMonth(db, c.persons, c.small);
        if (HasFatalFailure())
            return;
        shell::Grade grade;
        grade.cWjGradeNum = u"001"_s;
        grade.iLastMonth = 2;
        grade.iLastYear = 2024;
        shell::LoginContext login;
        login.giAccYear = 2024;
        login.giMonth = 3;
        ChangeWindowData data(db, ChangeWindowContext::of(grade, login));
        ASSERT_TRUE(data.OpenWindowData().ok());
        if (c.forget)
            ASSERT_TRUE(wj::test::forgetStatistics(db, {u"WA_WjData"_s, u"WA_psn"_s}));
        DataReplace replace(db, grade, login, data);
        wj::test::PlanRecorder plans(db, {u"SELECT WA_WjData.cPsn_Num"_s, u"UPDATE WA_WjData"_s});
        const DataReplace::Outcome out =
            replace.replace({u"项目1"_s, u"项目2*2+项目3"_s, {}, false}, [](const QString&) { return true; });
        EXPECT_EQ(out.SelState, 1) << out.message.toStdString();
        EXPECT_EQ(out.iReplCount, c.persons);
        EXPECT_TRUE(plans.error().isEmpty()) << plans.error().toStdString();
        // The first row's preview read, the month's read, its write.
        ASSERT_EQ(plans.plans().size(), 3);
        const wj::test::StatementPlan& read = plans.plans()[1];
        const wj::test::StatementPlan& write = plans.plans()[2];
        EXPECT_EQ(wj::test::rowByRowScans(write, {u"cpsn_num"_s}).toStdString(), "")
            << write.sql.toStdString() << "\n" << write.text.toStdString();
        // A month of fewer rows than an analysis is worth keeps whatever
        // plan it gets: its rows are few enough to read again. The names of
        // departments and person categories come from tables of a few rows.
        if (c.persons < db::kAnalysedWrite)
            continue;
        EXPECT_EQ(wj::test::rowByRowScans(read, {u"cpsn_num"_s}, {u"wa_psn"_s, u"wa_wjdata"_s}).toStdString(), "")
            << read.sql.toStdString() << "\n" << read.text.toStdString();
    }
}

WJ_INSTANTIATE_DB_TEST(DataReplacePlanTest);

} // namespace
} // namespace wj::payroll::test
