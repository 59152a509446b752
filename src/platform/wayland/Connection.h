#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Types.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct wl_shm;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_manager_v1_listener;
struct zwlr_screencopy_manager_v1;
struct zwlr_data_control_manager_v1;

namespace quenvale::platform {
class StopSignal;
}

namespace quenvale::platform::wayland {

struct Output {
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  std::uint32_t name = 0;
  std::string connector;  // "DP-1" (wl_output 4), or empty
  Rect logical;       // in the compositor's layout
  int pixelWidth = 0;  // the current mode
  int pixelHeight = 0;
};

// One connection to the compositor. Every use of its objects holds lock();
// a thread of its own reads and dispatches events while nobody else does, so
// the compositor never has to drop us for events left unread.
class Connection {
 public:
  // Throws Error when no compositor answers.
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }
  wl_display* display() const { return display_; }
  // Sends what is queued and waits until the compositor has handled it and
  // every event it sent before is dispatched. Call with lock() held. False
  // when the connection is gone.
  bool roundtrip();
  // The same, but given up as soon as `stop` is requested (then false, and
  // what was sent goes on without us waiting for it). Call without lock().
  bool roundtrip(StopSignal* stop);
  void flush();

  // Binds the foreign-toplevel manager with its listener, both under the
  // lock: the compositor tells of every window there is at once, and events
  // that come before a listener are lost. Null when not offered.
  zwlr_foreign_toplevel_manager_v1* bindToplevels(const zwlr_foreign_toplevel_manager_v1_listener* listener, void* data);
  bool offersToplevels() const { return toplevelsVersion_ != 0; }

  // The compositor as WAYLAND_DISPLAY names it ("wayland-0" when unset).
  const std::string& displayName() const { return displayName_; }
  // Called once, on the event thread, when the compositor goes away or
  // drops us; at once when that has happened already. Empty clears it.
  void setLostHandler(std::function<void()> handler);
  // The loss seen by the event thread, or a hang-up not read yet.
  bool lost() const;

  // Globals, nullptr when the compositor lacks them.
  wl_seat* seat = nullptr;
  wl_shm* shm = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  zwp_virtual_keyboard_manager_v1* virtualKeyboards = nullptr;
  zwlr_virtual_pointer_manager_v1* virtualPointers = nullptr;
  // Bound by bindToplevels(), by the one who listens to it.
  zwlr_foreign_toplevel_manager_v1* toplevels = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  zwlr_data_control_manager_v1* dataControl = nullptr;
  std::vector<Output> outputs;
  std::vector<std::string> globalNames;  // every interface offered

  // What the seat offers (wl_seat capabilities), as it was when we connected.
  std::uint32_t seatCapabilitiesAtStart = 0;
  std::uint32_t seatCapabilities = 0;
  // The seat's keymap as the last keyboard that was not ours gave it.
  std::string userKeymap;
  // Called, with the lock held, for every event the reader thread dispatched.
  std::function<void()> afterEvents;

  // The box around every output, in layout coordinates.
  Rect layout() const;
  // The output holding a point of the layout.
  const Output* outputAt(Point p) const;

  // Event handlers (C callbacks) reach these.
  void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void onKeymap(std::uint32_t format, int fd, std::uint32_t size);
  void onCapabilities(std::uint32_t capabilities);

 private:
  void readLoop();
  void reportLost();

  std::string displayName_;
  std::uint32_t toplevelsName_ = 0;
  std::uint32_t toplevelsVersion_ = 0;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::recursive_mutex mutex_;
  int wakeFds_[2] = {-1, -1};
  std::mutex lossMutex_;
  std::function<void()> lostHandler_;
  std::atomic<bool> lost_{false};
  std::thread reader_;
};

}  // namespace quenvale::platform::wayland
