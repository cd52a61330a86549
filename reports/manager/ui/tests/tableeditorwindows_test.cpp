/*
 * Runs the column editor and the regeneration dialog of the salary tables against a database
 * prepared with the default definitions of category 001. The tests open a window, send key events
 * or call its click handlers directly, and compare grid cells, editor state and stored columns.
 * Modal questions and pickers are answered by a script, so an answer has to be queued before the
 * click that raises the question. In the grid, row 0 holds the headings, so the column with index
 * n in the editor lies in row n + 1.
 */
#include "platform/ui/flexgrid.h"
#include "reports/manager/tableuse.h"
#include "reports/manager/tests/reportsfixture.h"
#include "reports/manager/ui/frmnewtable.h"
#include "reports/manager/ui/frmregentbl.h"
#include "shell/layoutstore.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

namespace wj::reports::test {
namespace {

using wj::test::screenshot;

using Answer = ui::MessageService::Answer;
using Icon = ui::MessageService::Icon;
using wj::test::ScriptedMessageService;

class DefinitionWindowsTest : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be asked for
        // here. Without this return the definitions would be written although the test is already
        // given up.
        if (IsSkipped())
            return;
        // Tables 1 and 3, which the tests open, get their columns from here; the editor would
        // otherwise have nothing to load.
        ASSERT_OK(TableDefinitions(db()).initialise(u"001"_s));
    }

    // Returns a loaded and visible editor that the caller owns. A failed load is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value, so the test goes on
    // with the window.
    std::unique_ptr<frmNewTable> open(int table, const QString& name)
    {
        // The last argument differs from the name by its (节点) suffix, which lets a test tell which
        // of the two texts the window puts in its label.
        auto w = std::make_unique<frmNewTable>(db(), u"001"_s, table, name, name + u"(节点)"_s);
        EXPECT_TRUE(w->load());
        w->show();
        return w;
    }

    static QStringList items(QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // Sends a press and a release for one character after another straight to the widget. Delivery
    // is immediate and does not depend on keyboard focus, so the result can be checked on the next
    // line.
    static void type(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            // The key code is 0 and the character travels as the event's text. Keys known by their
            // code, such as Backspace, therefore need an event of their own.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &release);
        }
    }
};

