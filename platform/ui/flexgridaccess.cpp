/*
 * Forwards each print-side grid call unchanged to the FlexGrid it refers to. Nothing is cached, so
 * a reader sees the grid's present state and both setters alter the grid itself; the grid must
 * outlive this object.
 */
#include "platform/ui/flexgridaccess.h"

#include "platform/ui/flexgrid.h"

namespace wj::ui {

int FlexGridAccess::rows() const
{
    return m_grid.rows();
}

int FlexGridAccess::cols() const
{
    return m_grid.cols();
}

QString FlexGridAccess::textMatrix(int row, int col) const
{
    return m_grid.textMatrix(row, col);
}

int FlexGridAccess::colWidth(int col) const
{
    return m_grid.colWidth(col);
}

void FlexGridAccess::setColWidth(int col, int twips)
{
    m_grid.setColWidth(col, twips);
}

int FlexGridAccess::rowHeight(int row) const
{
    return m_grid.rowHeight(row);
}

void FlexGridAccess::setRowHeight(int row, int twips)
{
    m_grid.setRowHeight(row, twips);
}

int FlexGridAccess::row() const
{
    return m_grid.row();
}

} // namespace wj::ui
