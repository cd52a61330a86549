#include "platform/ui/flexgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {
namespace {

// A model of someone else's: 30 rows, 12 columns, headers "h<col>".
std::unique_ptr<QStandardItemModel> outsideModel()
{
    auto m = std::make_unique<QStandardItemModel>(30, 12);
    for (int c = 0; c < 12; ++c) {
        m->setHorizontalHeaderItem(c, new QStandardItem(u"h%1"_s.arg(c)));
        for (int r = 0; r < 30; ++r)
            m->setItem(r, c, new QStandardItem(u"%1,%2"_s.arg(r).arg(c)));
    }
    return m;
}

TEST(FlexGridModelTest, AnOutsideModelKeepsFlexCoordinates)
{
    auto model = outsideModel();
    FlexGrid grid;
    grid.setDataModel(model.get());
    EXPECT_EQ(grid.rows(), 31);
    EXPECT_EQ(grid.cols(), 12);
    EXPECT_EQ(grid.textMatrix(0, 3), u"h3"_s);
    EXPECT_EQ(grid.textMatrix(1, 3), u"0,3"_s);
    grid.setTextMatrix(2, 4, u"new"_s);
    EXPECT_EQ(model->item(1, 4)->text(), u"new"_s);
    // Rows and columns are the model's own.
    grid.setRows(3);
    grid.setCols(2);
    EXPECT_EQ(grid.rows(), 31);
    grid.setRow(5);
    grid.setCol(6);
    EXPECT_EQ(grid.currentIndex(), model->index(4, 6));
    grid.setColSel(7);
    EXPECT_EQ(grid.clip(), u"4,6\t4,7"_s);
    // Without fixed rows the header goes and row 0 is the model's first row.
    grid.setFixedRows(0);
    EXPECT_FALSE(grid.horizontalHeader()->isVisibleTo(&grid));
    EXPECT_EQ(grid.rows(), 30);
    EXPECT_EQ(grid.textMatrix(0, 3), u"0,3"_s);
    EXPECT_EQ(grid.row(), 4) << "the current cell stays on its model row";
    grid.setRow(0);
    EXPECT_EQ(grid.currentIndex(), model->index(0, 6));
    grid.setFixedRows(1);
    EXPECT_EQ(grid.textMatrix(0, 3), u"h3"_s);
    grid.setDataModel(nullptr);
    EXPECT_TRUE(grid.usesOwnModel());
}

TEST(FlexGridModelTest, FrozenColumnsStayWhileTheOthersScroll)
{
    auto model = outsideModel();
    FlexGrid grid;
    grid.resize(400, 300);
    grid.setDataModel(model.get());
    grid.setFrozenCols(2);
    grid.show();
    QApplication::processEvents();
    QTableView* frozen = grid.frozenView();
    ASSERT_TRUE(frozen);
    EXPECT_EQ(frozen->model(), grid.model());
    EXPECT_EQ(frozen->selectionModel(), grid.selectionModel());
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(frozen->isColumnHidden(c), c >= 2) << c;
    EXPECT_EQ(frozen->width(), grid.columnWidth(0) + grid.columnWidth(1));
    // Scrolling right leaves the overlay where it is; scrolling down moves both.
    grid.setLeftCol(8);
    EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->horizontalScrollBar()->value(), 0);
    grid.verticalScrollBar()->setValue(5);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 5);
    // A cell right of the frozen columns is never left under them.
    grid.setLeftCol(6);
    grid.scrollTo(model->index(0, 3));
    EXPECT_GE(grid.columnViewportPosition(3), frozen->width());
    // A width set on the grid reaches the overlay.
    grid.setColumnWidth(1, 50);
    EXPECT_EQ(frozen->columnWidth(1), 50);
}

// Row and Col move the current cell and leave both views where they are, in
// a frozen column too, where the overlay's own view would otherwise follow
// the cell and scroll the grid with it, one row at a time through a walk.
TEST(FlexGridModelTest, MovingTheCurrentCellScrollsNeitherView)
{
    auto model = outsideModel();
    FlexGrid grid;
    grid.resize(400, 200);
    grid.setDataModel(model.get());
    grid.setFrozenCols(2);
    grid.show();
    QApplication::processEvents();
    QTableView* frozen = grid.frozenView();
    ASSERT_TRUE(frozen);
    for (const int col : {0, 1, 2, 7}) {
        SCOPED_TRACE(col);
        grid.setRow(1);
        grid.setCol(col);
        grid.setTopRow(1);
        for (int row = 2; row <= 30; ++row)
            grid.setRow(row);
        EXPECT_EQ(grid.currentIndex(), model->index(29, col));
        EXPECT_EQ(grid.topRow(), 1);
        EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
        EXPECT_EQ(frozen->verticalScrollBar()->value(), 0);
    }
    // The clerk's own moves still bring the cell into sight.
    grid.setRow(1);
    grid.setCol(0);
    for (int row = 2; row <= 30; ++row) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&grid, &down);
    }
    EXPECT_EQ(grid.currentIndex(), model->index(29, 0));
    EXPECT_GT(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
}

// Rows given by a source are made when first shown, read or written, and then
// behave like rows set at once.
TEST(FlexGridModelTest, RowsFromASourceAreMadeWhenFirstNeeded)
{
    QList<int> made;
    const auto source = [&made](int row) {
        made << row;
        return QVariantList{row, u"r%1"_s.arg(row), row * 10};
    };
    FlexGrid grid;
    grid.resize(400, 300);
    GridModel& model = grid.gridModel();
    model.setRows(10000, 3, source);
    EXPECT_EQ(model.rowCount(), 10000);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_TRUE(made.isEmpty());

    grid.show();
    QApplication::processEvents();
    // Painting the first screen makes its rows, not the grid's.
    EXPECT_FALSE(made.isEmpty());
    EXPECT_LT(made.size(), 100);
    EXPECT_FALSE(made.contains(9999));

    // A written cell keeps the row's other values; a row is made once.
    model.setValue(5000, 1, u"typed"_s);
    EXPECT_EQ(model.value(5000, 0), QVariant(5000));
    EXPECT_EQ(model.text(5000, 1), u"typed"_s);
    EXPECT_EQ(made.count(5000), 1);
    EXPECT_EQ(grid.textMatrix(9000 + 1, 2), u"90000"_s);

    // Columns dropped stay dropped in rows made later.
    model.setColumnCount(2);
    model.setColumnCount(3);
    EXPECT_EQ(model.value(7000, 1), QVariant(u"r7000"_s));
    EXPECT_FALSE(model.value(7000, 2).isValid());

    // An inserted row moves the rows below with their values, made or not.
    model.insertRows(0, 1);
    EXPECT_EQ(model.rowCount(), 10001);
    EXPECT_FALSE(model.value(0, 0).isValid());
    EXPECT_EQ(model.value(1, 1), QVariant(u"r0"_s));
    EXPECT_EQ(model.value(5001, 1), QVariant(u"typed"_s));
    EXPECT_EQ(model.value(8001, 0), QVariant(8000));
    const qsizetype afterInsert = made.size();
    EXPECT_EQ(model.value(9000, 1), QVariant(u"r8999"_s));
    EXPECT_EQ(made.size(), afterInsert);

    // Rows set at once replace the source.
    model.setRows({{u"a"_s}, {u"b"_s}});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.text(1, 0), u"b"_s);
    EXPECT_EQ(made.size(), afterInsert);
}

} // namespace
} // namespace wj::ui
