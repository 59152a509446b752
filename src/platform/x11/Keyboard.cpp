#include "platform/x11/Keyboard.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <thread>

#include "platform/StopSignal.h"

namespace quenvale::platform::x11 {
namespace {

using std::chrono::milliseconds;

struct KeyMapping {
  platform::KeyCode key;
  KeySym sym;
};

constexpr std::array kKeyMappings = {
    KeyMapping{vk::Backspace, XK_BackSpace},
    KeyMapping{vk::Tab, XK_Tab},
    KeyMapping{vk::Clear, XK_Clear},
    KeyMapping{vk::Enter, XK_Return},
    KeyMapping{vk::Shift, XK_Shift_L},
    KeyMapping{vk::Control, XK_Control_L},
    KeyMapping{vk::Alt, XK_Alt_L},
    KeyMapping{vk::Pause, XK_Pause},
    KeyMapping{vk::CapsLock, XK_Caps_Lock},
    KeyMapping{vk::Escape, XK_Escape},
    KeyMapping{vk::Space, XK_space},
    KeyMapping{vk::PageUp, XK_Prior},
    KeyMapping{vk::PageDown, XK_Next},
    KeyMapping{vk::End, XK_End},
    KeyMapping{vk::Home, XK_Home},
    KeyMapping{vk::Left, XK_Left},
    KeyMapping{vk::Up, XK_Up},
    KeyMapping{vk::Right, XK_Right},
    KeyMapping{vk::Down, XK_Down},
    KeyMapping{vk::PrintScreen, XK_Print},
    KeyMapping{vk::Insert, XK_Insert},
    KeyMapping{vk::Delete, XK_Delete},
    KeyMapping{vk::LWin, XK_Super_L},
    KeyMapping{vk::RWin, XK_Super_R},
    KeyMapping{vk::Apps, XK_Menu},
    KeyMapping{vk::Sleep, XF86XK_Sleep},
    KeyMapping{vk::Multiply, XK_KP_Multiply},
    KeyMapping{vk::Add, XK_KP_Add},
    KeyMapping{vk::Separator, XK_KP_Separator},
    KeyMapping{vk::Subtract, XK_KP_Subtract},
    KeyMapping{vk::Decimal, XK_KP_Decimal},
    KeyMapping{vk::Divide, XK_KP_Divide},
    KeyMapping{vk::NumLock, XK_Num_Lock},
    KeyMapping{vk::ScrollLock, XK_Scroll_Lock},
    KeyMapping{vk::LShift, XK_Shift_L},
    KeyMapping{vk::RShift, XK_Shift_R},
    KeyMapping{vk::LControl, XK_Control_L},
    KeyMapping{vk::RControl, XK_Control_R},
    KeyMapping{vk::LAlt, XK_Alt_L},
    KeyMapping{vk::RAlt, XK_Alt_R},
    KeyMapping{vk::BrowserBack, XF86XK_Back},
    KeyMapping{vk::BrowserForward, XF86XK_Forward},
    KeyMapping{vk::BrowserRefresh, XF86XK_Refresh},
    KeyMapping{vk::BrowserStop, XF86XK_Stop},
    KeyMapping{vk::BrowserSearch, XF86XK_Search},
    KeyMapping{vk::BrowserFavorites, XF86XK_Favorites},
    KeyMapping{vk::BrowserHome, XF86XK_HomePage},
    KeyMapping{vk::VolumeMute, XF86XK_AudioMute},
    KeyMapping{vk::VolumeDown, XF86XK_AudioLowerVolume},
    KeyMapping{vk::VolumeUp, XF86XK_AudioRaiseVolume},
    KeyMapping{vk::MediaNext, XF86XK_AudioNext},
    KeyMapping{vk::MediaPrev, XF86XK_AudioPrev},
    KeyMapping{vk::MediaStop, XF86XK_AudioStop},
    KeyMapping{vk::MediaPlayPause, XF86XK_AudioPlay},
    KeyMapping{vk::LaunchMail, XF86XK_Mail},
    KeyMapping{vk::LaunchMedia, XF86XK_AudioMedia},
    KeyMapping{vk::LaunchApp1, XF86XK_MyComputer},
    KeyMapping{vk::LaunchApp2, XF86XK_Calculator},
};

// Spare keys reused within one typing run only once the client has had this
// long to read the keys typed with them.
constexpr milliseconds kReuseAge{50};
constexpr milliseconds kReuseWait{100};

void Event(Display* d, ::KeyCode code, bool down) {
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  XSync(d, False);
}

const char* LockIndicatorName(platform::KeyCode key) {
  switch (key) {
    case vk::CapsLock: return "Caps Lock";
    case vk::NumLock: return "Num Lock";
    case vk::ScrollLock: return "Scroll Lock";
    default: return nullptr;
  }
}

}  // namespace

KeySym KeysymOfKey(platform::KeyCode key) noexcept {
  if (key >= '0' && key <= '9') return key;
  if (key >= 'A' && key <= 'Z') return key - 'A' + XK_a;
  if (key >= vk::Numpad0 && key <= vk::Numpad0 + 9) return XK_KP_0 + (key - vk::Numpad0);
  if (key >= vk::F1 && key <= vk::F24) return XK_F1 + (key - vk::F1);
  for (const auto& m : kKeyMappings) {
    if (m.key == key) return m.sym;
  }
  return NoSymbol;
}

KeySym KeysymOfChar(char32_t cp) noexcept {
  switch (cp) {
    case U'\b': return XK_BackSpace;
    case U'\t': return XK_Tab;
    case U'\n':
    case U'\r': return XK_Return;
    case 0x1B: return XK_Escape;
    case 0x7F: return XK_Delete;
    default: break;
  }
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  if (cp < 0x20 || cp > 0x10FFFF) return NoSymbol;
  return 0x01000000 | cp;
}

// --- HeldInput ---

void HeldInput::press(Display* d, ::KeyCode key) {
  {
    std::lock_guard lock(mutex_);
    keys_.insert(key);
  }
  Event(d, key, true);
}

void HeldInput::release(Display* d, ::KeyCode key) {
  Event(d, key, false);
  std::lock_guard lock(mutex_);
  keys_.erase(key);
}

void HeldInput::pressButton(Display* d, unsigned button) {
  {
    std::lock_guard lock(mutex_);
    buttons_.insert(button);
  }
  XTestFakeButtonEvent(d, button, True, CurrentTime);
  XSync(d, False);
}

void HeldInput::releaseButton(Display* d, unsigned button) {
  XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
  std::lock_guard lock(mutex_);
  buttons_.erase(button);
}

bool HeldInput::holds(::KeyCode key) {
  std::lock_guard lock(mutex_);
  return keys_.count(key) != 0;
}

void HeldInput::releaseAll(Display* d) {
  std::set<::KeyCode> keys;
  std::set<unsigned> buttons;
  {
    std::lock_guard lock(mutex_);
    keys.swap(keys_);
    buttons.swap(buttons_);
  }
  for (auto key : keys) XTestFakeKeyEvent(d, key, False, CurrentTime);
  for (auto button : buttons) XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
}

// --- SpareKeys ---

void SpareKeys::initialise(Display* d) {
  if (initialised_) return;
  initialised_ = true;
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(d, &minCode, &maxCode);
  KeySym* syms = XGetKeyboardMapping(d, static_cast<::KeyCode>(minCode), maxCode - minCode + 1, &perKeycode_);
  if (syms == nullptr) return;
  for (int code = minCode; code <= maxCode; ++code) {
    const KeySym* row = syms + (code - minCode) * perKeycode_;
    if (std::all_of(row, row + perKeycode_, [](KeySym s) { return s == NoSymbol; })) {
      slots_.push_back({static_cast<::KeyCode>(code), NoSymbol, {}});
    }
  }
  XFree(syms);
}

void SpareKeys::apply(Display* d, const std::vector<Slot*>& changed) {
  if (changed.empty()) return;
  std::vector<Slot*> sorted = changed;
  std::sort(sorted.begin(), sorted.end(), [](Slot* a, Slot* b) { return a->code < b->code; });
  // Contiguous keys change in one request, so clients get one notification for them.
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && sorted[j]->code == sorted[j - 1]->code + 1) ++j;
    std::vector<KeySym> syms((j - i) * static_cast<std::size_t>(perKeycode_), NoSymbol);
    for (std::size_t k = i; k < j; ++k) {
      KeySym* row = syms.data() + (k - i) * static_cast<std::size_t>(perKeycode_);
      row[0] = sorted[k]->sym;
      if (perKeycode_ > 1) row[1] = sorted[k]->sym;
    }
    XChangeKeyboardMapping(d, sorted[i]->code, perKeycode_, syms.data(), static_cast<int>(j - i));
    i = j;
  }
  XSync(d, False);
}

