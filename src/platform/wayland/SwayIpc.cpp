#include "platform/wayland/SwayIpc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "model/Error.h"

namespace quenvale::platform::wayland {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::uint32_t kBindingEvent = 0x80000005u;

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Send(int fd, std::uint32_t type, const std::string& payload) {
  char header[14];
  std::memcpy(header, kMagic, 6);
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::memcpy(header + 6, &length, 4);
  std::memcpy(header + 10, &type, 4);
  return WriteAll(fd, header, sizeof header) && WriteAll(fd, payload.data(), payload.size());
}

bool Receive(int fd, std::uint32_t& type, std::string& payload) {
  char header[14];
  if (!ReadAll(fd, header, sizeof header) || std::memcmp(header, kMagic, 6) != 0) return false;
  std::uint32_t length = 0;
  std::memcpy(&length, header + 6, 4);
  std::memcpy(&type, header + 10, 4);
  payload.resize(length);
  return ReadAll(fd, payload.data(), length);
}

void Collect(const nlohmann::json& node, bool visibleWorkspace, bool floating, std::vector<SwayWindow>& out) {
  const std::string type = node.value("type", "");
  if (type == "workspace") visibleWorkspace = node.value("visible", false) || node.value("name", "") == "__i3_scratch";
  if ((type == "con" || type == "floating_con") && node.contains("pid") &&
      node.value("nodes", nlohmann::json::array()).empty()) {
    SwayWindow w;
    w.id = node.value("id", 0L);
    w.title = node["name"].is_string() ? node["name"].get<std::string>() : "";
    w.appId = node.contains("app_id") && node["app_id"].is_string() ? node["app_id"].get<std::string>() : "";
    const auto& r = node["rect"];
    const auto& c = node["window_rect"];
    // The title bar (deco_rect) lies above the rect: the outer rectangle holds both.
    const int title = node.contains("deco_rect") ? node["deco_rect"].value("height", 0) : 0;
    w.x = r.value("x", 0);
    w.y = r.value("y", 0) - title;
    w.width = r.value("width", 0);
    w.height = r.value("height", 0) + title;
    w.clientX = w.x + c.value("x", 0);
    w.clientY = r.value("y", 0) + c.value("y", 0);
    w.clientWidth = c.value("width", 0);
    w.clientHeight = c.value("height", 0);
    if (node.contains("geometry")) {
      w.settled = node["geometry"].value("width", 0) == w.clientWidth && node["geometry"].value("height", 0) == w.clientHeight;
    }
    w.visible = node.value("visible", false);
    w.focused = node.value("focused", false);
    w.floating = floating;
    out.push_back(std::move(w));
  }
  // Children in focus order, most recently focused first.
  for (const char* key : {"floating_nodes", "nodes"}) {
    if (!node.contains(key)) continue;
    std::vector<const nlohmann::json*> children;
    for (const auto& child : node[key]) children.push_back(&child);
    const auto focus = node.value("focus", nlohmann::json::array());
    std::stable_sort(children.begin(), children.end(), [&](const nlohmann::json* a, const nlohmann::json* b) {
      auto rank = [&](const nlohmann::json* n) {
        const long id = n->value("id", 0L);
        for (std::size_t i = 0; i < focus.size(); ++i) {
          if (focus[i].get<long>() == id) return i;
        }
        return focus.size();
      };
      return rank(a) < rank(b);
    });
    for (const auto* child : children) Collect(*child, visibleWorkspace, floating || std::strcmp(key, "floating_nodes") == 0, out);
  }
}

}  // namespace

std::optional<std::string> SwayIpc::SocketFromEnvironment() {
  const char* path = std::getenv("SWAYSOCK");
  if (path == nullptr || *path == '\0') return std::nullopt;
  return std::string(path);
}

SwayIpc::~SwayIpc() {
  if (watcher_.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(wakeFds_[1], &byte, 1);
    watcher_.join();
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
  }
  if (watchFd_ >= 0) ::close(watchFd_);
  if (fd_ >= 0) ::close(fd_);
}

int SwayIpc::connect() const {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_.size() >= sizeof address.sun_path) {
    ::close(fd);
    return -1;
  }
  std::memcpy(address.sun_path, socket_.c_str(), socket_.size() + 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

nlohmann::json SwayIpc::request(Type type, const std::string& payload) {
  std::lock_guard lock(mutex_);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd_ < 0) fd_ = connect();
    if (fd_ < 0) break;
    std::uint32_t replyType = 0;
    std::string reply;
    if (Send(fd_, type, payload) && Receive(fd_, replyType, reply) && replyType == type) {
      return nlohmann::json::parse(reply, nullptr, false);
    }
    ::close(fd_);
    fd_ = -1;
  }
  throw Error("sway: its IPC socket (" + socket_ + ") does not answer");
}

bool SwayIpc::command(const std::string& commands) {
  const auto replies = request(RunCommand, commands);
  if (!replies.is_array() || replies.empty()) return false;
  for (const auto& reply : replies) {
    if (!reply.value("success", false)) return false;
  }
  return true;
}

void SwayIpc::watchBindings(std::function<void(const std::string& command)> handler) {
  if (watcher_.joinable()) return;
  watchFd_ = connect();
  if (watchFd_ < 0) throw Error("sway: its IPC socket (" + socket_ + ") does not answer");
  std::uint32_t type = 0;
  std::string reply;
  if (!Send(watchFd_, Subscribe, R"(["binding"])") || !Receive(watchFd_, type, reply)) {
    throw Error("sway: cannot follow its key bindings");
  }
  if (::pipe2(wakeFds_, O_CLOEXEC) != 0) throw Error("sway: cannot follow its key bindings");
  watcher_ = std::thread([this, handler = std::move(handler)] {
    for (;;) {
      pollfd fds[2] = {{watchFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      std::uint32_t eventType = 0;
      std::string payload;
      if (!Receive(watchFd_, eventType, payload)) return;
      if (eventType != kBindingEvent) continue;
      const auto event = nlohmann::json::parse(payload, nullptr, false);
      if (!event.is_object() || event.value("change", "") != "run" || !event.contains("binding")) continue;
      handler(event["binding"].value("command", ""));
    }
  });
}

std::vector<SwayWindow> SwayWindows(const nlohmann::json& tree) {
  std::vector<SwayWindow> out;
  if (tree.is_object()) Collect(tree, false, false, out);
  // Floating windows lie above the tiled ones of their workspace.
  std::stable_partition(out.begin(), out.end(), [](const SwayWindow& w) { return w.floating; });
  return out;
}

}  // namespace quenvale::platform::wayland
