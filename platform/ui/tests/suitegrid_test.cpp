#include "platform/ui/suitegrid.h"

#include <QLineEdit>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {
namespace {

// A cell edit ends only with a text its column takes: a refused text keeps the
// editor open with it and the cell as it was.
TEST(SuiteGridTest, EndEditWritesWhatTheColumnTakesAndKeepsTheEditorOtherwise)
{
    // A window's own model, whose cells take edits; a caption row above it.
    QStandardItemModel cells(1, 2);
    cells.setItem(0, 1, new QStandardItem(u"1.00"_s));
    SuiteGrid grid;
    grid.setDataModel(&cells);
    grid.setFixedCols(0);
    grid.setFixedRows(1);
    grid.setColumnEntry(1, {SuiteGrid::ColumnEntry::Kind::Number, 6, 2, {}});
    grid.show();

    EXPECT_TRUE(grid.endEdit()); // nothing being edited
    grid.edit(cells.index(0, 1));
    ASSERT_TRUE(grid.editing());
    auto* editor = grid.findChild<QLineEdit*>(u"cellEditor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 6);

    editor->setText(u"12.345"_s);
    EXPECT_FALSE(grid.endEdit());
    EXPECT_TRUE(grid.editRefused());
    EXPECT_TRUE(grid.editing());
    EXPECT_EQ(editor->text(), u"12.345"_s);
    EXPECT_EQ(cells.item(0, 1)->text(), u"1.00"_s);

    editor->setText(u"-12.34"_s);
    EXPECT_TRUE(grid.endEdit());
    EXPECT_FALSE(grid.editRefused());
    EXPECT_FALSE(grid.editing());
    EXPECT_EQ(cells.item(0, 1)->text(), u"-12.34"_s);
    EXPECT_EQ(grid.textMatrix(1, 1), u"-12.34"_s);
}

} // namespace
} // namespace wj::ui
