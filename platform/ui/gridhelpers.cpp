#include "platform/ui/gridhelpers.h"

#include "platform/ui/flexgrid.h"

namespace wj::ui {

void LocateGridCell(FlexGrid& grid, int row, int col)
{
    grid.setHighLight(FlexGrid::HighLight::Always);
    if (col != 0)
        grid.setLeftCol(col);
    if (row != 0)
        grid.setTopRow(row);
    grid.setRow(row);
    grid.setCol(col);
    grid.setFocusRect(false);
    // A grid in a hidden or inactive window cannot take the focus; that is harmless.
    grid.setFocus(Qt::OtherFocusReason);
    grid.setColSel(grid.cols() - 1);
}

} // namespace wj::ui
