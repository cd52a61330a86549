#pragma once

namespace wj::ui {

class FlexGrid;

// Brings a record into view for the user: (row, col) becomes the current cell at the
// top-left of the grid, its row is selected from col to the last column and stays
// highlighted without a focus rectangle, and the grid takes the focus. A row or column
// of 0 leaves that direction's scrolling alone.
void LocateGridCell(FlexGrid& grid, int row, int col);

} // namespace wj::ui
