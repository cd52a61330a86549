#pragma once

#include "shell/moduleregistries.h"

namespace wj::test {

// The registries of a module run below its windows, filled as the module's
// start-up fills them: every subsystem's tables, category seeders and option-item
// hooks. Each test takes its own, so nothing one registers reaches the next.
shell::ModuleRegistries accountRegistries();

} // namespace wj::test
