#include "platform/x11/Keyboard.h"

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/Xproto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <poll.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>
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



// Keys are flushed to the server in small groups and synced in larger ones,
// so that a stop never has more than a moment of typing still queued.
constexpr std::size_t kFlushEvery = 8;
constexpr std::size_t kSyncEvery = 16;

// How long a program may take to answer a ping before the keys are given
// back all the same (it is hung, or gone).
constexpr milliseconds kPingLimit{2000};

// How long a program that answers pings (or takes the focus itself) may
// take, at the end of a stretch of keys, to show it has read them before the
// typing fails: the next stretch
// lends the same keys other symbols, so a key read later would come out wrong.
constexpr milliseconds kStretchLimit{10000};

// How long a program that takes the focus itself may take to answer, and
// how often it is asked again meanwhile.
constexpr milliseconds kEchoLimit{5000};
constexpr milliseconds kEchoAgain{20};

// How long a typing run waits for another program to give the lent keys back.
constexpr milliseconds kClaimLimit{30000};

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

// Key codes that programs take for a key of their own, whatever symbol the
// key carries: every code that Chromium (and so Electron) or Firefox gives a
// UI Events `code` on X11, where a key code is the Linux input code + 8. Among
// them the typing keys and F1-F24, the input-method keys, and the browser,
// media, clipboard, launch and power keys: a letter lent on Reload reloads a
// page, one on Paste pastes the clipboard.
constexpr std::array<std::pair<int, int>, 22> kReadByCode = {{
    {9, 91},    {93, 102},  {104, 108}, {110, 119}, {121, 146}, {148, 148}, {150, 152}, {158, 158},
    {160, 160}, {163, 164}, {166, 167}, {169, 169}, {171, 177}, {179, 182}, {187, 202}, {209, 209},
    {212, 212}, {214, 218}, {225, 225}, {232, 233}, {235, 243}, {252, 252},
}};

bool IsReadByCode(int code) {
  return std::any_of(kReadByCode.begin(), kReadByCode.end(),
                     [code](const auto& range) { return code >= range.first && code <= range.second; });
}

