#pragma once

namespace wj::shell {
class ModuleRegistries;
class ModuleRun;
}

namespace wj::setup {

struct CategoryEnv;

// Wires the category set-up into the module before start-up: its tables into the
// account schema, the start-up's chooser and the single category's
// departments. The main window's hooks follow with the run's environment.
void installCategoryWindows(shell::ModuleRegistries& registries);

// The category environment of a run, made once per main window and kept with
// it; making it registers the main window's department dialog and month checks.
CategoryEnv& categoryEnv(shell::ModuleRun& run);

} // namespace wj::setup
