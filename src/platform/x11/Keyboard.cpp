#include "platform/x11/Keyboard.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <unordered_map>

#include "model/Error.h"
#include "model/Utf8.h"
#include "platform/InputMethod.h"
#include "platform/StopSignal.h"
#include "platform/x11/WindowOps.h"
#include "platform/x11/XimWatch.h"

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


// Keys are flushed to the server in small groups and synced in larger ones,
// so that a stop never has more than a moment of typing still queued.
constexpr std::size_t kFlushEvery = 8;
constexpr std::size_t kSyncEvery = 16;

// How long a program may take to answer a ping before the keys are given
// back all the same (it is hung, or gone).
constexpr milliseconds kPingLimit{2000};

// A program that does not answer pings may still be reading the keys typed
// with lent keys: they stay lent this long after the last one (and a little
// longer for a long stretch of keys).
constexpr milliseconds kGrace{150};
constexpr std::chrono::microseconds kGracePerKey{40};

const char* LockIndicatorName(platform::KeyCode key) {
  switch (key) {
    case vk::CapsLock: return "Caps Lock";
    case vk::NumLock: return "Num Lock";
    case vk::ScrollLock: return "Scroll Lock";
    default: return nullptr;
  }
}

// Symbols on keys that a desktop seldom uses: such a key may carry a lent
// symbol for the length of one typing run.
bool IsSeldomUsed(KeySym sym) {
  return (sym >= 0x1008FF00 && sym <= 0x1008FFFF) || (sym >= XK_F13 && sym <= XK_F35);
}

bool IsKeypad(KeySym sym) { return sym >= XK_KP_Space && sym <= XK_KP_Equal; }

// A symbol and its other case, lower first, when it has one both ways.
std::optional<KeyPair> CasePair(KeySym sym) {
  const KeySym lower = xkb_keysym_to_lower(static_cast<xkb_keysym_t>(sym));
  const KeySym upper = xkb_keysym_to_upper(static_cast<xkb_keysym_t>(sym));
  if (lower == upper || xkb_keysym_to_upper(static_cast<xkb_keysym_t>(lower)) != upper ||
      xkb_keysym_to_lower(static_cast<xkb_keysym_t>(upper)) != lower) {
    return std::nullopt;
  }
  return KeyPair{lower, upper};
}

std::string KeyName(KeySym sym) {
  const char* name = XKeysymToString(sym);
  return name != nullptr ? name : "?";
}

std::string CannotType(const KeyStroke& stroke, KeySym sym, const char* why) {
  if (stroke.kind == KeyStroke::Kind::Char) {
    std::string text;
    utf8::Append(text, stroke.codePoint);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(stroke.codePoint));
    return std::string("Cannot type \"") + text + "\" (" + code + "): " + why;
  }
  return "Cannot press the key " + (sym == NoSymbol ? std::string("?") : KeyName(sym)) + ": " + why;
}

struct PongWanted {
  Atom protocols, ping;
  long stamp;
};

Bool IsPong(Display*, XEvent* e, XPointer arg) {
  const auto* want = reinterpret_cast<const PongWanted*>(arg);
  return e->type == ClientMessage && e->xclient.message_type == want->protocols && e->xclient.format == 32 &&
         static_cast<Atom>(e->xclient.data.l[0]) == want->ping && e->xclient.data.l[1] == want->stamp;
}

// What the root and the pinged window send while the typist listens for a pong.
struct Listened {
  Window root, target;
};
Bool IsListenNoise(Display*, XEvent* e, XPointer arg) {
  const auto* on = reinterpret_cast<const Listened*>(arg);
  return (e->xany.window == on->root || e->xany.window == on->target) &&
         (e->type == ClientMessage || (e->type >= CreateNotify && e->type <= CirculateRequest));
}

std::atomic<long> gPingStamp{0x51560000};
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
    ++sent_[key].presses;
  }
  XTestFakeKeyEvent(d, key, True, CurrentTime);
}

void HeldInput::release(Display* d, ::KeyCode key) {
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  lastReleased_.store(key);
  releases_.fetch_add(1);
  std::lock_guard lock(mutex_);
  keys_.erase(key);
  ++sent_[key].releases;
}

void HeldInput::pressButton(Display* d, unsigned button) {
  {
    std::lock_guard lock(mutex_);
    buttons_.insert(button);
  }
  XTestFakeButtonEvent(d, button, True, CurrentTime);
}

