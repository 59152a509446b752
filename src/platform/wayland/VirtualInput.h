#pragma once

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/SendKeys.h"
#include "platform/Types.h"
#include "platform/wayland/Connection.h"

struct zwp_virtual_keyboard_v1;
struct zwlr_virtual_pointer_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace quenvale::platform {
class StopSignal;
}

namespace quenvale::platform::wayland {

// Paces writes to the compositor: a turn at most every `interval`.
class Pace {
 public:
  explicit Pace(std::chrono::milliseconds interval) : interval_(interval) {}
  // Waits for the next turn. False when `stop` came first.
  bool next(StopSignal* stop);

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_;
};

// A keyboard of our own on the compositor's seat (the virtual-keyboard
// protocol). A Send uploads a keymap holding exactly its symbols, types on
// it, and uploads the user's keymap again when it ends, however it ends.
// Calls hold the connection's lock.
class VirtualKeyboard {
 public:
  explicit VirtualKeyboard(Connection& c);
  ~VirtualKeyboard();
  VirtualKeyboard(const VirtualKeyboard&) = delete;
  VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

  // False when `stop` ended it (everything pressed is let go then). Throws
  // Error, before typing anything, for a character with no key symbol.
  bool type(const std::vector<KeyStroke>& strokes, StopSignal* stop);
  void releaseAll();

 private:
  // A keymap as it is uploaded: compiled, and its text in a sealed file.
  struct Compiled {
    std::string text;
    xkb_keymap* keymap = nullptr;
    int fd = -1;
    void reset();
  };
  void compile(const std::string& text, Compiled& into);
  // Compiles and uploads a keymap of a Send, and waits for the compositor to have it.
  void upload(const std::string& text);
  // Sends `keymap` to the compositor and types with it from now on.
  void use(const Compiled& keymap);
  void key(std::uint32_t code, bool down);
  void sendModifiers();
  // Lets go of every key held and sends that at once.
  void release();
  // Uploads the user's keymap again (no round trip).
  void restoreUserKeymap();
  void waitForClients();
  // Sends what is queued and waits for the next batch's turn. False when
  // `stop` came first.
  bool endBatch(StopSignal* stop);

  Connection& c_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // The user's keymap is given back at the end of every Send, so it is
  // compiled once (until the seat's changes): a Stop does not wait for it.
  Compiled user_;
  bool userKeymapUp_ = false;
  std::set<std::uint32_t> held_;
  std::uint32_t sentMods_[4] = {0, 0, 0, 0};
  // Clients bind a keyboard only once the seat has one: until then keys are lost.
  std::chrono::steady_clock::time_point readyAt_;
  std::size_t queued_ = 0;  // bytes of requests not yet sent
  Pace pace_;
};

// A pointer of our own on the seat (the virtual-pointer protocol), moved to
// absolute points of the layout.
class VirtualPointer {
 public:
  explicit VirtualPointer(Connection& c);
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;

  void moveTo(Point p);
  // Button codes of linux/input-event-codes.h (BTN_LEFT...).
  void click(std::uint32_t button, int clicks, StopSignal* stop);
  void wheel(int notches, StopSignal* stop);  // negative: up
  void releaseAll();
  Point position() const { return at_; }

 private:
  void waitForClients();
  // Sends what is queued when a batch is full. False when `stop` came first.
  bool sent(StopSignal* stop);
  Connection& c_;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  int queued_ = 0;  // frames not yet sent
  Pace pace_;
  std::set<std::uint32_t> held_;
  Point at_;
  std::chrono::steady_clock::time_point readyAt_;
};

}  // namespace quenvale::platform::wayland