// A key name of the server's keyboard description that gives the key no
// place: none, or xkeyboard-config's <Innn> for a code no keyboard area has.
// Named keys (<AB11>, <JPCM>, <FK19>) keep the meaning of their place for
// input methods and pages even without a symbol.
bool HasNoPlace(const char (&name)[XkbKeyNameLength]) {
  if (name[0] == '\0') return true;
  if (name[0] != 'I') return false;
  for (int i = 1; i < XkbKeyNameLength && name[i] != '\0'; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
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

namespace {
KeySym SymbolOf(const KeyStroke& s) {
  return s.kind == KeyStroke::Kind::Char ? KeysymOfChar(s.codePoint) : KeysymOfKey(s.key);
}
}  // namespace

// --- HeldInput ---

void HeldInput::press(Display* d, ::KeyCode key) {
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    keys_.insert(key);
    ++sent_[key].presses;
    again = lastUp_ == key;
    lastUp_ = 0;
  }
  if (again) {
    // Some programs (LibreOffice's own X11 look) take a press that follows
    // the release of the same key at the same server time for auto-repeat,
    // and drop it: the press goes a millisecond later.
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XTestFakeKeyEvent(d, key, True, CurrentTime);
}

void HeldInput::release(Display* d, ::KeyCode key) {
  XTestFakeKeyEvent(d, key, False, CurrentTime);
  lastReleased_.store(key);
  releases_.fetch_add(1);
  std::lock_guard lock(mutex_);
  keys_.erase(key);
  lastUp_ = key;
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
constexpr const char* kClaimName = "_QUENVALE_SPARE_KEYS";
constexpr const char* kRecordName = "_QUENVALE_LENT_KEYS";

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

// Key `k` of `to` has no group, no symbol and no action: the spare keys were so before they were lent.
void ClearKey(XkbDescPtr to, ::KeyCode k) {
  XkbChangeTypesOfKey(to, k, 0, XkbAllGroupsMask, nullptr, nullptr);
  to->map->key_sym_map[k].group_info = 0;
  to->server->key_acts[k] = 0;
}

bool HasNoSymbol(XkbDescPtr x, ::KeyCode k) {
  const KeySym* syms = XkbKeySymsPtr(x, k);
  return std::all_of(syms, syms + XkbKeyNumSyms(x, k), [](KeySym s) { return s == NoSymbol; });
}

bool HasAction(XkbDescPtr x, ::KeyCode k) {
  if (!XkbKeyHasActions(x, k)) return false;
  const XkbAction* actions = XkbKeyActionsPtr(x, k);
  return std::any_of(actions, actions + XkbKeyNumActions(x, k), [](const XkbAction& a) { return a.type != XkbSA_NoAction; });
}

// Whether key `k` carries exactly what a lending put on it.
bool Carries(XkbDescPtr x, ::KeyCode k, const KeyPair& pair) {
  if (XkbKeyNumGroups(x, k) != 1 || HasAction(x, k)) return false;
  const KeySym* syms = XkbKeySymsPtr(x, k);
  const int count = XkbKeyNumSyms(x, k);
  return count >= 1 && syms[0] == pair[0] && (count >= 2 ? syms[1] : NoSymbol) == pair[1];
}

// Sends keys [first, last] of `x` in one request.
void SendKeys(Display* d, XkbDescPtr x, ::KeyCode first, ::KeyCode last) {
  XkbMapChangesRec changes{};
  changes.changed = XkbKeySymsMask | XkbKeyActionsMask;
  changes.first_key_sym = first;
  changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
  changes.first_key_act = first;
  changes.num_key_acts = changes.num_key_syms;
  XkbChangeMap(d, x, &changes);
}

void WriteRecord(Display* d, const std::map<::KeyCode, KeyPair>& lent) {
  const Atom record = XInternAtom(d, kRecordName, False);
  if (lent.empty()) {
    XDeleteProperty(d, DefaultRootWindow(d), record);
    return;
  }
  std::vector<long> values;
  for (const auto& [code, pair] : lent) {
    values.push_back(code);
    values.push_back(static_cast<long>(pair[0]));
    values.push_back(static_cast<long>(pair[1]));
  }
  XChangeProperty(d, DefaultRootWindow(d), record, XA_INTEGER, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
}

// The server grabbed for the life of the object: what is read then written stays consistent.
class ServerGrab {
 public:
  explicit ServerGrab(Display* d) : d_(d) { XGrabServer(d_); }
  ~ServerGrab() {
    XUngrabServer(d_);
    XFlush(d_);
  }
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;

 private:
  Display* d_;
};

}  // namespace

std::map<::KeyCode, KeyPair> RecordedLentKeys(Display* d) {
  std::map<::KeyCode, KeyPair> lent;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, kRecordName, False), 0, 3 * 256, False, XA_INTEGER,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* values = reinterpret_cast<const long*>(data);
    for (unsigned long i = 0; i + 2 < count; i += 3) {
      if (values[i] < 8 || values[i] > 255) continue;
      lent[static_cast<::KeyCode>(values[i])] = {static_cast<KeySym>(values[i + 1]), static_cast<KeySym>(values[i + 2])};
    }
  }
  if (data != nullptr) XFree(data);
  return lent;
}

SpareKeys::~SpareKeys() { forget(); }

SpareKeys::Claim SpareKeys::claim(Display* d, StopSignal* stop, std::chrono::milliseconds limit) {
  if (claimant_ != 0) return Claim::Held;
  const Atom name = XInternAtom(d, kClaimName, False);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWOverrideRedirect, &attributes);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Window holder = None;
    {
      ServerGrab grab(d);
      holder = XGetSelectionOwner(d, name);
      if (holder == None) XSetSelectionOwner(d, name, w, CurrentTime);
    }
    if (holder == None) break;
    const bool late = std::chrono::steady_clock::now() >= deadline;
    if (late || (stop != nullptr && !stop->waitFor(milliseconds(2)))) {
      XDestroyWindow(d, w);
      XSync(d, False);
      return late ? Claim::TimedOut : Claim::Stopped;
    }
    if (stop == nullptr) std::this_thread::sleep_for(milliseconds(2));
  }
  claimant_ = w;
  return giveBackLeftOver(d) ? Claim::HeldAfterGivingBack : Claim::Held;
}

// What a process that died with keys lent left on the map goes back as it was.
bool SpareKeys::giveBackLeftOver(Display* d) {
  ServerGrab grab(d);
  const auto left = RecordedLentKeys(d);
  if (left.empty()) return false;
  XkbDescPtr x = XkbGetMap(d, kKeyParts, XkbUseCoreKbd);
  if (x == nullptr) return false;
  std::set<::KeyCode> cleared;
  for (const auto& [code, pair] : left) {
    if (code < x->min_key_code || code > x->max_key_code || !Carries(x, code, pair)) continue;
    ClearKey(x, code);
    cleared.insert(code);
  }
  WriteRecord(d, {});
  if (!cleared.empty()) SendKeys(d, x, *cleared.begin(), *cleared.rbegin());
  XkbFreeKeyboard(x, 0, True);
  return true;
}

