#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::payroll {

// Registers the payroll-change window (job 4 of the wait message) and its
// menu-state hook with the main window when start-up makes it.
void installPayrollWindows(shell::ModuleRegistries& registries);

} // namespace wj::payroll
