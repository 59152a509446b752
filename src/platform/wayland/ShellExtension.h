#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Types.h"

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace quenvale::platform::wayland {

// Quenvale's GNOME Shell extension (gnome-shell-extension/ in the source),
// reached on the session bus: the windows of every program and global hot
// keys, which GNOME gives only to the Shell and its extensions. Safe from
// any thread.
class ShellExtension {
 public:
  static constexpr const char* kUuid = "quenvale@quenvale.github.io";

  struct Window {
    std::uint64_t id = 0;
    std::string title, className;
    std::uint32_t pid = 0;
    Rect frame, client;
    bool focused = false, minimized = false;
  };
  // Called on the extension's own thread with the action of a grabbed
  // accelerator that was pressed.
  using Handler = std::function<void(std::uint32_t action)>;

  // Throws Error when there is no session bus.
  ShellExtension();
  ~ShellExtension();
  ShellExtension(const ShellExtension&) = delete;
  ShellExtension& operator=(const ShellExtension&) = delete;

  // Whether the extension runs (its bus name has an owner).
  bool present();

  // Topmost first. The calls throw Error when the extension does not answer.
  std::vector<Window> windows();
  bool activate(std::uint64_t id);
  bool close(std::uint64_t id);
  // A width or height below 1 keeps that of the window.
  bool moveResize(std::uint64_t id, int x, int y, int width, int height);
  // "minimize", "unminimize", "maximize", "restore".
  bool setState(std::uint64_t id, const char* state);

  // Waits until the keys sent so far have passed the Shell's input method
  // (IBus, which answers each key later and lets the Shell fall behind a
  // fast typist), at most a second. False when the extension did not answer.
  bool flush();
  // Puts text into the focused field through the Shell's input method once
  // the keys sent before have passed it: exactly, whatever the keyboard map
  // and the user's input method. False (nothing put) when no field of a
  // program that takes text from an input method has the focus; throws
  // Error when the extension does not answer (or is older than this call).
  bool commitText(const std::string& text);

  // An accelerator as GTK writes it ("<Shift><Control>F6"); 0 when it is
  // taken or the extension is absent. The extension lets go of every grab
  // when this connection closes, also when the program crashes.
  std::uint32_t grab(const std::string& accelerator);
  void ungrab(std::uint32_t action);
  void setHandler(Handler handler);

 private:
  // A call to the extension; the reply is left in *reply.
  void call(sd_bus_message** reply, const char* member, const char* types, ...);
  std::string owner();  // the extension's unique bus name, or empty
  void wake();
  void run();
  static int OnAccelerator(sd_bus_message* m, void* self);

  std::recursive_mutex mutex_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  std::string owner_;  // the extension's unique bus name when we grabbed
  std::vector<std::uint32_t> pressed_;  // actions not yet handed on
  std::mutex handlerMutex_;
  Handler handler_;
  int wakeFds_[2] = {-1, -1};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace quenvale::platform::wayland
