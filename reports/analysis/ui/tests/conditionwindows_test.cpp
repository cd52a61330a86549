/*
 * Checks the condition reports' result windows, their two step dialogs and the wizard that links
 * them, against small payroll data in a test database. The result() helper follows the path of a
 * confirmed report: all columns are chosen, ConditionReport::confirm filters the persons and makes
 * the tables, and the window loads from these. The step tests drive the dialogs directly, while
 * the wizard tests let ConditionWizard open them through scripted handlers and record its
 * callbacks. Result tables outlive the confirmation, so either a result window is closed or the
 * test drops them itself.
 */
#include "platform/db/identifiers.h"
#include "platform/ui/flexgrid.h"
#include "reports/analysis/tests/conditionfixture.h"
#include "reports/analysis/ui/conditionresultwindow.h"
#include "reports/analysis/ui/conditionsteps.h"
#include "shell/session.h"
#include "shell/tests/shelldoubles.h"
#include "testsupport/screenshot.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"
#include "testsupport/scriptedmessageservice.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

namespace wj::reports::test {
namespace {

using shell::AuthList;
using wj::test::ScriptedMessageService;
using Kind = ConditionReportKind;
using Outcome = ConditionReport::Outcome;

// The grid's rows as "a|b|c", the header first.
QStringList gridLines(const ui::FlexGrid& grid)
{
    // An empty cell still gets its separators: a total row without a second text reads
    // 合计||6|8,500.00.
    QStringList out;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells << grid.textMatrix(r, c);
        out << cells.join(u'|');
    }
    return out;
}

// Holds the session, run state and calendar that the windows use by pointer. The tests keep their
// windows in locals, so these members outlive them.
class ConditionWindowTest : public ConditionTest
{
protected:
    void SetUp() override
    {
        ConditionTest::SetUp();
        // A skip in the base SetUp returns from that function alone. Without this check the rest
        // would go on with a fixture that was not set up.
        if (IsSkipped())
            return;
        session.giMonth = 3;
        session.giAccYear = 2005;
        session.giBizYear = 2005;
        session.giBizMonth = 4;
        state.gGrade.cWjGradeNum = u"001"_s;
        state.gGrade.cWjGradeName = u"工资类别一"_s;
    }

    // Step 2's 确认 through the logic, then the result window over what it made.
    template <typename Window>
    std::unique_ptr<Window> result(Kind kind, const ConditionRows& given, const AuthList& depts = AuthList::all())
    {
        // The department rights go into the source, the confirmation and the request alike, so
        // filter and window work under the same rights.
        const ConditionSource s = source(kind, AuthList::all(), depts);
        ConditionColumnChoice choice(s);
        choice.moveAllRight();
        const ConditionColumns columns = choice.confirm();
        ConditionReportStore st = store();
        ConditionReport report(st, s);
        const ConditionReport::Confirmed c = report.confirm(columns, given, {3, depts, run.gcWjbTempTable});
        // An ASSERT macro needs a void function and this one returns the window, so a failed
        // confirmation is recorded but does not stop the helper.
        EXPECT_EQ(c.outcome, Outcome::Ready);
        ConditionResultRequest request{s, columns, c.TJstr, depts, c.tables, c.condition};
        ConditionResultServices services;
        services.db = &db();
        services.session = &session;
        services.state = &state;
        services.run = &run;
        services.calendar = &calendar;
        // Stands in for the task's end; the closing test reads the counter.
        services.endReportTask = [this] { ++ended; };
        auto w = std::make_unique<Window>(std::move(services), std::move(request));
        w->resize(900, 420);
        w->load();
        return w;
    }

