#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj {

// What every subsystem registers below the windows: the tables of the account
// database in the order of the subsystems, the seeders of a new category and
// the option-item hooks. The module's start-up and the tests that need an
// account as the module makes it call this one function.
void registerAccountModules(shell::ModuleRegistries& registries);

} // namespace wj
