/*
 * Pins down how FlexGrid and its GridModel translate between two numberings. With one fixed row
 * the grid counts its header as row 0, so flex row r is model row r - 1; with none the two agree,
 * and columns agree either way. The grid also carries a current cell and a selection stretched
 * from it, which clip and colour calls act on, so row and column are set first and the selection's
 * end after them. Sizes go in as twips and are checked against Qt's pixels.
 */
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridhelpers.h"
#include "platform/ui/groupheaderview.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {
namespace {

QString cellName(int row, int col)
{
    return u"%1,%2"_s.arg(row).arg(col);
}

// Runs once without and once with a header row. The four rows set include the header, so the model
// holds 4 or 3 of them, and model row 0 is flex row 0 or 1.
TEST(FlexGridTest, TextMatrixKeepsFlexCoordinatesWithAndWithoutHeaderRow)
{
    for (const int fixedRows : {0, 1}) {
        SCOPED_TRACE(fixedRows);
        FlexGrid grid;
        grid.setFixedCols(0);
        grid.setFixedRows(fixedRows);
        grid.setCols(3);
        grid.setRows(4);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 3; ++col)
                grid.setTextMatrix(row, col, cellName(row, col));
        }

        const GridModel& model = grid.gridModel();
        EXPECT_EQ(model.rowCount(), 4 - fixedRows);
        EXPECT_EQ(grid.horizontalHeader()->isHidden(), fixedRows == 0);
        EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), fixedRows == 1 ? u"0,2"_s : QString());
        EXPECT_EQ(model.data(model.index(0, 1)).toString(), cellName(fixedRows, 1));

        // Switching the header row on or off must not move any text.
        for (const int fixed : {1 - fixedRows, fixedRows}) {
            // With fixedRows 1 this goes to 0 and back to 1: the header labels become the first
            // model row and then labels again, while rows() stays 4.
            grid.setFixedRows(fixed);
            EXPECT_EQ(grid.rows(), 4);
            for (int row = 0; row < 4; ++row) {
                for (int col = 0; col < 3; ++col)
                    EXPECT_EQ(grid.textMatrix(row, col), cellName(row, col)) << row << ',' << col;
            }
        }

        // Rows end at 3 and columns at 2, so both writes fall just outside: they are dropped and
        // do not grow the grid.
        grid.setTextMatrix(4, 0, u"outside"_s);
        grid.setTextMatrix(0, 3, u"outside"_s);
        EXPECT_EQ(grid.rows(), 4);
        EXPECT_EQ(grid.cols(), 3);
        EXPECT_TRUE(grid.textMatrix(4, 0).isEmpty());
    }
}

// Sizes set in twips are kept whatever the font: a large one (as a Chinese
// locale's default) must not raise a row or a grouped header's section.
TEST(FlexGridTest, RowHeightsAndHeaderSectionsKeepWhatIsSetInALargeFont)
{
    QFont large;
    large.setPixelSize(40);
    FlexGrid grid;
    grid.setFont(large);
    grid.verticalHeader()->setFont(large);
    grid.setRows(3);
    grid.setCols(3);
    grid.horizontalHeader()->setFont(large);
    // 300 twips are 20 pixels at 96 dpi, half the height of the font, so a minimum taken from the
    // font would show here.
    grid.setRowHeight(1, 300);
    EXPECT_EQ(grid.rowHeight(1), 300);
    grid.setColWidth(0, 405);
    EXPECT_EQ(grid.colWidth(0), 405);

    QTableView view;
    QStandardItemModel model(1, 3);
    auto* header = new GroupHeaderView(&view);
    header->setFont(large);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    view.setColumnWidth(0, 27);
    EXPECT_EQ(header->sectionSize(0), 27);
}