    shell::Session session;
    shell::RunState state;
    shell::test::MonthCalendar calendar{2005};
    // Number of endReportTask calls. One close must bring exactly one, or a task would be ended
    // twice or left open.
    int ended = 0;
};

// 0001 earns 1,234.50 in 财务部 and 0002 earns 2,000.00 in 会计科; both are above 1000. The condition
// 部门=财务部 lets 会计科 through as well, so two groups are expected and the totals are 2 persons and
// 3,234.50.
TEST_P(ConditionWindowTest, TheSummaryGroupsTheMonthAndTotalsEachColumnInItsFormat)
{
    setPay(u"0001"_s, 1234.5);
    setPay(u"0002"_s, 2000);
    // Puts 应发合计 on the report a second time under the title 应发, so the same figure appears once
    // formatted and once plain.
    column(6, u"应发"_s, u"应发合计"_s);
    ScriptedMessageService messages;
    auto w = result<frmTJHZB3>(Kind::Summary, rows({{u"应发合计"_s, u">"_s, u"1000"_s},
                                                     {u"且"_s, u"部门"_s, u"="_s, u"财务部"_s}}));
    wj::test::screenshot(*w, u"frmTJHZB3"_s);
    EXPECT_EQ(w->windowTitle(), u"条件汇总表-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->titleLabel()->objectName(), u"lblTable"_s);
    EXPECT_EQ(w->Label1()->text(), u"条件：应发合计>1000 '且' 部门=财务部"_s);
    EXPECT_EQ(w->dateLabel()->text(), u"2005 年 03 月"_s);
    EXPECT_EQ(w->monthList()->count(), 3);
    EXPECT_EQ(w->monthList()->itemText(2), u"三月"_s);
    // A free title keeps the plain number and is totalled.
    EXPECT_EQ(gridLines(*w->grid()), (QStringList{u"部门|人员类别|人数|应发合计|应发"_s,
                                                 u"会计科|职员|1|2,000.00|2000"_s,
                                                 u"财务部|经理|1|1,234.50|1234.5"_s,
                                                 u"合计||2|3,234.50|3234.5"_s}));
    // The two fixed columns are the grouping texts, 部门 and 人员类别, which stay in view when the
    // figures scroll sideways.
    EXPECT_EQ(w->grid()->fixedCols(), 2);
    // One entry for each of the five grid columns: 10 for the two texts and 7 for the three
    // figures. The list sits in the shared run state, not in the window.
    EXPECT_EQ(run.gColTypes, (QList<int>{10, 10, 7, 7, 7}));

    shell::PrnHead head;
    // The printed title leaves out the wage category that the window title carries; the condition
    // line is the one on screen.
    w->fillPrintHead(head);
    EXPECT_EQ(head.cFlag, u"工资打印标志"_s);
    EXPECT_EQ(head.cTitle, u"条件汇总表"_s);
    EXPECT_EQ(head.cStr2, u"条件：应发合计>1000 '且' 部门=财务部"_s);

    // A month without filtered persons: the header and 合计 only; the date line follows the month.
    w->showMonth(2);
    // The totals of an empty month stay blank and do not turn into 0 or 0.00.
    EXPECT_EQ(gridLines(*w->grid()), (QStringList{u"部门|人员类别|人数|应发合计|应发"_s, u"合计||||"_s}));
    EXPECT_EQ(w->dateLabel()->text(), u"2005 年 02 月"_s);

    // Copied before close(), which drops both tables; the names are needed afterwards to prove it.
    const ResultTables tables = w->tables();
    EXPECT_TRUE(TableExists(db(), tables.first));
    w->close();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(TableExists(db(), tables.first));
    EXPECT_FALSE(TableExists(db(), tables.second));
}

// On screen the label stops after the colon, while the print head fills in 无. The total row then
// covers all 6 persons of the test data.
TEST_P(ConditionWindowTest, WithoutConditionsThePrintedConditionIsNone)
{
    ScriptedMessageService messages;
    auto w = result<frmTJHZB3>(Kind::Summary, ConditionRows{});
    EXPECT_EQ(w->Label1()->text(), u"条件："_s);
    shell::PrnHead head;
    w->fillPrintHead(head);
    EXPECT_EQ(head.cStr2, u"条件：无"_s);
    // 人数 as whole numbers, their sum below.
    EXPECT_EQ(gridLines(*w->grid()).last(), u"合计||6|8,500.00"_s);
}

TEST_P(ConditionWindowTest, TheStatisticsShowEachColumnsTotalAndItsShareOfTheFilteredPersons)
{
    // 0001 passes as 经理 in 财务部. 0006 is a 职员 and comes in through 或 with 3000 > 2500. Together
    // they make 4,000.00, and divided by 2 persons 2,000.00.
    setPay(u"0001"_s, 1000);
    setPay(u"0006"_s, 3000);
    ScriptedMessageService messages;
    // 0001 and 0006.
    auto w = result<frmTJTJB3>(Kind::Statistics, rows({{u"人员类别"_s, u"="_s, u"经理"_s},
                                                      {u"且"_s, u"部门"_s, u"="_s, u"财务部"_s},
                                                      {u"或"_s, u"应发合计"_s, u">"_s, u"2500"_s}}));
    wj::test::screenshot(*w, u"frmTJTJB3"_s);
    EXPECT_EQ(w->grid()->objectName(), u"flexgrid"_s);
    // 人数 gets its own line, but without a total or an average.
    EXPECT_EQ(gridLines(*w->grid()),
              (QStringList{u"工资项目|总额|人均数"_s, u"应发合计|4,000.00|2,000.00"_s, u"人数||"_s}));

    // 100.01 over two persons: 50.005, shown half away from zero.
    setPay(u"0001"_s, 100);
    // 0.01 keeps 0006 in the report through the new branch, 应发合计 < 1, so the divisor remains 2. A
    // new window is built because the pay was changed after the first one had been filled.
    setPay(u"0006"_s, 0.01);
    auto again = result<frmTJTJB3>(Kind::Statistics, rows({{u"部门"_s, u"="_s, u"财务部"_s},
                                                          {u"且"_s, u"人员类别"_s, u"="_s, u"经理"_s},
                                                          {u"或"_s, u"应发合计"_s, u"<"_s, u"1"_s}}));
    EXPECT_EQ(gridLines(*again->grid()).value(1), u"应发合计|100.01|50.01"_s);
}

TEST_P(ConditionWindowTest, TheDetailListsEachRowOnceInPersonOrderWithTotals)
{
    // Equal pay for two persons shows whether rows are merged by value. The totals are 800 + 800 +
    // 1200 = 2,800.00 and 400 + 1000 + 600 = 2,000.
    setPay(u"0004"_s, 800); // as 0003
    ScriptedMessageService messages;
    auto w = result<frmTJMXB3>(Kind::Detail, rows({{u"部门"_s, u"="_s, u"人事部"_s}}));
    wj::test::screenshot(*w, u"frmTJMXB3"_s);
    EXPECT_EQ(w->monthList()->objectName(), u"Combo2"_s);
    // 人员编号 and 姓名 as filled; 2 decimals and 0 decimals in their formats.
    EXPECT_EQ(gridLines(*w->grid()), (QStringList{u"人员编号|姓名|应发合计|加班费"_s,
                                                 u"0003|李三|800.00|400"_s,
                                                 u"0004|赵四|800.00|1,000"_s,
                                                 u"0005|钱五|1,200.00|600"_s,
                                                 u"合计||2,800.00|2,000"_s}));
    EXPECT_EQ(w->grid()->fixedCols(), 2);

    // Two persons with equal shown values are both listed, in person-number order.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(builder->itemId(u"加班费"_s))
                             + u" = 400 WHERE cPsn_Num = '0004'"_s));
    // With 人员编号 and 姓名 off the report, the rows of 0003 and 0004 are identical, 800.00|400, so
    // nothing shown tells them apart. The label 合计 takes the first cell, which is now 应发合计, so
    // just 加班费 shows its sum: 400 + 400 + 600 = 1,400.
    clearColumns(8);
    column(8, u"应发合计"_s, u"应发合计"_s);
    column(8, u"加班费"_s, u"加班费"_s);
    auto same = result<frmTJMXB3>(Kind::Detail, rows({{u"部门"_s, u"="_s, u"人事部"_s}}));
    EXPECT_EQ(gridLines(*same->grid()), (QStringList{u"应发合计|加班费"_s, u"800.00|400"_s, u"800.00|400"_s,
                                                    u"1,200.00|600"_s, u"合计|1,400"_s}));
}

