#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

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

// The keysym a key code of the platform stands for (0 when none).
KeySym KeysymOfKey(platform::KeyCode key) noexcept;
// The keysym that types a character.
KeySym KeysymOfChar(char32_t codePoint) noexcept;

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
class SpareKeys {
 public:
  SpareKeys() = default;
  ~SpareKeys();
  SpareKeys(const SpareKeys&) = delete;
  SpareKeys& operator=(const SpareKeys&) = delete;
  std::mutex& session() noexcept { return session_; }
  // Makes the lent keys exactly `wanted`: keys lent before and not wanted
  // get their own symbols back. One keyboard-map request over the range the
  // changed keys cover, then a sync with the server.
  void apply(Display* d, const std::map<::KeyCode, KeyPair>& wanted);
  void restoreAll(Display* d) { apply(d, {}); }
  std::map<::KeyCode, KeyPair> lent();

 private:
  std::mutex session_;
  std::mutex mutex_;
  std::map<::KeyCode, KeyPair> lent_;
  XkbDescPtr original_ = nullptr;
  XkbDescPtr work_ = nullptr;
};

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
// request; a key is lent anew (or given back) only once the focused program
// has read the keys typed with it: it answers a _NET_WM_PING after handling
// every event before it. A program that does not answer pings gets a grace
// time instead.
class Typist {
 public:
  Typist(Connection& c, HeldInput& held, SpareKeys& spares);
  // False when `stop` ended the typing; everything pressed is released then
  // and every lent key is given back. Throws Error, before typing anything,
  // when a key or character cannot be typed on this keyboard.
  bool type(const std::vector<KeyStroke>& strokes, StopSignal* stop);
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

  Plan plan(const std::vector<KeyStroke>& strokes, Layout& layout);
  void perform(const KeyStroke& stroke, const Step& step, const Layout& layout);
  void pressModifiers(Modifiers modifiers, bool down, const Layout& layout);
  void setLock(platform::KeyCode key, KeyStroke::LockState state, const Layout& layout);
  std::optional<bool> lockState(platform::KeyCode key);
  class UserModifiers;
  bool syncWithClient(StopSignal* stop, std::size_t keys);
  bool passThroughMethods(StopSignal* stop);
  Window pingTarget();

  Connection& c_;
  Display* d_;
  HeldInput& held_;
  SpareKeys& spares_;
  InputMethods* methods_ = nullptr;
  XimWatch* xim_ = nullptr;
  std::size_t passedAt_ = 0;  // keys let go when the methods last passed them on
};

}  // namespace quenvale::platform::x11
