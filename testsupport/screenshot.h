#pragma once

#include <QString>

class QWidget;

namespace wj::test {

// Saves a window's picture as <name>.png when WJ_SCREENSHOTS names a folder, so
// that a window's look can be checked by eye after an offscreen run; otherwise
// it does nothing, and a normal run writes no picture anywhere. One folder takes
// the pictures of every test program, so a name says which window and state it
// shows. A picture that cannot be saved fails the test.
void screenshot(QWidget& window, const QString& name);

} // namespace wj::test
