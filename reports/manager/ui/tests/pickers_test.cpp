/*
 * Tests the department and person pickers of the payroll tables and two helpers that write and
 * blank figures in a report grid. The fixture adds departments and persons of month 3 and fills an
 * env that points to its session and run state; a test adjusts these before it builds a dialog. A
 * picker is loaded, clicked and confirmed with cmdOK_Click(), and its outcome is read from
 * result(), choice() and persons(). Messages are scripted, so an expected one is queued before the
 * call that raises it. The grid tests need no database.
 */
#include "platform/ui/flexgrid.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/ui/frmwjbdepts.h"
#include "reports/manager/ui/reportgrid.h"
#include "shell/session.h"
#include "shell/ui/windowhelpers.h"
#include "testsupport/scriptedmessageservice.h"
#include "testsupport/screenshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace wj::reports::test {
namespace {

using Answer = ui::MessageService::Answer;
using Icon = ui::MessageService::Icon;

// 01 总部 (0101 财务科, 0102 人事科), 02 门市, each with a person of month 3,
// and 03 空部门 without one.
class PickerDialogTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // Without this the steps below would go on after the base has skipped the test.
        if (IsSkipped())
            return;
        dept(u"0102"_s, u"人事科"_s, 2);
        dept(u"03"_s, u"空部门"_s, 1);
        builder->month(2005, 3);
        // The stored numbers differ in length on purpose, with 4, 10 and 2 digits, so that the
        // tests can tell the stored form from the one fitted to iPsn_len.
        builder->person(u"0001"_s, u"张三"_s, u"01"_s, 1);
        builder->person(u"0000000022"_s, u"李四"_s, u"0101"_s, 1);
        builder->person(u"33"_s, u"王五"_s, u"0102"_s, 1);
        builder->person(u"0004"_s, u"赵六"_s, u"02"_s, 1);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        session.giMonth = 3;
        session.gcMachine = u"pc-1"_s;
        state.gGrade.cWjGradeNum = u"001"_s;
        state.gGrade.cWjGradeName = u"工资类别一"_s;
        state.gGrade.cDepLevel = u"22"_s;
        // Persons' numbers are shown with four digits: 0000000022 as 0022 and 33 as 0033.
        state.gGrade.iPsn_len = 4;
        state.gcAccName = u"演示单位"_s;
        env.db = &db();
        env.session = &session;
        env.state = &state;
        // Full rights unless a test takes them away before it builds its dialog.
        env.rights = shell::AuthList::all();
    }

    // The codes of the ticked departments. A tick is the node's image, not a Qt check state, so
    // the images are compared. The codes come in the order of deptNodes(), on which the expected
    // lists rely.
    static QStringList ticked(QTreeWidget* tree)
    {
        QStringList out;
        for (QTreeWidgetItem* node : shell::deptNodes(tree))
            if (shell::nodeImage(node) == QString::fromUtf16(shell::kImageChecked))
                out << shell::codeOfDeptKey(shell::nodeKey(node));
        return out;
    }

    shell::Session session;
    shell::RunState state;
    DeptDialogEnv env;
    wj::test::ScriptedMessageService messages;
};

