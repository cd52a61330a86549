/*
 * Copies a list into the grid in one pass: the cells go to the grid's model, headings, widths and
 * alignments follow column by column, and row colours and heights come last. The table is only
 * read, and repainting stays off until the end.
 */
#include "payout/ui/listgrid.h"

#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"

#include <QColor>
#include <QHeaderView>

namespace wj::payout {

void showListInGrid(ui::FlexGrid& grid, const ListTable& table, int titleRowHeight, int rowHeight)
{
    const int cols = static_cast<int>(table.columns.size());
    ui::GridModel& model = grid.gridModel();
    grid.setUpdatesEnabled(false);
    grid.setFixedRows(1);
    grid.setCols(cols);
    grid.setFixedCols(0);
    QList<QVariantList> rows;
    rows.reserve(table.rows.size());
    for (const ListRow& r : table.rows) {
        QVariantList cells;
        // A row with fewer cells than the table has columns is filled up with empty values, so the
        // model's rows are all equally wide.
        for (int c = 0; c < cols; ++c)
            cells << r.cells.value(c);
        rows << cells;
    }
    model.setRows(std::move(rows));
    model.setColumnCount(cols);
    QStringList headings;
    for (int c = 0; c < cols; ++c) {
        const ListColumn& column = table.columns[c];
        headings << column.heading;
        grid.setColWidth(c, column.width);
        model.setColumnAlignment(c, (column.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    model.setHeaderLabels(headings);
    ui::widenFigureColumns(grid);
    grid.setFixedCols(table.fixedCols);
    const QColor level1(100, 255, 255);
    for (int r = 0; r < table.rows.size(); ++r) {
        // Model rows leave out the header: table row 0 is model row 0 but grid row 1. So r needs
        // no offset here, while row 0 in setRowHeight below is the header.
        switch (table.rows[r].colour) {
        case ListRow::Colour::Level1:
            for (int c = 0; c < cols; ++c)
                model.setBackColor(r, c, level1);
            break;
        case ListRow::Colour::WhiteFirst:
            model.setBackColor(r, 0, Qt::white);
            break;
        case ListRow::Colour::None:
            break;
        }
    }
    grid.setRowHeight(0, titleRowHeight);
    // One default height for every data row: a list may have a row per person.
    grid.verticalHeader()->setDefaultSectionSize(ui::FlexGrid::twipsToPixels(rowHeight, grid.logicalDpiY()));
    grid.setUpdatesEnabled(true);
}

} // namespace wj::payout
