#pragma once

// A property a fuzz target checks: on failure, say which and stop so that
// libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

#define Require(condition) ::quenvale::fuzz::RequireAt((condition), __FILE__, __LINE__)

namespace quenvale::fuzz {

inline void RequireAt(bool condition, const char* file, int line) {
  if (!condition) {
    std::fprintf(stderr, "property failed at %s:%d\n", file, line);
    std::abort();
  }
}

}  // namespace quenvale::fuzz
