/*
 * Returns newly built registries, filled by registerAccountModules, by value on each call.
 */
#include "testsupport/accountregistries.h"

#include "wj/accountmodules.h"

namespace wj::test {

shell::ModuleRegistries accountRegistries()
{
    shell::ModuleRegistries registries;
    registerAccountModules(registries);
    return registries;
}

} // namespace wj::test
