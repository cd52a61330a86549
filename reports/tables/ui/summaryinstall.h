#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::reports {

// Registers the department and person-category summary window and the
// department summary's department chooser on the payroll-table opener's hooks
// when start-up makes the main window.
void installSummaryWindows(shell::ModuleRegistries& registries);

} // namespace wj::reports
