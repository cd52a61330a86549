#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::reports {

// Registers the analyses' windows with the main window when start-up makes it:
// the analysis table window on the dispatcher's hook.
void installAnalysisWindows(shell::ModuleRegistries& registries);

} // namespace wj::reports
