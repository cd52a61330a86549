#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::items {

// Registers the item set-up window with the main window when start-up makes it.
void installItemWindows(shell::ModuleRegistries& registries);

} // namespace wj::items
