#pragma once

#include "platform/print/printcontrol.h"

namespace wj::ui {

class FlexGrid;

// A FlexGrid as the print, layout and locate services read it: texts come from its model
// (every row it holds, as shown), widths and heights from the view.
class FlexGridAccess final : public print::GridAccess
{
public:
    explicit FlexGridAccess(FlexGrid& grid) : m_grid(grid) {}

    FlexGrid& grid() const { return m_grid; }

    int rows() const override;
    int cols() const override;
    QString textMatrix(int row, int col) const override;
    int colWidth(int col) const override;
    void setColWidth(int col, int twips) override;
    int rowHeight(int row) const override;
    void setRowHeight(int row, int twips) override;
    int row() const override;

private:
    FlexGrid& m_grid;
};

} // namespace wj::ui