TEST_P(PickerDialogTest, TheDepartmentDialogShowsThisWorkstationsTicksAndConfirms)
{
    // Two workstations remember different ticks for the same category and table. The session is
    // pc-1, so a tick on 02 after loading would mean that the workstation was ignored.
    ASSERT_OK(TableDefinitions(db()).rememberDepts(u"001"_s, 1, u"pc-1"_s, {u"01"_s, u"0102"_s}));
    ASSERT_OK(TableDefinitions(db()).rememberDepts(u"001"_s, 1, u"pc-2"_s, {u"02"_s}));
    frmWjBDepts_Z dialog(env, {0, 1, u"工资发放签名表"_s, true, 4002});
    dialog.load();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"工资发放签名表"_s);
    EXPECT_EQ(dialog.property("helpContextId").toInt(), 4002);
    EXPECT_EQ(dialog.TreeView1()->topLevelItem(0)->text(0), u"演示单位"_s);
    EXPECT_EQ(ticked(dialog.TreeView1()), (QStringList{u"01"_s, u"0102"_s}));
    EXPECT_TRUE(dialog.cmdOK()->isEnabled());
    EXPECT_EQ(dialog.cmdOK()->text(), u"确 认"_s);
    EXPECT_EQ(dialog.SelNameTitle()->text(), u"请选择若干部门"_s);
    EXPECT_EQ(state.tableFilter.signatureSheetDept, shell::AuthList::all());
    wj::test::screenshot(dialog, u"frmWjBDepts_Z"_s);

    // The tree goes on showing just the three ticked nodes; the departments below them join when
    // the choice is confirmed. 0102 is both ticked and below 01 but counts once, which makes 4 and
    // not 5.
    dialog.chkSel()->setChecked(true);
    dialog.clickDept(u"02"_s);
    EXPECT_EQ(ticked(dialog.TreeView1()), (QStringList{u"01"_s, u"0102"_s, u"02"_s}));
    dialog.cmdOK_Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.choice().gbOptCancel);
    EXPECT_TRUE(state.gbSelSubDepts);
    // 01, 0102, 02 and, below 01, 0101.
    EXPECT_EQ(dialog.choice().giSelDeptCount(), 4);
    EXPECT_TRUE(messages.verify());
}