bool SpareKeys::apply(Display* d, const std::map<::KeyCode, KeyPair>& wanted) {
  std::lock_guard lock(mutex_);
  std::set<::KeyCode> changed;
  for (const auto& [code, pair] : wanted) {
    auto it = lent_.find(code);
    if (it == lent_.end() || it->second != pair) changed.insert(code);
  }
  for (const auto& [code, pair] : lent_) {
    if (!wanted.count(code)) changed.insert(code);
  }
  if (changed.empty()) return false;
  bool sentAny = false;
  {
    ServerGrab grab(d);
    if (!refresh(d, *changed.begin(), *changed.rbegin())) {
      if (!wanted.empty()) throw Error("The keyboard map cannot be read");
      // Nothing more can be given back on a display that no longer answers.
      lent_.clear();
      return false;
    }
    std::set<::KeyCode> sent;
    for (::KeyCode code : changed) {
      const auto want = wanted.find(code);
      const auto had = lent_.find(code);
      const bool ours = had != lent_.end() && Carries(work_, code, had->second);
      if (want != wanted.end()) {
        if (!ours && (!HasNoSymbol(work_, code) || HasAction(work_, code))) {
          throw Error("another program changed the keyboard map while typing");
        }
        LendKey(work_, code, want->second);
        sent.insert(code);
      } else if (ours) {
        CopyKey(original_, work_, code);
        sent.insert(code);
      }
    }
    // Kept before the map changes, so that a crash in between leaves nothing unrecorded.
    WriteRecord(d, wanted);
    if (!sent.empty()) SendKeys(d, work_, *sent.begin(), *sent.rbegin());
    sentAny = !sent.empty();
  }
  XSync(d, False);
  lent_ = wanted;
  if (lent_.empty()) forget();
  return sentAny;
}

bool SpareKeys::refresh(Display* d, ::KeyCode first, ::KeyCode last) {
  if (work_ == nullptr) {
    // The keys as they were before any was lent, to give them back exactly,
    // and the map as it is changed, kept while keys are lent.
    original_ = XkbGetMap(d, kKeyParts, XkbUseCoreKbd);
    work_ = XkbGetMap(d, kKeyParts, XkbUseCoreKbd);
    if (original_ == nullptr || work_ == nullptr) {
      forget();
      return false;
    }
    return true;
  }
  // The keys in the range as they are now: another program may have changed some.
  XkbMapChangesRec changes{};
  changes.changed = XkbKeySymsMask | XkbKeyActionsMask;
  changes.first_key_sym = changes.first_key_act = first;
  changes.num_key_syms = changes.num_key_acts = static_cast<unsigned char>(last - first + 1);
  return XkbGetMapChanges(d, work_, &changes) == Success;
}

void SpareKeys::forget() {
  if (original_ != nullptr) XkbFreeKeyboard(original_, 0, True);
  if (work_ != nullptr) XkbFreeKeyboard(work_, 0, True);
  original_ = work_ = nullptr;
}

bool SpareKeys::resend(Display* d) {
  std::lock_guard lock(mutex_);
  if (lent_.empty()) return false;
  {
    ServerGrab grab(d);
    if (!refresh(d, lent_.begin()->first, lent_.rbegin()->first)) return false;
    SendKeys(d, work_, lent_.begin()->first, lent_.rbegin()->first);
  }
  XSync(d, False);
  return true;
}

void SpareKeys::unclaim(Display* d) {
  if (claimant_ == 0) return;
  // The selection goes with the window that owns it.
  ErrorTrap trap(d);
  XDestroyWindow(d, claimant_);
  XFlush(d);
  claimant_ = 0;
}

