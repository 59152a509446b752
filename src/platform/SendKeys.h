#pragma once

#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace quenvale::platform {

// One step of a send-keys text, ready for a backend to inject.
struct KeyStroke {
  enum class Kind {
    Tap,      // press and release `key` while `modifiers` are held
    Down,     // press `key` and leave it down
    Up,       // release `key`
    Char,     // type the character `codePoint` as itself, `modifiers` held
    SetLock,  // bring the lock key `key` to `lock`
  };
  enum class LockState { On, Off, Toggle };

  Kind kind = Kind::Tap;
  KeyCode key = 0;
  char32_t codePoint = 0;
  Modifiers modifiers = mod::None;
  LockState lock = LockState::Toggle;

  bool operator==(const KeyStroke&) const = default;
};

// Parses the send-keys notation (mode 0): ^ ! + # hold Ctrl, Alt, Shift, Win
// for the next key; {NAME}, {NAME n}, {NAME down}, {NAME up}, {CAPSLOCK on|off|
// toggle} (also NUMLOCK, SCROLLLOCK), the escapes {^} {!} {+} {#} {{} {}},
// {ASC n}; letters and digits as keys (upper-case letters with Shift); any
// other character typed as itself. Names are matched without regard to case;
// an unknown name types nothing. Never throws.
std::vector<KeyStroke> ParseSendKeys(std::string_view keys);

// Mode 1: every character typed as itself, no notation.
std::vector<KeyStroke> ParseRawKeys(std::string_view keys);

// The key of a {NAME} (case-insensitive), or 0 when there is none.
KeyCode KeyFromSendName(std::string_view name) noexcept;

}  // namespace quenvale::platform
