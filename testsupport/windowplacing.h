#pragma once

class QSize;
class QWidget;

namespace wj::test {

// A window as the clerk's screen shows it. On an X server a window manager
// frames, places and sizes a window, and its answer to a size the window asks
// for comes later than the request: these wait for it, so that what a test
// reads is what the screen shows. The X server must have a window manager
// (the x11 tests run under scripts/x11-desktop): without one they fail the test.
// On the offscreen platform a window takes its size at once.

// Shows the window and waits until it is placed: exposed, and the X server
// holding the size the window asks for.
void showPlaced(QWidget& window);
// Waits until a shown window is placed again after a change that may resize
// it (a page opened, a list widened).
void waitPlaced(QWidget& window);
// Asks the window manager for the size, as one that applies a stored or an
// initial geometry does, and waits for its answer: a window manager keeps to
// the window's least and greatest size. Offscreen the window is resized within
// them.
void resizeByWindowManager(QWidget& window, const QSize& size);

} // namespace wj::test