void HeldInput::releaseButton(Display* d, unsigned button) {
  XTestFakeButtonEvent(d, button, False, CurrentTime);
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
    for (auto key : keys) ++sent_[key].releases;
  }
  for (auto key : keys) XTestFakeKeyEvent(d, key, False, CurrentTime);
  for (auto button : buttons) XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
}

void HeldInput::letGo(Display* d, ::KeyCode key) {
  {
    std::lock_guard lock(mutex_);
    ++sent_[key].releases;
  }
  XTestFakeKeyEvent(d, key, False, CurrentTime);
}

void HeldInput::giveBack(Display* d, ::KeyCode key) {
  {
    std::lock_guard lock(mutex_);
    ++sent_[key].presses;
  }
  XTestFakeKeyEvent(d, key, True, CurrentTime);
}

HeldInput::Sent HeldInput::sent(::KeyCode key) {
  std::lock_guard lock(mutex_);
  return sent_[key];
}

// --- SpareKeys ---

namespace {

constexpr unsigned kKeyParts = XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask;

// Gives key `k` of `to` the groups, types, symbols and actions it has in `from`.
void CopyKey(XkbDescPtr from, XkbDescPtr to, ::KeyCode k) {
  const int groups = XkbKeyNumGroups(from, k);
  int types[XkbNumKbdGroups] = {};
  for (int g = 0; g < groups; ++g) types[g] = from->map->key_sym_map[k].kt_index[g];
  XkbChangeTypesOfKey(to, k, groups, XkbAllGroupsMask, types, nullptr);
  to->map->key_sym_map[k].group_info = from->map->key_sym_map[k].group_info;
  const int count = XkbKeyNumSyms(from, k);
  if (count > 0) {
    if (KeySym* syms = XkbResizeKeySyms(to, k, count)) std::copy_n(XkbKeySymsPtr(from, k), count, syms);
  }
  if (XkbKeyHasActions(from, k) && count > 0) {
    if (XkbAction* actions = XkbResizeKeyActions(to, k, count)) std::copy_n(XkbKeyActionsPtr(from, k), count, actions);
  } else {
    to->server->key_acts[k] = 0;
  }
}

// Key `k` of `to` carries `pair` in one group, the second symbol with Shift.
void LendKey(XkbDescPtr to, ::KeyCode k, const KeyPair& pair) {
  int types[XkbNumKbdGroups] = {pair[1] != NoSymbol ? XkbTwoLevelIndex : XkbOneLevelIndex};
  XkbChangeTypesOfKey(to, k, 1, XkbGroup1Mask, types, nullptr);
  to->map->key_sym_map[k].group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
  KeySym* syms = XkbKeySymsPtr(to, k);
  syms[0] = pair[0];
  if (pair[1] != NoSymbol) syms[1] = pair[1];
  to->server->key_acts[k] = 0;
}

}  // namespace

SpareKeys::~SpareKeys() {
  if (original_ != nullptr) XkbFreeKeyboard(original_, 0, True);
  if (work_ != nullptr) XkbFreeKeyboard(work_, 0, True);
}

void SpareKeys::apply(Display* d, const std::map<::KeyCode, KeyPair>& wanted) {
  std::lock_guard lock(mutex_);
  std::set<::KeyCode> changed;
  for (const auto& [code, pair] : wanted) {
    auto it = lent_.find(code);
    if (it == lent_.end() || it->second != pair) changed.insert(code);
  }
  for (const auto& [code, pair] : lent_) {
    if (!wanted.count(code)) changed.insert(code);
  }
  if (changed.empty()) return;
  // The keys as they were before any was lent, to give them back exactly,
  // and the map as it is sent, kept while keys are lent (giving them back on
  // a stop then costs no round trip).
  if (original_ == nullptr) original_ = XkbGetMap(d, kKeyParts, XkbUseCoreKbd);
  if (work_ == nullptr) work_ = XkbGetMap(d, kKeyParts, XkbUseCoreKbd);
  if (original_ == nullptr || work_ == nullptr) return;
  for (::KeyCode code : changed) {
    if (auto want = wanted.find(code); want != wanted.end()) {
      LendKey(work_, code, want->second);
    } else {
      CopyKey(original_, work_, code);
    }
  }
  // One request over the range the changed keys cover; the keys between
  // them go back as they are, types and actions included.
  const ::KeyCode first = *changed.begin();
  const auto count = static_cast<unsigned char>(*changed.rbegin() - first + 1);
  XkbMapChangesRec changes{};
  changes.changed = XkbKeySymsMask | XkbKeyActionsMask;
  changes.first_key_sym = first;
  changes.num_key_syms = count;
  changes.first_key_act = first;
  changes.num_key_acts = count;
  XkbChangeMap(d, work_, &changes);
  XSync(d, False);
  lent_ = wanted;
  if (lent_.empty()) {
    XkbFreeKeyboard(original_, 0, True);
    XkbFreeKeyboard(work_, 0, True);
    original_ = work_ = nullptr;
  }
}

