#pragma once
// What the Wayland tests share: the text they type, the programs they start
// and how they wait.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/Error.h"
#include "platform/StopSignal.h"
#include "platform/wayland/WaylandBackend.h"

extern char** environ;

namespace quenvale {

using namespace std::chrono_literals;

// Every Vietnamese letter, both cases, with a little punctuation.
inline const std::string kParagraph =
    "Xin chào thế giới! aàảãáạ ăằẳẵắặ âầẩẫấậ eèẻẽéẹ êềểễếệ iìỉĩíị oòỏõóọ ôồổỗốộ ơờởỡớợ uùủũúụ ưừửữứự yỳỷỹýỵ đ "
    "AÀẢÃÁẠ ĂẰẲẴẮẶ ÂẦẨẪẤẬ EÈẺẼÉẸ ÊỀỂỄẾỆ IÌỈĨÍỊ OÒỎÕÓỌ ÔỒỔỖỐỘ ƠỜỞỠỚỢ UÙỦŨÚỤ ƯỪỬỮỨỰ YỲỶỸÝỴ Đ. Tiếng Việt, 100%.";

struct NoPower : platform::Power {
  bool perform(platform::PowerAction) override { return true; }
};
struct NoShell : platform::Shell {
  void open(const SystemText&, platform::OpenAs) override {}
};

inline std::unique_ptr<platform::wayland::WaylandBackend> OpenBackend() {
  static NoPower power;
  static NoShell shell;
  return platform::wayland::WaylandBackend::Open({&power, &shell});
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The message of the Error that `line` fails with; empty when it does not fail.
inline std::string FailureOf(const std::function<void()>& line) {
  try {
    line();
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

// A Send of `keys` stopped 100 ms after it began, as the Stop button or
// the stop key stop it: what the Send returned.
inline int SendStoppedMidway(platform::AutomationLibrary& a, const std::string& keys) {
  platform::StopSignal stop;
  int result = -1;
  std::thread typing([&] {
    a.setInterrupt(&stop);
    result = a.AU3_Send(keys, 0);
    a.setInterrupt(nullptr);
  });
  std::this_thread::sleep_for(100ms);
  stop.request();
  typing.join();
  return result;
}

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// A client program of the test, ended with it.
class Client {
 public:
  Client(std::vector<std::string> argv, const std::string& output = {}, std::vector<std::string> env = {}) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    for (auto& e : env) envStrings.push_back(e);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!output.empty()) posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Client() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether it still runs: a client the compositor dropped ends.
  bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};


// Files the test's programs write, in a folder of the test's own.
class TempFolder {
 public:
  TempFolder() {
    char dir[] = "/tmp/quenvale-wl-XXXXXX";
    if (::mkdtemp(dir) != nullptr) dir_ = dir;
  }
  ~TempFolder() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

}  // namespace quenvale
