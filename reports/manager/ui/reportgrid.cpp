/*
 * Writes formatted values into report grids and blanks zeros in them. Both helpers move the grid's
 * current cell and do not restore it.
 */
#include "reports/manager/ui/reportgrid.h"

#include "platform/ui/flexgrid.h"
#include "reports/manager/gridtext.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

void SetGridValue(ui::FlexGrid& grid, int col, int row, const QVariant& value, int decimals)
{
    if (grid.rows() < row + 1)
        grid.setRows(row + 1);
    if (grid.cols() < col + 1)
        grid.setCols(col + 1);
    grid.setRow(row);
    grid.setCol(col);
    // The grid has already grown and the cell is current, but its old text stays. Writing row 5 of
    // a 3-row grid first raises it to 6 rows.
    if (value.isNull())
        return;
    // The heading must be in row 0 before values are written, as it selects the count format.
    const bool count = grid.textMatrix(0, col) == u"人数"_s;
    const QString text = gridValueText(value, decimals, count);
    grid.setTextMatrix(row, col, text);
}

void BlankZeroCells(ui::FlexGrid& grid)
{
    const QAbstractItemModel* model = grid.dataModel();
    for (int col = grid.fixedCols(); col < grid.cols(); ++col) {
        for (int row = grid.fixedRows(); row < grid.rows(); ++row) {
            grid.setRow(row);
            grid.setCol(col);
            // The model leaves out one heading row: with one fixed row, grid row 1 is model row 0.
            const int modelRow = row - (grid.fixedRows() > 0 ? 1 : 0);
            const int alignment = model->index(modelRow, col).data(Qt::TextAlignmentRole).toInt();
            if (!(alignment & Qt::AlignRight))
                continue;
            const QString text = grid.textMatrix(row, col);
            if (text == u"0"_s || text == u"0.00"_s)
                grid.setTextMatrix(row, col, {});
        }
    }
}

} // namespace wj::reports
