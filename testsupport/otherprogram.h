#pragma once

#include <memory>

class QWindow;

namespace wj::test {

// The clerk turns to another program: a window that is none of ours takes the
// focus, and QApplication::activeWindow() is null until it goes. Fails the
// test when some window of ours is still active.
std::unique_ptr<QWindow> turnToAnotherProgram();

} // namespace wj::test
