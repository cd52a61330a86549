#pragma once

namespace wj {

// Registers every subsystem's tables, windows and start-up hooks with the
// lower layers that reach them by registration. Called once per load.
void registerModule();

} // namespace wj
