#pragma once

// Xlib defines None as a macro; the platform's names that clash with it must be read first.
#include "platform/Keys.h"
#include "platform/SendKeys.h"
#include "platform/Types.h"
#include "platform/x11/X11Backend.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvale::platform::x11 {

struct Atoms {
  Atom utf8String, wmState, wmProtocols, wmDeleteWindow, wmChangeState, netSupportingWmCheck, netClientListStacking,
      netClientList, netActiveWindow, netCloseWindow, netMoveResizeWindow, netFrameExtents, netWmName, netWmState,
      netWmStateMaxVert, netWmStateMaxHorz, clipboard, targets, text, timestamp, textPlainUtf8, quenvaleStamp, netWmPing,
      wmTakeFocus;
};

// Whether a window manager runs on the display, as a thread that watches the
// root's _NET_SUPPORTING_WM_CHECK last saw it; unknown until one does.
class WindowManagerWatch {
 public:
  std::optional<bool> present() const noexcept {
    const int state = state_.load(std::memory_order_acquire);
    if (state < 0) return std::nullopt;
    return state == 1;
  }
  void set(bool present) noexcept { state_.store(present ? 1 : 0, std::memory_order_release); }

 private:
  std::atomic<int> state_{-1};
};

// One Xlib connection, used by one thread only.
class Connection {
 public:
  // Throws Error when the display cannot be opened.
  explicit Connection(const std::string& displayName);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const noexcept { return display_; }
  Window root() const noexcept { return root_; }
  int screen() const noexcept { return screen_; }
  const Atoms& atoms() const noexcept { return atoms_; }

  // True while an EWMH window manager runs on the screen: what the watch says
  // when there is one, else asked of the server.
  bool hasWindowManager();
  // The same question, asked of the server.
  bool queryWindowManager();
  void setWatch(const WindowManagerWatch* watch) noexcept { watch_ = watch; }

  // `p` held to the screen. The screen's size is read again from the server
  // only when `p` lies outside the size known (the screen may have grown).
  Point clampToScreen(Point p);

 private:
  Display* display_ = nullptr;
  const WindowManagerWatch* watch_ = nullptr;
  int width_ = 0, height_ = 0;
  Window root_ = 0;
  int screen_ = 0;
  Atoms atoms_{};
};

// Hands every calling thread a connection of its own, opened on first use and
// closed when the thread ends or with the pool.
class ConnectionPool {
 public:
  explicit ConnectionPool(std::string displayName);
  ~ConnectionPool();
  Connection& current();
  // Hands over the ownership of one of the pool's connections (nullptr when
  // it holds no such connection).
  std::unique_ptr<Connection> take(Connection* connection);
  const std::string& displayName() const noexcept { return displayName_; }
  // Kept up to date by the backend's input thread.
  WindowManagerWatch& windowManagerWatch() noexcept { return watch_; }

 private:
  std::string displayName_;
  WindowManagerWatch watch_;
  std::uint64_t serial_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> connections_;
};

// Catches the X errors of the requests made on `display` while it lives; the
// process-wide handler behind it never ends the process on a protocol error
// of our connections (a window may vanish between two requests).
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  // Waits for the server's answers to what was sent so far; true when any failed.
  bool failed();
  int errorCode() const noexcept { return errorCode_; }
  // The serial numbers of the requests that failed (after failed()).
  const std::vector<unsigned long>& failedSerials() const noexcept { return failedSerials_; }

 private:
  friend int HandleXError(Display*, XErrorEvent*);
  Display* display_;
  ErrorTrap* outer_;
  int errorCode_ = 0;
  std::vector<unsigned long> failedSerials_;
};

// The loss of the X server: it went away, or it closed one of our
// connections. Xlib would end the process from whichever thread noticed;
// instead every request on a lost connection fails at once from then on, and
// the listeners are told once, on the thread that noticed (perhaps inside an
// X call): they may only set flags and wake other threads.
namespace display_loss {
// A listener added after the loss is called at once.
int AddListener(std::function<void()> listener);
// Returns once no call of the listener is going on.
void RemoveListener(int id);
bool Happened() noexcept;
// The server hung up on one of our connections (an event thread sees that
// before any call fails).
void Report();
}  // namespace display_loss

// Window properties.
std::optional<std::vector<unsigned char>> GetProperty(Display* d, Window w, Atom property, Atom type, int* format = nullptr,
                                                      Atom* actualType = nullptr);
std::vector<Window> GetWindowList(Display* d, Window w, Atom property);
std::vector<long> GetCardinals(Display* d, Window w, Atom property);
std::optional<long> GetWmState(const Connection& c, Window w);

}  // namespace quenvale::platform::x11
