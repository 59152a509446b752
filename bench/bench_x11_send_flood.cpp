// Floods in one Send line, played by quenvale-play as a user would: {F13 10000}
// written 5,000 times (a 55 KB file, 50 million presses) and 1 and 2 million
// '{'. For each: the time from the start to the first key that arrives, the
// player's peak resident memory, and the time from SIGINT to its exit (the
// stop), with its exit status; and the same stop sent 100 ms after the start,
// while the player still reads, parses and plans the line. A window of our
// own takes the keys.
//
//   scripts/with-display.sh build/bench/bench_x11_send_flood [--runs N]

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "model/Catalogue.h"
#include "model/ScriptFile.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace m = quenvale::model;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the focus and counts the key presses that reach it.
class Receiver {
 public:
  Receiver() : d_(XOpenDisplay(nullptr)) {
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 100, 100, 400, 300, 0, 0, 0xFFFFFF);
    XStoreName(d_, w_, "Quenvale flood receiver");
    XSelectInput(d_, w_, KeyPressMask | StructureNotifyMask);
    XMapRaised(d_, w_);
    XSync(d_, False);
    for (;;) {
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type == MapNotify) break;
    }
    thread_ = std::thread([this] { run(); });
  }
  ~Receiver() {
    done_ = true;
    thread_.join();
    XCloseDisplay(d_);
  }
  void focus() {
    // Only this thread's requests here; the reader thread only reads.
    Display* d = XOpenDisplay(nullptr);
    XSetInputFocus(d, w_, RevertToParent, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
  }
  void reset() {
    presses_ = 0;
    first_ = Clock::time_point{}.time_since_epoch().count();
  }
  long presses() const { return presses_.load(); }
  // The time of the first press since reset, if one came.
  bool first(Clock::time_point& at) const {
    const auto ticks = first_.load();
    if (ticks == 0) return false;
    at = Clock::time_point(Clock::duration(ticks));
    return true;
  }

 private:
  void run() {
    while (!done_) {
      if (XPending(d_) == 0) {
        pollfd fd{ConnectionNumber(d_), POLLIN, 0};
        ::poll(&fd, 1, 20);
        continue;
      }
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type == KeyPress) {
        if (presses_++ == 0) first_ = Clock::now().time_since_epoch().count();
      }
    }
  }

  Display* d_;
  Window w_ = 0;
  std::atomic<bool> done_{false};
  std::atomic<long> presses_{0};
  std::atomic<Clock::rep> first_{0};
  std::thread thread_;
};

struct Outcome {
  double firstKeyMs = -1;  // -1: no key arrived
  double stopMs = -1;
  long peakMb = 0;
  int status = -1;
  long presses = 0;
};

// `early`: SIGINT 100 ms after the start instead of 500 ms after the first key.
Outcome Play(const std::string& player, const std::string& script, Receiver& receiver, bool early) {
  receiver.reset();
  receiver.focus();
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(player.c_str()), const_cast<char*>(script.c_str()), nullptr};
  const auto start = Clock::now();
  if (posix_spawn(&pid, player.c_str(), &actions, nullptr, argv, environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  Outcome out;
  Clock::time_point first;
  if (early) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } else {
    while (!receiver.first(first) && Clock::now() - start < std::chrono::seconds(120)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Let it type a while, then stop it as Ctrl+C in a terminal would.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const auto interrupted = Clock::now();
  ::kill(pid, SIGINT);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() - interrupted > std::chrono::seconds(120)) {
      ::kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  out.stopMs = Ms(Clock::now() - interrupted);
  out.peakMb = usage.ru_maxrss / 1024;
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  out.presses = receiver.presses();
  if (receiver.first(first)) out.firstKeyMs = Ms(first - start);
  return out;
}

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "run me on a display: scripts/with-display.sh %s\n", argv[0]);
    return 2;
  }
  const auto self = std::filesystem::canonical("/proc/self/exe");
  const std::string player = (self.parent_path().parent_path() / "src/app/quenvale-play").string();
  if (!std::filesystem::exists(player)) {
    std::fprintf(stderr, "no player at %s: build quenvale-play first\n", player.c_str());
    return 2;
  }
  char dirTemplate[] = "/tmp/quenvale-flood-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(dirTemplate);

  struct Case {
    const char* name;
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"{F13 10000} x 5,000", Repeat("{F13 10000}", 5000)},
      {"1,000,000 '{'", std::string(1'000'000, '{')},
      {"2,000,000 '{'", std::string(2'000'000, '{')},
  };
  Receiver receiver;
  std::printf("%-22s %8s %13s %12s %8s %7s %9s %15s %7s\n", "line", "file KB", "first key ms", "peak RSS MB",
              "stop ms", "status", "presses", "early stop ms", "status");
  for (const Case& c : cases) {
    const std::string script = (dir / "flood.ini").string();
    m::WriteScriptFile(script, {m::ScriptLine("1", m::Columns{c.keys, "", "", "", "0",
                                                              std::string(m::kCaptureModeMarker), "", "",
                                                              std::string(m::kCategorySend), ""})});
    const auto kb = std::filesystem::file_size(script) / 1024;
    for (int r = 0; r < runs; ++r) {
      const Outcome o = Play(player, script, receiver, false);
      const Outcome e = Play(player, script, receiver, true);
      std::printf("%-22s %8ju %13.1f %12ld %8.1f %7d %9ld %15.1f %7d\n", c.name, static_cast<std::uintmax_t>(kb),
                  o.firstKeyMs, o.peakMb, o.stopMs, o.status, o.presses, e.stopMs, e.status);
    }
  }
  std::filesystem::remove_all(dir);
  return 0;
}
