#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/KeySymbols.h"
#include "platform/Keys.h"
#include "platform/SendKeys.h"
#include "platform/x11/XConnection.h"

#include <X11/XKBlib.h>

namespace quenvale::platform {
class InputMethods;
class StopSignal;
}

namespace quenvale::platform::x11 {

class XimWatch;

using platform::KeysymOfChar;
using platform::KeysymOfKey;

// Keys and buttons this program holds down through XTest, so that a stop or
// a failure can let go of every one of them. The events are queued, not
// flushed: whoever sends them flushes or syncs when it needs to.
class HeldInput {
 public:
  void press(Display* d, ::KeyCode key);
  void release(Display* d, ::KeyCode key);
  void pressButton(Display* d, unsigned button);
  void releaseButton(Display* d, unsigned button);
  bool holds(::KeyCode key);
  // The key let go last (0 before any), and how many were let go so far.
  ::KeyCode lastReleased() const noexcept { return lastReleased_.load(); }
  std::size_t releases() const noexcept { return releases_.load(); }
  // Releases everything and waits until the server has done so.
  void releaseAll(Display* d);

  // Lets go of a key the user holds, for the typing, and presses it again
  // after. It is the user's: not held here, never released with the rest.
  void letGo(Display* d, ::KeyCode key);
  void giveBack(Display* d, ::KeyCode key);
  // How many presses and releases of `key` this program has sent.
  struct Sent {
    std::uint64_t presses = 0, releases = 0;
  };
  Sent sent(::KeyCode key);

 private:
  std::mutex mutex_;
  std::set<::KeyCode> keys_;
  std::set<unsigned> buttons_;
  ::KeyCode lastUp_ = 0;  // the last key event sent released this key
  std::array<Sent, 256> sent_{};
  std::atomic<::KeyCode> lastReleased_{0};
  std::atomic<std::size_t> releases_{0};
};

// Two symbols a lent key carries: the first typed alone, the second with Shift.
using KeyPair = std::array<KeySym, 2>;

// The keys lent out to symbols the keyboard lacks. The keyboard map belongs
// to the whole server, so there is one lending for the whole program; a
// typing run holds the session lock while it lends, and gives every key back
// before it lets go of it.
//
// Other programs share the map too: a process lends keys only while it holds
// the display-wide claim (the selection _QUENVALE_SPARE_KEYS, owned by a
// window of its own, so the server frees it when the process dies), and keeps
// what it has lent on the root window (_QUENVALE_LENT_KEYS) so that others
// leave those keys alone and the next claimant gives back what a crashed one
// left. Every change to the map is read, changed and written with the server
// grabbed, and touches only the keys this process lends.
class SpareKeys {
 public:
  SpareKeys() = default;
  ~SpareKeys();
  SpareKeys(const SpareKeys&) = delete;
  SpareKeys& operator=(const SpareKeys&) = delete;
  std::mutex& session() noexcept { return session_; }
  // Takes the claim, waiting while another process holds it, at most `limit`;
  // then gives back what a process that died left lent.
  enum class Claim { Held, HeldAfterGivingBack, Stopped, TimedOut };
  Claim claim(Display* d, StopSignal* stop, std::chrono::milliseconds limit);
  // Makes the lent keys exactly `wanted` (the claim held): keys lent before
  // and not wanted get their own symbols back, unless another program has
  // changed them since. One keyboard-map request, then a sync with the server;
  // false when nothing had to change. Throws Error when a key to lend is no
  // longer free.
  bool apply(Display* d, const std::map<::KeyCode, KeyPair>& wanted);
  // Sends the lent keys again as they are, so that programs are told of a
  // change; false when none is lent.
  bool resend(Display* d);
  // Gives every key back and lets go of the claim.
  void restoreAll(Display* d);
  std::map<::KeyCode, KeyPair> lent();
  // Windows whose program was not seen reading the map after a change.
  bool unread(Window w) {
    std::lock_guard lock(mutex_);
    return unread_.count(w) != 0;
  }
  void noteUnread(Window w) {
    std::lock_guard lock(mutex_);
    unread_.insert(w);
  }

 private:
  // What a process that died left lent goes back; true when there was some.
  bool giveBackLeftOver(Display* d);
  // Reads keys [first, last] of the map as they are now into work_ (the whole
  // map, and original_, when no key is lent yet).
  bool refresh(Display* d, ::KeyCode first, ::KeyCode last);
  void forget();
  void unclaim(Display* d);

