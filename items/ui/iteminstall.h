#pragma once

namespace wj::items {

// Registers the item set-up window with the main window when start-up makes it.
void installItemWindows();

} // namespace wj::items
