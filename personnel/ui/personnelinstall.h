#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::personnel {

// Registers the personnel list with the main window when it is ready.
void installPersonnelWindows(shell::ModuleRegistries& registries);

} // namespace wj::personnel
