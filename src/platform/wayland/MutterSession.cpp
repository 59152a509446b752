#include "platform/wayland/MutterSession.h"

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "model/Error.h"

namespace quenvale::platform::wayland {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kScreenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kScreenCastStream = "org.gnome.Mutter.ScreenCast.Stream";

// A clipboard of more than this is not kept to be given back.
constexpr std::size_t kMaxClipboard = 64u << 20;

std::string Why(const sd_bus_error& error, int result) {
  if (error.message != nullptr) return error.message;
  if (error.name != nullptr) return error.name;
  return std::strerror(-result);
}

// A bus error as an Error naming GNOME.
struct BusError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&error); }
  [[noreturn]] void raise(const std::string& what, int result) const {
    throw Error("GNOME: " + what + ": " + Why(error, result));
  }
};

struct Reply {
  sd_bus_message* m = nullptr;
  ~Reply() { sd_bus_message_unref(m); }
};

// Reads all of `fd` until its end, `limit` or `max` bytes. nullopt when it
// failed or did not end in time.
std::optional<std::string> ReadAll(int fd, milliseconds limit, std::size_t max) {
  std::string out;
  const auto deadline = Clock::now() + limit;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
    if (out.size() > max) return std::nullopt;
  }
}

bool WriteAll(int fd, const std::string& data, milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::size_t done = 0;
  while (done < data.size()) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

MutterSession::MutterSession(const std::vector<Monitor>& monitors) {
  if (int r = sd_bus_open_user(&bus_); r < 0) {
    throw Error(std::string("GNOME: cannot reach the session bus (DBUS_SESSION_BUS_ADDRESS): ") + std::strerror(-r));
  }
  try {
    // A session with a screen-cast stream a monitor; without PipeWire the
    // streams cannot start, and a session without them still takes keys.
    for (int attempt = 0; attempt < 2 && session_.empty(); ++attempt) {
      const bool withStreams = attempt == 0 && !monitors.empty();
      {
        BusError e;
        Reply reply;
        int r = sd_bus_call_method(bus_, kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop,
                                   "CreateSession", &e.error, &reply.m, "");
        if (r < 0) e.raise("no remote-desktop service (org.gnome.Mutter.RemoteDesktop)", r);
        const char* path = nullptr;
        r = sd_bus_message_read(reply.m, "o", &path);
        if (r < 0) e.raise("the remote-desktop service answered oddly", r);
        session_ = path;
      }
      if (withStreams) {
        try {
          BusError e;
          char* id = nullptr;
          int r = sd_bus_get_property_string(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession,
                                             "SessionId", &e.error, &id);
          if (r < 0) e.raise("no remote-desktop session id", r);
          const std::string sessionId = id;
          std::free(id);
          Reply reply;
          r = sd_bus_call_method(bus_, kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast, "CreateSession",
                                 &e.error, &reply.m, "a{sv}", 1, "remote-desktop-session-id", "s", sessionId.c_str());
          if (r < 0) e.raise("no screen-cast service (org.gnome.Mutter.ScreenCast)", r);
          const char* path = nullptr;
          if (sd_bus_message_read(reply.m, "o", &path) >= 0) screenCast_ = path;
          for (const auto& monitor : monitors) {
            Reply stream;
            // The pointer is not drawn into the stream: pixels read from it are the screen's own.
            r = sd_bus_call_method(bus_, kScreenCast, screenCast_.c_str(), kScreenCastSession, "RecordMonitor",
                                   &e.error, &stream.m, "sa{sv}", monitor.connector.c_str(), 1, "cursor-mode", "u", 0u);
            if (r < 0) e.raise("cannot record the monitor " + monitor.connector, r);
            if (sd_bus_message_read(stream.m, "o", &path) < 0) continue;
            streams_.push_back({path, {}, std::nullopt});
          }
        } catch (const Error& e) {
          noStreams_ = e.what();
          streams_.clear();
        }
      }
      // mutter names each stream's PipeWire node once the session starts.
      for (const auto& stream : streams_) {
        sd_bus_slot* slot = nullptr;
        if (sd_bus_match_signal(
                bus_, &slot, kScreenCast, stream.path.c_str(), kScreenCastStream, "PipeWireStreamAdded",
                [](sd_bus_message* m, void* self, sd_bus_error*) { return OnStreamAdded(m, self); }, this) >= 0) {
          slots_.push_back(slot);
        }
      }
      BusError e;
      const int r = sd_bus_call_method(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "Start",
                                       &e.error, nullptr, "");
      if (r >= 0) break;
      if (!withStreams) e.raise("cannot start a remote-desktop session", r);
      noStreams_ = "GNOME: its screen-cast streams do not start (" + Why(e.error, r) + "; PipeWire must run)";
      streams_.clear();
      screenCast_.clear();
      session_.clear();
    }
    for (auto& stream : streams_) {
      BusError e;
      Reply reply;
      if (sd_bus_get_property(bus_, kScreenCast, stream.path.c_str(), kScreenCastStream, "Parameters", &e.error,
                              &reply.m, "a{sv}") < 0) {
        continue;
      }
      int x = 0, y = 0, w = 0, h = 0;
      if (sd_bus_message_enter_container(reply.m, 'a', "{sv}") < 0) continue;
      while (sd_bus_message_enter_container(reply.m, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(reply.m, "s", &key);
        const std::string k = key != nullptr ? key : "";
        if (k == "position") {
          sd_bus_message_read(reply.m, "v", "(ii)", &x, &y);
        } else if (k == "size") {
          sd_bus_message_read(reply.m, "v", "(ii)", &w, &h);
        } else {
          sd_bus_message_skip(reply.m, "v");
        }
        sd_bus_message_exit_container(reply.m);
      }
      stream.rect = {x, y, x + w, y + h};
    }
    std::erase_if(streams_, [](const Stream& s) { return s.rect.width() <= 0 || s.rect.height() <= 0; });
    if (streams_.empty() && noStreams_.empty()) noStreams_ = "GNOME: no screen-cast stream shows a monitor";

    auto match = [&](const char* member, sd_bus_message_handler_t handler) {
      sd_bus_slot* slot = nullptr;
      if (sd_bus_match_signal(bus_, &slot, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, member, handler,
                              this) >= 0) {
        slots_.push_back(slot);
      }
    };
    match("SelectionTransfer", [](sd_bus_message* m, void* self, sd_bus_error*) { return OnTransfer(m, self); });
    match("SelectionOwnerChanged", [](sd_bus_message* m, void* self, sd_bus_error*) { return OnOwner(m, self); });
    match("Closed", [](sd_bus_message* m, void* self, sd_bus_error*) { return OnClosed(m, self); });
    call("EnableClipboard", "a{sv}", 0);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) throw Error("GNOME: cannot start the remote-desktop thread");
  } catch (...) {
    for (auto* slot : slots_) sd_bus_slot_unref(slot);
    if (!session_.empty()) sd_bus_call_method(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "Stop",
                                              nullptr, nullptr, "");
    sd_bus_flush_close_unref(bus_);
    throw;
  }
  thread_ = std::thread([this] { run(); });
}

MutterSession::~MutterSession() {
  const char byte = 1;
  [[maybe_unused]] const auto n = ::write(wakeFds_[1], &byte, 1);
  if (thread_.joinable()) thread_.join();
  ::close(wakeFds_[0]);
  ::close(wakeFds_[1]);
  std::lock_guard lock(mutex_);
  for (auto* slot : slots_) sd_bus_slot_unref(slot);
  if (!closed_) {
    sd_bus_call_method(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "Stop", nullptr, nullptr, "");
  }
  sd_bus_flush_close_unref(bus_);
}

std::vector<MutterSession::Content> MutterSession::Text(const std::string& text) {
  std::vector<Content> out;
  for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"}) {
    out.push_back({type, text});
  }
  return out;
}

