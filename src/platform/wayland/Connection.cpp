#include "platform/wayland/Connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "model/Error.h"
#include "platform/StopSignal.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace quenvale::platform::wayland {
namespace {

Connection& Of(void* data) { return *static_cast<Connection*>(data); }

const wl_registry_listener kRegistry = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
      Of(data).onGlobal(registry, name, interface, version);
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

const wl_keyboard_listener kKeyboard = {
    [](void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) { Of(data).onKeymap(format, fd, size); },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

const wl_seat_listener kSeat = {
    [](void* data, wl_seat*, std::uint32_t capabilities) { Of(data).onCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

Output* OutputOf(Connection& c, void* output) {
  for (auto& o : c.outputs) {
    if (o.output == output || o.xdg == output) return &o;
  }
  return nullptr;
}

struct OutputData {
  Connection* connection;
};

const wl_output_listener kOutput = {
    [](void* data, wl_output* output, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
       const char*, const char*, std::int32_t) {
      if (Output* o = OutputOf(Of(data), output); o != nullptr && o->xdg == nullptr) {
        o->logical.right += x - o->logical.left;
        o->logical.bottom += y - o->logical.top;
        o->logical.left = x;
        o->logical.top = y;
      }
    },
    [](void* data, wl_output* output, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
      Output* o = OutputOf(Of(data), output);
      if (o == nullptr || !(flags & WL_OUTPUT_MODE_CURRENT)) return;
      o->pixelWidth = width;
      o->pixelHeight = height;
      if (o->xdg == nullptr) {
        o->logical.right = o->logical.left + width;
        o->logical.bottom = o->logical.top + height;
      }
    },
    [](void*, wl_output*) {},
    [](void*, wl_output*, std::int32_t) {},
    [](void* data, wl_output* output, const char* name) {
      if (Output* o = OutputOf(Of(data), output)) o->connector = name;
    },
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener kXdgOutput = {
    [](void* data, zxdg_output_v1* xdg, std::int32_t x, std::int32_t y) {
      if (Output* o = OutputOf(Of(data), xdg)) {
        const int w = o->logical.width(), h = o->logical.height();
        o->logical = {x, y, x + w, y + h};
      }
    },
    [](void* data, zxdg_output_v1* xdg, std::int32_t width, std::int32_t height) {
      if (Output* o = OutputOf(Of(data), xdg)) {
        o->logical.right = o->logical.left + width;
        o->logical.bottom = o->logical.top + height;
      }
    },
    [](void*, zxdg_output_v1*) {},
    [](void*, zxdg_output_v1*, const char*) {},
    [](void*, zxdg_output_v1*, const char*) {},
};

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

Connection::Connection() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  displayName_ = name != nullptr && *name != '\0' ? name : "wayland-0";
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) throw Error("Cannot connect to the Wayland compositor (WAYLAND_DISPLAY)");
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistry, this);
  // The globals, then what they tell at once (seat capabilities, outputs).
  wl_display_roundtrip(display_);
  for (auto& o : outputs) {
    if (xdgOutputs != nullptr) {
      o.xdg = zxdg_output_manager_v1_get_xdg_output(xdgOutputs, o.output);
      zxdg_output_v1_add_listener(o.xdg, &kXdgOutput, this);
    }
  }
  wl_display_roundtrip(display_);
  seatCapabilitiesAtStart = seatCapabilities;
  // The keymap comes with the keyboard.
  if (keyboard_ != nullptr) wl_display_roundtrip(display_);
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
    wl_display_disconnect(display_);
    throw Error("Cannot start the Wayland event thread");
  }
  reader_ = std::thread([this] { readLoop(); });
}

Connection::~Connection() {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(wakeFds_[1], &byte, 1);
  if (reader_.joinable()) reader_.join();
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

void Connection::onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  globalNames.emplace_back(interface);
  const std::string_view i = interface;
  if (i == wl_seat_interface.name && seat == nullptr) {
    seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(seat, &kSeat, this);
  } else if (i == wl_shm_interface.name) {
    shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (i == wl_output_interface.name) {
    Output o;
    o.name = name;
    o.output = Bind<wl_output>(registry, name, &wl_output_interface, version, 4);
    outputs.push_back(o);
    wl_output_add_listener(o.output, &kOutput, this);
  } else if (i == zxdg_output_manager_v1_interface.name) {
    xdgOutputs = Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 2);
  } else if (i == zwp_virtual_keyboard_manager_v1_interface.name) {
    virtualKeyboards =
        Bind<zwp_virtual_keyboard_manager_v1>(registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (i == zwlr_virtual_pointer_manager_v1_interface.name) {
    virtualPointers =
        Bind<zwlr_virtual_pointer_manager_v1>(registry, name, &zwlr_virtual_pointer_manager_v1_interface, version, 2);
  } else if (i == zwlr_foreign_toplevel_manager_v1_interface.name) {
    toplevelsName_ = name;
    toplevelsVersion_ = std::min<std::uint32_t>(version, 3);
  } else if (i == zwlr_screencopy_manager_v1_interface.name) {
    screencopy = Bind<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
  } else if (i == zwlr_data_control_manager_v1_interface.name) {
    dataControl =
        Bind<zwlr_data_control_manager_v1>(registry, name, &zwlr_data_control_manager_v1_interface, version, 2);
  }
}

void Connection::onCapabilities(std::uint32_t capabilities) {
  seatCapabilities = capabilities;
  // A keyboard that appears later (ours on a seat that had none) brings the keymap then.
  if (seat != nullptr && keyboard_ == nullptr && (capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
    keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard_, &kKeyboard, this);
  }
}

void Connection::onKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      std::string text(static_cast<const char*>(map), ::strnlen(static_cast<const char*>(map), size));
      ::munmap(map, size);
      // Our own keymaps come back to us while we type: they are not the user's.
      if (text.find("quenvale-send") == std::string::npos) userKeymap = std::move(text);
    }
  }
  ::close(fd);
}

