#pragma once

namespace wj::shell {
class ModuleRegistries;
class ModuleRun;
class WindowRegistry;
} // namespace wj::shell

namespace wj::payroll {

// Registers the payroll-change window (job 4 of the wait message) and its
// menu-state hook with the main window when start-up makes it.
void installPayrollWindows(shell::ModuleRegistries& registries);

// The month's gate for the menu commands: MonthVouched (the allocation, the
// month-end, the bank file) and CheckCalcDone (the commands that only warn),
// on the open category's business month; and CategoryOpened, which puts the
// gate's word in the main window's status bar when it refuses the month.
void registerMonthGuards(shell::WindowRegistry& registry, shell::ModuleRun& run);

} // namespace wj::payroll
