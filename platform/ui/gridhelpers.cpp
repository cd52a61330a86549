/*
 * Moves a grid to a given cell, or loads a recordset into it as one block of text. The load builds
 * tab- and CR-separated text first, then selects the target cells, pastes and collapses the
 * selection.
 */
#include "platform/ui/gridhelpers.h"

#include "platform/db/suiterecordset.h"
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

void FillGridFromRs(const db::SuiteRecordset& rs, FlexGrid& grid, int noHeader)
{
    if (!rs.isOpen() || rs.RecordCount() == 0 || grid.cols() == 0)
        return;
    const int count = rs.RecordCount();
    const int first = noHeader == -1 ? 0 : 1;
    // Three records give 3 rows starting at row 0 when noHeader is -1, otherwise 4 rows starting
    // at row 1.
    grid.setRows(noHeader == -1 ? count : count + 1);

    QString text;
    for (int r = 0; r < count; ++r) {
        if (r > 0)
            text += u'\r';
        for (int f = 0; f < rs.fieldCount(); ++f) {
            if (f > 0)
                text += u'\t';
            const QVariant v = rs.valueAt(r, f);
            // A null field stays empty but keeps its tab, so later fields hold their columns.
            if (!v.isNull())
                text += v.toString();
        }
    }
    grid.setRow(first);
    grid.setCol(0);
    grid.setRowSel(grid.rows() - 1);
    grid.setColSel(grid.cols() - 1);
    grid.setClip(text);
    grid.setRowSel(first);
    grid.setColSel(0);
}

} // namespace wj::ui
