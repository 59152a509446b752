#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace quenvale::platform::wayland {

// sway's IPC socket ($SWAYSOCK): commands, the window tree, and the binding
// events that carry our hot keys.
class SwayIpc {
 public:
  enum Type : std::uint32_t { RunCommand = 0, Subscribe = 2, GetTree = 4, GetVersion = 7, GetConfig = 9, GetInputs = 100 };

  // nullopt when $SWAYSOCK names no socket that answers.
  static std::optional<std::string> SocketFromEnvironment();
  explicit SwayIpc(std::string socket) : socket_(std::move(socket)) {}
  ~SwayIpc();
  SwayIpc(const SwayIpc&) = delete;
  SwayIpc& operator=(const SwayIpc&) = delete;

  // Throws Error when sway cannot be reached.
  nlohmann::json request(Type type, const std::string& payload = {});
  // True when every command of it succeeded.
  bool command(const std::string& commands);
  nlohmann::json tree() { return request(GetTree); }

  // Calls `handler` with the command of every binding sway runs, on a thread
  // of its own, from now until the object goes.
  void watchBindings(std::function<void(const std::string& command)> handler);

 private:
  int connect() const;
  std::string socket_;
  std::mutex mutex_;
  int fd_ = -1;
  int watchFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::thread watcher_;
};

// The window of a sway tree, with the rectangles the layout gave it.
struct SwayWindow {
  long id = 0;  // con_id
  std::string title;
  std::string appId;
  int x = 0, y = 0, width = 0, height = 0;                    // outer, title bar and borders included
  int clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0;  // the surface
  bool settled = true;  // the surface has the size the layout gave it
  bool visible = false;
  bool focused = false;
  bool floating = false;
};

// Every window of a sway tree, topmost first (floating before tiled, focus order within).
std::vector<SwayWindow> SwayWindows(const nlohmann::json& tree);

}  // namespace quenvale::platform::wayland
