#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj {

// Registers every subsystem's tables, seeders, windows and start-up hooks into
// the registries of one module run, and the data questions and the tax rule
// the lower layers reach by registration. Registering twice into one object
// changes nothing.
void registerModule(shell::ModuleRegistries& registries);

} // namespace wj