std::map<KeySym, ::KeyCode> SpareKeys::bind(Display* d, const std::vector<KeySym>& keysyms) {
  std::lock_guard lock(mutex_);
  initialise(d);
  const auto now = std::chrono::steady_clock::now();
  std::map<KeySym, ::KeyCode> bound;
  std::vector<Slot*> changed;
  const std::set<KeySym> wanted(keysyms.begin(), keysyms.end());
  for (KeySym sym : keysyms) {
    if (bound.count(sym)) continue;
    auto same = std::find_if(slots_.begin(), slots_.end(), [sym](const Slot& s) { return s.sym == sym; });
    if (same != slots_.end()) {
      same->lastUse = now;
      bound[sym] = same->code;
      continue;
    }
    Slot* pick = nullptr;
    for (auto& slot : slots_) {
      if (slot.sym == NoSymbol) {
        pick = &slot;
        break;
      }
      if (wanted.count(slot.sym) || now - slot.lastUse < kReuseAge) continue;
      if (pick == nullptr || slot.lastUse < pick->lastUse) pick = &slot;
    }
    if (pick == nullptr) continue;
    pick->sym = sym;
    pick->lastUse = now;
    changed.push_back(pick);
    bound[sym] = pick->code;
  }
  apply(d, changed);
  return bound;
}

