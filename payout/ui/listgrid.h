#pragma once

#include "payout/cashlist.h"

namespace wj::ui {
class FlexGrid;
}

namespace wj::payout {

// Shows a list in a grid: its columns (headings centred, widths, alignments),
// its fixed columns, its rows and their colours; the header row and the data
// rows get the layout's heights (twips).
void showListInGrid(ui::FlexGrid& grid, const ListTable& table, int titleRowHeight, int rowHeight);

} // namespace wj::payout
