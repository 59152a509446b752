// How fast Stop ends a long Send on a Wayland compositor, typing into foot
// (`cat > file`). On sway the stop comes as the user gives it: the stop key
// (F6, a sway binding reported over its IPC) pressed on a second keyboard,
// a virtual one whose keymap is up already, as a real keyboard's is. GNOME
// offers no hot keys: there the stop is requested as the window's Stop
// button and Ctrl+C in a terminal request it, in a Send of ASCII (GNOME
// pastes a stretch of Vietnamese at once). Per run:
//   key -> sway      from writing the key press to sway's binding event as
//                    a second IPC client of the bench's own reads it
//   key -> handler   to the backend's hot key handler (which stops the Send)
//   press keymap     the pressing keyboard's keymap upload and round trip,
//                    timed on its own 200 ms before the press (a keyboard
//                    that had to upload a keymap first would add it)
//   stop -> return   from the stop request to the Send's return (keys
//                    released, the user's keymap back at the compositor)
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

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "Clients.h"
#include "platform/KeySymbols.h"
#include "platform/StopSignal.h"
#include "platform/wayland/Keymap.h"
#include "platform/wayland/SwayIpc.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

using namespace quenvale;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A keyboard on a connection of its own, its keymap (one key: F6) uploaded
// once: pressing it costs what a real key costs.
class Presser {
 public:
  Presser() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return;
    wl_registry* registry = wl_display_get_registry(display_);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
          auto& self = *static_cast<Presser*>(data);
          if (std::strcmp(interface, wl_seat_interface.name) == 0 && self.seat_ == nullptr) {
            self.seat_ = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
          } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
            self.manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
          }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(display_);
    if (seat_ == nullptr || manager_ == nullptr) return;
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    platform::wayland::SendKeymap keymap;
    keymap.add(platform::KeysymOfKey(platform::vk::F1 + 5));
    code_ = keymap.find(platform::KeysymOfKey(platform::vk::F1 + 5))->code;
    text_ = keymap.text();
    upload();
  }
  ~Presser() {
    if (display_ != nullptr) wl_display_disconnect(display_);
  }
  bool ready() const { return keyboard_ != nullptr; }
  // Uploads the keymap again and waits for sway to have it: ms taken.
  double upload() {
    const auto start = Clock::now();
    const int fd = ::memfd_create("bench-keymap", MFD_CLOEXEC);
    [[maybe_unused]] const auto n = ::write(fd, text_.c_str(), text_.size() + 1);
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(text_.size() + 1));
    ::close(fd);
    wl_display_roundtrip(display_);
    return Ms(Clock::now() - start);
  }
  // Presses and lets go of F6; the time the press was written.
  Clock::time_point press() {
    zwp_virtual_keyboard_v1_key(keyboard_, 0, code_ - 8, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard_, 1, code_ - 8, WL_KEYBOARD_KEY_STATE_RELEASED);
    const auto at = Clock::now();
    wl_display_flush(display_);
    return at;
  }
  void settle() { wl_display_roundtrip(display_); }

 private:
  wl_display* display_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  std::uint32_t code_ = 0;
  std::string text_;
};

struct Run {
  double keyToSway = -1;
  double keyToHandler = -1;
  double pressKeymap = -1;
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
  std::unique_ptr<Presser> presser;
  std::unique_ptr<platform::wayland::SwayIpc> probe;
  platform::StopSignal* current = nullptr;
  std::atomic<Clock::rep> handled{0};
  std::atomic<Clock::rep> seenBySway{0};
  if (sway) {
    presser = std::make_unique<Presser>();
    if (!presser->ready()) {
      std::fprintf(stderr, "no virtual keyboard to press F6 with\n");
      return 1;
    }
    probe = std::make_unique<platform::wayland::SwayIpc>(std::getenv("SWAYSOCK"));
    probe->watchBindings([&](const std::string&) {
      if (seenBySway.load() == 0) seenBySway = Clock::now().time_since_epoch().count();
    });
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
    seenBySway = 0;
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
    Clock::time_point requested;
    if (sway) {
      std::this_thread::sleep_for(200ms);
      run.pressKeymap = presser->upload();
      std::this_thread::sleep_for(200ms);
      const Clock::time_point pressed = presser->press();
      WaitFor([&] { return handled.load() != 0; }, 2000ms);
      requested = Clock::time_point(Clock::duration(handled.load()));
      if (handled.load() != 0) run.keyToHandler = Ms(requested - pressed);
      WaitFor([&] { return seenBySway.load() != 0; }, 100ms);
      if (seenBySway.load() != 0) run.keyToSway = Ms(Clock::time_point(Clock::duration(seenBySway.load())) - pressed);
      presser->settle();
      if (handled.load() == 0) {
        stop.request();
        requested = Clock::now();
      }
    } else {
      std::this_thread::sleep_for(400ms);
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
    std::printf("run %2d: key->sway %6.2f ms  key->handler %6.2f ms  press keymap %6.2f ms  stop->return %6.2f ms  stop->quiet %6.2f ms  (%zu bytes typed)\n", r + 1,
                run.keyToSway, run.keyToHandler, run.pressKeymap, run.stopToReturn, run.stopToQuiet, run.typedAfter);
    // Nothing held: a plain Enter ends the line.
    typer->automation().AU3_Send("{ENTER}", 0);
    std::this_thread::sleep_for(300ms);
  }
  std::vector<double> k, a, p, b, c;
  for (const Run& run : results) {
    k.push_back(run.keyToSway);
    a.push_back(run.keyToHandler);
    p.push_back(run.pressKeymap);
    b.push_back(run.stopToReturn);
    c.push_back(run.stopToQuiet);
  }
  std::printf("%s, stop in a Send of %zu bytes after 400 ms:\n", sway ? "sway" : "GNOME", text.size());
  Report("key -> sway", k);
  Report("key -> handler", a);
  Report("press keymap", p);
  Report("stop -> return", b);
  Report("stop -> quiet", c);
  if (sway) typer->hotKeys().unregisterHotKey(1);
  return 0;
}
