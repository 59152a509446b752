// How long a Send takes to return after the program has read its last key.
// A Send that typed on lent keys asks the focused program whether it has read
// them (_NET_WM_PING) before it gives them back; the program's answer must end
// the wait at once. Into the Qt 6 entry of the tests (build/tests/qt_entry),
// which prints its text when it reads Return: "ố{ENTER}" (a lent letter, so
// a ping) and "abc{ENTER}" (no lent key, no ping), from the moment the entry
// printed to the moment the Send returned.
//
//   scripts/with-display.sh build/bench/bench_x11_send_return [--runs N]

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "platform/x11/X11Backend.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The entry, its standard output on a pipe.
class Entry {
 public:
  Entry(const std::string& program, const std::string& title) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(title.c_str()),
                    const_cast<char*>("--stay"), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~Entry() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(out_);
  }
  // Waits for a printed line; the time it could first be read.
  bool line(Clock::time_point& at, std::string& text) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        text = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        at = seen_;
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      seen_ = Clock::now();
      char chunk[256];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string buffer_;
  Clock::time_point seen_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 20;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "run me on a display: scripts/with-display.sh %s\n", argv[0]);
    return 2;
  }
  const auto self = std::filesystem::canonical("/proc/self/exe");
  const std::string program = (self.parent_path().parent_path() / "tests/qt_entry").string();
  if (!std::filesystem::exists(program)) {
    std::fprintf(stderr, "no Qt entry at %s: build the x11 tests first\n", program.c_str());
    return 2;
  }
  auto backend = quenvale::platform::x11::X11Backend::Open();
  auto& lib = backend->automation();
  const std::string title = "Quenvale ping entry";
  Entry entry(program, title);
  if (lib.AU3_WinWait(title, "", 10000) != 1) {
    std::fprintf(stderr, "the Qt entry did not appear\n");
    return 1;
  }
  struct Case {
    const char* keys;
    const char* printed;
  };
  for (const Case& c : {Case{"ố{ENTER}", "ố"}, Case{"abc{ENTER}", "abc"}}) {
    std::vector<double> after;
    int wrong = 0;
    for (int r = 0; r < runs; ++r) {
      lib.AU3_WinActivate(title, "");
      auto send = std::async(std::launch::async, [&] {
        lib.AU3_Send(c.keys, 0);
        return Clock::now();
      });
      Clock::time_point read;
      std::string text;
      const bool printed = entry.line(read, text);
      const Clock::time_point returned = send.get();
      if (!printed || text != c.printed) {
        ++wrong;
        continue;
      }
      after.push_back(Ms(returned - read));
    }
    if (after.empty()) {
      std::printf("%-12s no run arrived whole (%d wrong)\n", c.keys, wrong);
      continue;
    }
    std::printf("%-12s Send returned after the entry read Return: median %.1f ms, max %.1f ms (%zu runs, %d wrong)\n",
                c.keys, Median(after), *std::max_element(after.begin(), after.end()), after.size(), wrong);
  }
  return 0;
}