std::map<::KeyCode, KeyPair> SpareKeys::lent() {
  std::lock_guard lock(mutex_);
  return lent_;
}

// --- Layout ---

// The keyboard as the focused program sees it: the keys that give each
// symbol in the active group at the first and the second level.
class Typist::Layout {
 public:
  Layout(Display* d, const std::map<::KeyCode, KeyPair>& lent) : d_(d) {
    xkb_ = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (xkb_ == nullptr) throw Error("The keyboard map cannot be read (the X server has no XKB)");
    XkbGetState(d, XkbUseCoreKbd, &state_);
    int per = 0;
    if (KeySym* probe = XGetKeyboardMapping(d, xkb_->min_key_code, 1, &per)) XFree(probe);
    levels_ = std::min(per, 2);
    const unsigned base = state_.locked_mods & ~static_cast<unsigned>(LockMask);
    for (bool shift : {false, true}) {
      for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code) {
        if (lent.count(static_cast<::KeyCode>(code))) continue;
        KeySym sym = NoSymbol;
        unsigned consumed = 0;
        const unsigned mods = XkbBuildCoreState(base | (shift ? ShiftMask : 0u), state_.group);
        if (!XkbTranslateKeyCode(xkb_, static_cast<::KeyCode>(code), mods, &consumed, &sym) || sym == NoSymbol) continue;
        const Reach reach{static_cast<::KeyCode>(code), shift};
        bySym_.emplace(sym, reach);
        const char32_t cp = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
        if (cp >= 0x20 && cp != 0x7F && !IsKeypad(sym)) byChar_.emplace(cp, reach);
      }
    }
  }
  ~Layout() { XkbFreeKeyboard(xkb_, 0, True); }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  std::optional<Reach> key(KeySym sym) const {
    if (auto it = bySym_.find(sym); it != bySym_.end()) return it->second;
    return std::nullopt;
  }
  std::optional<Reach> character(char32_t cp) const {
    if (auto hit = key(KeysymOfChar(cp))) return hit;
    if (auto it = byChar_.find(cp); it != byChar_.end()) return it->second;
    return std::nullopt;
  }
  int levels() const noexcept { return levels_; }
  bool capsLocked() const noexcept { return (state_.locked_mods & LockMask) != 0; }

  // The keys that may be lent: keys with no symbol first, then keys of
  // seldom used symbols; none that is a modifier, has an action, is down, or
  // that some program has grabbed (it would take the key from the focus).
  std::vector<::KeyCode> lendable() const {
    std::vector<::KeyCode> empty, seldom;
    char down[32] = {};
    XQueryKeymap(d_, down);
    for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code) {
      const auto k = static_cast<::KeyCode>(code);
      if (xkb_->map->modmap[k] != 0 || (down[k / 8] & (1 << (k % 8)))) continue;
      if (XkbKeyHasActions(xkb_, k)) {
        const XkbAction* actions = XkbKeyActionsPtr(xkb_, k);
        if (std::any_of(actions, actions + XkbKeyNumActions(xkb_, k),
                        [](const XkbAction& a) { return a.type != XkbSA_NoAction; })) {
          continue;
        }
      }
      const KeySym* syms = XkbKeySymsPtr(xkb_, k);
      const int count = XkbKeyNumSyms(xkb_, k);
      if (std::all_of(syms, syms + count, [](KeySym s) { return s == NoSymbol; })) {
        empty.push_back(k);
      } else if (std::all_of(syms, syms + count, [](KeySym s) { return s == NoSymbol || IsSeldomUsed(s); })) {
        seldom.push_back(k);
      }
    }
    empty.insert(empty.end(), seldom.begin(), seldom.end());
    return ungrabbed(empty);
  }

 private:
  std::vector<::KeyCode> ungrabbed(const std::vector<::KeyCode>& codes) const {
    const Window root = DefaultRootWindow(d_);
    std::vector<unsigned long> serials;
    std::vector<unsigned long> failed;
    {
      // A grab of our own on any modifiers fails where another program holds one.
      ErrorTrap trap(d_);
      for (::KeyCode code : codes) {
        serials.push_back(NextRequest(d_));
        XGrabKey(d_, code, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
      }
      trap.failed();
      failed = trap.failedSerials();
    }
    std::vector<::KeyCode> free;
    ErrorTrap trap(d_);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (std::find(failed.begin(), failed.end(), serials[i]) != failed.end()) continue;
      XUngrabKey(d_, codes[i], AnyModifier, root);
      free.push_back(codes[i]);
    }
    return free;
  }

  Display* d_;
  XkbDescPtr xkb_ = nullptr;
  XkbStateRec state_{};
  int levels_ = 2;
  std::unordered_map<KeySym, Reach> bySym_;
  std::unordered_map<char32_t, Reach> byChar_;
};