std::vector<::KeyCode> SpareKeys::codes(Display* d) {
  std::lock_guard lock(mutex_);
  initialise(d);
  std::vector<::KeyCode> out;
  for (const auto& slot : slots_) out.push_back(slot.code);
  return out;
}

void SpareKeys::begin() {
  std::lock_guard lock(mutex_);
  ++busy_;
}

void SpareKeys::done() {
  std::lock_guard lock(mutex_);
  --busy_;
  const auto now = std::chrono::steady_clock::now();
  for (auto& slot : slots_) {
    if (slot.sym != NoSymbol) slot.lastUse = now;
  }
}

bool SpareKeys::restoreIdle(Display* d, milliseconds idle) {
  std::lock_guard lock(mutex_);
  if (busy_ > 0) return true;
  const auto now = std::chrono::steady_clock::now();
  std::vector<Slot*> changed;
  bool remaining = false;
  for (auto& slot : slots_) {
    if (slot.sym == NoSymbol) continue;
    if (now - slot.lastUse >= idle) {
      slot.sym = NoSymbol;
      changed.push_back(&slot);
    } else {
      remaining = true;
    }
  }
  apply(d, changed);
  return remaining;
}

// --- Typist ---

Typist::Typist(Connection& c, HeldInput& held, SpareKeys& spares)
    : c_(c), d_(c.display()), held_(held), spares_(spares) {}

