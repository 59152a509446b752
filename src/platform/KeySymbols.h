#pragma once

#include <cstdint>

#include "platform/Keys.h"

namespace quenvale::platform {

// The key symbol (X11 and xkbcommon share the values) a key code stands for;
// 0 when none.
std::uint32_t KeysymOfKey(KeyCode key) noexcept;
// The key symbol that types a character; 0 when none.
std::uint32_t KeysymOfChar(char32_t codePoint) noexcept;

}  // namespace quenvale::platform