// 0001 and 0002 earn 644,662,865.88 and 455,337,134.12: the figures, their
// totals and averages run to nine digits and more. A clerk narrowed every
// column of figures of each report last time; every cell shows whole all the
// same.
TEST_P(ConditionWindowTest, NineDigitFiguresShowWholeInEveryConditionReport)
{
    // The two amounts add up to 1,100,000,000.00. The other persons bring 800 + 2000 + 1200 =
    // 4,000, which gives the 1,100,004,000.00 looked for in each report.
    setPay(u"0001"_s, 644662865.88);
    setPay(u"0002"_s, 455337134.12);
    ScriptedMessageService messages;
    // The window type appears in no parameter and cannot be deduced, so the calls below name it
    // through operator().
    const auto check = [&]<typename Window>(Kind kind, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        {
            // The inner scope closes and destroys the narrowed window before the next one is
            // built, so the second starts from what the first left behind.
            auto narrowed = result<Window>(kind, ConditionRows{});
            wj::test::narrowFigureColumns(*narrowed->grid());
            narrowed->close();
        }
        auto w = result<Window>(kind, ConditionRows{});
        wj::test::showPlaced(*w);
        // Cell text is the same at any column width, so this proves the figures, and the cutCells
        // check after it proves the widths.
        EXPECT_TRUE(gridLines(*w->grid()).join(u'\n').contains(u"1,100,004,000.00"_s))
            << gridLines(*w->grid()).join(u'\n').toStdString();
        EXPECT_EQ(wj::test::cutCells(*w->grid()), QStringList());
        wj::test::screenshot(*w, name + u"-nine-digits"_s);
        w->close();
    };
    check.operator()<frmTJHZB3>(Kind::Summary, u"frmTJHZB3"_s);
    check.operator()<frmTJTJB3>(Kind::Statistics, u"frmTJTJB3"_s);
    check.operator()<frmTJMXB3>(Kind::Detail, u"frmTJMXB3"_s);
}

