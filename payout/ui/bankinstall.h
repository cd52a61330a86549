#pragma once

namespace wj::shell {
class ModuleRegistries;
class ModuleRun;
class WindowRegistry;
}

namespace wj::payout {

// Registers the bank pay-out window and its format dialog with the main window's registry.
void registerBankHooks(shell::WindowRegistry& registry, shell::ModuleRun& run);

// Installs registerBankHooks for every main window the module makes.
void installBankWindows(shell::ModuleRegistries& registries);

} // namespace wj::payout