void SpareKeys::restoreAll(Display* d) {
  if (!lent().empty()) apply(d, {});
  unclaim(d);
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
  explicit Layout(Display* d) : d_(d) {
    std::map<::KeyCode, KeyPair> lent;
    int per = 0;
    {
      // The map and the keys lent on it, as one moment saw them.
      ServerGrab grab(d);
      xkb_ = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask | XkbKeyActionsMask |
                              XkbVirtualModMapMask | XkbKeyBehaviorsMask,
                       XkbUseCoreKbd);
      if (xkb_ == nullptr) throw Error("The keyboard map cannot be read (the X server has no XKB)");
      lent = RecordedLentKeys(d);
      XkbGetState(d, XkbUseCoreKbd, &state_);
      if (KeySym* probe = XGetKeyboardMapping(d, xkb_->min_key_code, 1, &per)) XFree(probe);
    }
    levels_ = std::min(per, 2);
    lentElsewhere_ = !lent.empty();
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
  // Whether some process had keys lent when the map was read.
  bool lentElsewhere() const noexcept { return lentElsewhere_; }
  bool capsLocked() const noexcept { return (state_.locked_mods & LockMask) != 0; }

  // The keys that may be lent: keys that no program can give a meaning of
  // its own. In the server's description they have no symbol, action,
  // modifier, behaviour or place on a keyboard; their code is none that
  // programs read as a key; and they are not down, nor grabbed by some
  // program (it would take the key from the focus).
  std::vector<::KeyCode> lendable() const {
    XkbGetNames(d_, XkbKeyNamesMask, xkb_);
    std::vector<::KeyCode> spare;
    char down[32] = {};
    XQueryKeymap(d_, down);
    for (int code = xkb_->min_key_code; code <= xkb_->max_key_code; ++code) {
      const auto k = static_cast<::KeyCode>(code);
      if (xkb_->map->modmap[k] != 0 || xkb_->server->vmodmap[k] != 0 ||
          xkb_->server->behaviors[k].type != XkbKB_Default || (down[k / 8] & (1 << (k % 8)))) {
        continue;
      }
      if (!HasNoSymbol(xkb_, k) || HasAction(xkb_, k) || IsReadByCode(code)) continue;
      if (xkb_->names == nullptr || xkb_->names->keys == nullptr || !HasNoPlace(xkb_->names->keys[k].name)) continue;
      spare.push_back(k);
    }
    return ungrabbed(spare);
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
  bool lentElsewhere_ = false;
  std::unordered_map<KeySym, Reach> bySym_;
  std::unordered_map<char32_t, Reach> byChar_;
};

// --- FocusEcho ---

// A program that takes the focus itself when asked (ICCCM WM_TAKE_FOCUS)
// answers the message, after every event before it, by setting the focus
// with the message's time: the RECORD extension shows its request. Java does
// so, and answers no ping. The times sent are long past, so the server leaves
// the focus as it is.
class Typist::FocusEcho {
 public:
  // nullptr when the server cannot record.
  static std::unique_ptr<FocusEcho> Open(Display* d, Window top) {
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(d, &major, &minor)) return nullptr;
    Display* data = XOpenDisplay(DisplayString(d));
    if (data == nullptr) return nullptr;
    auto echo = std::unique_ptr<FocusEcho>(new FocusEcho(d, data, top));
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) return nullptr;
    range->core_requests.first = range->core_requests.last = X_SetInputFocus;
    XRecordClientSpec client = top;
    {
      ErrorTrap trap(d);
      echo->context_ = XRecordCreateContext(d, 0, &client, 1, &range, 1);
      if (trap.failed()) echo->context_ = 0;
    }
    XFree(range);
    XSync(d, False);
    if (echo->context_ == 0 ||
        !XRecordEnableContextAsync(data, echo->context_, Intercept, reinterpret_cast<XPointer>(echo.get()))) {
      return nullptr;
    }
    return echo;
  }
  ~FocusEcho() {
    if (context_ != 0) {
      XRecordDisableContext(control_, context_);
      XRecordFreeContext(control_, context_);
      XSync(control_, False);
    }
    XCloseDisplay(data_);
  }
  FocusEcho(const FocusEcho&) = delete;
  FocusEcho& operator=(const FocusEcho&) = delete;

  // False when the program did not answer by `deadline` or `stop` came first.
  //
  // Java sets the focus from a thread of its own and leaves the request in
  // its output until its event thread next wakes up (seen holding it for
  // seconds): the message goes again now and then, and waking up to it
  // sends the answer to the one before. An answer to any of them shows that
  // every event before the first was handled.
  bool roundTrip(const Atoms& atoms, StopSignal* stop, std::chrono::steady_clock::time_point deadline) {
    const unsigned long first = gEchoStamp.load();
    auto send = [&] {
      XEvent message{};
      message.xclient.type = ClientMessage;
      message.xclient.window = top_;
      message.xclient.message_type = atoms.wmProtocols;
      message.xclient.format = 32;
      message.xclient.data.l[0] = static_cast<long>(atoms.wmTakeFocus);
      message.xclient.data.l[1] = static_cast<long>(gEchoStamp.fetch_add(1));
      ErrorTrap trap(control_);
      XSendEvent(control_, top_, False, NoEventMask, &message);
      return !trap.failed();
    };
    if (!send()) return false;
    auto again = std::chrono::steady_clock::now() + kEchoAgain;
    for (;;) {
      XRecordProcessReplies(data_);
      if (const auto it = answered_.lower_bound(first); it != answered_.end() && *it < gEchoStamp.load()) return true;
      const auto now = std::chrono::steady_clock::now();
      if ((stop != nullptr && stop->requested()) || now >= deadline) return false;
      if (now >= again) {
        if (!send()) return false;
        again = now + kEchoAgain;
      }
      pollfd fd{ConnectionNumber(data_), POLLIN, 0};
      ::poll(&fd, 1, 1);
    }
  }

 private:
  FocusEcho(Display* control, Display* data, Window top) : control_(control), data_(data), top_(top) {}

  static void Intercept(XPointer closure, XRecordInterceptData* recorded) {
    auto* self = reinterpret_cast<FocusEcho*>(closure);
    if (recorded->category == XRecordFromClient && recorded->data != nullptr &&
        recorded->data_len * 4 >= sizeof(xSetInputFocusReq) && recorded->data[0] == X_SetInputFocus) {
      xSetInputFocusReq request;
      std::memcpy(&request, recorded->data, sizeof request);
      self->answered_.insert(recorded->client_swapped ? __builtin_bswap32(request.time) : request.time);
    }
    XRecordFreeData(recorded);
  }

  static inline std::atomic<unsigned long> gEchoStamp{1};
  Display* control_;
  Display* data_;
  Window top_;
  XRecordContext context_ = 0;
  std::set<unsigned long> answered_;
};

