#pragma once

#include <memory>

namespace wj::shell {
class MDIMain;
class ModuleRegistries;
class ModuleRun;
class WindowRegistry;
struct LoginContext;
} // namespace wj::shell

namespace wj::allocation {

struct AllocationSite;

// Registers the allocation command (frmWjFT), whether its detail window is
// loaded, and the month's voucher question of the month-end with the main
// window's registry; the site is kept by the registered hooks.
void registerAllocationHooks(shell::WindowRegistry& registry, std::shared_ptr<AllocationSite> site);

// 制单 and 批制 of the site's detail window: the login's month, date and
// currency, the vouchers shown in the suite's voucher dialog through the
// message service. The login names the operator as it stands at each making;
// the main window, when there is one, parents the dialog and answers the
// month's exchange rate.
void setVoucherMaking(AllocationSite& site, shell::LoginContext& login, shell::MDIMain* main);

// The site of a module run: its database, login, category, main window and portal services.
std::shared_ptr<AllocationSite> makeAllocationSite(shell::ModuleRun& run);

// Installs the hooks for every main window the module makes.
void installAllocationWindows(shell::ModuleRegistries& registries);

} // namespace wj::allocation