TEST_P(ConditionWindowTest, TheDetailReadsThePersonsRecordInTheOpenCategoryOnly)
{
    // 0003 is 经理 in this category and 职员 in another.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                             "VALUES ('002', '0003', '李三', '02', 2)"_s));
    ScriptedMessageService messages;
    // Unfiltered, the grid has 8 lines: the header, six persons and 合计. A lookup by person number
    // alone would find two records for 0003 and could list him twice.
    auto all = result<frmTJMXB3>(Kind::Detail, ConditionRows{});
    const QStringList lines = gridLines(*all->grid());
    EXPECT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.filter(u"0003|"_s).size(), 1);
    // 0003 is 职员 just in category 002, so he must be missing here. 0006 has no pay and is still
    // listed, with blank cells.
    auto clerks = result<frmTJMXB3>(Kind::Detail, rows({{u"人员类别"_s, u"="_s, u"职员"_s}}));
    EXPECT_EQ(gridLines(*clerks->grid()), (QStringList{u"人员编号|姓名|应发合计|加班费"_s,
                                                      u"0002|王二|1,500.00|750"_s, u"0006|孙六||"_s,
                                                      u"合计||1,500.00|750"_s}));
}

TEST_P(ConditionWindowTest, StepOneMovesColumnsAndEnablesConfirm)
{
    // The three kinds share one dialog class, so the same walk must work for each: one column
    // over, back again, then all of them.
    for (Kind kind : {Kind::Summary, Kind::Statistics, Kind::Detail}) {
        ConditionStep1 step(source(kind));
        const QString name = step.objectName();
        wj::test::screenshot(step, name);
        // Nothing is chosen yet, and an empty choice must not be confirmable. The button goes grey
        // again below when the last column moves back.
        EXPECT_FALSE(step.button(u"Command5"_s)->isEnabled()) << name.toStdString();
        // Selecting an entry is what enables Command1; clicking it moves the selected entry to
        // List2.
        step.List1()->item(0)->setSelected(true);
        EXPECT_TRUE(step.button(u"Command1"_s)->isEnabled());
        step.button(u"Command1"_s)->click();
        EXPECT_EQ(step.List2()->count(), 1);
        EXPECT_TRUE(step.button(u"Command5"_s)->isEnabled());
        step.List2()->item(0)->setSelected(true);
        step.button(u"Command3"_s)->click();
        EXPECT_FALSE(step.button(u"Command5"_s)->isEnabled());
        step.button(u"cmdLToRAll"_s)->click();
        step.button(u"Command5"_s)->click();
        // confirmed() is dereferenced on the next line, so an empty one has to end the test here.
        ASSERT_TRUE(step.confirmed().has_value());
        EXPECT_EQ(step.confirmed()->chosen.size(), step.List2()->count());
    }
    ConditionStep1 summary(source(Kind::Summary));
    EXPECT_EQ(summary.windowTitle(), u"条件汇总表"_s);
    EXPECT_EQ(summary.List1()->item(0)->text(), u"人数"_s);
    EXPECT_EQ(summary.List1()->item(0)->data(Qt::UserRole).toInt(), 2);
    ConditionStep1 statistics(source(Kind::Statistics));
    EXPECT_EQ(statistics.windowTitle(), u"查看条件统计表"_s);
    EXPECT_EQ(statistics.findChild<QLabel*>(u"Label2"_s)->text(), u"可选项目："_s);
}

