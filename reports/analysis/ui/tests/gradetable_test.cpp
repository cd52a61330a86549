/*
 * Opens frmTable_Z over a seeded account database and compares the whole grid as lines of cells
 * joined by "|", for kind 7 in both nestings and for kind 8. SetUp writes a handful of summary
 * rows and a selection, and window() builds, loads and shows the form for a given kind. The
 * expected figures follow from those few rows, so changing a seeded row means working out the
 * grids again.
 */
#include "platform/ui/flexgrid.h"
#include "reports/analysis/ui/frmtable_z.h"
#include "reports/analysis/ui/tests/analysiswindowfixture.h"
#include "reports/analysis/ui/tests/flexlines.h"
#include "testsupport/screenshot.h"

#include <QAction>
#include <QLabel>

namespace wj::reports::test {
namespace {

// Business month 3 of 2005; person categories 工人 and 干部.
class GradeTableWindowTest : public AnalysisWindowTest
{
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        // A skip in the base SetUp returns from that function alone; without this check the
        // seeding would go on without what the base prepares.
        if (IsSkipped())
            return;
        builder->personCategory(2, u"干部"_s);
        ASSERT_TRUE(builder->ok());
        // The month 3 row lies outside the selected range of months 1 to 2 and in a department
        // that is not selected. Kind 7 leaves it out, while kind 8 counts it.
        summary(1, u"0101"_s, 1, 2, 2000);
        summary(1, u"01"_s, 2, 1, 3000);
        summary(2, u"0101"_s, 1, 2, 2100);
        summary(3, u"02"_s, 1, 3, 3300);
        session.giMonth = 3;
        sel.gPsnGrds = {{1, u"工人"_s}, {2, u"干部"_s}};
        sel.gSelItems = {{u"实发合计"_s, kNetPay}, {u"基本工资"_s, item(u"基本工资"_s)}};
        sel.gSelItem = {u"实发合计"_s, kNetPay};
        // A parent and its child are both selected: 0101's 4,100 also shows under 01, yet the
        // total stays 4,100 + 3,000 = 7,100 because the child is not added twice.
        sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}};
        sel.giAnaBeginMonth = 1;
        sel.giAnaEndMonth = 2;
    }
    void summary(int month, const QString& dept, int grade, int persons, double net)
    {
        // Fills the net pay column alone, which is why the 基本工资 cells are expected blank.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3) VALUES ('001', ?, ?, ?, 2005, ?, ?)"_s,
                                 {dept, grade, persons, month, net}));
    }
    std::unique_ptr<frmTable_Z> window(int kind, bool isCheck)
    {
        frmTable_Z::Services s;
        wire(s, nullptr);
        auto w = std::make_unique<frmTable_Z>(std::move(s), AnalysisTableRequest{kind, isCheck, 36170000 + kind});
        w->resize(900, 380);
        w->load();
        w->show();
        return w;
    }

};

TEST_P(GradeTableWindowTest, KindSevenInBothNestingsAndReselectTurnsTheNesting)
{
    auto w = window(7, false);
    EXPECT_EQ(w->windowTitle(), u"分类统计表 (按部门)-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->ThisDate()->text(), u"2005 年 度 1 月 -- 2 月"_s);
    EXPECT_FALSE(w->Head1()->isVisible());
    // 0101's 工人: months 1 and 2 of 2 persons.
    EXPECT_EQ(flexLines(w->dbgd()),
              (QStringList{u" 部 门| 类 别 | 人 数|实发合计|基本工资"_s, u" 总部||||"_s, u"|工人|2|4,100.00|"_s,
                           u"|干部|1|3,000.00|"_s, u"  财务科||||"_s, u"|工人|2|4,100.00|"_s, u"|干部|||"_s,
                           u" 合 计 ||3|7,100.00|"_s}));
    EXPECT_EQ(w->dbgd()->fixedCols(), 2);
    wj::test::screenshot(*w, u"frmTable_Z-kind7"_s);

    // 查询 with 按分类部门统计表 ticked: the categories over the departments.
    registry.add(hooks::AnalysisOptions, [](AnalysisDialog d, AnalysisSelection& s) {
        // The tick is set in this one dialog; the others are confirmed with the selection as it
        // stands.
        if (d == AnalysisDialog::DeptsByClass)
            s.Checkclass = true;
        return true;
    });
    w->button(u"Reselect"_s)->trigger();
    EXPECT_TRUE(w->IsCheck);
    EXPECT_EQ(w->windowTitle(), u"分类统计表 (按部门)-(工资类别：工资类别一)"_s)
        << "the caption is the opening's";
    EXPECT_EQ(w->title()->text(), u"部门统计表 (按分类)"_s);
    // The same figures turned round: the total is unchanged, and a pair without data keeps its row
    // with blank cells.
    EXPECT_EQ(flexLines(w->dbgd()),
              (QStringList{u" 类 别 | 部 门| 人 数|实发合计|基本工资"_s, u"工人||||"_s, u"|总部|2|4,100.00|"_s,
                           u"|财务科|2|4,100.00|"_s, u"干部||||"_s, u"|总部|1|3,000.00|"_s, u"|财务科|||"_s,
                           u" 合 计 ||3|7,100.00|"_s}));
    wj::test::screenshot(*w, u"frmTable_Z-kind7-byclass"_s);
    w->close();
    // Closing reports the end once, even after the table was selected anew.
    EXPECT_EQ(ended, 1);
}

TEST_P(GradeTableWindowTest, KindEightShowsTheItemMonthByMonth)
{
    auto w = window(8, false);
    EXPECT_EQ(w->windowTitle(), u"分类统计表 (按月)-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->Head1()->text(), u"分析项目：实发合计"_s);
    EXPECT_FALSE(w->ThisDate()->isVisible());
    // The rounded head count is the divisor. 工人 has 2, 2 and 3 persons: 7 / 3 rounds to 2.3, then
    // 7,400 / 2.3 = 3,217.39 for the year and 7,400 / (2.3 × 3) = 1,072.46 a month. The total row
    // divides by 2.3 + 1 = 3.3 for the year, but its monthly figure matches 10,400 / (2.7 × 3) =
    // 1,283.95, where 2.7 is 8 persons over 3 months, rounded.
    EXPECT_EQ(flexLines(w->dbgd()),
              (QStringList{u"人员类别|平均人数 | 1 月| 2 月| 3 月| 月人均| 年度合计| 年度人均"_s,
                           u"工人|2.3|2,000.00|2,100.00|3,300.00|1,072.46|7,400.00|3,217.39"_s,
                           u"干部|1|3,000.00|||3,000.00|3,000.00|3,000.00"_s,
                           u" 合 计 |3.3|5,000.00|2,100.00|3,300.00|1,283.95|10,400.00|3,151.52"_s}));
    wj::test::screenshot(*w, u"frmTable_Z-kind8"_s);
    w->close();
}

WJ_INSTANTIATE_DB_TEST(GradeTableWindowTest);

} // namespace
} // namespace wj::reports::test
