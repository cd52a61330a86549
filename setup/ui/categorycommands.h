#pragma once

#include "setup/categorycommands.h"

namespace wj::shell {
class ModuleRegistries;
class ModuleRun;
}

namespace wj::setup {

// Puts the six category commands into the registry as the main window's menu
// runs them: a refusal is said through the environment's notifier. commands and
// env must outlive the registry's use.
void registerCommandHooks(shell::WindowRegistry& registry, CategoryCommands& commands, const CategoryEnv& env);

// Registers with the run's main window the six commands, the change of
// business date and the accounting calendar; once per main window.
void registerCategoryCommands(shell::ModuleRun& run);

// Puts the account set-up wizard into start-up and has every start-up and
// re-login register the commands above before it shows its first window.
// Wraps the chooser and the single category's hook that are in place, so it
// comes after the category windows are installed.
void installCategoryCommands(shell::ModuleRegistries& registries);

} // namespace wj::setup
