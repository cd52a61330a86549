#include "platform/ui/suitegrid.h"
#include "testsupport/typing.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include <functional>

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

// Over the grid's own model the columns a window declares open an editor on
// each trigger the grid has; read-only, undeclared and fixed cells none.
TEST(SuiteGridTest, TheDeclaredColumnsOfItsOwnModelOpenAnEditorOnEveryTrigger)
{
    SuiteGrid grid;
    grid.setCols(4);
    grid.setRows(3);
    grid.setFixedRows(1);
    grid.setFixedCols(1);
    grid.setColumnEntry(1, {SuiteGrid::ColumnEntry::Kind::Number, 2, 0, {}});
    grid.setColumnEntry(2, {SuiteGrid::ColumnEntry::Kind::ReadOnly, 0, 0, {}});
    grid.setTextMatrix(1, 1, u"7"_s);
    grid.resize(400, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const auto cellAt = [&](int col) { return grid.gridModel().index(0, col); };
    const auto click = [&](int col) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cellAt(col)).center());
    };
    struct Trigger
    {
        const char* name;
        std::function<void(int col)> fire;
    } triggers[] = {
        {"F2", [&](int col) { click(col); QTest::keyClick(&grid, Qt::Key_F2); }},
        {"double click",
         [&](int col) { test::doubleClick(grid.viewport(), grid.visualRect(cellAt(col)).center()); }},
        {"typing", [&](int col) { click(col); QTest::keyClick(&grid, '5'); }},
    };
    for (const Trigger& t : triggers) {
        SCOPED_TRACE(t.name);
        for (const int col : {0, 2, 3}) {
            t.fire(col);
            EXPECT_FALSE(grid.editing()) << "column " << col;
        }
        t.fire(1);
        ASSERT_TRUE(grid.editing());
        ASSERT_TRUE(grid.endEdit());
    }
    EXPECT_EQ(grid.textMatrix(1, 1), u"5"_s) << "the typed key went into the cell";

    // What is typed ends with Enter; a text the column refuses never reaches the cell.
    test::typeIntoCell(&grid, cellAt(1), u"42"_s);
    EXPECT_EQ(grid.textMatrix(1, 1), u"42"_s);
    test::typeIntoCell(&grid, cellAt(1), u"4x"_s);
    EXPECT_EQ(grid.textMatrix(1, 1), u"42"_s);
}

} // namespace
} // namespace wj::ui
