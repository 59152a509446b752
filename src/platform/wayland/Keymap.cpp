#include "platform/wayland/Keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>

#include "model/Error.h"
#include "model/Utf8.h"
#include "platform/KeySymbols.h"

namespace quenvale::platform::wayland {
namespace {

constexpr std::uint32_t kLastCode = 255;  // what X clients under XWayland can take

struct FixedKey {
  std::uint32_t code;
  Keysym sym;
  const char* modifier;  // its modifier_map, or nullptr
};
constexpr std::array<FixedKey, 7> kFixed = {{
    {fixed::Control, XKB_KEY_Control_L, "Control"},
    {fixed::Shift, XKB_KEY_Shift_L, "Shift"},
    {fixed::Alt, XKB_KEY_Alt_L, "Mod1"},
    {fixed::CapsLock, XKB_KEY_Caps_Lock, "Lock"},
    {fixed::NumLock, XKB_KEY_Num_Lock, "Mod2"},
    {fixed::ScrollLock, XKB_KEY_Scroll_Lock, nullptr},
    {fixed::Super, XKB_KEY_Super_L, "Mod4"},
}};

bool IsFixedCode(std::uint32_t code) {
  for (const auto& f : kFixed) {
    if (f.code == code) return true;
  }
  return false;
}

std::string SymName(Keysym sym) {
  char name[64];
  if (xkb_keysym_get_name(sym, name, sizeof name) <= 0) std::snprintf(name, sizeof name, "0x%08x", sym);
  return name;
}

// A symbol's other case, when the pair maps both ways.
std::optional<std::array<Keysym, 2>> CasePair(Keysym sym) {
  const Keysym lower = xkb_keysym_to_lower(sym);
  const Keysym upper = xkb_keysym_to_upper(sym);
  if (lower == upper || xkb_keysym_to_upper(lower) != upper || xkb_keysym_to_lower(upper) != lower) return std::nullopt;
  return std::array<Keysym, 2>{lower, upper};
}

std::string CannotType(const KeyStroke& stroke) {
  if (stroke.kind == KeyStroke::Kind::Char) {
    std::string text;
    utf8::Append(text, stroke.codePoint);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(stroke.codePoint));
    return "Cannot type \"" + text + "\" (" + code + "): it has no key symbol";
  }
  return "Cannot press the key " + std::to_string(stroke.key) + ": it has no key symbol";
}

}  // namespace

SendKeymap::SendKeymap() {
  for (const auto& f : kFixed) places_[f.sym] = {f.code, false};
}

std::uint32_t SendKeymap::nextFree() {
  while (next_ <= kLastCode && IsFixedCode(next_)) ++next_;
  return next_ <= kLastCode ? next_++ : 0;
}

bool SendKeymap::add(Keysym sym) {
  if (places_.count(sym)) return true;
  const std::uint32_t code = nextFree();
  if (code == 0) return false;
  if (const auto pair = CasePair(sym)) {
    keys_[code] = *pair;
    places_[(*pair)[0]] = {code, false};
    places_[(*pair)[1]] = {code, true};
  } else {
    keys_[code] = {sym, 0};
    places_[sym] = {code, false};
  }
  return true;
}

std::optional<KeyPlace> SendKeymap::find(Keysym sym) const {
  if (auto it = places_.find(sym); it != places_.end()) return it->second;
  return std::nullopt;
}

std::string SendKeymap::text() const {
  std::string keycodes, symbols;
  auto key = [&](std::uint32_t code, const std::string& syms) {
    keycodes += "  <K" + std::to_string(code) + "> = " + std::to_string(code) + ";\n";
    symbols += "  key <K" + std::to_string(code) + "> { [ " + syms + " ] };\n";
  };
  for (const auto& f : kFixed) {
    key(f.code, SymName(f.sym));
    if (f.modifier != nullptr) symbols += std::string("  modifier_map ") + f.modifier + " { <K" + std::to_string(f.code) + "> };\n";
  }
  for (const auto& [code, syms] : keys_) key(code, SymName(syms[0]) + (syms[1] != 0 ? ", " + SymName(syms[1]) : ""));
  const std::string name = std::string("\"") + kKeymapName + "\"";
  return "xkb_keymap {\n"
         "xkb_keycodes " + name + " {\n  minimum = 8;\n  maximum = 255;\n" + keycodes + "};\n"
         "xkb_types " + name + " { include \"complete\" };\n"
         "xkb_compatibility " + name + " { include \"complete\" };\n"
         "xkb_symbols " + name + " {\n" + symbols + "};\n"
         "};\n";
}

KeymapPlan PlanKeymaps(const std::vector<KeyStroke>& strokes) {
  KeymapPlan plan;
  plan.keymaps.emplace_back();
  plan.steps.resize(strokes.size());
  // Every symbol first, so a stretch that starts a new keymap knows it is needed.
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const KeyStroke& s = strokes[i];
    const Keysym sym = s.kind == KeyStroke::Kind::Char ? KeysymOfChar(s.codePoint) : KeysymOfKey(s.key);
    if (sym == 0) throw Error(CannotType(s));
    if (!plan.keymaps.back().add(sym)) {
      plan.keymaps.emplace_back();
      plan.keymaps.back().add(sym);
    }
    plan.steps[i] = {plan.keymaps.size() - 1, *plan.keymaps.back().find(sym)};
  }
  return plan;
}

}  // namespace quenvale::platform::wayland
