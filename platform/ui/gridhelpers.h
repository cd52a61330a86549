#pragma once

namespace wj::db {
class SuiteRecordset;
}

namespace wj::ui {

class FlexGrid;

// Brings a record into view for the user: (row, col) becomes the current cell at the
// top-left of the grid, its row is selected from col to the last column and stays
// highlighted without a focus rectangle, and the grid takes the focus. A row or column
// of 0 leaves that direction's scrolling alone.
void LocateGridCell(FlexGrid& grid, int row, int col);

// Fills a grid from all rows of a recordset in one paste: below the header row,
// or from row 0 when noHeader is -1. The grid's column count is the caller's.
// An empty or closed recordset leaves the grid as it was.
void FillGridFromRs(const db::SuiteRecordset& rs, FlexGrid& grid, int noHeader);

} // namespace wj::ui
