#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/Keys.h"
#include "platform/SendKeys.h"
#include "platform/x11/XConnection.h"

namespace quenvale::platform {
class StopSignal;
}

namespace quenvale::platform::x11 {

// The keysym a key code of the platform stands for (0 when none).
KeySym KeysymOfKey(platform::KeyCode key) noexcept;
// The keysym that types a character.
KeySym KeysymOfChar(char32_t codePoint) noexcept;

// Keys and buttons this program holds down through XTest, so that a stop or
// a failure can let go of every one of them.
class HeldInput {
 public:
  void press(Display* d, ::KeyCode key);
  void release(Display* d, ::KeyCode key);
  void pressButton(Display* d, unsigned button);
  void releaseButton(Display* d, unsigned button);
  bool holds(::KeyCode key);
  void releaseAll(Display* d);

 private:
  std::mutex mutex_;
  std::set<::KeyCode> keys_;
  std::set<unsigned> buttons_;
};

// Key codes without any symbol, lent out to type symbols the keyboard map
// lacks. The map is shared by every client of the server, so the lending is
// shared by every connection of the program; a key is given back (emptied
// again) once it has been idle for a while, so that clients still reading
// the keys typed with it see the right symbol.
class SpareKeys {
 public:
  // Maps what it can of `keysyms` onto spare keys; the others stay unbound.
  std::map<KeySym, ::KeyCode> bind(Display* d, const std::vector<KeySym>& keysyms);
  // The keys lent out or free to lend (not part of the keyboard proper).
  std::vector<::KeyCode> codes(Display* d);
  // Marks the keys of a typing run as in use until the matching done().
  void begin();
  void done();
  // Empties the keys idle for at least `idle`; true when some stay lent.
  bool restoreIdle(Display* d, std::chrono::milliseconds idle);

 private:
  struct Slot {
    ::KeyCode code = 0;
    KeySym sym = 0;
    std::chrono::steady_clock::time_point lastUse{};
  };
  void initialise(Display* d);
  void apply(Display* d, const std::vector<Slot*>& changed);

  std::mutex mutex_;
  bool initialised_ = false;
  int perKeycode_ = 0;
  int busy_ = 0;
  std::vector<Slot> slots_;
};

// Types key strokes into whatever window has the focus, with XTest.
class Typist {
 public:
  Typist(Connection& c, HeldInput& held, SpareKeys& spares);
  // False when `stop` ended the typing; everything pressed is released then.
  bool type(const std::vector<KeyStroke>& strokes, StopSignal* stop);

 private:
  struct Hit {
    ::KeyCode code = 0;
    bool shift = false;
  };
  void loadKeymap();
  std::optional<Hit> find(KeySym sym);
  std::optional<Hit> resolve(KeySym sym, const std::vector<KeyStroke>& strokes, std::size_t from);
  void tap(const Hit& hit, Modifiers modifiers);
  void pressModifiers(Modifiers modifiers, bool down);
  void setLock(platform::KeyCode key, KeyStroke::LockState state);
  std::optional<bool> lockState(platform::KeyCode key);
  std::vector<::KeyCode> releaseUserModifiers();

  Connection& c_;
  Display* d_;
  HeldInput& held_;
  SpareKeys& spares_;
  int minKeycode_ = 8, maxKeycode_ = 255, perKeycode_ = 0;
  std::vector<KeySym> keymap_;
  std::map<KeySym, Hit> cache_;
  std::map<KeySym, ::KeyCode> lent_;
};

}  // namespace quenvale::platform::x11