// --- MapReads ---

// When a program reads the keyboard map, seen through the RECORD extension,
// in the order the server handled its requests and our changes of the map. A
// program reads the map anew when it handles the notice of a change (or looks
// up its next key after it).
class Typist::MapReads {
 public:
  // nullptr when the server cannot record.
  static std::unique_ptr<MapReads> Open(Display* d, Window top) {
    int xkb = 0, event = 0, error = 0, major = 0, minor = 0;
    if (!XQueryExtension(d, "XKEYBOARD", &xkb, &event, &error) || !XRecordQueryVersion(d, &major, &minor)) {
      return nullptr;
    }
    Display* data = XOpenDisplay(DisplayString(d));
    if (data == nullptr) return nullptr;
    auto reads = std::unique_ptr<MapReads>(new MapReads(d, data, xkb));
    // Only the program and this connection (a window of its own names it) are recorded.
    reads->own_ = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) return nullptr;
    range->core_requests.first = range->core_requests.last = X_GetKeyboardMapping;
    range->ext_requests.ext_major.first = range->ext_requests.ext_major.last = static_cast<unsigned char>(xkb);
    range->ext_requests.ext_minor.first = X_kbGetMap;
    range->ext_requests.ext_minor.last = X_kbSetMap;
    XRecordClientSpec clients[] = {top, reads->own_};
    {
      ErrorTrap trap(d);
      reads->context_ = XRecordCreateContext(d, 0, clients, 2, &range, 1);
      if (trap.failed()) reads->context_ = 0;
    }
    XFree(range);
    XSync(d, False);
    if (reads->context_ == 0 ||
        !XRecordEnableContextAsync(data, reads->context_, Intercept, reinterpret_cast<XPointer>(reads.get()))) {
      return nullptr;
    }
    return reads;
  }
  ~MapReads() {
    if (context_ != 0) {
      XRecordDisableContext(control_, context_);
      XRecordFreeContext(control_, context_);
    }
    XDestroyWindow(control_, own_);
    XSync(control_, False);
    XCloseDisplay(data_);
  }
  MapReads(const MapReads&) = delete;
  MapReads& operator=(const MapReads&) = delete;

  // Waits until the program has read the map since our `changes`-th change
  // of it. False when `deadline` or `stop` came first.
  bool readSince(std::size_t changes, StopSignal* stop, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      XRecordProcessReplies(data_);
      if (ours_ >= changes && readAfter_ >= changes) return true;
      if ((stop != nullptr && stop->requested()) || std::chrono::steady_clock::now() >= deadline) return false;
      pollfd fd{ConnectionNumber(data_), POLLIN, 0};
      ::poll(&fd, 1, 1);
    }
  }

 private:
  MapReads(Display* control, Display* data, int xkb) : control_(control), data_(data), xkb_(xkb) {}

  static void Intercept(XPointer closure, XRecordInterceptData* recorded) {
    auto* self = reinterpret_cast<MapReads*>(closure);
    if (recorded->category == XRecordFromClient && recorded->data != nullptr && recorded->data_len > 0) {
      const unsigned char major = recorded->data[0], minor = recorded->data[1];
      const bool fromXkb = major == self->xkb_;
      // Only this connection changes the map: its first change tells its requests from the program's.
      if (fromXkb && minor == X_kbSetMap) {
        self->self_ = recorded->id_base;
        ++self->ours_;
      } else if (self->ours_ > 0 && recorded->id_base != self->self_ &&
                 (major == X_GetKeyboardMapping || (fromXkb && minor == X_kbGetMap))) {
        self->readAfter_ = self->ours_;
      }
    }
    XRecordFreeData(recorded);
  }

  Display* control_;
  Display* data_;
  int xkb_;
  Window own_ = 0;
  XRecordContext context_ = 0;
  XID self_ = 0;
  std::size_t ours_ = 0;       // our changes of the map, as the server handled them
  std::size_t readAfter_ = 0;  // how many of them the program had seen at its last read
};

// --- Typist ---

// The keys let go before this typing (earlier lines) are no concern of the
// methods' watch, which starts with the line: waiting for one of them to
// pass would wait out the limit, and the watch would then take the program
// for one that does not use the method and stop pacing the line.
Typist::Typist(Connection& c, HeldInput& held, SpareKeys& spares)
    : c_(c), d_(c.display()), held_(held), spares_(spares), passedAt_(held.releases()) {}

Typist::~Typist() = default;



std::optional<Reach> Typist::reachOf(const KeyStroke& s, const Layout& layout) {
  return s.kind == KeyStroke::Kind::Char ? layout.character(s.codePoint) : layout.key(SymbolOf(s));
}

