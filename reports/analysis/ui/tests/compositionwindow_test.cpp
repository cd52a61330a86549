/*
 * Opens the analysis table window for kinds 2, 4, 5 and 6 over one small account and compares the
 * whole grid as lines of cells joined by bars. SetUp writes the rows and the full selection; a
 * test may narrow the selection before window() builds and loads the table. Kinds 2, 4 and 6 show
 * figures that follow from the summary rows, kind 5 those of the single persons. The first test
 * reads the grid on screen, the second the exported file.
 */
#include "platform/ui/flexgrid.h"
#include "reports/analysis/schema.h"
#include "reports/analysis/ui/frmtable_z.h"
#include "reports/analysis/ui/tests/analysiswindowfixture.h"
#include "reports/analysis/ui/tests/flexlines.h"
#include "reports/analysis/ui/tests/printfixture.h"
#include "testsupport/screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>

#include <tuple>

namespace wj::reports::test {
namespace {

// An item's id is also the number in its column names: item 6 is F_6 in the persons' rows and FG_6
// in the summary rows.
constexpr int kGross = 1;
constexpr int kTax = 6;

// The analysis table window over kinds 2, 4, 5 and 6: business month 3 of 2005,
// 01 总部 over 0101 财务科, 02 门市; person categories 工人 and 干部.
class CompositionWindowTest : public AnalysisWindowTest
{
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it must be asked for here
        // before the database is used.
        if (IsSkipped())
            return;
        builder->personCategory(2, u"干部"_s);
        ASSERT_TRUE(db().createTable(analysisWidthTable()));
        // 0101 has 2, 2 and 1 persons in the three months, an average of 5 / 3, shown as 1.7. In
        // month 3 the person is in category 2, so kind 6 splits this department over two lines.
        summary(1, u"0101"_s, 1, 2, 2000, 2400, 12.5);
        summary(2, u"0101"_s, 1, 2, 2000, 2400, 12.5);
        summary(3, u"0101"_s, 2, 1, 4000, 4800, 80);
        summary(3, u"02"_s, 1, 3, 2700, 3000, 0);
        // 王五 belongs to 01 itself and the other two to 0101 below it, so the list for 总部 has three
        // persons and the one for 财务科 two.
        for (const auto& [psn, name, dept] : QList<std::tuple<QString, QString, QString>>{
                 {u"0001"_s, u"张三"_s, u"0101"_s}, {u"0002"_s, u"李四"_s, u"0101"_s}, {u"0003"_s, u"王五"_s, u"01"_s}}) {
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                     "VALUES ('001', ?, ?, ?, 1)"_s,
                                     {psn, name, dept}));
            // Over three months each person gets 1300 + 1400 + 1500 = 4200 gross, 1100 + 1200 +
            // 1300 = 3600 net and 30 tax.
            for (int m = 1; m <= 3; ++m)
                ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, "
                                         "iPsnGrd_id, iYear, iMonth, bTFBZ, bDCBZ, F_1, F_3, F_6) "
                                         "VALUES ('001', ?, ?, ?, 1, 2005, ?, 0, 0, ?, ?, ?)"_s,
                                         {psn, name, dept, m, 1200 + 100 * m, 1000 + 100 * m, 10}));
        }
        session.giMonth = 3;
        sel.gSelItem = {u"实发合计"_s, kNetPay};
        // Kinds 4 and 5 show the items in this order, while kind 6 is expected to show them in
        // reverse, with 实发合计 last before the share.
        sel.gSelItems = {{u"实发合计"_s, kNetPay}, {u"应发合计"_s, kGross}, {u"代扣税"_s, kTax}};
        sel.gSelDepts = {{u"总部"_s, 1, u"01"_s}, {u"财务科"_s, 2, u"0101"_s}, {u"门市"_s, 1, u"02"_s}};
        sel.gSelDept = {u"总部"_s, 1, u"01"_s};
        sel.gPsnGrds = {{1, u"工人"_s}, {2, u"干部"_s}};
        sel.giAnaBeginMonth = 1;
        sel.giAnaEndMonth = 3;
    }
    // The amounts are bound in the order FG_3, FG_1, FG_6, so net comes before gross in each call.
    void summary(int month, const QString& dept, int grade, int persons, double net, double gross, double tax)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB (cWjGradeNum, cDept_Num, iPsnGrd_id, iPsnAmt, iYear, iMonth, "
                                 "FG_3, FG_1, FG_6) VALUES ('001', ?, ?, ?, 2005, ?, ?, ?, ?)"_s,
                                 {dept, grade, persons, month, net, gross, tax}));
    }
    // The window comes back loaded but not shown. Without a print run the pointer stays null,
    // which is enough for reading the grid.
    std::unique_ptr<frmTable_Z> window(int kind, shell::PrintRun* print = nullptr)
    {
        frmTable_Z::Services s;
        wire(s, print);
        auto w = std::make_unique<frmTable_Z>(std::move(s), AnalysisTableRequest{kind, false, 0});
        w->resize(1000, 360);
        w->load();
        return w;
    }

};