// --- Typist ---

Typist::Typist(Connection& c, HeldInput& held, SpareKeys& spares)
    : c_(c), d_(c.display()), held_(held), spares_(spares) {}

Typist::Plan Typist::plan(const std::vector<KeyStroke>& strokes, Layout& layout) {
  Plan plan;
  plan.steps.resize(strokes.size());
  std::optional<std::vector<::KeyCode>> spare;
  std::map<::KeyCode, KeyPair> batch;
  std::unordered_map<KeySym, Reach> inBatch;
  std::size_t used = 0;
  ::KeyCode halfFree = 0;  // a lent key whose second level is still free

  auto place = [&](KeySym sym) -> bool {
    const auto pair = layout.levels() > 1 ? CasePair(sym) : std::nullopt;
    if (!pair && halfFree != 0) {
      batch[halfFree][1] = sym;
      inBatch[sym] = {halfFree, true};
      halfFree = 0;
      return true;
    }
    if (used == spare->size()) return false;
    const ::KeyCode code = (*spare)[used++];
    if (pair) {
      batch[code] = *pair;
      inBatch[(*pair)[0]] = {code, false};
      inBatch[(*pair)[1]] = {code, true};
    } else {
      batch[code] = {sym, NoSymbol};
      inBatch[sym] = {code, false};
      if (layout.levels() > 1) halfFree = code;
    }
    return true;
  };
  auto modifiersReachable = [&](const KeyStroke& s, Modifiers extra) {
    static constexpr std::array<std::pair<Modifiers, KeySym>, 4> kMods = {
        {{mod::Control, XK_Control_L}, {mod::Alt, XK_Alt_L}, {mod::Shift, XK_Shift_L}, {mod::Win, XK_Super_L}}};
    for (const auto& [flag, sym] : kMods) {
      if (((s.modifiers | extra) & flag) && !layout.key(sym)) {
        throw Error(CannotType(s, sym, "the keyboard has no such modifier key"));
      }
    }
  };

  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const KeyStroke& s = strokes[i];
    const bool isChar = s.kind == KeyStroke::Kind::Char;
    const KeySym sym = isChar ? KeysymOfChar(s.codePoint) : KeysymOfKey(s.key);
    std::optional<Reach> reach = isChar ? layout.character(s.codePoint) : layout.key(sym);
    if (!reach) {
      if (sym == NoSymbol) throw Error(CannotType(s, sym, "it has no key symbol"));
      if (IsModifierKey(sym) || sym == XK_Caps_Lock || sym == XK_Scroll_Lock) {
        throw Error(CannotType(s, sym, "the keyboard has no such key"));
      }
      if (auto it = inBatch.find(sym); it != inBatch.end()) {
        reach = it->second;
      } else {
        if (!spare) spare = layout.lendable();
        if (spare->empty()) throw Error(CannotType(s, sym, "the keyboard has no key for it and none free to lend"));
        if (!place(sym)) {
          plan.batches.push_back(std::move(batch));
          batch.clear();
          inBatch.clear();
          used = 0;
          halfFree = 0;
          place(sym);
        }
        reach = inBatch.at(sym);
      }
    }
    if (s.kind != KeyStroke::Kind::Up && s.kind != KeyStroke::Kind::SetLock) {
      modifiersReachable(s, reach->shift ? mod::Shift : Modifiers{0});
    }
    plan.steps[i] = {*reach, plan.batches.size()};
  }
  plan.batches.push_back(std::move(batch));
  return plan;
}