void Typist::loadKeymap() {
  XDisplayKeycodes(d_, &minKeycode_, &maxKeycode_);
  KeySym* syms =
      XGetKeyboardMapping(d_, static_cast<::KeyCode>(minKeycode_), maxKeycode_ - minKeycode_ + 1, &perKeycode_);
  keymap_.clear();
  if (syms != nullptr) {
    keymap_.assign(syms, syms + (maxKeycode_ - minKeycode_ + 1) * perKeycode_);
    XFree(syms);
  }
  // Keys lent out earlier are not part of the keyboard: they go through the lending.
  for (::KeyCode code : spares_.codes(d_)) {
    if (code < minKeycode_ || code > maxKeycode_ || perKeycode_ <= 0) continue;
    const auto row = static_cast<std::size_t>((code - minKeycode_) * perKeycode_);
    std::fill_n(keymap_.begin() + static_cast<std::ptrdiff_t>(row), perKeycode_, NoSymbol);
  }
  cache_.clear();
  lent_.clear();
}

std::optional<Typist::Hit> Typist::find(KeySym sym) {
  if (sym == NoSymbol) return std::nullopt;
  if (auto it = cache_.find(sym); it != cache_.end()) return it->second;
  const int rows = perKeycode_ > 0 ? static_cast<int>(keymap_.size()) / perKeycode_ : 0;
  for (int level = 0; level < std::min(perKeycode_, 2); ++level) {
    for (int row = 0; row < rows; ++row) {
      if (keymap_[static_cast<std::size_t>(row * perKeycode_ + level)] == sym) {
        Hit hit{static_cast<::KeyCode>(minKeycode_ + row), level == 1};
        // A key whose first level is empty types its second one without Shift.
        if (level == 1 && keymap_[static_cast<std::size_t>(row * perKeycode_)] == NoSymbol) hit.shift = false;
        cache_[sym] = hit;
        return hit;
      }
    }
  }
  return std::nullopt;
}

std::optional<Typist::Hit> Typist::resolve(KeySym sym, const std::vector<KeyStroke>& strokes, std::size_t from) {
  if (sym == NoSymbol) return std::nullopt;
  if (auto hit = find(sym)) return hit;
  if (auto it = lent_.find(sym); it != lent_.end()) return Hit{it->second, false};
  // Lend keys for this symbol and the missing ones that follow, in one go.
  std::vector<KeySym> wanted{sym};
  for (std::size_t i = from + 1; i < strokes.size() && wanted.size() < 256; ++i) {
    const auto& s = strokes[i];
    const KeySym next = s.kind == KeyStroke::Kind::Char ? KeysymOfChar(s.codePoint) : KeysymOfKey(s.key);
    if (next != NoSymbol && !find(next) && std::find(wanted.begin(), wanted.end(), next) == wanted.end()) {
      wanted.push_back(next);
    }
  }
  lent_ = spares_.bind(d_, wanted);
  if (!lent_.count(sym)) {
    // Every spare key is taken by symbols typed a moment ago: give the client time to read them.
    std::this_thread::sleep_for(kReuseWait);
    lent_ = spares_.bind(d_, wanted);
  }
  if (auto it = lent_.find(sym); it != lent_.end()) return Hit{it->second, false};
  return std::nullopt;
}

void Typist::pressModifiers(Modifiers modifiers, bool down) {
  struct Mod {
    Modifiers flag;
    KeySym sym;
  };
  static constexpr std::array kOrder = {Mod{mod::Control, XK_Control_L}, Mod{mod::Alt, XK_Alt_L},
                                        Mod{mod::Shift, XK_Shift_L}, Mod{mod::Win, XK_Super_L}};
  auto act = [&](const Mod& m) {
    if (!(modifiers & m.flag)) return;
    if (auto hit = find(m.sym)) {
      if (down) {
        held_.press(d_, hit->code);
      } else {
        held_.release(d_, hit->code);
      }
    }
  };
  if (down) {
    for (const auto& m : kOrder) act(m);
  } else {
    for (auto it = kOrder.rbegin(); it != kOrder.rend(); ++it) act(*it);
  }
}

void Typist::tap(const Hit& hit, Modifiers modifiers) {
  const Modifiers all = modifiers | (hit.shift ? mod::Shift : Modifiers{0});
  pressModifiers(all, true);
  held_.press(d_, hit.code);
  held_.release(d_, hit.code);
  pressModifiers(all, false);
}

