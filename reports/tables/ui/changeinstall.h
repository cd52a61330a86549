#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::reports {

// Registers the change window (frmBDMX) on the change reports' opener hook
// when start-up makes the main window.
void installChangeWindow(shell::ModuleRegistries& registries);

} // namespace wj::reports