std::vector<Rect> MutterSession::screens() const {
  std::vector<Rect> out;
  for (const auto& s : streams_) out.push_back(s.rect);
  return out;
}

std::vector<MutterSession::Screen> MutterSession::screenNodes(milliseconds limit) {
  std::unique_lock lock(mutex_);
  pump();
  changed_.wait_for(lock, limit, [&] {
    return closed_ || std::all_of(streams_.begin(), streams_.end(), [](const Stream& s) { return s.node.has_value(); });
  });
  std::vector<Screen> out;
  for (const auto& s : streams_) {
    if (s.node) out.push_back({s.rect, *s.node});
  }
  return out;
}

int MutterSession::message(sd_bus_message** m, const char* member, const char* types, std::va_list args) {
  const int r =
      sd_bus_message_new_method_call(bus_, m, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, member);
  return r < 0 ? r : sd_bus_message_appendv(*m, types, args);
}

void MutterSession::call(const char* member, const char* types, ...) {
  std::lock_guard lock(mutex_);
  sd_bus_message* m = nullptr;
  std::va_list args;
  va_start(args, types);
  int r = message(&m, member, types, args);
  va_end(args);
  BusError e;
  if (r >= 0) r = sd_bus_call(bus_, m, 0, &e.error, nullptr);
  sd_bus_message_unref(m);
  pump();
  if (r < 0) e.raise(std::string("the remote-desktop session refused ") + member, r);
}