// The wizard's dialogs open in the middle of the screen, not at its corner.
TEST_P(ConditionWindowTest, TheStepsOpenCentredOnTheScreen)
{
    // The dialogs are never shown in this test, so their position must already be set when the
    // constructor returns.
    const auto centred = [](QDialog& d) {
        const QRect area = d.screen()->availableGeometry();
        const QPoint mid = d.geometry().center();
        EXPECT_NE(d.pos(), QPoint(0, 0)) << d.objectName().toStdString();
        // Allows 20 pixels across and 40 down. On a free area of 1920 by 1080 the centre is 959,
        // 539, so a dialog centre from 939 to 979 across and 499 to 579 down passes.
        return std::abs(mid.x() - area.center().x()) <= 20 && std::abs(mid.y() - area.center().y()) <= 40;
    };
    for (Kind kind : {Kind::Summary, Kind::Statistics, Kind::Detail}) {
        ConditionStep1 one(source(kind));
        EXPECT_TRUE(centred(one)) << one.objectName().toStdString();
        // Step 2 needs a confirmed column choice and the department and grade lists, so these are
        // made here without going through step 1.
        const ConditionSource s = source(kind);
        ConditionColumnChoice choice(s);
        choice.moveAllRight();
        ConditionReportStore st = store();
        ConditionReport report(st, s);
        ConditionStep2 two(report, choice.confirm(), st.departments(AuthList::all()).valueOr(), st.grades().valueOr(),
                           {3, AuthList::all(), run.gcWjbTempTable});
        EXPECT_TRUE(centred(two)) << two.objectName().toStdString();
    }
}

TEST_P(ConditionWindowTest, StepTwoBuildsTheRowsFromItsControls)
{
    const ConditionSource s = source(Kind::Summary);
    ConditionColumnChoice choice(s);
    choice.moveAllRight();
    ConditionReportStore st = store();
    ConditionReport report(st, s);
    ConditionStep2 step(report, choice.confirm(), st.departments(AuthList::all()).valueOr(), st.grades().valueOr(),
                        {3, AuthList::all(), run.gcWjbTempTable});
    EXPECT_EQ(step.objectName(), u"frmTJHZB1"_s);
    // The first row has no row before it to be joined to, so its connector is hidden; later rows
    // start with 且.
    EXPECT_TRUE(step.Text1(0)->isHidden());
    EXPECT_EQ(step.Text1(1)->text(), u"且"_s);
    // Toggling swaps 且 and 或. The second toggle restores 且, which the condition text at the end
    // relies on.
    step.toggleConnector(1);
    EXPECT_EQ(step.Text1(1)->text(), u"或"_s);
    step.toggleConnector(1);

    // Row 0: 应发合计 > 1000, typed key by key.
    step.show();
    step.chooseField(0, step.Combo1(0)->findText(u"应发合计"_s));
    step.openOperators(0);
    // isVisible() is true only when the dialog itself is shown, hence the show() above; isHidden()
    // works without it.
    EXPECT_TRUE(step.List1(0)->isVisible());
    EXPECT_EQ(step.List1(0)->count(), 6);
    wj::test::screenshot(step, u"frmTJHZB1_operators"_s);
    // The index counts within the list just opened: 1 is ">" for an amount, and 0 is "=" for 部门
    // further down.
    step.chooseOperator(0, 1);
    EXPECT_EQ(step.Text2(0)->text(), u">"_s);
    EXPECT_TRUE(step.List1(0)->isHidden());
    for (QChar key : u"1000"_s)
        EXPECT_TRUE(step.typeKey(0, key));
    // Width 8: no more than 6 digits, and no sign.
    EXPECT_FALSE(step.typeKey(0, u'-'));

    // Row 1: 部门 from the list laid over the value.
    step.chooseField(1, step.Combo1(1)->findText(u"部门"_s));
    EXPECT_FALSE(step.Combo2(1)->isHidden());
    // The department list covers the value box exactly, so the user picks a name where an amount
    // would be typed. The picked name still ends up in Text3.
    EXPECT_EQ(step.Combo2(1)->geometry(), step.Text3(1)->geometry());
    step.openOperators(1);
    // A department offers two operators where an amount offers six.
    EXPECT_EQ(step.List1(1)->count(), 2);
    step.chooseOperator(1, 0);
    step.chooseDept(1, step.Combo2(1)->findText(u"财务部"_s));
    EXPECT_EQ(step.Text3(1)->text(), u"财务部"_s);

    ScriptedMessageService messages;
    // A successful confirmation really creates the result tables.
    EXPECT_EQ(step.confirm(), Outcome::Ready);
    ASSERT_TRUE(step.confirmed().has_value());
    EXPECT_EQ(step.confirmed()->TJstr, u"应发合计>1000 '且' 部门=财务部"_s);
    EXPECT_FALSE(step.closedByBox());
    // No result window is opened that would drop the tables on closing, so the test does it.
    st.dropResultTables(step.confirmed()->tables);
}

