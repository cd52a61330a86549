#pragma once

#include <memory>

namespace wj::shell {
class ModuleRegistries;
class ModuleRun;
class WindowRegistry;
} // namespace wj::shell

namespace wj::allocation {

struct AllocationSite;

// Registers the allocation command (frmWjFT), whether its detail window is
// loaded, and the month's voucher question of the month-end with the main
// window's registry; the site is kept by the registered hooks.
void registerAllocationHooks(shell::WindowRegistry& registry, std::shared_ptr<AllocationSite> site);

// The site of a module run: its database, login, category, main window and portal services.
std::shared_ptr<AllocationSite> makeAllocationSite(shell::ModuleRun& run);

// Installs the hooks for every main window the module makes.
void installAllocationWindows(shell::ModuleRegistries& registries);

} // namespace wj::allocation
