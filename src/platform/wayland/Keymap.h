#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/SendKeys.h"

namespace quenvale::platform::wayland {

using Keysym = std::uint32_t;

// The modifier and lock keys sit on the same X key codes (evdev + 8) in every
// keymap this program uploads, as on a PC keyboard, so that a key held down
// across Sends stays the same key whatever the keymap.
namespace fixed {
inline constexpr std::uint32_t Control = 37, Shift = 50, Alt = 64, CapsLock = 66, NumLock = 77, ScrollLock = 78,
                               Super = 133;
}

// Where a symbol is in one of our keymaps: its key and whether Shift gives it.
struct KeyPlace {
  std::uint32_t code = 0;
  bool shift = false;
  bool operator==(const KeyPlace&) const = default;
};

// A keymap holding exactly the symbols a stretch of a Send needs, each on a
// key of its own (a letter and its other case share one), beside the fixed
// modifier keys.
class SendKeymap {
 public:
  SendKeymap();
  // False when no key is left for it.
  bool add(Keysym sym);
  std::optional<KeyPlace> find(Keysym sym) const;
  // The keymap in the xkb text format, named kKeymapName.
  std::string text() const;

  static constexpr const char* kKeymapName = "quenvale-send";

 private:
  std::uint32_t nextFree();
  std::map<std::uint32_t, std::array<Keysym, 2>> keys_;
  std::unordered_map<Keysym, KeyPlace> places_;
  std::uint32_t next_ = 9;
};

// The keymaps a Send needs, in order, and for each stroke the keymap it is
// typed with and the key it is typed on.
struct KeymapPlan {
  struct Step {
    std::size_t keymap = 0;
    KeyPlace place;
  };
  std::vector<SendKeymap> keymaps;
  std::vector<Step> steps;
};

// Throws Error, naming the character or key, when a stroke has no symbol.
KeymapPlan PlanKeymaps(const std::vector<KeyStroke>& strokes);

}  // namespace quenvale::platform::wayland
