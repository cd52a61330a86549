#pragma once

#include "shell/printservice.h"

#include <functional>

class QAction;

namespace wj::shell {

// A business or report window's toolbar keys Print, Preview and Export, and Set for
// report windows (null when the window has none).
struct PrintKeys
{
    QAction* print = nullptr;
    QAction* preview = nullptr;
    QAction* output = nullptr;
    QAction* set = nullptr;
};

// Wires the keys the one way every window does it: the locate dialog is unloaded first,
// fillHead fills gPrnHead (false: nothing to print), then PrintGrid runs with the window's
// grid and print-table number in the key's mode. Set runs onSet. The connections end with
// the window's QObject (context).
void wirePrintKeys(const PrintKeys& keys, QObject* context, PrintService& service, PrintableWindow& window,
                   std::function<int()> tableNum, std::function<bool(PrnHead&)> fillHead,
                   std::function<void()> onSet = {});

// One key's work, for windows that call it from elsewhere (menus, pop-ups).
void runPrintKey(PrintService& service, PrintableWindow& window, int tableNum, int mode,
                 const std::function<bool(PrnHead&)>& fillHead);

} // namespace wj::shell