TEST_P(PickerDialogTest, WithoutDepartmentRightsTheTreeIsEmptyAndEveryRefusalHasItsTitle)
{
    env.rights = shell::AuthList::none();
    messages.expect(u"你没有任何部门的访问权限！"_s, Answer::Ok).withIcon(Icon::Warning).withTitle(u"工资管理"_s);
    frmWjBDepts_Z dialog(env, {0, 1, u"工资发放签名表"_s, false, 0});
    dialog.load();
    // What is left is the root node, without departments below it.
    EXPECT_EQ(dialog.TreeView1()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.TreeView1()->topLevelItem(0)->childCount(), 0);
    EXPECT_FALSE(dialog.cmdOK()->isEnabled());
    messages.expect(u"未选择部门。"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资表"_s);
    // Called directly: a click() on the disabled button would do nothing, and the refusal inside
    // the slot is what is tested.
    dialog.cmdOK_Click();
    EXPECT_TRUE(dialog.choice().gbOptCancel);

    messages.expect(u"你没有任何部门的访问权限！"_s, Answer::Ok).withTitle(u"工资管理"_s);
    // The person dialog meets the same lack of rights with the same message on loading, but
    // refuses the confirmation in other words.
    frmWjBDeptsDetail detail(env, {1, 2, u"工资发放条"_s, false, 0});
    detail.load();
    messages.expect(u"无部门可选。"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资表"_s);
    detail.cmdOK_Click();
    EXPECT_TRUE(detail.choice().gbOptCancel);

    // With the rights back there are departments to choose, so the next refusal comes from the
    // persons: 03 has none. Its title is the table's own, not the general one.
    env.rights = shell::AuthList::all();
    frmWjBDeptsDetail nobody(env, {1, 2, u"工资发放条"_s, false, 0});
    nobody.load();
    nobody.show();
    // All ticks go first, so that the click leaves 03 as the one ticked department.
    nobody.setAllDepts(false);
    nobody.clickDept(u"03"_s);
    messages.expect(u"请至少选择一个人！"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资发放条"_s);
    nobody.cmdOK_Click();
    EXPECT_TRUE(nobody.choice().gbOptCancel);
    EXPECT_TRUE(messages.verify());
}

// Ten-digit person numbers are shown whole: the dialog has room to spare and
// the number column takes what it needs.
TEST_P(PickerDialogTest, ThePersonDialogShowsTenDigitNumbersWhole)
{
    // Set before the dialog is built, so that the numbers are filled in and measured at ten
    // digits.
    state.gGrade.iPsn_len = 10;
    frmWjBDeptsDetail dialog(env, {1, 2, u"工资发放条"_s, true, 4003});
    dialog.load();
    dialog.show();
    ui::FlexGrid* grid = dialog.MSGrid2();
    ASSERT_EQ(grid->textMatrix(2, 2), u"0000000022"_s);
    // The width must be measured in the font the cell is drawn with: the model's if it gives one,
    // else the grid's.
    const QVariant font = grid->model()->data(grid->model()->index(0, 2), Qt::FontRole);
    const QFontMetrics metrics(font.canConvert<QFont>() ? font.value<QFont>() : grid->font());
    // Qt's styles keep this margin on both sides of an item's text, so it is added twice below;
    // text that just fits without it would be cut short with an ellipsis.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    EXPECT_LE(metrics.horizontalAdvance(u"0000000022"_s) + 2 * margin, grid->columnWidth(2));
    EXPECT_NEAR(grid->colWidth(3), 1100, 15) << "the other columns keep their widths";
    int used = 0;
    // A hidden column takes no room and counts as 0; the sum may not pass the viewport, or a
    // horizontal scroll bar would be needed.
    for (int c = 0; c < grid->cols(); ++c)
        used += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
    EXPECT_LE(used, grid->viewport()->width()) << "still no horizontal scrolling";
    wj::test::screenshot(dialog, u"frmWjBDeptsDetail_ten_digits"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(PickerDialogTest, ThePersonDialogListsEveryoneFittedAndReturnsStoredNumbers)
{
    frmWjBDeptsDetail dialog(env, {1, 2, u"工资发放条"_s, true, 4003});
    dialog.load();
    dialog.show();
    ui::FlexGrid* grid = dialog.MSGrid2();
    EXPECT_TRUE(dialog.Check1()->isChecked());
    EXPECT_EQ(ticked(dialog.TreeView1()), (QStringList{u"01"_s, u"0101"_s, u"0102"_s, u"02"_s, u"03"_s}));
    // The heading and four persons; 03 is ticked as well but adds no row.
    ASSERT_EQ(grid->rows(), 5);
    EXPECT_EQ(grid->textMatrix(0, 2), u"人员编码"_s);
    // The hidden column carries the code of the person's department, read below as 0101 for row 2.
    EXPECT_TRUE(grid->isColumnHidden(5));
    EXPECT_NEAR(grid->colWidth(0), 1000, 15) << "within a pixel";
    QStringList shownNumbers;
    QStringList storedNumbers;
    for (int r = 1; r < grid->rows(); ++r) {
        EXPECT_EQ(grid->textMatrix(r, 0), u"√"_s);
        shownNumbers << grid->textMatrix(r, 2);
        // The model counts its rows without the heading, so row r of the grid is r - 1 there. The
        // number as stored lies under UserRole, beside the fitted one that is shown.
        storedNumbers << grid->gridModel().index(r - 1, 2).data(Qt::UserRole).toString();
    }
    EXPECT_EQ(shownNumbers, (QStringList{u"0001"_s, u"0022"_s, u"0033"_s, u"0004"_s}));
    EXPECT_EQ(storedNumbers, (QStringList{u"0001"_s, u"0000000022"_s, u"33"_s, u"0004"_s}));
    EXPECT_EQ(grid->textMatrix(2, 1), u"财务科"_s);
    EXPECT_EQ(grid->textMatrix(2, 5), u"0101"_s);
    wj::test::screenshot(dialog, u"frmWjBDeptsDetail"_s);

    // Clicks in 选择 toggle; other columns change nothing; 全 消 and 全 选 mark all.
    dialog.clickCell(1, 0);
    // A click on the department's name, which must leave the mark of row 3 alone.
    dialog.clickCell(3, 1);
    EXPECT_EQ(grid->textMatrix(1, 0), QString());
    EXPECT_EQ(grid->textMatrix(3, 0), u"√"_s);
    // Unmarks everyone, so the two clicks that follow mark rows 2 and 3 alone. persons() then
    // gives 0000000022 and 33 as stored, not 0022 and 0033 as shown.
    dialog.choosePersons(false);
    dialog.clickCell(2, 0);
    dialog.clickCell(3, 0);
    dialog.cmdOK_Click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.persons(), (QStringList{u"0000000022"_s, u"33"_s}));
    // The count follows the ticks in the tree, not the persons: all five departments stay ticked
    // though the two persons belong to two of them.
    EXPECT_EQ(dialog.choice().giSelDeptCount(), 5);
}

// Each case: a value, the decimals, the column's heading and the cell's text.
TEST(ReportGrid, SetGridValueFormatsByTheColumnAndLeavesZeroEmpty)
{
    struct Case
    {
        // Numbers and numeric text are both taken: the text 1234.500000 is formatted like the
        // number.
        QVariant value;
        // Used as the number of places in the ordinary cases; 100 gives two places, as its row
        // shows.
        int decimals;
        // Under 人数 a zero is written as 0 and 7 stays 7 in spite of two decimals; under the other
        // headings a zero leaves the cell empty. What counts is the rounded value: 0.004 at two
        // places is a zero too.
        QString heading;
        QString text;
    } cases[] = {
        {0, 2, u"基本工资"_s, u""_s},
        {0, 0, u"人数"_s, u"0"_s},
        {7, 2, u"人数"_s, u"7"_s},
        {1234.5, 2, u"基本工资"_s, u"1,234.50"_s},
        {1234.5, 100, u"签名"_s, u"1,234.50"_s},
        {1234.5, 0, u"基本工资"_s, u"1,235"_s},
        {0.004, 2, u"基本工资"_s, u""_s},
        {-0.5, 1, u"扣款"_s, u"-0.5"_s},
        {u"1234.500000"_s, 2, u"基本工资"_s, u"1,234.50"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " " + std::to_string(c.decimals));
        ui::FlexGrid grid;
        grid.setRows(4);
        grid.setTextMatrix(0, 1, c.heading);
        // An old text in the cell, so that an empty result proves the cell was cleared and not
        // merely left untouched.
        grid.setTextMatrix(3, 1, u"x"_s);
        // The column comes before the row here, the other way round from textMatrix().
        SetGridValue(grid, 1, 3, c.value, c.decimals);
        EXPECT_EQ(grid.textMatrix(3, 1), c.text);
    }
    ui::FlexGrid grid;
    // A cell outside the grid makes it grow: column 4 and row 6 need 5 columns and 7 rows. The
    // written cell also becomes the current one.
    SetGridValue(grid, 4, 6, QVariant(), 2);
    EXPECT_EQ(grid.rows(), 7);
    EXPECT_EQ(grid.cols(), 5);
    EXPECT_EQ(grid.row(), 6);
    EXPECT_EQ(grid.col(), 4);
}

TEST(ReportGrid, BlankZeroCellsEmptiesZerosOfRightAlignedColumnsOnly)
{
    ui::FlexGrid grid;
    grid.setCols(3);
    grid.setRows(4);
    grid.setFixedCols(1);
    // Column 2 alone is aligned right. Column 1 gets the same texts without it, so the alignment
    // is the one difference between the two.
    grid.gridModel().setColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // For rows 1 to 3: two ways to write zero, which go, and a figure that starts with 0 but must
    // stay.
    const QStringList texts{u"0"_s, u"0.00"_s, u"0.5"_s};
    for (int r = 1; r < 4; ++r) {
        grid.setTextMatrix(r, 0, u"0"_s);
        grid.setTextMatrix(r, 1, texts[r - 1]);
        grid.setTextMatrix(r, 2, texts[r - 1]);
    }
    BlankZeroCells(grid);
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(grid.textMatrix(r, 0), u"0"_s) << "a fixed column stays";
        EXPECT_EQ(grid.textMatrix(r, 1), texts[r - 1]) << "a left-aligned column stays";
    }
    EXPECT_EQ(grid.textMatrix(1, 2), QString());
    EXPECT_EQ(grid.textMatrix(2, 2), QString());
    EXPECT_EQ(grid.textMatrix(3, 2), u"0.5"_s);
}

WJ_INSTANTIATE_DB_TEST(PickerDialogTest);

} // namespace
} // namespace wj::reports::test
