#include "platform/wayland/ShellExtension.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "model/Error.h"

namespace quenvale::platform::wayland {
namespace {

constexpr const char* kName = "io.github.quenvale.Quenvale.Shell";
constexpr const char* kPath = "/io/github/quenvale/Quenvale/Shell";
constexpr const char* kInterface = "io.github.quenvale.Quenvale.Shell";

struct Message {
  sd_bus_message* m = nullptr;
  ~Message() { sd_bus_message_unref(m); }
};

bool ReadRect(sd_bus_message* m, Rect& r) {
  int x = 0, y = 0, w = 0, h = 0;
  if (sd_bus_message_read(m, "(iiii)", &x, &y, &w, &h) < 0) return false;
  r = {x, y, x + w, y + h};
  return true;
}

bool ReadBool(sd_bus_message* m) {
  int b = 0;
  return sd_bus_message_read(m, "b", &b) >= 0 && b != 0;
}

}  // namespace

ShellExtension::ShellExtension() {
  if (int r = sd_bus_open_user(&bus_); r < 0) {
    throw Error(std::string("GNOME: cannot reach the session bus (DBUS_SESSION_BUS_ADDRESS): ") + std::strerror(-r));
  }
  // Accelerators come to us alone, from the extension (checked by sender).
  sd_bus_match_signal(
      bus_, &slot_, nullptr, kPath, kInterface, "Accelerator",
      [](sd_bus_message* m, void* self, sd_bus_error*) { return OnAccelerator(m, self); }, this);
  if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    sd_bus_slot_unref(slot_);
    sd_bus_flush_close_unref(bus_);
    throw Error("GNOME: cannot start the Shell extension's thread");
  }
  thread_ = std::thread([this] { run(); });
}

ShellExtension::~ShellExtension() {
  quit_ = true;
  wake();
  if (thread_.joinable()) thread_.join();
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  sd_bus_slot_unref(slot_);
  // Closing the connection lets go of our grabs in the extension.
  sd_bus_flush_close_unref(bus_);
}

std::string ShellExtension::owner() {
  std::lock_guard lock(mutex_);
  Message reply;
  const char* name = nullptr;
  if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetNameOwner", nullptr, &reply.m, "s", kName) < 0 ||
      sd_bus_message_read(reply.m, "s", &name) < 0 || name == nullptr) {
    return {};
  }
  return name;
}

bool ShellExtension::present() { return !owner().empty(); }

void ShellExtension::call(sd_bus_message** reply, const char* member, const char* types, ...) {
  std::lock_guard lock(mutex_);
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &m, kName, kPath, kInterface, member);
  if (r >= 0) {
    std::va_list args;
    va_start(args, types);
    r = sd_bus_message_appendv(m, types, args);
    va_end(args);
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (r >= 0) r = sd_bus_call(bus_, m, 0, &error, reply);
  sd_bus_message_unref(m);
  // A call reads what came before its answer: an accelerator among it must not wait for the thread's poll.
  while (sd_bus_process(bus_, nullptr) > 0) {
  }
  if (!pressed_.empty()) wake();
  if (r < 0) {
    const std::string why = error.message != nullptr ? error.message : std::strerror(-r);
    sd_bus_error_free(&error);
    throw Error(std::string("GNOME: Quenvale's Shell extension (") + kUuid + ") did not answer " + member + ": " + why);
  }
}

std::vector<ShellExtension::Window> ShellExtension::windows() {
  Message reply;
  call(&reply.m, "ListWindows", "");
  std::vector<Window> out;
  if (sd_bus_message_enter_container(reply.m, 'a', "(tssu(iiii)(iiii)bb)") < 0) return out;
  while (sd_bus_message_enter_container(reply.m, 'r', "tssu(iiii)(iiii)bb") > 0) {
    Window w;
    const char* title = nullptr;
    const char* className = nullptr;
    if (sd_bus_message_read(reply.m, "tssu", &w.id, &title, &className, &w.pid) < 0 ||
        !ReadRect(reply.m, w.frame) || !ReadRect(reply.m, w.client)) {
      break;
    }
    w.title = title != nullptr ? title : "";
    w.className = className != nullptr ? className : "";
    w.focused = ReadBool(reply.m);
    w.minimized = ReadBool(reply.m);
    sd_bus_message_exit_container(reply.m);
    out.push_back(std::move(w));
  }
  return out;
}

namespace {
bool Done(sd_bus_message* reply) { return ReadBool(reply); }
}  // namespace

bool ShellExtension::activate(std::uint64_t id) {
  Message reply;
  call(&reply.m, "Activate", "t", id);
  return Done(reply.m);
}

bool ShellExtension::close(std::uint64_t id) {
  Message reply;
  call(&reply.m, "Close", "t", id);
  return Done(reply.m);
}

bool ShellExtension::moveResize(std::uint64_t id, int x, int y, int width, int height) {
  Message reply;
  call(&reply.m, "MoveResize", "tiiii", id, x, y, width, height);
  return Done(reply.m);
}

bool ShellExtension::setState(std::uint64_t id, const char* state) {
  Message reply;
  call(&reply.m, "SetState", "ts", id, state);
  return Done(reply.m);
}

bool ShellExtension::commitText(const std::string& text) {
  Message reply;
  call(&reply.m, "CommitText", "s", text.c_str());
  return Done(reply.m);
}

bool ShellExtension::flush() {
  try {
    Message reply;
    call(&reply.m, "Flush", "");
    return true;
  } catch (const Error&) {
    return false;
  }
}

std::uint32_t ShellExtension::grab(const std::string& accelerator) {
  std::lock_guard lock(mutex_);
  owner_ = owner();
  if (owner_.empty()) return 0;
  Message reply;
  try {
    call(&reply.m, "GrabAccelerator", "s", accelerator.c_str());
  } catch (const Error&) {
    return 0;
  }
  std::uint32_t action = 0;
  sd_bus_message_read(reply.m, "u", &action);
  return action;
}

void ShellExtension::ungrab(std::uint32_t action) {
  try {
    Message reply;
    call(&reply.m, "UngrabAccelerator", "u", action);
  } catch (const Error&) {
  }
}

void ShellExtension::setHandler(Handler handler) {
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(handler);
}

int ShellExtension::OnAccelerator(sd_bus_message* m, void* self) {
  auto& s = *static_cast<ShellExtension*>(self);
  const char* sender = sd_bus_message_get_sender(m);
  std::uint32_t action = 0;
  if (sender != nullptr && sender == s.owner_ && sd_bus_message_read(m, "u", &action) >= 0) {
    s.pressed_.push_back(action);
  }
  return 0;
}

void ShellExtension::wake() {
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(wakeFds_[1], &byte, 1);
}

void ShellExtension::run() {
  while (!quit_) {
    int fd = -1;
    short events = POLLIN;
    std::vector<std::uint32_t> pressed;
    {
      std::lock_guard lock(mutex_);
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      pressed.swap(pressed_);
      fd = sd_bus_get_fd(bus_);
      const int e = sd_bus_get_events(bus_);
      if (e > 0) events = static_cast<short>(e);
    }
    if (!pressed.empty()) {
      std::lock_guard lock(handlerMutex_);
      for (std::uint32_t action : pressed) {
        if (handler_) handler_(action);
      }
    }
    pollfd fds[2] = {{fd, events, 0}, {wakeFds_[0], POLLIN, 0}};
    if (::poll(fds, 2, 100) > 0 && fds[1].revents != 0) {
      char drained[64];
      [[maybe_unused]] const auto n = ::read(wakeFds_[0], drained, sizeof drained);
    }
  }
}

}  // namespace quenvale::platform::wayland
