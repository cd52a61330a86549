#pragma once

#include "platform/print/printcontrol.h"

class QTableWidget;

namespace wj::ui {

// A QTableWidget as the print service reads a grid: row 0 is its header labels, row r
// its table row r - 1; widths and heights in twips at the widget's resolution.
class TableWidgetAccess final : public print::GridAccess
{
public:
    explicit TableWidgetAccess(QTableWidget& table)
        : m_table(table)
    {}

    int rows() const override;
    int cols() const override;
    QString textMatrix(int row, int col) const override;
    int colWidth(int col) const override;
    void setColWidth(int col, int twips) override;
    int rowHeight(int row) const override;
    void setRowHeight(int row, int twips) override;
    int row() const override;

private:
    QTableWidget& m_table;
};

} // namespace wj::ui