// Each row's operator list shows its six operators whole, "<>" the last of
// them included, and inside the window: the last rows' open over their box.
TEST_P(ConditionWindowTest, EveryRowsOperatorListShowsItsOperatorsWhole)
{
    const ConditionSource s = source(Kind::Summary);
    ConditionColumnChoice choice(s);
    choice.moveAllRight();
    ConditionReportStore st = store();
    ConditionReport report(st, s);
    ConditionStep2 step(report, choice.confirm(), st.departments(AuthList::all()).valueOr(), st.grades().valueOr(),
                        {3, AuthList::all(), run.gcWjbTempTable});
    step.show();
    // An amount field is chosen in each of the five rows because it brings the longest list, six
    // operators.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        step.chooseField(row, step.Combo1(row)->findText(u"应发合计"_s));
        step.openOperators(row);
        ASSERT_EQ(step.List1(row)->count(), 6);
        EXPECT_EQ(wj::test::entriesNotShownWhole(*step.List1(row)), QStringList());
        // Being whole is not enough: a list reaching past the dialog's edge would be clipped
        // there, which matters for the lowest rows.
        EXPECT_TRUE(step.rect().contains(step.List1(row)->geometry()));
        wj::test::screenshot(step, u"frmTJHZB1_operators_row%1"_s.arg(row));
    }
}

// An unusable value and a condition that finds nobody lead to different messages and outcomes. In
// both cases the dialog has no confirmed result.
TEST_P(ConditionWindowTest, StepTwoSaysWhyItStays)
{
    const ConditionSource s = source(Kind::Detail);
    ConditionColumnChoice choice(s);
    choice.moveAllRight();
    ConditionReportStore st = store();
    ConditionReport report(st, s);
    ConditionStep2 step(report, choice.confirm(), st.departments(AuthList::all()).valueOr(), st.grades().valueOr(),
                        {3, AuthList::all(), run.gcWjbTempTable});
    EXPECT_EQ(step.objectName(), u"frmTJMXB2"_s);
    // A new row has no field selected, so an untouched row adds nothing to the condition by
    // accident.
    EXPECT_EQ(step.Combo1(0)->currentIndex(), -1);
    step.chooseField(0, step.Combo1(0)->findText(u"应发合计"_s));
    step.openOperators(0);
    step.chooseOperator(0, 1);
    // setText() goes round the key filter of typeKey(), so a lone "." reaches the confirmation,
    // which has to refuse it.
    step.Text3(0)->setText(u"."_s);
    ScriptedMessageService messages;
    // The answer is scripted first because confirm() shows its message before it returns.
    messages.expect(kInvalidConditionText, ui::MessageService::Answer::Ok)
        .withTitle(u"工资表"_s)
        .withIcon(ui::MessageService::Icon::Information);
    EXPECT_EQ(step.confirm(), Outcome::Invalid);
    // 99999 is a proper number above the pay of everyone in the test data, so the condition is
    // valid but matches no person.
    step.Text3(0)->setText(u"99999"_s);
    messages.expect(kNoMatchText, ui::MessageService::Answer::Ok).withTitle(u"工资表"_s);
    EXPECT_EQ(step.confirm(), Outcome::NoMatch);
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(step.confirmed().has_value());
    // Changing the field empties its operator.
    step.chooseField(0, step.Combo1(0)->findText(u"人员类别"_s));
    // The operators differ by field, six for an amount and two for a department, so a ">" left
    // from the old field might not exist for the new one.
    EXPECT_EQ(step.Text2(0)->text(), QString());
}