void Typist::pressModifiers(Modifiers modifiers, bool down, const Layout& layout) {
  struct Mod {
    Modifiers flag;
    KeySym sym;
  };
  static constexpr std::array kOrder = {Mod{mod::Control, XK_Control_L}, Mod{mod::Alt, XK_Alt_L},
                                        Mod{mod::Shift, XK_Shift_L}, Mod{mod::Win, XK_Super_L}};
  auto act = [&](const Mod& m) {
    if (!(modifiers & m.flag)) return;
    if (auto hit = layout.key(m.sym)) {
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

void Typist::perform(const KeyStroke& s, const Step& step, const Layout& layout) {
  const ::KeyCode code = step.reach.code;
  switch (s.kind) {
    case KeyStroke::Kind::Tap:
    case KeyStroke::Kind::Char: {
      const Modifiers all = s.modifiers | (step.reach.shift ? mod::Shift : Modifiers{0});
      pressModifiers(all, true, layout);
      held_.press(d_, code);
      held_.release(d_, code);
      pressModifiers(all, false, layout);
      break;
    }
    case KeyStroke::Kind::Down:
      pressModifiers(s.modifiers, true, layout);
      held_.press(d_, code);
      pressModifiers(s.modifiers, false, layout);
      break;
    case KeyStroke::Kind::Up: held_.release(d_, code); break;
    case KeyStroke::Kind::SetLock: setLock(s.key, s.lock, layout); break;
  }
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

void Typist::setLock(platform::KeyCode key, KeyStroke::LockState state, const Layout& layout) {
  const auto hit = layout.key(KeysymOfKey(key));
  if (!hit) return;
  if (state != KeyStroke::LockState::Toggle) {
    XSync(d_, False);  // the keys before it may change the state
    const auto current = lockState(key);
    if (current && *current == (state == KeyStroke::LockState::On)) return;
  }
  held_.press(d_, hit->code);
  held_.release(d_, hit->code);
}

// Modifiers the user holds as typing starts. They are let go of for the
// typing (a held Shift would make "a" an "A") and pressed again at the end
// only if the user still holds them then, whatever ended the typing. The
// server's own state cannot tell: once let go of, a key is up there however
// the user's finger is. XInput raw events tell every press and release of
// those keys, the user's and this program's; this program's own are counted,
// and what is left over is the user's.
class Typist::UserModifiers {
 public:
  UserModifiers(Connection& c, HeldInput& held) : d_(c.display()), root_(c.root()), held_(held) {
    char down[32];
    XQueryKeymap(d_, down);
    XModifierKeymap* map = XGetModifierMapping(d_);
    if (map == nullptr) return;
    for (int modIndex = 0; modIndex < 8; ++modIndex) {
      if (modIndex == LockMapIndex) continue;
      for (int k = 0; k < map->max_keypermod; ++k) {
        const ::KeyCode code = map->modifiermap[modIndex * map->max_keypermod + k];
        if (code == 0 || held_.holds(code)) continue;
        const KeySym sym = XkbKeycodeToKeysym(d_, code, 0, 0);
        if (sym == XK_Num_Lock || sym == XK_Caps_Lock || sym == XK_Scroll_Lock) continue;
        if (!(down[code / 8] & (1 << (code % 8)))) {
          // Up, but the server's XTest device may still count it down: a key
          // given back to a user who let go of it later (by this process or
          // another). It would take the next press for a repeat of a held
          // modifier and drop it. A release there sets it right and changes
          // nothing else.
          XTestFakeKeyEvent(d_, code, False, CurrentTime);
          continue;
        }
        if (std::any_of(keys_.begin(), keys_.end(), [&](const Key& key) { return key.code == code; })) continue;
        keys_.push_back({code, {}});
      }
    }
    XFreeModifiermap(map);
    if (keys_.empty()) return;
    listen(true);
    for (Key& key : keys_) {
      key.before = held_.sent(key.code);
      held_.letGo(d_, key.code);
    }
  }
  ~UserModifiers() {
    if (keys_.empty()) return;
    listen(false);
    XSync(d_, False);
    std::map<::KeyCode, HeldInput::Sent> seen;
    XEvent e;
    while (XCheckIfEvent(d_, &e, IsRawKey, reinterpret_cast<XPointer>(&xinput_))) {
      if (!XGetEventData(d_, &e.xcookie)) continue;
      const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
      auto& count = seen[static_cast<::KeyCode>(raw->detail)];
      ++(raw->evtype == XI_RawKeyPress ? count.presses : count.releases);
      XFreeEventData(d_, &e.xcookie);
    }
    for (const Key& key : keys_) {
      // Without XInput nothing tells whether the user let go: leaving a key
      // up is the lesser harm than leaving one down that no one holds.
      if (xinput_ < 0) break;
      const HeldInput::Sent now = held_.sent(key.code), total = seen[key.code];
      const auto others = [](std::uint64_t all, std::uint64_t mine) { return all > mine ? all - mine : 0; };
      const std::uint64_t userReleases = others(total.releases, now.releases - key.before.releases);
      const std::uint64_t userPresses = others(total.presses, now.presses - key.before.presses);
      if (userReleases <= userPresses) held_.giveBack(d_, key.code);
    }
    XSync(d_, False);
  }
  UserModifiers(const UserModifiers&) = delete;
  UserModifiers& operator=(const UserModifiers&) = delete;

 private:
  struct Key {
    ::KeyCode code;
    HeldInput::Sent before;  // what this program had sent of it before
  };

  static Bool IsRawKey(Display*, XEvent* e, XPointer arg) {
    const int opcode = *reinterpret_cast<const int*>(arg);
    return e->xcookie.type == GenericEvent && e->xcookie.extension == opcode &&
           (e->xcookie.evtype == XI_RawKeyPress || e->xcookie.evtype == XI_RawKeyRelease);
  }

  // Raw key events of the master keyboards (each comes once), from the root.
  void listen(bool on) {
    if (on) {
      int event = 0, error = 0, major = 2, minor = 2;
      if (!XQueryExtension(d_, "XInputExtension", &xinput_, &event, &error) ||
          XIQueryVersion(d_, &major, &minor) != Success) {
        xinput_ = -1;
        return;
      }
    } else if (xinput_ < 0) {
      return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
      XISetMask(bits, XI_RawKeyPress);
      XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(d_, root_, &mask, 1);
  }

  Display* d_;
  Window root_;
  HeldInput& held_;
  std::vector<Key> keys_;
  int xinput_ = -1;
};

Window Typist::pingTarget() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d_, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  const Window top = TopLevelOf(c_, focus);
  if (top == 0 || top == c_.root()) return 0;
  Atom* protocols = nullptr;
  int count = 0;
  bool pings = false;
  ErrorTrap trap(d_);
  if (XGetWMProtocols(d_, top, &protocols, &count)) {
    pings = std::find(protocols, protocols + count, c_.atoms().netWmPing) != protocols + count;
    XFree(protocols);
  }
  return pings && !trap.failed() ? top : 0;
}

// Waits until the input methods have passed on every key let go so far.
bool Typist::passThroughMethods(StopSignal* stop) {
  const std::size_t released = held_.releases();
  if (released == passedAt_) return true;
  passedAt_ = released;
  if (!methods_->drain(held_.lastReleased(), stop)) return false;
  return xim_ == nullptr || xim_->drain(held_.lastReleased(), stop);
}

bool Typist::syncWithClient(StopSignal* stop, std::size_t keys) {
  XSync(d_, False);
  const Window target = pingTarget();
  // Keys that pass through an input method reach the program only once
  // the method has passed them on (an XIM program looks them up then).
  if (methods_ != nullptr && target == 0 && !passThroughMethods(stop)) return false;
  if (target == 0) {
    const auto grace = kGrace + std::chrono::duration_cast<milliseconds>(kGracePerKey * keys);
    if (stop != nullptr) return stop->waitFor(grace);
    std::this_thread::sleep_for(grace);
    return true;
  }
  // The pong comes back to the root with the masks the program chooses: GTK,
  // Chromium, SDL and Tk send it with SubstructureNotify | SubstructureRedirect,
  // Qt 5 and 6 with StructureNotify | SubstructureRedirect. Only the window
  // manager may select SubstructureRedirect; any client may select both
  // notify masks, and so hears either reply.
  const Window root = c_.root();
  XSelectInput(d_, root, StructureNotifyMask | SubstructureNotifyMask);
  // A program that closes its window after the keys (Return in a dialog)
  // answers no more: its window going away ends the wait too.
  {
    ErrorTrap trap(d_);
    XSelectInput(d_, target, StructureNotifyMask);
  }
  PongWanted want{c_.atoms().wmProtocols, c_.atoms().netWmPing, gPingStamp.fetch_add(1)};
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = target;
  ping.xclient.message_type = want.protocols;
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = static_cast<long>(want.ping);
  ping.xclient.data.l[1] = want.stamp;
  ping.xclient.data.l[2] = static_cast<long>(target);
  bool sent = false;
  {
    ErrorTrap trap(d_);
    XSendEvent(d_, target, False, NoEventMask, &ping);
    sent = !trap.failed();
  }
  bool stopped = false;
  const auto deadline = std::chrono::steady_clock::now() + kPingLimit;
  while (sent) {
    XEvent event;
    if (XCheckIfEvent(d_, &event, IsPong, reinterpret_cast<XPointer>(&want))) break;
    if (XCheckTypedWindowEvent(d_, target, DestroyNotify, &event)) break;
    if (stop != nullptr && stop->requested()) {
      stopped = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    pollfd fd{ConnectionNumber(d_), POLLIN, 0};
    ::poll(&fd, 1, 1);
  }
  XSelectInput(d_, root, NoEventMask);
  {
    ErrorTrap trap(d_);
    XSelectInput(d_, target, NoEventMask);
  }  // the trap syncs: nothing more comes after this
  XEvent noise;
  Listened on{root, target};
  while (XCheckIfEvent(d_, &noise, IsListenNoise, reinterpret_cast<XPointer>(&on))) {
  }
  if (!stopped && methods_ != nullptr) stopped = !passThroughMethods(stop);
  return !stopped;
}

bool Typist::type(const std::vector<KeyStroke>& strokes, StopSignal* stop) {
  if (strokes.empty()) return true;
  std::lock_guard session(spares_.session());
  // Keys some earlier run could not give back go back first.
  if (!spares_.lent().empty()) spares_.restoreAll(d_);
  Layout layout(d_, {});
  const Plan plan = this->plan(strokes, layout);

  const bool setsCaps = std::any_of(strokes.begin(), strokes.end(), [](const KeyStroke& s) {
    return s.kind == KeyStroke::Kind::SetLock && s.key == vk::CapsLock;
  });
  // Letters are typed as keys, so Caps Lock would invert them: it is off while typing.
  const bool capsWasOn = !setsCaps && layout.capsLocked();
  UserModifiers userModifiers(c_, held_);
  if (capsWasOn) setLock(vk::CapsLock, KeyStroke::LockState::Off, layout);

  bool stopped = false;
  bool lends = false;
  std::size_t sinceLend = 0;
  // Whatever happens, no key stays down and no key stays lent.
  struct GiveBack {
    Typist& t;
    bool& stopped;
    ~GiveBack() {
      if (stopped) t.held_.releaseAll(t.d_);
      if (!t.spares_.lent().empty()) t.spares_.restoreAll(t.d_);
    }
  } giveBack{*this, stopped};

  std::size_t batch = 0;
  for (Presses press(strokes); press.next();) {
    if (stop != nullptr && stop->requested()) {
      stopped = true;
      break;
    }
    const std::size_t i = press.stroke();
    const Step& step = plan.steps[i];
    if (press.count() == 1 || step.batch != batch) {
      if (press.count() != 1 && lends && !syncWithClient(stop, sinceLend)) {
        stopped = true;
        break;
      }
      batch = step.batch;
      const auto& wanted = plan.batches[batch];
      if (!wanted.empty() || lends) {
        spares_.apply(d_, wanted);
        lends = !wanted.empty();
        sinceLend = 0;
      }
    }
    perform(strokes[i], step, layout);
    ++sinceLend;
    // Through an input method one stroke at a time: a method that has
    // several in hand may pass them on out of order (IBus's XIM server does).
    if (methods_ != nullptr) {
      XFlush(d_);
      if (!passThroughMethods(stop)) {
        stopped = true;
        break;
      }
      continue;
    }
    if (press.count() % kSyncEvery == 0) {
      XSync(d_, False);
    } else if (press.count() % kFlushEvery == 0) {
      XFlush(d_);
    }
  }
  if (!stopped && (lends || methods_ != nullptr)) stopped = !syncWithClient(stop, sinceLend);
  if (stopped) held_.releaseAll(d_);
  if (capsWasOn) setLock(vk::CapsLock, KeyStroke::LockState::On, layout);
  XSync(d_, False);
  return !stopped;
}

}  // namespace quenvale::platform::x11
