#pragma once

#include "shell/ui/windowhelpers.h"

#include <QVariant>

namespace wj::ui {
class FlexGrid;
}

// The grid helpers the payroll-table views share.
namespace wj::reports {

// Writes one cell of a report grid: raises its rows and columns to reach
// (row, col), makes the cell current and, unless the value is Null, writes it
// formatted: "0" under a 人数 heading (row 0), "#,##0.00" for decimals 2 or
// 100, else FormatAmount with the decimals. Outside a 人数 column a text whose
// leading number is 0 leaves the cell empty.
void SetGridValue(ui::FlexGrid& grid, int col, int row, const QVariant& value, int decimals);

// Empties every cell below the fixed rows and right of the fixed columns of a
// right-aligned column whose text is "0" or "0.00"; each visited cell becomes
// the current one, column by column.
void BlankZeroCells(ui::FlexGrid& grid);

// The report dialogs are laid out in twips, as every window of the module.
using shell::placeTwips;

} // namespace wj::reports
