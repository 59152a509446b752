#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Types.h"

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace quenvale::platform::wayland {

// GNOME's remote-desktop service (org.gnome.Mutter.RemoteDesktop) on the
// session bus: one session for the program's life, paired with a screen-cast
// session whose streams (one a monitor) give the pointer absolute points.
// Keys, buttons and wheel notches are sent without waiting for an answer;
// sync() waits until mutter has taken all of them. Safe from any thread.
class MutterSession {
 public:
  // A monitor to record, by its connector name ("Meta-0", "DP-1").
  struct Monitor {
    std::string connector;
  };
  // Throws Error, naming GNOME and the service, when there is none.
  explicit MutterSession(const std::vector<Monitor>& monitors);
  ~MutterSession();
  MutterSession(const MutterSession&) = delete;
  MutterSession& operator=(const MutterSession&) = delete;

  // Why there are no streams (PipeWire is not running...), or empty.
  const std::string& streamsUnavailable() const { return noStreams_; }
  // The layout rectangle of every stream.
  std::vector<Rect> screens() const;
  // A stream's monitor and the PipeWire node that carries its frames.
  struct Screen {
    Rect rect;
    std::uint32_t node = 0;
  };
  // The streams whose nodes mutter has named, waiting up to `limit` for
  // those it has not named yet.
  std::vector<Screen> screenNodes(std::chrono::milliseconds limit);

  void keysym(std::uint32_t sym, bool down);
  void button(std::uint32_t code, bool down);  // linux/input-event-codes.h
  void wheel(int steps);                       // negative: up
  // False when no stream shows the point.
  bool moveTo(Point p);
  // Waits until mutter has handled every call before. False when the
  // session is gone.
  bool sync();
  bool capsLock();
  bool numLock();

  // The clipboard, through the session.
  struct Content {
    std::string mimeType;
    std::string data;
  };
  // A text as every type programs ask for.
  static std::vector<Content> Text(const std::string& text);
  // What the clipboard holds now, every type of it (nothing when it is
  // empty or its owner does not answer in time).
  std::vector<Content> clipboard();
  // Puts `contents` on the clipboard; they are served from here until the
  // next offer. Waits until mutter's own clipboard keeper has taken its copy
  // (it reads every new owner's text at once), so that the next read is a
  // program's.
  void offer(std::vector<Content> contents);
  // How many times a program has read what was offered.
  std::size_t reads();
  // Waits until reads() passes `count`, or `limit`. True when it did.
  bool waitForReads(std::size_t count, std::chrono::milliseconds limit);

 private:
  struct Stream {
    std::string path;
    Rect rect;
    std::optional<std::uint32_t> node;
  };
  void call(const char* member, const char* types, ...);
  void send(const char* member, const char* types, ...);
  // A call of `member` on the session with its arguments, in *m; < 0 when
  // it cannot be built (*m is then to be unreferenced all the same).
  int message(sd_bus_message** m, const char* member, const char* types, std::va_list args);
  void run();
  void pump();  // lock held
  void serve(std::uint32_t serial, const std::string& mimeType);
  static int OnTransfer(sd_bus_message* m, void* self);
  static int OnOwner(sd_bus_message* m, void* self);
  static int OnClosed(sd_bus_message* m, void* self);
  static int OnStreamAdded(sd_bus_message* m, void* self);

  mutable std::recursive_mutex mutex_;
  std::condition_variable_any changed_;
  sd_bus* bus_ = nullptr;
  std::vector<sd_bus_slot*> slots_;
  std::string session_, screenCast_;
  std::vector<Stream> streams_;
  std::string noStreams_;
  bool closed_ = false;
  std::vector<Content> offered_;
  std::vector<std::pair<std::uint32_t, std::string>> transfers_;
  std::size_t reads_ = 0;
  std::vector<std::string> ownerTypes_;  // the clipboard's types, when another program owns it
  bool weOwn_ = false;
  int wakeFds_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace quenvale::platform::wayland
