/*
 * Connects a window's print toolbar actions to the print service; a key press and a direct call
 * both run through runPrintKey, so they take the same steps.
 */
#include "shell/ui/printkeys.h"

#include "shell/ui/frmpersonlocate_c.h"

#include <QAction>

namespace wj::shell {

void runPrintKey(PrintService& service, PrintableWindow& window, int tableNum, int mode,
                 const std::function<bool(PrnHead&)>& fillHead)
{
    UnloadPsnLocate();
    print::GridAccess* grid = window.printGrid();
    // An empty fillHead goes on with gPrnHead as it stands.
    if (!grid || (fillHead && !fillHead(service.gPrnHead)))
        return;
    service.PrintGrid(window, *grid, tableNum, mode);
}

void wirePrintKeys(const PrintKeys& keys, QObject* context, PrintService& service, PrintableWindow& window,
                   std::function<int()> tableNum, std::function<bool(PrnHead&)> fillHead, std::function<void()> onSet)
{
    const auto wire = [&](QAction* key, int mode) {
        if (!key)
            return;
        // The service and window are held by reference and must outlive context. tableNum is
        // called at each press, so the number follows the window's current state; without it 0 is
        // passed.
        QObject::connect(key, &QAction::triggered, context, [&service, &window, tableNum, fillHead, mode] {
            runPrintKey(service, window, tableNum ? tableNum() : 0, mode, fillHead);
        });
    };
    wire(keys.print, PrintService::Print);
    wire(keys.preview, PrintService::Preview);
    wire(keys.output, PrintService::Export);
    if (keys.set && onSet)
        QObject::connect(keys.set, &QAction::triggered, context, [onSet] {
            UnloadPsnLocate();
            onSet();
        });
}

} // namespace wj::shell