TEST_P(CompositionWindowTest, ShowsEachKindUnderItsCaption)
{
    struct Case
    {
        int kind;
        QString caption;
        QString head1; // empty: hidden
        QString thisDate;
        QStringList rows;
        int fixedCols;
    };
    // The averages per head use the rounded head count: 总部 has 8,000 / 1.7 = 4,705.88 for the year
    // and a third of that, 1,568.63, per month. 门市 has data in month 3 alone, so its 900.00 is
    // divided by one month. The total adds 总部 and 门市 only, 1.7 + 3 = 4.7 persons and 10,700.00,
    // since 财务科 is already within 总部. In kind 6 the share of 工人 is 6,700 / 10,700 = 62.62%.
    const QList<Case> cases{
        {2, u"分部门各月工资构成分析"_s, u"分析项目为：实发合计"_s, u"2005年度3月"_s,
         {u" 部 门 | 平均人数|  1 月|  2 月|  3 月| 月 人 均| 年 度 合 计| 年 度 人 均"_s,
          u"总部|1.7|2,000.00|2,000.00|4,000.00|1,568.63|8,000.00|4,705.88"_s,
          u"　　财务科|1.7|2,000.00|2,000.00|4,000.00|1,568.63|8,000.00|4,705.88"_s,
          u"门市|3|||2,700.00|900.00|2,700.00|900.00"_s,
          u" 合 计 |4.7|2,000.00|2,000.00|6,700.00|758.87|10,700.00|2,276.60"_s},
         1},
        {4, u"部门工资项目构成分析表"_s, {}, u"2005 年 度 1 月 -- 3 月"_s,
         {u" 部 门| 人 数 |实发合计|应发合计|代扣税"_s, u"总部|1.7|8,000.00|9,600.00|105.00"_s,
          u"　　财务科|1.7|8,000.00|9,600.00|105.00"_s, u"门市|3|2,700.00|3,000.00|"_s,
          u" 合 计 |4.7|10,700.00|12,600.00|105.00"_s},
         1},
        {5, u"员工工资项目统计表"_s, u"部门：总部"_s, u"2005 年 度 1 月 -- 3 月"_s,
         {u" 编　号| 姓　名 |实发合计|应发合计|代扣税"_s, u"0001|张三|3,600.00|4,200.00|30.00"_s,
          u"0002|李四|3,600.00|4,200.00|30.00"_s, u"0003|王五|3,600.00|4,200.00|30.00"_s,
          u" 合 计 ||10,800.00|12,600.00|90.00"_s},
         2},
        {6, u"分类统计表 (按项目)"_s, {}, u"2005 年 度 1 月 -- 3 月"_s,
         {u" 类　别| 平均人数|代扣税|应发合计|实发合计|比重%|人均实发"_s,
          u"工人|2|25.00|7,800.00|6,700.00|62.62%|3,350.00"_s,
          u"干部|1|80.00|4,800.00|4,000.00|37.38%|4,000.00"_s,
          u" 合 计 |3|105.00|12,600.00|10,700.00|100.00%|3,566.67"_s},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto w = window(c.kind);
        // isVisible() is true only inside a shown window, so the checks on hidden and visible
        // labels need this first.
        w->show();
        EXPECT_EQ(w->windowTitle(), c.caption + u"-(工资类别：工资类别一)"_s);
        EXPECT_EQ(w->title()->text(), c.caption);
        EXPECT_EQ(w->Head1()->isVisible(), !c.head1.isEmpty());
        if (!c.head1.isEmpty()) {
            EXPECT_EQ(w->Head1()->text(), c.head1);
        }
        EXPECT_EQ(w->ThisDate()->text(), c.thisDate);
        EXPECT_FALSE(w->Head2()->isVisible());
        EXPECT_FALSE(w->cmb()->isVisible());
        EXPECT_EQ(w->button(u"Reset"_s)->isVisible(), c.kind == 5);
        EXPECT_EQ(flexLines(w->dbgd()), c.rows);
        // Kind 5 fixes two columns, the person's number and name; the other kinds fix one.
        EXPECT_EQ(w->dbgd()->fixedCols(), c.fixedCols);
        wj::test::screenshot(*w, u"frmTable_Z-kind"_s + QString::number(c.kind));
        w->close();
    }
}

TEST_P(CompositionWindowTest, AnOperatorWithSomeDepartmentsAndItemsExportsThoseOnly)
{
    // Declared before the windows because they keep a pointer to its run, so it has to outlive
    // them.
    AnalysisPrint print(db());
    ASSERT_TRUE(print.ready());
    // 财务科 and two items permitted; 代扣税 still stands among the chosen items.
    sel.depts = shell::AuthList::departments({u"0101"_s});
    sel.items = shell::AuthList::items({kNetPay, kGross});
    sel.gSelDepts = {{u"财务科"_s, 2, u"0101"_s}};
    sel.gSelDept = {u"财务科"_s, 2, u"0101"_s};
    // The exported headings lose the padding seen on screen and 财务科 its indent. With one
    // department the total equals its line. Kind 5 leaves out 王五, who is in 01, so net is 2 x
    // 3,600 = 7,200. In kind 6 both categories reach 4,000 net, hence 50.00% each.
    const QList<std::pair<int, QStringList>> cases{
        {2,
         {u"部门|平均人数|1月|2月|3月|月人均|年度合计|年度人均"_s,
          u"财务科|1.7|2,000.00|2,000.00|4,000.00|1,568.63|8,000.00|4,705.88"_s,
          u" 合 计 |1.7|2,000.00|2,000.00|4,000.00|1,568.63|8,000.00|4,705.88"_s}},
        {4,
         {u"部门|人数|实发合计|应发合计"_s, u"财务科|1.7|8,000.00|9,600.00"_s, u" 合 计 |1.7|8,000.00|9,600.00"_s}},
        {5,
         {u"编　号|姓　名|实发合计|应发合计"_s, u"0001|张三|3,600.00|4,200.00"_s, u"0002|李四|3,600.00|4,200.00"_s,
          u" 合 计 ||7,200.00|8,400.00"_s}},
        {6,
         {u"类　别|平均人数|应发合计|实发合计|比重%|人均实发"_s, u"工人|2|4,800.00|4,000.00|50.00%|2,000.00"_s,
          u"干部|1|4,800.00|4,000.00|50.00%|4,000.00"_s, u" 合 计 |3|9,600.00|8,000.00|100.00%|2,666.67"_s}},
    };
    for (const auto& [kind, rows] : cases) {
        SCOPED_TRACE(kind);
        auto w = window(kind, print.run.get());
        const QString file = print.dir.file(u"kind%1.csv"_s.arg(kind));
        // The file name is scripted before the trigger, because the export asks for it while the
        // action runs.
        messages.expectFile(wj::test::ScriptedMessageService::Kind::SaveFile, file);
        w->button(u"Export"_s)->trigger();
        EXPECT_TRUE(messages.verify());
        EXPECT_TRUE(print.notes.notices.isEmpty()) << print.notes.notices.value(0).text.toStdString();
        EXPECT_EQ(exportedLines(file), rows);
        w->close();
    }
}

WJ_INSTANTIATE_DB_TEST(CompositionWindowTest);

} // namespace
} // namespace wj::reports::test
