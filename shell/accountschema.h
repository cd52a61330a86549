#pragma once

namespace wj::shell {

class ModuleRegistries;

// The shell's own tables (WA_account, grid layouts, print settings) under the
// component "shell" of the account migrators.
void registerShellSchema(ModuleRegistries& registries);

} // namespace wj::shell
