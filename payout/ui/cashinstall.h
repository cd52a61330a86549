#pragma once

namespace wj::shell {
class ModuleRegistries;
class ModuleRun;
class WindowRegistry;
}

namespace wj::payout {

struct CashState;

// Registers the cash list (job 6 of the wait message) and its denomination
// dialog with the main window's registry.
void registerCashHooks(shell::WindowRegistry& registry, shell::ModuleRun& run, CashState& state);

// Installs registerCashHooks for every main window the module makes.
void installCashWindows(shell::ModuleRegistries& registries);

} // namespace wj::payout