void MutterSession::send(const char* member, const char* types, ...) {
  std::lock_guard lock(mutex_);
  if (closed_) throw Error("GNOME: the remote-desktop session was closed");
  sd_bus_message* m = nullptr;
  std::va_list args;
  va_start(args, types);
  int r = message(&m, member, types, args);
  va_end(args);
  if (r >= 0) r = sd_bus_message_set_expect_reply(m, 0);
  if (r >= 0) r = sd_bus_send(bus_, m, nullptr);
  sd_bus_message_unref(m);
  if (r < 0) throw Error(std::string("GNOME: cannot reach the remote-desktop session: ") + std::strerror(-r));
}

void MutterSession::keysym(std::uint32_t sym, bool down) { send("NotifyKeyboardKeysym", "ub", sym, down ? 1 : 0); }

void MutterSession::button(std::uint32_t code, bool down) {
  send("NotifyPointerButton", "ib", static_cast<std::int32_t>(code), down ? 1 : 0);
}

void MutterSession::wheel(int steps) { send("NotifyPointerAxisDiscrete", "ui", 0u, static_cast<std::int32_t>(steps)); }

bool MutterSession::moveTo(Point p) {
  for (const auto& s : streams_) {
    if (!s.rect.contains(p)) continue;
    send("NotifyPointerMotionAbsolute", "sdd", s.path.c_str(), static_cast<double>(p.x - s.rect.left),
         static_cast<double>(p.y - s.rect.top));
    return true;
  }
  return false;
}

bool MutterSession::sync() {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  // Calls to one object are handled in order: an answer comes after every call before it.
  BusError e;
  Reply reply;
  const int r = sd_bus_get_property(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "SessionId",
                                    &e.error, &reply.m, "s");
  pump();
  return r >= 0 && !closed_;
}

bool MutterSession::capsLock() {
  std::lock_guard lock(mutex_);
  int on = 0;
  sd_bus_get_property_trivial(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "CapsLockState",
                              nullptr, 'b', &on);
  return on != 0;
}

bool MutterSession::numLock() {
  std::lock_guard lock(mutex_);
  int on = 0;
  sd_bus_get_property_trivial(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "NumLockState",
                              nullptr, 'b', &on);
  return on != 0;
}

std::vector<MutterSession::Content> MutterSession::clipboard() {
  std::vector<std::string> types;
  {
    std::lock_guard lock(mutex_);
    pump();
    if (weOwn_) return offered_;
    types = ownerTypes_;
  }
  std::vector<Content> out;
  std::size_t total = 0;
  for (const auto& type : types) {
    int fd = -1;
    {
      std::lock_guard lock(mutex_);
      BusError e;
      Reply reply;
      if (sd_bus_call_method(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "SelectionRead", &e.error,
                             &reply.m, "s", type.c_str()) < 0) {
        continue;
      }
      int received = -1;
      if (sd_bus_message_read(reply.m, "h", &received) >= 0) fd = ::fcntl(received, F_DUPFD_CLOEXEC, 3);
    }
    if (fd < 0) continue;
    auto data = ReadAll(fd, milliseconds(1000), kMaxClipboard - total);
    ::close(fd);
    if (!data) continue;
    total += data->size();
    out.push_back({type, std::move(*data)});
  }
  return out;
}

void MutterSession::offer(std::vector<Content> contents) {
  std::unique_lock lock(mutex_);
  offered_ = std::move(contents);
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus_, &m, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession,
                                         "SetSelection");
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
  if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(m, "s", "mime-types");
  if (r >= 0) r = sd_bus_message_open_container(m, 'v', "as");
  if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
  for (const auto& c : offered_) {
    if (r >= 0) r = sd_bus_message_append(m, "s", c.mimeType.c_str());
  }
  for (int i = 0; i < 3 && r >= 0; ++i) r = sd_bus_message_close_container(m);
  if (r >= 0) r = sd_bus_message_close_container(m);
  BusError e;
  const std::size_t before = reads_;
  if (r >= 0) r = sd_bus_call(bus_, m, 0, &e.error, nullptr);
  sd_bus_message_unref(m);
  pump();
  if (r < 0) e.raise("cannot put text on the clipboard", r);
  weOwn_ = true;
  // mutter keeps a copy of every new clipboard's text, read at once.
  changed_.wait_for(lock, milliseconds(300), [&] { return reads_ > before || closed_; });
}

