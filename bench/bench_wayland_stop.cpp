// How fast Stop ends a long Send on a Wayland compositor, typing into foot
// (`cat > file`). On sway the stop comes as the user gives it: the stop key
// (F6, a sway binding reported over its IPC) pressed on a second virtual
// keyboard. GNOME offers no hot keys: there the stop is requested as the
// window's Stop button and Ctrl+C in a terminal request it, in a Send of
// ASCII (GNOME pastes a stretch of Vietnamese at once). Per run:
//   key -> handler   from the call that presses F6 (its keymap upload
//                    included, so an upper bound) to the hot key's handler
//   stop -> return   from the stop request to the Send's return (keys
//                    released, the user's keymap back)
//   stop -> quiet    from the stop request to the last character that
//                    reached foot (what was already on its way still comes)
//
//   scripts/with-sway.sh build/bench/bench_wayland_stop [--runs N]
//   scripts/with-mutter.sh build/bench/bench_wayland_stop [--runs N]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Clients.h"
#include "platform/StopSignal.h"

namespace {

using namespace quenvale;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Run {
  double keyToHandler = -1;
  double stopToReturn = 0;
  double stopToQuiet = 0;
  std::size_t typedBefore = 0;
  std::size_t typedAfter = 0;
};

void Report(const char* what, std::vector<double> values) {
  values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  std::printf("  %-16s median %7.2f ms   max %7.2f ms   (%zu runs)\n", what, values[values.size() / 2], values.back(),
              values.size());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
  }
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "run it under scripts/with-sway.sh or scripts/with-mutter.sh\n");
    return 2;
  }
  const bool sway = std::getenv("SWAYSOCK") != nullptr;
  TempFolder folder;
  const std::string out = folder.path("typed");
  auto typer = OpenBackend();
  Client foot({"foot", "--title", "stop bench", "sh", "-c", "stty -echo -icanon min 1; exec cat > '" + out + "'"});
  // foot takes the focus as it opens (GNOME shows no window list to wait on).
  if (sway) {
    WaitFor([&] { return typer->automation().AU3_WinWait("stop bench", "", 100) == 1; }, 10000ms);
  }
  std::this_thread::sleep_for(1500ms);
  std::unique_ptr<platform::wayland::WaylandBackend> presser;
  platform::StopSignal* current = nullptr;
  std::atomic<Clock::rep> handled{0};
  if (sway) {
    presser = OpenBackend();
    typer->hotKeys().setHandler([&](int) {
      handled = Clock::now().time_since_epoch().count();
      if (current != nullptr) current->request();
    });
    if (!typer->hotKeys().registerHotKeyAnyModifiers(1, {platform::vk::F1 + 5, platform::mod::None})) {
      std::fprintf(stderr, "F6 could not be bound\n");
      return 1;
    }
  }
  // On GNOME a stretch of Vietnamese is one paste: there the Send is ASCII,
  // typed key by key as everything is on sway.
  std::string text;
  while (text.size() < 20000) text += sway ? kParagraph + " " : std::string("the quick brown fox jumps over it ");

  std::vector<Run> results;
  for (int r = 0; r < runs; ++r) {
    platform::StopSignal stop;
    current = &stop;
    handled = 0;
    Run run;
    const std::size_t before = ReadFile(out).size();
    std::atomic<bool> returned{false};
    Clock::time_point returnedAt;
    std::thread typing([&] {
      typer->automation().setInterrupt(&stop);
      typer->automation().AU3_Send(text, 1);
      returnedAt = Clock::now();
      typer->automation().setInterrupt(nullptr);
      returned = true;
    });
    std::this_thread::sleep_for(400ms);
    const Clock::time_point pressed = Clock::now();
    Clock::time_point requested;
    if (sway) {
      presser->automation().AU3_Send("{F6}", 0);
      WaitFor([&] { return handled.load() != 0; }, 2000ms);
      requested = Clock::time_point(Clock::duration(handled.load()));
      if (handled.load() != 0) run.keyToHandler = Ms(requested - pressed);
      if (handled.load() == 0) {
        stop.request();
        requested = Clock::now();
      }
    } else {
      requested = Clock::now();
      stop.request();
    }
    run.typedBefore = ReadFile(out).size() - before;
    // The last character that arrives: the file's size settles.
    std::size_t size = ReadFile(out).size();
    Clock::time_point lastGrowth = requested;
    const Clock::time_point watchEnd = Clock::now() + 1500ms;
    while (Clock::now() < watchEnd) {
      const std::size_t now = ReadFile(out).size();
      if (now != size) {
        size = now;
        lastGrowth = Clock::now();
      }
      std::this_thread::sleep_for(1ms);
    }
    typing.join();
    current = nullptr;
    if (returnedAt < requested) {
      std::printf("run %2d: the Send ended before the stop\n", r + 1);
      continue;
    }
    run.stopToReturn = Ms(returnedAt - requested);
    run.stopToQuiet = std::max(0.0, Ms(lastGrowth - requested));
    run.typedAfter = size - before;
    results.push_back(run);
    std::printf("run %2d: key->handler %6.2f ms  stop->return %6.2f ms  stop->quiet %6.2f ms  (%zu bytes typed)\n", r + 1,
                run.keyToHandler, run.stopToReturn, run.stopToQuiet, run.typedAfter);
    // Nothing held: a plain Enter ends the line.
    typer->automation().AU3_Send("{ENTER}", 0);
    std::this_thread::sleep_for(300ms);
  }
  std::vector<double> a, b, c;
  for (const Run& run : results) {
    a.push_back(run.keyToHandler);
    b.push_back(run.stopToReturn);
    c.push_back(run.stopToQuiet);
  }
  std::printf("%s, stop in a Send of %zu bytes after 400 ms:\n", sway ? "sway" : "GNOME", text.size());
  Report("key -> handler", a);
  Report("stop -> return", b);
  Report("stop -> quiet", c);
  if (sway) typer->hotKeys().unregisterHotKey(1);
  return 0;
}
