#pragma once

#include <QString>

class QWidget;

namespace wj::test {

// Saves a window's picture as <name>.png when WJ_SCREENSHOTS names a folder, so
// that a window's look can be checked by eye after an offscreen run.
void screenshot(QWidget& window, const QString& name);

} // namespace wj::test
