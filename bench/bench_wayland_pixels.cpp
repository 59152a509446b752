// What a pixel read and a whole-screen grab cost on a Wayland compositor:
// on GNOME each read waits for a frame mutter records after the read began
// (its screen-cast stream through PipeWire), on sway a screencopy. The
// screen is still (a foot window on it), the case where GNOME has to be
// asked for a frame.
//
//   scripts/with-mutter.sh build/bench/bench_wayland_pixels [--runs N] [--size WxH]
//   scripts/with-sway.sh build/bench/bench_wayland_pixels [--runs N] [--size WxH]
// --size: the screen's, as given to the script (1280x800 by default).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Clients.h"

namespace {

using namespace quenvale;
using Clock = std::chrono::steady_clock;

void Measure(const char* what, int runs, const std::function<void()>& once) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    once();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  %-28s median %8.2f ms   min %8.2f ms   max %8.2f ms   (%d runs)\n", what, ms[ms.size() / 2],
              ms.front(), ms.back(), runs);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  platform::Rect screen{0, 0, 1280, 800};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &screen.right, &screen.bottom);
    }
  }
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "run it under scripts/with-mutter.sh or scripts/with-sway.sh\n");
    return 2;
  }
  auto b = OpenBackend();
  auto& d = b->desktop();
  Client foot({"foot", "--fullscreen", "-o", "colors.background=204080", "sh", "-c", "sleep 600"});
  std::this_thread::sleep_for(3000ms);
  const platform::Point middle{(screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2};
  std::printf("%s, screen %dx%d, still:\n", b->desktopName().c_str(), screen.width(), screen.height());
  d.readPixel(middle);  // the first opens the stream
  Measure("pixel read", runs, [&] { d.readPixel(middle); });
  Measure("10x10 grab", runs, [&] { d.grabScreen({middle.x, middle.y, middle.x + 10, middle.y + 10}); });
  Measure("whole-screen grab", runs, [&] { d.grabScreen(screen); });
  return 0;
}