const KeyStroke* Typist::firstToLend(const std::vector<KeyStroke>& strokes, const Layout& layout) {
  for (const KeyStroke& s : strokes) {
    const KeySym sym = SymbolOf(s);
    if (sym != NoSymbol && !IsModifierKey(sym) && !reachOf(s, layout)) return &s;
  }
  return nullptr;
}

namespace {

// The symbols one batch lends, in the order the text first needs them, and
// how many keys they take: a letter whose other case the batch also needs
// shares its key with it (the capital with Shift); any other symbol shares a
// key with another such symbol, at the second level.
class BatchSymbols {
 public:
  explicit BatchSymbols(int levels) : levels_(levels) {}
  bool has(KeySym sym) const { return std::find(order_.begin(), order_.end(), sym) != order_.end(); }
  std::size_t keysWith(KeySym sym) const {
    std::size_t pairs = pairs_, singles = singles_ + 1;
    if (const auto pair = levels_ > 1 ? CasePair(sym) : std::nullopt) {
      if (has((*pair)[0] == sym ? (*pair)[1] : (*pair)[0])) {
        ++pairs;
        singles -= 2;
      }
    }
    return pairs + (levels_ > 1 ? (singles + 1) / 2 : singles);
  }
  void add(KeySym sym) {
    const std::size_t pairsBefore = pairs_;
    if (const auto pair = levels_ > 1 ? CasePair(sym) : std::nullopt) {
      if (has((*pair)[0] == sym ? (*pair)[1] : (*pair)[0])) {
        ++pairs_;
        --singles_;
      }
    }
    if (pairs_ == pairsBefore) ++singles_;
    order_.push_back(sym);
  }
  bool empty() const { return order_.empty(); }

  // The keys `spare` carry for this batch, and where each symbol is on them.
  std::map<::KeyCode, KeyPair> assign(const std::vector<::KeyCode>& spare,
                                      std::unordered_map<KeySym, Reach>& where) const {
    std::map<::KeyCode, KeyPair> keys;
    std::size_t used = 0;
    ::KeyCode halfFree = 0;
    for (KeySym sym : order_) {
      if (where.count(sym)) continue;
      const auto pair = levels_ > 1 ? CasePair(sym) : std::nullopt;
      if (pair && has((*pair)[0] == sym ? (*pair)[1] : (*pair)[0])) {
        const ::KeyCode code = spare[used++];
        keys[code] = *pair;
        where[(*pair)[0]] = {code, false};
        where[(*pair)[1]] = {code, true};
      } else if (halfFree != 0) {
        keys[halfFree][1] = sym;
        where[sym] = {halfFree, true};
        halfFree = 0;
      } else {
        const ::KeyCode code = spare[used++];
        keys[code] = {sym, NoSymbol};
        where[sym] = {code, false};
        if (levels_ > 1) halfFree = code;
      }
    }
    return keys;
  }

 private:
  int levels_;
  std::vector<KeySym> order_;
  std::size_t pairs_ = 0, singles_ = 0;
};

}  // namespace

Typist::Plan Typist::plan(const std::vector<KeyStroke>& strokes, Layout& layout, bool alternate) {
  Plan plan;
  plan.steps.resize(strokes.size());
  std::optional<std::vector<::KeyCode>> spare;
  BatchSymbols batch(layout.levels());
  // Strokes on lent keys wait for their batch's keys to be chosen.
  std::vector<std::pair<std::size_t, KeySym>> lentSteps;
  std::vector<std::unordered_map<KeySym, Reach>> where;
  // The keys the open batch may use: all of them, or every other batch one half.
  std::vector<::KeyCode> keys;
  auto choose = [&] {
    keys = *spare;
    if (alternate && keys.size() > 1) {
      const auto half = keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2);
      keys = plan.batches.size() % 2 == 0 ? std::vector<::KeyCode>(keys.begin(), half) : std::vector<::KeyCode>(half, keys.end());
    }
  };
  std::map<::KeyCode, KeyPair> previous;
  auto close = [&] {
    where.emplace_back();
    auto lent = batch.assign(keys, where.back());
    if (alternate) {
      // The other half keeps what the batch before put on it.
      const auto own = lent;
      lent.insert(previous.begin(), previous.end());
      previous = own;
    }
    plan.batches.push_back(std::move(lent));
    batch = BatchSymbols(layout.levels());
    choose();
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
    const KeySym sym = SymbolOf(s);
    const std::optional<Reach> reach = reachOf(s, layout);
    const bool checked = s.kind != KeyStroke::Kind::Up && s.kind != KeyStroke::Kind::SetLock;
    if (reach) {
      if (checked) modifiersReachable(s, reach->shift ? mod::Shift : Modifiers{0});
      plan.steps[i] = {*reach, plan.batches.size()};
      continue;
    }
    if (sym == NoSymbol) throw Error(CannotType(s, sym, "it has no key symbol"));
    if (IsModifierKey(sym) || sym == XK_Caps_Lock || sym == XK_Scroll_Lock) {
      throw Error(CannotType(s, sym, "the keyboard has no such key"));
    }
    if (!spare) {
      spare = layout.lendable();
      choose();
    }
    if (spare->empty()) throw Error(CannotType(s, sym, "the keyboard has no key for it and none free to lend"));
    if (!batch.has(sym)) {
      if (batch.keysWith(sym) > keys.size()) close();
      batch.add(sym);
    }
    // Shift may be needed: a lent symbol can sit at the second level.
    if (checked) modifiersReachable(s, mod::Shift);
    plan.steps[i].batch = plan.batches.size();
    lentSteps.emplace_back(i, sym);
  }
  if (!batch.empty()) close();
  if (plan.batches.empty()) plan.batches.emplace_back();
  for (const auto& [i, sym] : lentSteps) plan.steps[i].reach = where[plan.steps[i].batch].at(sym);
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