// Each case pastes into three rows of four cells holding "x", so an untouched cell can be told
// from one cleared by an empty field. Tabs part the fields; CR, LF or CRLF part the lines.
TEST(GridModelTest, PastesTabbedBlockInOneChange)
{
    struct Case
    {
        const char* name;
        QString text;
        int firstRow;
        int firstCol;
        QString after;
    };
    // The clipped case starts at row 1, column 2: p and q fill columns 2 and 3, r has no column
    // left, s and t fill row 2, and v and w fall below the last row. In the CRLF case the closing
    // break adds no third line, which would clear the "x" in row 2, column 3.
    const Case cases[] = {
        {"block at origin", u"a\tb\rc\td"_s, 0, 0, u"a\tb\tx\tx\rc\td\tx\tx\rx\tx\tx\tx"_s},
        {"empty fields clear cells", u"a\t\tc\r\t\t"_s, 1, 1, u"x\tx\tx\tx\rx\ta\t\tc\rx\t\t\t"_s},
        {"CRLF and one trailing break", u"1\r\n2\r\n"_s, 0, 3, u"x\tx\tx\t1\rx\tx\tx\t2\rx\tx\tx\tx"_s},
        {"blank line in the middle", u"a\n\nb"_s, 0, 0, u"a\tx\tx\tx\r\tx\tx\tx\rb\tx\tx\tx"_s},
        {"clipped at the edges", u"p\tq\tr\rs\tt\tu\rv\tw"_s, 1, 2, u"x\tx\tx\tx\rx\tx\tp\tq\rx\tx\ts\tt"_s},
        {"empty text clears one cell", QString(), 2, 1, u"x\tx\tx\tx\rx\tx\tx\tx\rx\t\tx\tx"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridModel model;
        const QVariantList filled{u"x"_s, u"x"_s, u"x"_s, u"x"_s};
        model.setRows({filled, filled, filled});

        int changes = 0;
        QModelIndex changedFrom;
        // Counted because the whole block is to be announced by one dataChanged starting at the
        // paste's first cell, not by a signal for each cell.
        QObject::connect(&model, &GridModel::dataChanged,
                         [&](const QModelIndex& topLeft, const QModelIndex&) {
                             ++changes;
                             changedFrom = topLeft;
                         });
        model.setFromText(c.text, c.firstRow, c.firstCol);

        EXPECT_EQ(model.toText(0, 0, 2, 3), c.after);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(changedFrom, model.index(c.firstRow, c.firstCol));
        EXPECT_EQ(model.rowCount(), 3);
        EXPECT_EQ(model.columnCount(), 4);
    }
}

// The row set first is there to carry a colour; the second setRows replaces it, colour included.
// The column count follows the longest row, 3, although there are two labels, and the cell missing
// from the shorter row reads as empty text.
TEST(GridModelTest, BulkFillKeepsRawValuesAndFormatsOnDisplay)
{
    GridModel model;
    model.setHeaderLabels({u"金额"_s, u"姓名"_s});
    model.setRows({{QVariant()}});
    model.setBackColor(0, 0, Qt::red);
    model.setColumnFormatter(0, [](const QVariant& value) {
        return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
    });

    model.setRows({{1234.5, u"张三"_s}, {QVariant(), u"李四"_s, u"备注"_s}});

    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerLabels(), (QStringList{u"金额"_s, u"姓名"_s}));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), u"1234.50"_s);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole), QVariant(1234.5));
    EXPECT_EQ(model.text(1, 0), QString());
    EXPECT_EQ(model.text(0, 2), QString());
    EXPECT_EQ(model.text(1, 2), u"备注"_s);
    EXPECT_FALSE(model.backColor(0, 0).isValid());
}

// The selection is the block from (1, 1) to (2, 2). Of the pasted text, c, f and the line with g
// lie outside it and are dropped, although the grid has cells there.
TEST(FlexGridTest, ClipReadsAndPastesWithinTheSelection)
{
    FlexGrid grid;
    grid.setFixedCols(0);
    grid.setCols(4);
    grid.setRows(5);
    grid.setRow(1);
    grid.setCol(1);
    grid.setRowSel(2);
    grid.setColSel(2);

    grid.setClip(u"a\tb\tc\rd\te\tf\rg"_s);

    EXPECT_EQ(grid.clip(), u"a\tb\rd\te"_s);
    EXPECT_TRUE(grid.textMatrix(1, 3).isEmpty());
    EXPECT_TRUE(grid.textMatrix(3, 1).isEmpty());
    EXPECT_EQ(grid.row(), 1);
    EXPECT_EQ(grid.rowSel(), 2);

    // Moving the current cell collapses the selection onto it.
    grid.setRow(2);
    EXPECT_EQ(grid.rowSel(), 2);
    // The selection's column end, 2 before the move, falls back to the current column, which
    // leaves d at (2, 1) as the whole clip.
    EXPECT_EQ(grid.colSel(), 1);
    EXPECT_EQ(grid.clip(), u"d"_s);
}

TEST(FlexGridTest, LocateGridCellPutsTheCellTopLeftAndSelectsItsRow)
{
    struct Case
    {
        int row;
        int col;
        int leftCol;
    };
    // Run in order on one grid: column 0 leaves the previous horizontal scrolling alone.
    const Case cases[] = {{50, 3, 3}, {80, 0, 3}, {20, 6, 6}};

    FlexGrid grid;
    grid.setFixedCols(0);
    grid.setCols(10);
    grid.setRows(101);
    for (int col = 0; col < 10; ++col)
        grid.setColWidth(col, 1440);
    // Ten columns of 96 pixels each at 96 dpi are wider than 400 pixels, and 101 rows are higher
    // than 220, so both directions can scroll once the view has been shown and laid out.
    grid.resize(400, 220);
    grid.show();
    QApplication::processEvents();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Undo what the last case left, so that the checks below see what LocateGridCell itself
        // sets.
        grid.setHighLight(FlexGrid::HighLight::Never);
        grid.setFocusRect(true);
        grid.setRow(5);
        grid.setCol(1);

        LocateGridCell(grid, c.row, c.col);

        EXPECT_EQ(grid.row(), c.row);
        EXPECT_EQ(grid.col(), c.col);
        EXPECT_EQ(grid.topRow(), c.row);
        EXPECT_EQ(grid.leftCol(), c.leftCol);
        EXPECT_EQ(grid.rowSel(), c.row);
        EXPECT_EQ(grid.colSel(), 9);
        EXPECT_EQ(grid.highLight(), FlexGrid::HighLight::Always);
        EXPECT_FALSE(grid.focusRect());
        const QItemSelectionModel& selection = *grid.selectionModel();
        // The selection runs from the located column to the last one, not from column 0: 7 cells
        // for column 3.
        EXPECT_EQ(selection.selectedIndexes().size(), 10 - c.col);
        for (int col = 0; col < 10; ++col)
            EXPECT_EQ(selection.isSelected(grid.gridModel().index(c.row - 1, col)), col >= c.col) << col;
    }
}

