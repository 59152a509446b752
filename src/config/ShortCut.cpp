/*
 * Converts between the packed ShortCut value, its menu text, and the platform's KeyCombo. Key
 * names are produced and parsed by KeyName and KeyFromName. These check computed ranges (letters,
 * digits, F1 to F24, number-pad digits) before scanning the table of keys with word names.
 * Modifier prefixes are written in kPrefixes order but parsed in any order and case. The hot-key
 * conversions only remap the modifier bits and keep the key's low byte.
 */
#include "config/ShortCut.h"

#include <array>
#include <utility>

#include "model/Text.h"

namespace quenvale::config {
namespace {

namespace vk = platform::vk;

// One entry of the word-name table. Both directions scan it linearly, so a name or key listed
// twice resolves to its first entry.
struct NamedKey {
  platform::KeyCode key;
  std::string_view name;
};

// Keys with a word for a name; letters, digits, F-keys and the number pad's
// digits are computed.
constexpr std::array kNamedKeys = {
    NamedKey{vk::Backspace, "BkSp"},
    NamedKey{vk::Tab, "Tab"},
    NamedKey{vk::Enter, "Enter"},
    NamedKey{vk::Pause, "Pause"},
    NamedKey{vk::CapsLock, "Caps Lock"},
    NamedKey{vk::Escape, "Esc"},
    NamedKey{vk::Space, "Space"},
    NamedKey{vk::PageUp, "PgUp"},
    NamedKey{vk::PageDown, "PgDn"},
    NamedKey{vk::End, "End"},
    NamedKey{vk::Home, "Home"},
    NamedKey{vk::Left, "Left"},
    NamedKey{vk::Up, "Up"},
    NamedKey{vk::Right, "Right"},
    NamedKey{vk::Down, "Down"},
    NamedKey{vk::PrintScreen, "Print Screen"},
    NamedKey{vk::Insert, "Ins"},
    NamedKey{vk::Delete, "Del"},
    NamedKey{vk::Apps, "Application"},
    NamedKey{vk::Multiply, "Num *"},
    NamedKey{vk::Add, "Num +"},
    NamedKey{vk::Subtract, "Num -"},
    NamedKey{vk::Decimal, "Num ."},
    NamedKey{vk::Divide, "Num /"},
    NamedKey{vk::NumLock, "Num Lock"},
    NamedKey{vk::ScrollLock, "Scroll Lock"},
    // The punctuation keys of a US keyboard, named by their unshifted character.
    NamedKey{0xBA, ";"},
    NamedKey{0xBB, "="},
    NamedKey{0xBC, ","},
    NamedKey{0xBD, "-"},
    NamedKey{0xBE, "."},
    NamedKey{0xBF, "/"},
    NamedKey{0xC0, "`"},
    NamedKey{0xDB, "["},
    NamedKey{0xDC, "\\"},
    NamedKey{0xDD, "]"},
    NamedKey{0xDE, "'"},
};

// Indexed by key minus vk::Numpad0, so the names must run from 0 to 9.
constexpr std::array<std::string_view, 10> kNumpadNames = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                                           "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
// KeyName indexes this by key minus vk::F1 over vk::F1 to vk::F24. KeyFromName adds the index back
// to vk::F1.
constexpr std::array<std::string_view, 24> kFunctionNames = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
// A substr of these gives a one-character view with static storage, so KeyName can return it
// without owning a string.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

// In the order they are written.
constexpr std::array<std::pair<ShortCut, std::string_view>, 3> kPrefixes = {
    std::pair{sc::Shift, std::string_view("Shift+")},
    std::pair{sc::Ctrl, std::string_view("Ctrl+")},
    std::pair{sc::Alt, std::string_view("Alt+")},
};

// The prefix test ignores case, so "ctrl+" matches "Ctrl+".
bool StartsWithText(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Only spaces and tabs are trimmed, and only at the ends. "Ctrl + S" keeps its inner blanks,
// matches no prefix, and parses to 0.
std::string_view TrimBlanks(std::string_view s) noexcept {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

platform::KeyCode KeyFromName(std::string_view name) noexcept {
  if (name.size() == 1) {
    const char c = name[0];
    // A lower-case letter maps to its upper-case code, so "s" and "S" are the same key. Letters
    // and digits use their ASCII codes as key codes.
    if (c >= 'a' && c <= 'z') return static_cast<platform::KeyCode>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<platform::KeyCode>(c);
  }
  for (std::size_t i = 0; i < kFunctionNames.size(); ++i) {
    // Example: "f12" matches index 11 and gives vk::F1 + 11.
    if (EqualsIgnoreAsciiCase(name, kFunctionNames[i])) return static_cast<platform::KeyCode>(vk::F1 + i);
  }
  for (std::size_t i = 0; i < kNumpadNames.size(); ++i) {
    if (EqualsIgnoreAsciiCase(name, kNumpadNames[i])) return static_cast<platform::KeyCode>(vk::Numpad0 + i);
  }
  for (const NamedKey& k : kNamedKeys) {
    if (EqualsIgnoreAsciiCase(name, k.name)) return k.key;
  }
  // No name matched. Callers read 0 as no key.
  return 0;
}

}  // namespace

std::string_view KeyName(platform::KeyCode key) noexcept {
  // Example: 'Q' gives kLetters.substr(16, 1), which is "Q".
  if (key >= 'A' && key <= 'Z') return kLetters.substr(key - 'A', 1);
  if (key >= '0' && key <= '9') return kDigits.substr(key - '0', 1);
  if (key >= vk::F1 && key <= vk::F24) return kFunctionNames[key - vk::F1];
  // The number-pad digits are the ten codes starting at vk::Numpad0.
  if (key >= vk::Numpad0 && key < vk::Numpad0 + 10) return kNumpadNames[key - vk::Numpad0];
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key) return k.name;
  }
  return {};
}

std::string ShortCutToText(ShortCut shortCut) {
  // Only the low byte names the key. The modifier bits play no part in the name.
  const std::string_view name = KeyName(shortCut & sc::KeyMask);
  // A key with no name gives empty text even when modifiers are set, so no lone "Ctrl+" is ever
  // produced.
  if (name.empty()) return {};
  std::string text;
  for (const auto& [flag, prefix] : kPrefixes) {
    if (shortCut & flag) text += prefix;
  }
  text += name;
  return text;
}

ShortCut TextToShortCut(std::string_view text) {
  text = TrimBlanks(text);
  ShortCut modifiers = 0;
  // Full passes over the prefixes repeat until one pass strips nothing, so any order parses.
  // Example: "Alt+Shift+F4" loses "Alt+" in the first pass and "Shift+" in the second, leaving
  // "F4". A repeated prefix just sets the same bit again.
  for (bool found = true; found;) {
    found = false;
    for (const auto& [flag, prefix] : kPrefixes) {
      // "Ctrl++" would leave no key; a lone prefix is no shortcut.
      if (StartsWithText(text, prefix) && text.size() > prefix.size()) {
        modifiers |= flag;
        text.remove_prefix(prefix.size());
        found = true;
      }
    }
  }
  const platform::KeyCode key = KeyFromName(text);
  // Example: "Ctrl+" alone keeps its text because it is not longer than the prefix, finds no key,
  // and gives 0.
  return key == 0 ? ShortCut{0} : MakeShortCut(key, modifiers);
}

platform::KeyCombo ShortCutToHotKey(ShortCut shortCut) noexcept {
  platform::KeyCombo combo;
  // The key is the low byte. Each shortcut modifier bit is mapped to its platform flag on its own.
  combo.key = static_cast<platform::KeyCode>(shortCut & sc::KeyMask);
  if (shortCut & sc::Shift) combo.modifiers |= platform::mod::Shift;
  if (shortCut & sc::Alt) combo.modifiers |= platform::mod::Alt;
  if (shortCut & sc::Ctrl) combo.modifiers |= platform::mod::Control;
  return combo;
}

ShortCut HotKeyToShortCut(platform::KeyCombo combo) noexcept {
  ShortCut modifiers = 0;
  if (combo.modifiers & platform::mod::Shift) modifiers |= sc::Shift;
  if (combo.modifiers & platform::mod::Alt) modifiers |= sc::Alt;
  if (combo.modifiers & platform::mod::Control) modifiers |= sc::Ctrl;
  // MakeShortCut keeps only the low byte of combo.key, so the high bits of a larger code are
  // dropped.
  return MakeShortCut(combo.key, modifiers);
}

}  // namespace quenvale::config