Window Typist::focusTop() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d_, &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  const Window top = TopLevelOf(c_, focus);
  return top == c_.root() ? 0 : top;
}

bool Typist::lists(Window top, Atom protocol) {
  Atom* protocols = nullptr;
  int count = 0;
  bool listed = false;
  ErrorTrap trap(d_);
  if (XGetWMProtocols(d_, top, &protocols, &count)) {
    listed = std::find(protocols, protocols + count, protocol) != protocols + count;
    XFree(protocols);
  }
  return listed && !trap.failed();
}

bool Typist::syncAfterChange(StopSignal* stop) {
  if (pingTarget() != 0) return syncWithClient(stop, 0);
  if (echo_ && !echo_->roundTrip(c_.atoms(), stop, std::chrono::steady_clock::now() + kEchoLimit)) {
    return stop == nullptr || !stop->requested();
  }
  return true;
}

unsigned Typist::fence() {
  const ::KeyCode code = XKeysymToKeycode(d_, XK_Control_L);
  char down[32] = {};
  XQueryKeymap(d_, down);
  if (code == 0 || (down[code / 8] & (1 << (code % 8))) != 0) return 0;
  XTestFakeKeyEvent(d_, code, True, CurrentTime);
  XTestFakeKeyEvent(d_, code, False, CurrentTime);
  XSync(d_, False);
  return code;
}

bool Typist::waitForMapRead(StopSignal* stop) {
  if (!reads_) return true;
  if (reads_->readSince(changes_, stop, std::chrono::steady_clock::now() + kEchoLimit)) return true;
  if (stop != nullptr && stop->requested()) return false;
  // It does not read the map when told of a change (or is hung): only the
  // grace is left, for this window's next lines too.
  reads_.reset();
  spares_.noteUnread(watched_);
  return true;
}

Window Typist::pingTarget() {
  const Window top = focusTop();
  return top != 0 && lists(top, c_.atoms().netWmPing) ? top : 0;
}

// Waits until the input methods have passed on every key let go so far.
bool Typist::passThroughMethods(StopSignal* stop) {
  const std::size_t released = held_.releases();
  if (released == passedAt_) return true;
  passedAt_ = released;
  try {
    if (!methods_->drain(held_.lastReleased(), stop)) return false;
    return xim_ == nullptr || xim_->drain(held_.lastReleased(), stop);
  } catch (const Error&) {
    // Ends the line as a stop does; the failure is raised once all is put back.
    methodFailure_ = std::current_exception();
    return false;
  }
}

bool Typist::keysRead(StopSignal* stop, std::size_t keys) {
  const auto deadline = std::chrono::steady_clock::now() + kStretchLimit;
  for (;;) {
    bool confirmed = true;
    if (!syncWithClient(stop, keys, &confirmed)) return false;
    if (confirmed) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      throw Error("The program in front did not show within 10 s that it had read the keys typed so far; the rest "
                  "of the line was not typed, so that no character can come out wrong");
    }
  }
}