zwlr_foreign_toplevel_manager_v1* Connection::bindToplevels(const zwlr_foreign_toplevel_manager_v1_listener* listener,
                                                            void* data) {
  auto held = lock();
  if (toplevelsVersion_ == 0 || toplevels != nullptr) return toplevels;
  toplevels = static_cast<zwlr_foreign_toplevel_manager_v1*>(
      wl_registry_bind(registry_, toplevelsName_, &zwlr_foreign_toplevel_manager_v1_interface, toplevelsVersion_));
  zwlr_foreign_toplevel_manager_v1_add_listener(toplevels, listener, data);
  return toplevels;
}

bool Connection::roundtrip() { return wl_display_roundtrip(display_) >= 0; }

bool Connection::roundtrip(StopSignal* stop) {
  if (stop == nullptr) {
    auto held = lock();
    return roundtrip();
  }
  // The event thread dispatches the answer; this thread only looks for it,
  // and for the stop, every millisecond.
  std::atomic<bool> done{false};
  static const wl_callback_listener kDone = {
      [](void* data, wl_callback*, std::uint32_t) { static_cast<std::atomic<bool>*>(data)->store(true); }};
  wl_callback* callback = nullptr;
  const auto giveUp = [&] {
    auto held = lock();
    wl_callback_destroy(callback);  // under the lock: its answer is never dispatched to `done` after this
  };
  {
    auto held = lock();
    callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &kDone, &done);
  }
  // A compositor that reads slowly leaves the socket full: what is left goes as it makes room.
  for (;;) {
    {
      auto held = lock();
      if (wl_display_flush(display_) >= 0) break;
      if (errno != EAGAIN) {
        wl_callback_destroy(callback);
        return false;
      }
    }
    pollfd fd{wl_display_get_fd(display_), POLLOUT, 0};
    ::poll(&fd, 1, 1);
    if (stop->requested()) {
      giveUp();
      return false;
    }
  }
  while (!done.load()) {
    if (lost_.load() || !stop->waitFor(std::chrono::milliseconds(1))) {
      giveUp();
      return false;
    }
  }
  auto held = lock();
  wl_callback_destroy(callback);
  return true;
}

void Connection::flush() { wl_display_flush(display_); }

Rect Connection::layout() const {
  if (outputs.empty()) return {};
  Rect box = outputs.front().logical;
  for (const auto& o : outputs) {
    box.left = std::min(box.left, o.logical.left);
    box.top = std::min(box.top, o.logical.top);
    box.right = std::max(box.right, o.logical.right);
    box.bottom = std::max(box.bottom, o.logical.bottom);
  }
  return box;
}

const Output* Connection::outputAt(Point p) const {
  for (const auto& o : outputs) {
    if (o.logical.contains(p)) return &o;
  }
  return nullptr;
}

void Connection::setLostHandler(std::function<void()> handler) {
  std::lock_guard guard(lossMutex_);
  lostHandler_ = std::move(handler);
  if (lostHandler_ && lost_.load()) lostHandler_();
}

bool Connection::lost() const {
  if (lost_.load()) return true;
  pollfd fd{wl_display_get_fd(display_), 0, 0};
  return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR)) != 0;
}

void Connection::reportLost() {
  std::lock_guard guard(lossMutex_);
  if (lost_.exchange(true)) return;
  if (lostHandler_) lostHandler_();
}

void Connection::readLoop() {
  // Every way out but the wake-up means the compositor went away or ended
  // our connection (a protocol error): nothing more can be done on it.
  for (;;) {
    {
      auto held = lock();
      bool failed = false;
      while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
          failed = true;
          break;
        }
      }
      if (failed) break;
      wl_display_flush(display_);
    }
    pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      wl_display_cancel_read(display_);
      return;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
      if (wl_display_read_events(display_) < 0) break;
    } else {
      wl_display_cancel_read(display_);
    }
    auto held = lock();
    if (wl_display_dispatch_pending(display_) < 0) break;
    if (afterEvents) afterEvents();
  }
  reportLost();
}

}  // namespace quenvale::platform::wayland
