#pragma once

namespace wj::personnel {

// Registers the personnel list with the main window when it is ready.
void installPersonnelWindows();

} // namespace wj::personnel
