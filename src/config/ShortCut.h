#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Keys.h"

namespace quenvale::config {

// A menu shortcut as the settings store it: the virtual-key code in the low
// byte and the modifier bits above it. 0 is no shortcut.
using ShortCut = std::uint16_t;

namespace sc {
inline constexpr ShortCut Shift = 0x2000, Ctrl = 0x4000, Alt = 0x8000;
inline constexpr ShortCut KeyMask = 0x00FF;
}  // namespace sc

constexpr ShortCut MakeShortCut(platform::KeyCode key, ShortCut modifiers = 0) noexcept {
  return static_cast<ShortCut>((key & sc::KeyMask) | modifiers);
}

// "Shift+Ctrl+Alt+" (those present, in that order) and the key's name, as
// menus show shortcuts: "F4", "Ctrl+S", "Shift+PgUp", "Num 5". Empty for 0
// and for a key that has no name.
std::string ShortCutToText(ShortCut shortCut);

// The reverse of ShortCutToText. Names and prefixes are matched without
// regard to case, prefixes in any order. 0 for an empty or unknown text.
ShortCut TextToShortCut(std::string_view text);

// The key part and the hot-key modifier flags (Shift 4, Alt 1, Ctrl 2).
platform::KeyCombo ShortCutToHotKey(ShortCut shortCut) noexcept;
ShortCut HotKeyToShortCut(platform::KeyCombo combo) noexcept;

// The shortcut name of a key alone ("Enter", "A", "F12"); empty when none.
std::string_view KeyName(platform::KeyCode key) noexcept;

}  // namespace quenvale::config
