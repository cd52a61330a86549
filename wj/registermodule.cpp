#include "wj/registermodule.h"

#include "shell/accountschema.h"

#include <utility>

namespace wj {

void registerModule()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    shell::registerShellSchema();
}

} // namespace wj
