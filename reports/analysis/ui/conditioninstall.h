#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::reports {

// Registers the three condition reports' steps on the opener's hooks when the
// main window is made.
void installConditionWindows(shell::ModuleRegistries& registries);

} // namespace wj::reports
