#pragma once

#include <string_view>

namespace quenvale {

// The program's own version: the project version of the build.
inline constexpr std::string_view kVersion = QUENVALE_VERSION;

// What --version prints after its first line, as GNU programs do; the
// licence is the one debian/copyright names (GPL-3+).
inline constexpr std::string_view kCopyright =
    "Copyright (C) 2026 the Quenvale developers.\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace quenvale