bool Typist::syncWithClient(StopSignal* stop, std::size_t keys, bool* confirmed) {
  XSync(d_, False);
  const Window target = pingTarget();
  // Keys that pass through an input method reach the program only once
  // the method has passed them on (an XIM program looks them up then).
  // A program that answers pings may hand keys to its method and answer the
  // ping before the method's answers come back (Qt with IBus): the method has
  // passed the keys on before the ping is sent.
  if (methods_ != nullptr && !passThroughMethods(stop)) return false;
  if (target == 0) {
    if (echo_) {
      if (echo_->roundTrip(c_.atoms(), stop, std::chrono::steady_clock::now() + kEchoLimit)) return true;
      if (stop != nullptr && stop->requested()) return false;
      // Between stretches a program that no longer answers is asked again,
      // up to a limit, then the line fails: its next keys would be read
      // with other symbols.
      if (confirmed != nullptr) {
        *confirmed = false;
        return true;
      }
    }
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
    if (std::chrono::steady_clock::now() >= deadline) {
      if (confirmed != nullptr) *confirmed = false;
      break;
    }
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
  bool stopped = false;
  // Whatever happens, no key stays down, no key stays lent and the claim is let go.
  struct GiveBack {
    Typist& t;
    bool& stopped;
    ~GiveBack() {
      if (stopped) t.held_.releaseAll(t.d_);
      t.spares_.restoreAll(t.d_);
    }
  } giveBack{*this, stopped};
  // Keys some earlier run could not give back go back first.
  if (!spares_.lent().empty()) spares_.restoreAll(d_);
  std::optional<Layout> layout(std::in_place, d_);
  bool alternate = false;
  if (const KeyStroke* first = firstToLend(strokes, *layout)) {
    // Keys are lent only under the display-wide claim; the map is read
    // again once it is held when some process had keys lent.
    switch (spares_.claim(d_, stop, kClaimLimit)) {
      case SpareKeys::Claim::Held: break;
      case SpareKeys::Claim::HeldAfterGivingBack: layout.reset(); break;
      case SpareKeys::Claim::Stopped: return false;
      case SpareKeys::Claim::TimedOut:
        throw Error(CannotType(*first, NoSymbol, "another program has been typing with lent keys for 30 s"));
    }
    if (!layout || layout->lentElsewhere()) layout.emplace(d_);
    // A program that answers no ping is asked to take the focus instead;
    // one that does neither gets a grace time after the keys typed with a
    // batch, and consecutive batches lend different keys, so that a program
    // reading late still finds what was typed on them.
    if (pingTarget() == 0) {
      const Window top = focusTop();
      if (top != 0 && lists(top, c_.atoms().wmTakeFocus)) echo_ = FocusEcho::Open(d_, top);
      alternate = !echo_;
      // It is seen reading the map: a stretch is lent only once it has read
      // the map since the last change (it has started the stretch before).
      if (alternate && top != 0 && !spares_.unread(top)) reads_ = MapReads::Open(d_, top);
      watched_ = top;
    }
  }
  const Plan plan = this->plan(strokes, *layout, alternate);

  const bool setsCaps = std::any_of(strokes.begin(), strokes.end(), [](const KeyStroke& s) {
    return s.kind == KeyStroke::Kind::SetLock && s.key == vk::CapsLock;
  });
  // Letters are typed as keys, so Caps Lock would invert them: it is off while typing.
  const bool capsWasOn = !setsCaps && layout->capsLocked();
  UserModifiers userModifiers(c_, held_);
  if (capsWasOn) setLock(vk::CapsLock, KeyStroke::LockState::Off, *layout);

  bool lends = false;
  std::size_t sinceLend = 0;
  // A failure in the middle: raised once everything is put back as it was.
  std::exception_ptr failure;

  std::size_t batch = 0;
  for (Presses press(strokes); press.next();) {
    if (stop != nullptr && stop->requested()) {
      stopped = true;
      break;
    }
    const std::size_t i = press.stroke();
    const Step& step = plan.steps[i];
    if (press.count() == 1 || step.batch != batch) {
      if (press.count() != 1 && lends) {
        bool read = false;
        try {
          read = keysRead(stop, sinceLend);
        } catch (const Error&) {
          failure = std::current_exception();
        }
        if (!read) {
          stopped = true;
          break;
        }
      }
      batch = step.batch;
      const auto& wanted = plan.batches[batch];
      if (!wanted.empty() || lends) {
        if (changes_ > 0 && !waitForMapRead(stop)) {
          stopped = true;
          break;
        }
        const bool changed = spares_.apply(d_, wanted);
        changes_ += changed ? 1 : 0;
        lends = !wanted.empty();
        sinceLend = 0;
        // The program reads the new map before the first key typed with it.
        if (changed && lends && !syncAfterChange(stop)) {
          stopped = true;
          break;
        }
      }
    }
    perform(strokes[i], step, *layout);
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
  if (!stopped && lends) {
    // A program only seen reading the map has read every key typed once it
    // has read the map after a change sent behind them (the keys stay as they are).
    if (reads_ && spares_.resend(d_)) ++changes_;
    stopped = !waitForMapRead(stop) || !syncWithClient(stop, sinceLend);
  }
  if (!stopped && !lends && methods_ != nullptr) stopped = !syncWithClient(stop, sinceLend);
  if (stopped) held_.releaseAll(d_);
  if (capsWasOn) setLock(vk::CapsLock, KeyStroke::LockState::On, *layout);
  XSync(d_, False);
  if (failure) std::rethrow_exception(failure);
  if (methodFailure_) std::rethrow_exception(std::exchange(methodFailure_, nullptr));
  return !stopped;
}

}  // namespace quenvale::platform::x11
