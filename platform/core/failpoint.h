#pragma once

// Named places where a test build can kill its own process, to show that a
// kill at that moment leaves the data as before or as after. In a build
// without tests WJ_FAILPOINT compiles to nothing.
//
// The environment variable WJ_FAILPOINT, read once, arms one name: "name"
// kills at its first passage, "name@n" at its n-th. The kill is SIGKILL sent
// to the process itself: no destructor, no rollback, no flush runs.
//
// Each subsystem lists its names where it declares them, so that a program
// can print them (--list-failpoints).

#ifdef WJ_BUILD_TESTS
#define WJ_FAILPOINT(name) ::wj::failpoint::reach(name)
#else
#define WJ_FAILPOINT(name) static_cast<void>(0)
#endif

namespace wj::failpoint {

// Kills the process when name is the armed one and this is its armed passage.
void reach(const char* name);

} // namespace wj::failpoint
