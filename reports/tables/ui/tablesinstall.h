#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::reports {

// Registers the signature sheet, the pay-slip window, the payroll card and
// its person chooser on the payroll-table opener's hooks when start-up makes
// the main window.
void installTableWindows(shell::ModuleRegistries& registries);

} // namespace wj::reports