TEST_P(DefinitionWindowsTest, TheEditorShowsTheTableAndEditsTitlesAndWidthsOverTheCells)
{
    const auto w = open(1, u"工资发放签名表"_s);
    EXPECT_EQ(w->windowTitle(), u"修改表"_s);
    EXPECT_EQ(w->lblTableName()->text(), u"工资发放签名表(节点)"_s);
    EXPECT_EQ(w->lblData()->text(), u"明细表"_s);
    // Row 1 is the first column of the table. Width texts carry a leading blank, so the width 6
    // reads " 6" and a comparison with "6" would fail.
    ui::FlexGrid* grid = w->flex3();
    EXPECT_EQ(grid->textMatrix(0, 0), u"栏名"_s);
    EXPECT_EQ(grid->textMatrix(0, 1), u"宽度"_s);
    EXPECT_EQ(grid->textMatrix(1, 1), u" 6"_s);
    EXPECT_EQ(w->contentFrame()->title(), u"栏目'人员编号'的内容"_s);
    EXPECT_EQ(items(w->List1()), QStringList{u"人员编号"_s});

    // A letter on a column row opens the title editor with the cell's text; the key is not entered.
    w->selectColumn(1);
    grid->setFocus();
    type(grid, u"x"_s);
    ASSERT_TRUE(w->Text1()->isVisible());
    EXPECT_EQ(w->Text1()->text(), u"姓名"_s);
    // The text box opened with 姓名 in it and typing adds at the end. Of the four characters sent,
    // two are dropped, which leaves 姓名甲乙 in the box's cell (row 2) and in column index 1 of the
    // editor, without any confirming step.
    type(w->Text1(), u"'甲|乙"_s);
    EXPECT_EQ(grid->textMatrix(2, 0), u"姓名甲乙"_s) << "' and | never enter";
    EXPECT_EQ(w->editor().columns()[1].title, u"姓名甲乙"_s);
    const QPalette system = QApplication::palette();
    EXPECT_EQ(w->Text1()->palette().color(QPalette::Base), system.color(QPalette::Active, QPalette::Highlight));
    screenshot(*w, u"frmNewTable-title"_s);

    // The width editor: 25 becomes " 20", a stored 30 opens as " 0", Backspace is refused.
    w->BeginCellEdit(1);
    EXPECT_FALSE(w->Text1()->isVisible());
    ASSERT_TRUE(w->Text2()->isVisible());
    EXPECT_TRUE(w->UpDown1()->isVisible());
    // The grid gives up its vertical scroll bar while the width editor is open and gets it back
    // from closeEditors, as the check further down shows.
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    type(w->Text2(), u"25"_s);
    EXPECT_EQ(grid->textMatrix(2, 1), u" 20"_s);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w->Text2(), &back);
    EXPECT_EQ(w->Text2()->text(), u" 20"_s);
    // The value 7 is only a starting point. The step to 8 has to reach the cell, again with the
    // leading blank.
    w->UpDown1()->setValue(7);
    w->UpDown1()->stepBy(1);
    EXPECT_EQ(grid->textMatrix(2, 1), u" 8"_s);
    screenshot(*w, u"frmNewTable-width"_s);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value());
    w->closeEditors();
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Column index 2 is grid row 3. The editor and the cell are given the same text, so the two
    // agree before the width editor opens on it.
    w->editor().setWidth(2, u" 30"_s);
    grid->setTextMatrix(3, 1, u" 30"_s);
    w->selectColumn(2);
    w->BeginCellEdit(1);
    EXPECT_EQ(w->Text2()->text(), u" 0"_s);
    // No key was typed: opening the width editor is enough to change the cell from " 30" to " 0".
    EXPECT_EQ(grid->textMatrix(3, 1), u" 0"_s);
    w->closeEditors();
}

