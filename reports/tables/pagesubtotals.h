#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wj::reports {

// A column of a signature sheet as its page subtotals see it.
struct SubtotalColumn
{
    // A number column is summed; a text column's subtotal stays empty.
    bool number = false;
    // The decimals of the item its caption names (GetItemDecimal: 2 when none).
    int decimals = 2;
};

// A "页小计" row: the grid row it takes once inserted (0 is the caption row),
// and its texts, "页小计" in column 0 and column 1 empty.
struct PageSubtotal
{
    int row = 0;
    QStringList texts;
};

// The page subtotals of a grid printed rowsPerPage rows a page (P): every
// page holds P − 1 person rows and their subtotal row; what is left after the
// last whole page, or all persons when they fill none, gets a subtotal row
// before the total row.
//
// text(row, col) reads the grid as it is shown: row 0 the captions, rows 1 …
// rows − 2 the persons and row rows − 1 the total row. A column from 2 on is
// summed exactly over its display texts (separators dropped, the leading
// number of each text); a subtotal written from texts with a point is shown
// with the item's decimals, one from whole amounts as plain digits ("1,000"
// and "2,500" make "3500"), and a subtotal of 0 as an empty cell.
//
// Nothing with P below 2, without a total row or without a person row.
// The rows come in the order they are to be inserted, which is the order of
// their rows.
QList<PageSubtotal> InsertPageSubtotals(const std::function<QString(int row, int col)>& text, int rows,
                                        const QList<SubtotalColumn>& columns, int rowsPerPage, bool hasTotalRow);

inline const QString kPageSubtotalText = QStringLiteral("页小计");

} // namespace wj::reports
