#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace wj::test {

// The X server the application runs on, through Qt's own connection; null
// on another platform (offscreen).
xcb_connection_t* x11Connection();

// A reply of the X server, freed as libxcb asks.
template<typename T>
using X11Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace wj::test