// Follows one new column from insertion to storage: title, add term, subtract term, a declined
// deletion and the save. The steps build on each other, since the subtract picker is refused until
// an add term exists.
TEST_P(DefinitionWindowsTest, AddingDeletingPickingAndSavingGoThroughTheLogic)
{
    ScriptedMessageService messages;
    const auto w = open(3, u"工资卡"_s);
    const int before = w->flex3()->rows();
    w->selectColumn(0);
    w->cmdAdd_Click();
    EXPECT_EQ(w->flex3()->rows(), before + 1);
    // With index 0 selected the new column becomes index 1 and so stands in row 2, directly after
    // the selection and not at the end. It starts with the width 8.
    EXPECT_EQ(w->flex3()->textMatrix(2, 1), u" 8"_s);
    EXPECT_TRUE(w->Text1()->isVisible()) << "the title editor opens on the new column";
    type(w->Text1(), u"新栏"_s);

    // 选择相减项 without an add term.
    messages.expect(u"没有相加项!"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资表"_s);
    // The click opens no picker here: the new column has no add term yet, so only the message
    // queued above may appear.
    w->cmdItemDel_Click();

    // The add picker: 奖金 moved over and confirmed.
    messages.expectDialog(u"frmItemAdd"_s, [](QDialog& d) {
        // The handler runs while cmdItemAdd_Click is still waiting for the dialog. The cast relies
        // on the dialog name given to expectDialog, as nothing checks the type at run time.
        auto& picker = static_cast<ItemPickerDialog&>(d);
        EXPECT_EQ(picker.windowTitle(), u"选择相加项"_s);
        EXPECT_TRUE(picker.chosenItems().isEmpty());
        const QList<QListWidgetItem*> found = picker.List1()->findItems(u"奖金"_s, Qt::MatchExactly);
        found.first()->setSelected(true);
        picker.Command2_Click();
        EXPECT_EQ(picker.chosenItems(), QStringList{u"奖金"_s});
        screenshot(picker, u"frmItemAdd"_s);
        picker.Command5_Click();
        return QDialog::Accepted;
    });
    w->cmdItemAdd_Click();
    EXPECT_EQ(items(w->List1()), QStringList{u"奖金"_s});

    messages.expectDialog(u"frmItemDelete"_s, [](QDialog& d) {
        auto& picker = static_cast<ItemPickerDialog&>(d);
        EXPECT_EQ(picker.windowTitle(), u"选择相减项"_s);
        // Moves the whole list over and back again before one item is picked, so both bulk buttons
        // are tried. The final choice starts from a refilled list whose first row is 应发合计.
        picker.Command1_Click();
        EXPECT_TRUE(picker.availableItems().isEmpty());
        picker.Command4_Click();
        picker.List1()->item(0)->setSelected(true);
        picker.Command2_Click();
        screenshot(picker, u"frmItemDelete"_s);
        picker.Command5_Click();
        return QDialog::Accepted;
    });
    w->cmdItemDel_Click();
    EXPECT_EQ(items(w->List2()), QStringList{u"应发合计"_s});
    // The expression cell joins the terms of both lists, the add terms first: 奖金 from List1 and
    // 应发合计 from List2 give 奖金-应发合计.
    EXPECT_EQ(w->flex3()->textMatrix(2, 2), u"奖金-应发合计"_s);

    // Deleting asks with the column's title.
    messages.expect(u"您确定要删除'新栏'这一栏目吗？"_s, Answer::No).withIcon(Icon::Information).withTitle(u"工资管理"_s);
    w->cmdDel_Click();
    // The answer was No, so the added row has to be there still; the save below depends on it.
    EXPECT_EQ(w->flex3()->rows(), before + 1);

    w->cmdOK_Click();
    EXPECT_TRUE(w->saved());
    // Read from the database and not from the window, which shows that title and expression were
    // both written at the column's new position.
    EXPECT_EQ(columnsOf(3).at(1).title, u"新栏"_s);
    EXPECT_EQ(columnsOf(3).at(1).expression.toString(), u"奖金-应发合计"_s);
}

// A column without an add term stops the save. The message is shown, saved() stays false and the
// window stays open for the user to correct the column.
TEST_P(DefinitionWindowsTest, ARefusedSaveKeepsTheDialogOpen)
{
    ScriptedMessageService messages;
    const auto w = open(1, u"工资发放签名表"_s);
    w->selectColumn(int(w->editor().columns().size()) - 1);
    messages.expect(u"没有相加项!"_s, Answer::Ok).withIcon(Icon::Information).withTitle(u"工资表"_s);
    w->cmdOK_Click();
    EXPECT_FALSE(w->saved());
    EXPECT_TRUE(w->isVisible());
}

// Rebuilding is proved by removing a table's columns first and counting them after the run.
TEST_P(DefinitionWindowsTest, RegenerationRebuildsTheTickedTables)
{
    ScriptedMessageService messages;
    for (const db::TableDef& t : shell::LayoutStore::tables())
        ASSERT_TRUE(db().createTable(t));
    // With the columns of table 3 gone, whatever is found for it at the end can only come from the
    // regeneration.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND iWjBName_id = 3"_s));
    TableUse use(db(), u"001"_s, u"pc-1"_s, u"run"_s, {});
    frmReGenTbl_c w(db(), use, {u"001"_s, true, true});
    w.show();
    EXPECT_EQ(w.windowTitle(), u"重新生成工资表"_s);
    // The boxes follow the order of fixedTables() and start unticked, so nothing is rebuilt unless
    // the user asks for it.
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(w.Check1(i)->isChecked());
        EXPECT_EQ(w.Check1(i)->text(), fixedTables().at(i).name);
    }
    screenshot(w, u"frmReGenTbl_c"_s);
    // Boxes count from 0 and table numbers from 1, so box 2 stands for table 3, the one emptied
    // above.
    w.Check1(2)->setChecked(true);
    w.cmdOK_Click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(columnsOf(3).size(), 10);
}

// TEST_P bodies run only through an instantiation, which supplies the database parameter.
WJ_INSTANTIATE_DB_TEST(DefinitionWindowsTest);

} // namespace
} // namespace wj::reports::test
