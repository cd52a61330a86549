// The definition wizard's window driven as the operator would: from the list
// window's 新建 and 修改 to the data window on the saved interface.

#include "closing/ui/jkwizard.h"
#include "closing/ui/tests/interfacewindowtest.h"
#include "platform/ui/suitegrid.h"
#include "testsupport/typing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <QLabel>

#include <gtest/gtest.h>

namespace wj::closing::test {
namespace {

using Answer = ui::MessageService::Answer;
using Wizard = InterfaceWizard;

// Adds the wizard to the shared window fixture. Each test opens a frmdatajk list window on site(),
// presses one of its buttons and drives the wizard from inside the dialog handler.
class JkWizardWindowTest : public InterfaceWindowTest
{
protected:
    // Hides the base site() instead of overriding it, hence the qualified call. The runner is made
    // from s, so the other fields are filled in before it.
    InterfaceSite site()
    {
        InterfaceSite s = InterfaceWindowTest::site();
        s.wizard = frmjkxd::runner(s);
        return s;
    }

    static void click(frmjkxd& w, const QString& name) { w.button(name)->click(); }
    // Into the grid's cell at a flex-grid row, through the view: click, keys, Enter.
    static void type(ui::SuiteGrid* grid, int row, int col, const QString& text)
    {
        // Flex-grid rows count the header as row 0 while the model starts at the first data row,
        // so row 1 here is model row 0. Columns need no shift.
        wj::test::typeIntoCell(grid, grid->model()->index(row - 1, col), text);
    }
    // The columns page on screen, where the keyboard reaches its grid.
    static void showColumns(frmjkxd& w)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TEST_P(JkWizardWindowTest, NewFixedWidthInterfaceFromTheListWindow)
{
    // Two lines cut at fixed places without separators: 0001, 0012345 and two blanks with 500 fill
    // characters 1 to 4, 5 to 11 and 12 to 16, the ranges typed into the columns page below.
    const QString file = gbkFile(u"pay.txt"_s, u"00010012345  500\n00020000100   20\n"_s);
    InterfaceSite s = site();
    frmdatajk list(s);
    ASSERT_TRUE(list.button(u"cmdAdd"_s)->isEnabled());

    // The dialog runs inside the click on cmdAdd, so this handler and the two messages after it
    // must be in the script before that click.
    messages.expectDialog(u"frmjkxd"_s, [&](QDialog& dialog) {
        auto& w = static_cast<frmjkxd&>(dialog);
        EXPECT_EQ(w.windowTitle(), u"数据接口向导"_s);
        EXPECT_EQ(w.Text1()->text(), u"工资管理"_s);
        EXPECT_TRUE(w.fileType(Wizard::FileType::Text)->isChecked());
        EXPECT_FALSE(w.button(u"cmdBack"_s)->isEnabled());
        w.Text1()->setText(u"月度工资"_s);
        w.Text2()->setText(file);
        EXPECT_EQ(w.Combo1()->currentIndex(), -1);
        EXPECT_EQ(w.Combo1()->itemText(2), u"工号"_s);
        w.Combo1()->setCurrentIndex(0);
        shoot(w, u"frmjkxd-start"_s);

        // The wrong extension for the type stays on the page.
        w.fileType(Wizard::FileType::DBase)->setChecked(true);
        click(w, u"cmdNext"_s);
        EXPECT_EQ(w.pages()->currentWidget()->objectName(), u"fambegin"_s);
        w.fileType(Wizard::FileType::Text)->setChecked(true);
        click(w, u"cmdNext"_s);
        EXPECT_EQ(w.pages()->currentWidget()->objectName(), u"famtext"_s);
        EXPECT_TRUE(w.formatOption(false)->isChecked());
        EXPECT_FALSE(w.list(5)->isEnabled());
        w.formatOption(true)->click();
        EXPECT_TRUE(w.list(5)->isEnabled());
        EXPECT_FALSE(w.check(&Wizard::FormatControls::dot)->isEnabled());
        // Beside the choice, the page says that a delimited file's first line is not imported.
        const QLabel* note = w.findChild<QLabel*>(u"lblHeaderLine"_s);
        // ASSERT_NE would not compile here, because it returns void from a lambda that returns
        // int; hence EXPECT_NE and a return by hand.
        EXPECT_NE(note, nullptr);
        if (!note)
            return int(QDialog::Rejected);
        w.show();
        EXPECT_TRUE(note->isVisibleTo(&w));
        EXPECT_TRUE(note->text().contains(u"第一行"_s));
        // Both tops are mapped into the window's coordinates; a gap of at most one option height
        // counts as the same line.
        EXPECT_LE(std::abs(note->mapTo(&w, QPoint()).y() - w.formatOption(true)->mapTo(&w, QPoint()).y()),
                  w.formatOption(true)->height())
            << "on the line of 带分隔符";
        shoot(w, u"frmjkxd-text-delimited"_s);
        w.formatOption(false)->click();
        shoot(w, u"frmjkxd-text-fixed"_s);
        click(w, u"cmdNext"_s);
        EXPECT_EQ(w.pages()->currentWidget()->objectName(), u"famok"_s);
        EXPECT_FALSE(w.button(u"cmdFinish"_s)->isHidden());
        EXPECT_FALSE(w.button(u"cmdNext"_s)->isEnabled());

        ui::SuiteGrid* g = w.sgrid();
        showColumns(w);
        EXPECT_EQ(g->cols(), 5);
        EXPECT_EQ(g->textMatrix(0, 4), u"对应工资项目"_s);
        EXPECT_EQ(g->textMatrix(1, 4), u"人员编号"_s);
        // gridModel() counts from the first data row, so (0, 3) is the decimals cell of textMatrix
        // row 1. White text is how the value is hidden.
        EXPECT_EQ(g->gridModel().foreColor(0, 3), QColor(Qt::white)) << "the key row's decimals show empty";
        type(g, 1, 1, u"1"_s);
        type(g, 1, 2, u"4"_s);
        g->setRow(1);
        click(w, u"cmdAddRow"_s);
        EXPECT_EQ(g->rows(), 3);
        EXPECT_EQ(g->textMatrix(2, 0), u"2"_s);
        type(g, 2, 1, u"5"_s);
        type(g, 2, 2, u"7"_s);
        type(g, 2, 3, u"2"_s);
        type(g, 2, 4, u"基本工资"_s);
        g->setRow(2);
        click(w, u"cmdAddRow"_s);
        type(g, 3, 1, u"12"_s);
        type(g, 3, 2, u"5"_s);
        type(g, 3, 4, u"奖金"_s);
        QApplication::processEvents();
        shoot(w, u"frmjkxd-columns-fixed"_s);
        // The delete button works on the current row, so the key row is made current first. The
        // three columns saved at the end show that the refusal removed nothing.
        g->setRow(1);
        click(w, u"cmdDelRow"_s); // refused: the key's row
        click(w, u"cmdFinish"_s);
        return int(w.result());
    });
    messages.expect(u" 文件扩展名输入不正确  ！"_s, Answer::Ok).withTitle(u"数据接口"_s);
    messages.expect(u"不能删除关联项目所在行  ！"_s, Answer::Ok);

    list.button(u"cmdAdd"_s)->click();
    EXPECT_TRUE(messages.verify());
    ASSERT_EQ(list.lvw()->topLevelItemCount(), 1);
    EXPECT_EQ(list.lvw()->topLevelItem(0)->text(0), u"月度工资"_s);
    ASSERT_NE(list.dataWindow(), nullptr) << "the data window opens on the new interface";
    // Both lines of pay.txt count, since a fixed-width file has no header line to skip.
    EXPECT_EQ(list.dataWindow()->data().rows().size(), 2) << "and has imported its file";
    const InterfaceDef d = list.interfaces().first();
    // The columns join without gaps: 1 + 4 = 5 starts the second, 5 + 7 = 12 the third.
    EXPECT_EQ(d.columns, (QList<InterfaceColumn>{fixed(1, u"人员编号"_s, 1, 4, 0), fixed(2, u"基本工资"_s, 5, 7, 2),
                                                 fixed(3, u"奖金"_s, 12, 5)}));
    list.dataWindow()->close();
}

// Walks the wizard through changes of column, file and type, cancels, and then compares the stored
// definition with the one saved at the start.
TEST_P(JkWizardWindowTest, CancelLeavesTheDefinitionAndTheAccessPages)
{
    const QString mdb = dir.file(u"src.mdb"_s);
    ASSERT_TRUE(QFile::copy(jkData(u"testV1997.mdb"_s), mdb));
    // Saved before the list window is built, which must find it for CmdEdit to be enabled. The
    // returned id is what the final lookup uses.
    const InterfaceDef old = saved(def(u"旧"_s, SourceKind::Delimited, gbkFile(u"d.txt"_s, u"0001"_s),
                                       {delimited(1, u"人员编号"_s, 1)}));
    InterfaceSite s = site();
    frmdatajk list(s);
    ASSERT_TRUE(list.button(u"CmdEdit"_s)->isEnabled());

    messages.expectDialog(u"frmjkxd"_s, [&](QDialog& dialog) {
        auto& w = static_cast<frmjkxd&>(dialog);
        EXPECT_EQ(w.Text1()->text(), u"旧"_s);
        // The stored delimited format and columns, then back to the start.
        click(w, u"cmdNext"_s);
        EXPECT_TRUE(w.formatOption(true)->isChecked());
        click(w, u"cmdNext"_s);
        EXPECT_EQ(w.sgrid()->textMatrix(0, 1), u"字串序号"_s);
        EXPECT_EQ(w.sgrid()->textMatrix(1, 1), u"1"_s);
        EXPECT_EQ(w.sgrid()->textMatrix(1, 2), u"人员编号"_s);
        showColumns(w);
        // An edit that must not survive: the stored column keeps 1 after the cancel.
        type(w.sgrid(), 1, 1, u"2"_s);
        EXPECT_EQ(w.sgrid()->textMatrix(1, 1), u"2"_s) << "字串序号 takes what is typed";
        shoot(w, u"frmjkxd-columns-delimited"_s);
        click(w, u"cmdBack"_s);
        click(w, u"cmdBack"_s);
        EXPECT_EQ(w.pages()->currentWidget()->objectName(), u"fambegin"_s);
        w.Text2()->setText(mdb);
        w.fileType(Wizard::FileType::Access)->setChecked(true);
        click(w, u"cmdNext"_s);
        EXPECT_EQ(w.pages()->currentWidget()->objectName(), u"fammdb"_s);
        EXPECT_EQ(w.List1()->count(), 4);
        // Raises the scripted table-name message and stays on the page, where the first table is
        // chosen next.
        click(w, u"cmdNext"_s); // no table chosen
        w.List1()->setCurrentRow(0);
        EXPECT_EQ(w.Text3()->text(), u"Table1"_s);
        shoot(w, u"frmjkxd-access-table"_s);
        click(w, u"cmdNext"_s);
        EXPECT_EQ(w.sgrid()->textMatrix(0, 1), u"数据来源"_s);
        EXPECT_TRUE(w.sgrid()->columnEntry(1).choices.contains(u"A"_s));
        shoot(w, u"frmjkxd-columns-access"_s);
        // Back from the columns depends on the file type: here it leads to the table page, not to
        // the text format page.
        click(w, u"cmdBack"_s);
        EXPECT_EQ(w.pages()->currentWidget()->objectName(), u"fammdb"_s);
        w.button(u"cmdCancel"_s)->click();
        return int(w.result());
    });
    messages.expect(u" 必需输入表名    ！"_s, Answer::Ok).withTitle(u"数据接口"_s);

    list.button(u"CmdEdit"_s)->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(list.dataWindow(), nullptr);
    // Read from the store by id, not from the list window, so it is the saved state that gets
    // compared.
    const InterfaceDef kept = store->find(old.id).valueOr();
    EXPECT_EQ(kept.kind, SourceKind::Delimited) << "取消 leaves the old definition";
    EXPECT_EQ(kept.fileName, old.fileName);
    EXPECT_EQ(kept.columns, old.columns);
}

WJ_INSTANTIATE_DB_TEST(JkWizardWindowTest);

} // namespace
} // namespace wj::closing::test
