#pragma once

#include "shell/printservice.h"

#include <memory>

namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
} // namespace wj::ui

namespace wj::shell {

// A window that prints one grid through a print control of its own: the control
// keeps its settings for the window's life, and the grid is the one the window
// names (it may name another, as a tabbed window does). Its name, caption and
// preview owner stay the window's.
class GridPrintWindow : public PrintableWindow
{
public:
    ~GridPrintWindow() override;

    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;

protected:
    GridPrintWindow();

    void setPrintGrid(ui::FlexGrid& grid);

private:
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::FlexGridAccess> m_access;
};

} // namespace wj::shell
