#pragma once

#include <cstdint>

namespace quenvale::platform {

// Key codes. The values are the virtual-key numbers that shortcut texts and a
// future Windows backend use; letters and digits are their upper-case ASCII codes.
using KeyCode = std::uint16_t;

namespace vk {
inline constexpr KeyCode Backspace = 0x08, Tab = 0x09, Clear = 0x0C, Enter = 0x0D, Shift = 0x10, Control = 0x11,
                         Alt = 0x12, Pause = 0x13, CapsLock = 0x14, Escape = 0x1B, Space = 0x20, PageUp = 0x21,
                         PageDown = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
                         PrintScreen = 0x2C, Insert = 0x2D, Delete = 0x2E, Key0 = 0x30, KeyA = 0x41, LWin = 0x5B,
                         RWin = 0x5C, Apps = 0x5D, Sleep = 0x5F, Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B,
                         Separator = 0x6C, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F, F1 = 0x70, F24 = 0x87,
                         NumLock = 0x90, ScrollLock = 0x91, LShift = 0xA0, RShift = 0xA1, LControl = 0xA2,
                         RControl = 0xA3, LAlt = 0xA4, RAlt = 0xA5, BrowserBack = 0xA6, BrowserForward = 0xA7,
                         BrowserRefresh = 0xA8, BrowserStop = 0xA9, BrowserSearch = 0xAA, BrowserFavorites = 0xAB,
                         BrowserHome = 0xAC, VolumeMute = 0xAD, VolumeDown = 0xAE, VolumeUp = 0xAF,
                         MediaNext = 0xB0, MediaPrev = 0xB1, MediaStop = 0xB2, MediaPlayPause = 0xB3,
                         LaunchMail = 0xB4, LaunchMedia = 0xB5, LaunchApp1 = 0xB6, LaunchApp2 = 0xB7;
}  // namespace vk

// Modifier flags, as hot-key registration takes them.
using Modifiers = std::uint8_t;
namespace mod {
inline constexpr Modifiers None = 0, Alt = 1, Control = 2, Shift = 4, Win = 8;
}

// A key with the modifiers held with it (a hot key).
struct KeyCombo {
  KeyCode key = 0;
  Modifiers modifiers = mod::None;
  bool valid() const noexcept { return key != 0; }
  bool operator==(const KeyCombo&) const = default;
};

}  // namespace quenvale::platform