WJ_INSTANTIATE_DB_TEST(ConditionWindowTest);

// The steps as the opener runs them: the scripted service stands in for the operator.
class ConditionWizardTest : public ConditionWindowTest
{
protected:
    // Builds a wizard whose outside effects are recorded in the fixture: menu switches, the hiding
    // of the manager, the task gate and the requests for a result window.
    std::unique_ptr<ConditionWizard> wizard(AuthList depts = AuthList::all())
    {
        ConditionWizardEnv env;
        env.db = &db();
        env.session = &session;
        env.category = u"001"_s;
        env.run = &run;
        // The rights are captured by value, since the wizard keeps this function after the
        // parameter has gone.
        env.deptRights = [depts] { return depts; };
        env.tasks = &tasks;
        env.reportMenus = [this](bool open) { menus << open; };
        env.hideManager = [this] { ++managerHidden; };
        // No window is opened, so nothing drops the tables behind a recorded request; a test that
        // gets one has to.
        env.showResult = [this](Kind, ConditionResultRequest r) { shown << r; };
        return std::make_unique<ConditionWizard>(std::move(env));
    }
    // Step 1: everything chosen, 确 认.
    static int chooseAll(QDialog& d)
    {
        // The dialog comes in as a plain QDialog. The cast is unchecked and relies on the handler
        // being queued under the name of a step 1.
        auto& step = static_cast<ConditionStep1&>(d);
        step.button(u"cmdLToRAll"_s)->click();
        step.button(u"Command5"_s)->click();
        return d.result();
    }
    // Step 2: 应发合计 > 1000, then 确认 or the close box.
    static int enter(QDialog& d, bool confirm)
    {
        // The same unchecked cast, here for step 2. `confirm` decides whether the step succeeds or
        // is left by its close box, and result() is read after either.
        auto& step = static_cast<ConditionStep2&>(d);
        step.chooseField(0, step.Combo1(0)->findText(u"应发合计"_s));
        step.openOperators(0);
        step.chooseOperator(0, 1);
        // The value is set in one go; the key-by-key entry has its own test.
        step.Text3(0)->setText(u"1000"_s);
        wj::test::screenshot(step, step.objectName());
        if (confirm)
            step.confirm();
        else
            step.close();
        return d.result();
    }

    shell::test::RecordingTaskGate tasks;
    QList<bool> menus;
    int managerHidden = 0;
    // Grows over all runs within one test, so a run that must not show a result leaves the size as
    // it was.
    QList<ConditionResultRequest> shown;
};

TEST_P(ConditionWizardTest, ConfirmedStepsBeginTheTaskAndShowTheResult)
{
    auto w = wizard();
    const ConditionSource s = source(Kind::Summary);
    ScriptedMessageService messages;
    messages.expectDialog(u"frmTJHZB"_s, &chooseAll);
    messages.expectDialog(u"frmTJHZB1"_s, [](QDialog& d) { return enter(d, true); });
    w->run(Kind::Summary, WizardRequest{5, 6, u"条件汇总表"_s, AuthList::all()});
    EXPECT_TRUE(messages.verify());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].TJstr, u"应发合计>1000"_s);
    EXPECT_TRUE(TableExists(db(), shown[0].tables.second));
    // The log holds the begin alone. Ending the task is left to the result window, which is just
    // recorded here.
    EXPECT_EQ(tasks.log, QStringList{u"begin WA04011"_s});
    EXPECT_EQ(menus, QList<bool>{true});
    EXPECT_EQ(managerHidden, 1);
    // After a completed run the wizard no longer holds step 1, so the next opening starts afresh.
    EXPECT_EQ(w->step1(Kind::Summary), nullptr);
    // Must go before the second run, whose final check counts the remaining mytj tables and
    // expects 0.
    store().dropResultTables(shown[0].tables);

    // A refused task: no result, and the tables go at once.
    tasks.refusedTasks.insert(u"WA04011"_s);
    // The gate refuses after both steps have been confirmed, when the tables already exist, so the
    // wizard has to clear them away itself.
    messages.expectDialog(u"frmTJHZB"_s, &chooseAll);
    messages.expectDialog(u"frmTJHZB1"_s, [](QDialog& d) { return enter(d, true); });
    w->run(Kind::Summary, WizardRequest{5, 6, u"条件汇总表"_s, AuthList::all()});
    EXPECT_EQ(shown.size(), 1);
    // SQLite lists temporary tables in sqlite_temp_master, PostgreSQL lists tables in pg_tables.
    // lower() is needed for SQLite alone, which keeps the case a name was created with, while
    // PostgreSQL folds unquoted names to lower case.
    const QString left = isSqlite() ? u"SELECT COUNT(*) FROM sqlite_temp_master WHERE lower(name) LIKE 'mytj%'"_s
                                     : u"SELECT COUNT(*) FROM pg_tables WHERE tablename LIKE 'mytj%'"_s;
    // A failed query gives -1 and not 0, so it cannot pass for an empty list of tables.
    EXPECT_EQ(db().scalar(left).valueOr(-1).toInt(), 0);
}