  std::mutex session_;
  std::mutex mutex_;
  std::map<::KeyCode, KeyPair> lent_;
  XkbDescPtr original_ = nullptr;
  XkbDescPtr work_ = nullptr;
  Window claimant_ = 0;
  std::set<Window> unread_;
};

// The keys some process lends now, as it recorded them on the root window.
std::map<::KeyCode, KeyPair> RecordedLentKeys(Display* d);

// Where a symbol is on the keyboard: a key, with Shift or without.
struct Reach {
  ::KeyCode code = 0;
  bool shift = false;
};

// Types key strokes into whatever window has the focus, with XTest.
//
// A symbol is typed on its own key when the active group gives it at the
// first or second level; any other symbol is typed on a lent key. The symbols
// a stretch of the text needs are lent together before its first key, in one
// request; when the text needs more than the spare keys hold, the next stretch
// is lent only once the focused program has read the keys typed with the last
// one: it answers a _NET_WM_PING after handling every event before it, or,
// when it answers no ping but takes the focus itself, sets the focus when
// asked to take it. Any other program gets a grace time instead, and
// consecutive stretches lend it different keys, so that one reading late
// still finds on a key what was typed with it.
class Typist {
 public:
  Typist(Connection& c, HeldInput& held, SpareKeys& spares);
  ~Typist();
  // False when `stop` ended the typing; everything pressed is released then
  // and every lent key is given back. Throws Error, before typing anything,
  // when a key or character cannot be typed on this keyboard.
  bool type(const std::vector<KeyStroke>& strokes, StopSignal* stop);
  // Before an input method is switched for this typing: a tap of Control
  // (of no effect on text or on the methods) behind the keys typed before,
  // so that the method can be seen taking them all; its key code, 0 when
  // none was typed (Control held by the user, or no Control key).
  unsigned fence();
  // Input methods switched to direct input for this typing: every wait for
  // the program also waits for them to pass the keys on.
  void passesThrough(InputMethods* methods) noexcept { methods_ = methods; }
  // The program's XIM traffic, for a method whose keys no bus shows.
  void watchesXim(XimWatch* watch) noexcept { xim_ = watch; }

 private:
  struct Step {
    Reach reach;
    std::size_t batch = 0;
  };
  struct Plan {
    std::vector<Step> steps;
    std::vector<std::map<::KeyCode, KeyPair>> batches;
  };
  class Layout;
  class FocusEcho;
  class MapReads;

  static std::optional<Reach> reachOf(const KeyStroke& stroke, const Layout& layout);
  // The first stroke that needs a lent key, if any.
  static const KeyStroke* firstToLend(const std::vector<KeyStroke>& strokes, const Layout& layout);
  // `alternate`: consecutive batches lend different keys.
  Plan plan(const std::vector<KeyStroke>& strokes, Layout& layout, bool alternate);
  void perform(const KeyStroke& stroke, const Step& step, const Layout& layout);
  void pressModifiers(Modifiers modifiers, bool down, const Layout& layout);
  void setLock(platform::KeyCode key, KeyStroke::LockState state, const Layout& layout);
  std::optional<bool> lockState(platform::KeyCode key);
  class UserModifiers;
  // False when `stop` ended the wait. `confirmed`, when given, is false when
  // the program answers pings but did not answer this one in time.
  bool syncWithClient(StopSignal* stop, std::size_t keys, bool* confirmed = nullptr);
  // Before a stretch's keys are lent anew: the program has read every key
  // typed with them. False when `stop` came first; throws Error when the
  // program does not show it in time.
  bool keysRead(StopSignal* stop, std::size_t keys);
  bool syncAfterChange(StopSignal* stop);
  bool waitForMapRead(StopSignal* stop);
  Window focusTop();
  bool lists(Window top, Atom protocol);
  bool passThroughMethods(StopSignal* stop);
  Window pingTarget();

  Connection& c_;
  Display* d_;
  HeldInput& held_;
  SpareKeys& spares_;
  std::unique_ptr<FocusEcho> echo_;  // while keys are lent to a program that takes the focus itself
  std::unique_ptr<MapReads> reads_;  // while keys are lent to a program that does neither
  Window watched_ = 0;
  std::size_t changes_ = 0;  // changes of the map this line made
  InputMethods* methods_ = nullptr;
  XimWatch* xim_ = nullptr;
  std::size_t passedAt_ = 0;  // keys let go when the methods last passed them on
  std::exception_ptr methodFailure_;  // a method that hangs: raised once all is put back
};

}  // namespace quenvale::platform::x11