TEST(FlexGridTest, HighlightModeDecidesWhetherSelectionIsPainted)
{
    struct Case
    {
        FlexGrid::HighLight mode;
        bool painted;
    };
    const Case cases[] = {
        {FlexGrid::HighLight::Always, true},
        {FlexGrid::HighLight::Never, false},
        {FlexGrid::HighLight::WithFocus, false},
    };
    const QColor back(200, 30, 40);

    FlexGrid grid;
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(3);
    grid.resize(300, 200);
    grid.show();
    QApplication::processEvents();
    grid.setRow(0);
    grid.setCol(1);
    // The colour goes to the current cell, so it is set before the current cell moves to column 0.
    // Cell (0, 1) is then selected without being current, and its pixel tells whether the
    // selection is painted.
    grid.setCellBackColor(back);
    grid.setCol(0);
    grid.setColSel(1);
    grid.clearFocus();

    // grab() draws the whole grid, frame included, while visualRect() answers in viewport
    // coordinates, hence the mapping.
    const QPoint probe =
        grid.viewport()->mapTo(&grid, grid.visualRect(grid.gridModel().index(0, 1)).center());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        grid.setHighLight(c.mode);
        const QColor seen = grid.grab().toImage().pixelColor(probe);
        EXPECT_EQ(seen != back, c.painted) << seen.name().toStdString();
    }
}

TEST(FlexGridTest, CellColoursBelongToTheCurrentCell)
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    grid.setRow(2);
    grid.setCol(2);
    grid.setCellBackColor(Qt::yellow);
    grid.setCellForeColor(Qt::blue);

    const GridModel& model = grid.gridModel();
    EXPECT_EQ(grid.cellBackColor(), QColor(Qt::yellow));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::BackgroundRole).isValid());

    grid.setCol(1);
    EXPECT_FALSE(grid.cellBackColor().isValid());
    EXPECT_FALSE(grid.cellForeColor().isValid());

    // The fixed column looks like a header and cannot be selected.
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QBrush>(), grid.palette().button());
    EXPECT_FALSE(model.flags(model.index(1, 0)).testFlag(Qt::ItemIsSelectable));
    EXPECT_TRUE(model.flags(model.index(1, 1)).testFlag(Qt::ItemIsSelectable));
}

// Pixels are twips * dpi / 1440, rounded: 1000 at 96 dpi gives 66.67, so 67, and 67 pixels give
// back 1005. A size comes back unchanged when it falls on a whole pixel.
TEST(FlexGridTest, TwipsFollowTheLogicalDpi)
{
    struct Case
    {
        int twips;
        int dpi;
        int pixels;
        int twipsBack;
    };
    const Case cases[] = {
        {1440, 96, 96, 1440}, {15, 96, 1, 15}, {1000, 96, 67, 1005}, {720, 120, 60, 720}, {0, 96, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlexGrid::twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
        EXPECT_EQ(FlexGrid::pixelsToTwips(c.pixels, c.dpi), c.twipsBack) << c.pixels << " at " << c.dpi;
    }

    FlexGrid grid;
    grid.setRows(3);
    grid.setColWidth(1, 2880);
    grid.setRowHeight(1, 2880);
    grid.setRowHeight(0, 1440);
    EXPECT_EQ(grid.columnWidth(1), 2 * grid.logicalDpiX());
    // The base class call counts model rows and answers in pixels; FlexGrid's own rowHeight counts
    // the header as row 0 and answers in twips.
    EXPECT_EQ(grid.QTableView::rowHeight(0), 2 * grid.logicalDpiY());
    EXPECT_EQ(grid.horizontalHeader()->maximumHeight(), grid.logicalDpiY());
    EXPECT_EQ(grid.colWidth(1), 2880);
    EXPECT_EQ(grid.rowHeight(1), 2880);
    EXPECT_EQ(grid.rowHeight(0), 1440);
}

} // namespace
} // namespace wj::ui