std::optional<bool> Typist::lockState(platform::KeyCode key) {
  const char* name = LockIndicatorName(key);
  if (name == nullptr) return std::nullopt;
  int index = 0;
  Bool on = False, real = False;
  const Atom atom = XInternAtom(d_, name, False);
  if (!XkbGetNamedIndicator(d_, atom, &index, &on, nullptr, &real) || !real) return std::nullopt;
  return on == True;
}

void Typist::setLock(platform::KeyCode key, KeyStroke::LockState state) {
  const auto hit = find(KeysymOfKey(key));
  if (!hit) return;
  if (state != KeyStroke::LockState::Toggle) {
    const auto current = lockState(key);
    if (current && *current == (state == KeyStroke::LockState::On)) return;
  }
  tap(*hit, Modifiers{0});
}

std::vector<::KeyCode> Typist::releaseUserModifiers() {
  std::vector<::KeyCode> released;
  XModifierKeymap* map = XGetModifierMapping(d_);
  if (map == nullptr) return released;
  char keys[32];
  XQueryKeymap(d_, keys);
  for (int modIndex = 0; modIndex < 8; ++modIndex) {
    if (modIndex == LockMapIndex) continue;
    for (int k = 0; k < map->max_keypermod; ++k) {
      const ::KeyCode code = map->modifiermap[modIndex * map->max_keypermod + k];
      if (code == 0 || !(keys[code / 8] & (1 << (code % 8))) || held_.holds(code)) continue;
      const KeySym sym = XkbKeycodeToKeysym(d_, code, 0, 0);
      if (sym == XK_Num_Lock || sym == XK_Caps_Lock || sym == XK_Scroll_Lock) continue;
      if (std::find(released.begin(), released.end(), code) != released.end()) continue;
      Event(d_, code, false);
      released.push_back(code);
    }
  }
  XFreeModifiermap(map);
  return released;
}

bool Typist::type(const std::vector<KeyStroke>& strokes, StopSignal* stop) {
  if (strokes.empty()) return true;
  loadKeymap();
  spares_.begin();
  struct Done {
    SpareKeys& spares;
    ~Done() { spares.done(); }
  } done{spares_};

  const bool setsCaps = std::any_of(strokes.begin(), strokes.end(), [](const KeyStroke& s) {
    return s.kind == KeyStroke::Kind::SetLock && s.key == vk::CapsLock;
  });
  // Letters are typed as keys, so Caps Lock would invert them: it is off while typing.
  const bool capsWasOn = !setsCaps && lockState(vk::CapsLock).value_or(false);
  const auto userModifiers = releaseUserModifiers();
  if (capsWasOn) setLock(vk::CapsLock, KeyStroke::LockState::Off);

  bool stopped = false;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    if (stop != nullptr && stop->requested()) {
      stopped = true;
      break;
    }
    const KeyStroke& s = strokes[i];
    switch (s.kind) {
      case KeyStroke::Kind::Tap:
      case KeyStroke::Kind::Char: {
        const KeySym sym = s.kind == KeyStroke::Kind::Char ? KeysymOfChar(s.codePoint) : KeysymOfKey(s.key);
        if (auto hit = resolve(sym, strokes, i)) tap(*hit, s.modifiers);
        break;
      }
      case KeyStroke::Kind::Down:
        if (auto hit = resolve(KeysymOfKey(s.key), strokes, i)) {
          pressModifiers(s.modifiers, true);
          held_.press(d_, hit->code);
          pressModifiers(s.modifiers, false);
        }
        break;
      case KeyStroke::Kind::Up:
        if (auto hit = resolve(KeysymOfKey(s.key), strokes, i)) held_.release(d_, hit->code);
        break;
      case KeyStroke::Kind::SetLock: setLock(s.key, s.lock); break;
    }
  }
  if (stopped) held_.releaseAll(d_);
  if (capsWasOn) setLock(vk::CapsLock, KeyStroke::LockState::On);
  for (::KeyCode code : userModifiers) Event(d_, code, true);
  return !stopped;
}

}  // namespace quenvale::platform::x11