std::size_t MutterSession::reads() {
  std::lock_guard lock(mutex_);
  pump();
  return reads_;
}

bool MutterSession::waitForReads(std::size_t count, milliseconds limit) {
  std::unique_lock lock(mutex_);
  pump();
  return changed_.wait_for(lock, limit, [&] { return reads_ > count || closed_; }) && reads_ > count;
}

void MutterSession::serve(std::uint32_t serial, const std::string& mimeType) {
  const auto it = std::find_if(offered_.begin(), offered_.end(), [&](const Content& c) { return c.mimeType == mimeType; });
  int fd = -1;
  {
    BusError e;
    Reply reply;
    if (sd_bus_call_method(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "SelectionWrite", &e.error,
                           &reply.m, "u", serial) >= 0) {
      int received = -1;
      if (sd_bus_message_read(reply.m, "h", &received) >= 0) fd = ::fcntl(received, F_DUPFD_CLOEXEC, 3);
    }
  }
  bool ok = false;
  if (fd >= 0) {
    ok = it != offered_.end() && WriteAll(fd, it->data, milliseconds(2000));
    ::close(fd);
  }
  sd_bus_call_method(bus_, kRemoteDesktop, session_.c_str(), kRemoteDesktopSession, "SelectionWriteDone", nullptr,
                     nullptr, "ub", serial, ok ? 1 : 0);
  ++reads_;
  changed_.notify_all();
}

void MutterSession::pump() {
  while (sd_bus_process(bus_, nullptr) > 0) {
  }
  while (!transfers_.empty()) {
    const auto [serial, type] = transfers_.front();
    transfers_.erase(transfers_.begin());
    serve(serial, type);
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
  }
}

void MutterSession::run() {
  for (;;) {
    int fd = -1;
    short events = 0;
    int timeout = 100;
    {
      std::lock_guard lock(mutex_);
      pump();
      fd = sd_bus_get_fd(bus_);
      const int e = sd_bus_get_events(bus_);
      events = static_cast<short>(e > 0 ? e : POLLIN);
    }
    pollfd fds[2] = {{fd, events, 0}, {wakeFds_[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready > 0 && fds[1].revents != 0) return;
  }
}

int MutterSession::OnTransfer(sd_bus_message* m, void* self) {
  auto& s = *static_cast<MutterSession*>(self);
  const char* type = nullptr;
  std::uint32_t serial = 0;
  if (sd_bus_message_read(m, "su", &type, &serial) >= 0) s.transfers_.emplace_back(serial, type);
  return 0;
}

int MutterSession::OnOwner(sd_bus_message* m, void* self) {
  auto& s = *static_cast<MutterSession*>(self);
  std::vector<std::string> types;
  bool ours = false;
  if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
  while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    sd_bus_message_read(m, "s", &key);
    const std::string k = key != nullptr ? key : "";
    if (k == "mime-types" && sd_bus_message_enter_container(m, 'v', "(as)") > 0) {
      if (sd_bus_message_enter_container(m, 'r', "as") > 0 && sd_bus_message_enter_container(m, 'a', "s") > 0) {
        const char* type = nullptr;
        while (sd_bus_message_read(m, "s", &type) > 0) types.emplace_back(type);
        sd_bus_message_exit_container(m);
        sd_bus_message_exit_container(m);
      }
      sd_bus_message_exit_container(m);
    } else if (k == "session-is-owner") {
      int owner = 0;
      sd_bus_message_read(m, "v", "b", &owner);
      ours = owner != 0;
    } else {
      sd_bus_message_skip(m, "v");
    }
    sd_bus_message_exit_container(m);
  }
  s.weOwn_ = ours;
  s.ownerTypes_ = ours ? std::vector<std::string>{} : std::move(types);
  s.changed_.notify_all();
  return 0;
}

int MutterSession::OnStreamAdded(sd_bus_message* m, void* self) {
  auto& s = *static_cast<MutterSession*>(self);
  const char* path = sd_bus_message_get_path(m);
  std::uint32_t node = 0;
  if (path == nullptr || sd_bus_message_read(m, "u", &node) < 0) return 0;
  for (auto& stream : s.streams_) {
    if (stream.path == path) stream.node = node;
  }
  s.changed_.notify_all();
  return 0;
}

int MutterSession::OnClosed(sd_bus_message*, void* self) {
  auto& s = *static_cast<MutterSession*>(self);
  s.closed_ = true;
  s.changed_.notify_all();
  return 0;
}

}  // namespace quenvale::platform::wayland
