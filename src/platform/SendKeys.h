#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace quenvale::platform {

class StopSignal;

// One step of a send-keys text, ready for a backend to inject.
struct KeyStroke {
  enum class Kind : std::uint8_t {
    Tap,      // press and release `key` while `modifiers` are held
    Down,     // press `key` and leave it down
    Up,       // release `key`
    Char,     // type the character `codePoint` as itself, `modifiers` held
    SetLock,  // bring the lock key `key` to `lock`
  };
  enum class LockState : std::uint8_t { On, Off, Toggle };

  Kind kind = Kind::Tap;
  KeyCode key = 0;
  char32_t codePoint = 0;
  Modifiers modifiers = mod::None;
  LockState lock = LockState::Toggle;
  // A Tap or Char is done this often in a row ({TAB 3}); counts are kept, not
  // spelled out, so that a line's strokes never outnumber its bytes.
  int repeat = 1;

  bool operator==(const KeyStroke&) const = default;
};

// Parses the send-keys notation (mode 0): ^ ! + # hold Ctrl, Alt, Shift, Win
// for the next key; {NAME}, {NAME n}, {NAME down}, {NAME up}, {CAPSLOCK on|off|
// toggle} (also NUMLOCK, SCROLLLOCK), the escapes {^} {!} {+} {#} {{} {}},
// {ASC n}; letters and digits as keys (upper-case letters with Shift); any
// other character typed as itself. Names are matched without regard to case;
// an unknown name types nothing. Never throws but for want of memory.
// Time and strokes grow linearly with the text. Once `stop` is requested the
// parse ends early with the strokes so far: callers check it.
std::vector<KeyStroke> ParseSendKeys(std::string_view keys, const StopSignal* stop = nullptr);

// Mode 1: every character typed as itself, no notation.
std::vector<KeyStroke> ParseRawKeys(std::string_view keys, const StopSignal* stop = nullptr);

// Walks the presses that strokes stand for, a repeated stroke once per
// repeat, as they are sent: a repeat is never spelled out in memory.
class Presses {
 public:
  explicit Presses(const std::vector<KeyStroke>& strokes) noexcept : strokes_(strokes) {}
  // Moves to the next press; false after the last.
  bool next() noexcept;
  // The stroke the current press belongs to.
  std::size_t stroke() const noexcept { return stroke_; }
  // Presses so far, the current one included.
  std::uint64_t count() const noexcept { return count_; }

 private:
  const std::vector<KeyStroke>& strokes_;
  std::size_t stroke_ = 0;
  int done_ = 0;
  std::uint64_t count_ = 0;
};

// The key of a {NAME} (case-insensitive), or 0 when there is none.
KeyCode KeyFromSendName(std::string_view name) noexcept;

}  // namespace quenvale::platform
