#pragma once

#include <string_view>

namespace quenvale {

// The program's own version: the project version of the build.
inline constexpr std::string_view kVersion = QUENVALE_VERSION;

}  // namespace quenvale
