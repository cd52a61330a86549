/*
 * Presents a QTableWidget in flex-grid terms: row 0 is the horizontal header, table row n is row n
 * + 1, and sizes are in twips. It holds no copy of the data; each call goes straight to the table.
 */
#include "platform/ui/tablewidgetaccess.h"

#include "platform/ui/flexgrid.h"

#include <QHeaderView>
#include <QTableWidget>

namespace wj::ui {

int TableWidgetAccess::rows() const
{
    return m_table.rowCount() + 1;
}

int TableWidgetAccess::cols() const
{
    return m_table.columnCount();
}

QString TableWidgetAccess::textMatrix(int row, int col) const
{
    // Only the column needs a test here: a row past the end, a cell never filled and a header
    // never set all yield no item and so an empty text.
    if (col < 0 || col >= m_table.columnCount())
        return {};
    const QTableWidgetItem* item = row == 0  ? m_table.horizontalHeaderItem(col)
                                   : row > 0 ? m_table.item(row - 1, col)
                                             : nullptr;
    return item ? item->text() : QString();
}

// A twip is 1/1440 inch, so at 96 dpi a width of 100 pixels is 1500 twips.
int TableWidgetAccess::colWidth(int col) const
{
    return FlexGrid::pixelsToTwips(m_table.columnWidth(col), m_table.logicalDpiX());
}

void TableWidgetAccess::setColWidth(int col, int twips)
{
    m_table.setColumnWidth(col, FlexGrid::twipsToPixels(twips, m_table.logicalDpiX()));
}

int TableWidgetAccess::rowHeight(int row) const
{
    const int pixels = row == 0 ? m_table.horizontalHeader()->height() : m_table.rowHeight(row - 1);
    return FlexGrid::pixelsToTwips(pixels, m_table.logicalDpiY());
}

// Heights use the vertical resolution, widths the horizontal one. Negative rows are ignored.
void TableWidgetAccess::setRowHeight(int row, int twips)
{
    const int pixels = FlexGrid::twipsToPixels(twips, m_table.logicalDpiY());
    if (row == 0)
        m_table.horizontalHeader()->setFixedHeight(pixels);
    else if (row > 0)
        m_table.setRowHeight(row - 1, pixels);
}

// Without a current cell Qt reports -1, which becomes 0, the header row; table row 0 becomes 1.
int TableWidgetAccess::row() const
{
    return m_table.currentRow() >= 0 ? m_table.currentRow() + 1 : 0;
}

} // namespace wj::ui
