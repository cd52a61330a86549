/*
 * Hands out a printer made with the window and a grid access that is null until setPrintGrid runs.
 */
#include "shell/ui/gridprintwindow.h"

#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"

namespace wj::shell {

GridPrintWindow::GridPrintWindow()
    : m_printer(std::make_unique<ui::GridPrinter>())
{}

GridPrintWindow::~GridPrintWindow() = default;

print::PrintControl& GridPrintWindow::RTPrn1()
{
    return *m_printer;
}

print::GridAccess* GridPrintWindow::printGrid()
{
    return m_access.get();
}

void GridPrintWindow::setPrintGrid(ui::FlexGrid& grid)
{
    // Frees the former access, so pointers from an earlier printGrid call end here.
    m_access = std::make_unique<ui::FlexGridAccess>(grid);
}

} // namespace wj::shell
