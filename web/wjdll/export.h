#pragma once

// The project builds with hidden visibility; what the host and the tests call is exported by name.
#define WJDLL_EXPORT __attribute__((visibility("default")))