TEST_P(ConditionWizardTest, StepOneStaysAsLeftAfterTheCloseBoxOrWithoutDepartmentRights)
{
    // These two keep step 1 after step 2 is closed by its box. The detail behaves differently and
    // follows after the loop.
    for (Kind kind : {Kind::Summary, Kind::Statistics}) {
        auto w = wizard();
        source(kind);
        const QString one = kind == Kind::Summary ? u"frmTJHZB"_s : u"frmTJTJB"_s;
        const QString two = kind == Kind::Summary ? u"frmTJHZB1"_s : u"frmTJTJB1"_s;
        ScriptedMessageService messages;
        messages.expectDialog(one, &chooseAll);
        messages.expectDialog(two, [](QDialog& d) { return enter(d, false); });
        w->run(kind, WizardRequest{0, 0, QString(), AuthList::all()});
        // Step 1 is kept but hidden, so the choice made in it survives until the next opening.
        ASSERT_NE(w->step1(kind), nullptr) << one.toStdString();
        EXPECT_TRUE(w->step1(kind)->isHidden());
        // The next opening shows it with its lists as left.
        messages.expectDialog(one, [](QDialog& d) {
            // Everything was moved right in the first run. The 2 entries are 人数 and 应发合计, and
            // finding them there shows the old dialog came back, not a new one.
            EXPECT_EQ(static_cast<ConditionStep1&>(d).List1()->count(), 0);
            EXPECT_EQ(static_cast<ConditionStep1&>(d).List2()->count(), 2);
            return int(QDialog::Rejected);
        });
        w->run(kind, WizardRequest{0, 0, QString(), AuthList::all()});
        EXPECT_TRUE(messages.verify());
        // Leaving step 1 itself does unload it, unlike leaving step 2.
        EXPECT_EQ(w->step1(kind), nullptr);
    }
    // The detail's step 2 closed so unloads step 1.
    auto w = wizard();
    source(Kind::Detail);
    ScriptedMessageService messages;
    messages.expectDialog(u"frmTJMXB"_s, &chooseAll);
    messages.expectDialog(u"frmTJMXB2"_s, [](QDialog& d) { return enter(d, false); });
    w->run(Kind::Detail, WizardRequest{0, 0, QString(), AuthList::all()});
    EXPECT_EQ(w->step1(Kind::Detail), nullptr);

    // No department right: said, and step 1 stays loaded and hidden.
    auto none = wizard(AuthList::none());
    // No step 2 is scripted: the missing right is found after step 1 is confirmed, and the warning
    // takes its place.
    messages.expectDialog(u"frmTJMXB"_s, &chooseAll);
    messages.expect(kNoDeptRightsText, ui::MessageService::Answer::Ok)
        .withTitle(u"工资管理"_s)
        .withIcon(ui::MessageService::Icon::Warning);
    none->run(Kind::Detail, WizardRequest{0, 0, QString(), AuthList::all()});
    EXPECT_TRUE(messages.verify());
    ASSERT_NE(none->step1(Kind::Detail), nullptr);
    EXPECT_TRUE(none->step1(Kind::Detail)->isHidden());
    // None of the runs in this test was confirmed to the end, so showResult was never called.
    EXPECT_TRUE(shown.isEmpty());
}

// Tests belong to the suite they are named under, so the derived fixture does not repeat those of
// ConditionWindowTest and needs an instantiation of its own.
WJ_INSTANTIATE_DB_TEST(ConditionWizardTest);

} // namespace
} // namespace wj::reports::test
