// Side by side on one X display (run it under scripts/with-display.sh, with
// and without --no-wm): typing 1,000 characters (ASCII, every accented
// Vietnamese letter, a mixed text) and 1,000 screen clicks through the X11
// backend, xdotool and xte, each checked by a window of our own that counts
// what arrives; the floors of the X server (XTest events flushed, synced);
// and how long Stop takes to end a long typing run.
//
//   bench_x11_vs_xdotool [--runs N]
//
// What arrives is aligned with what was sent (edit distance), so one lost
// character counts once, not as every position after it. A tool that loses
// or mangles anything is reported as lossy, with the time it really took.

#include "platform/StopSignal.h"
#include "platform/x11/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/Utf8.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
constexpr int kClicks = 1000;
constexpr int kWidth = 600, kHeight = 400, kLeft = 100, kTop = 100;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The window that receives everything, read on a thread of its own as a
// toolkit reads it: it refetches the keyboard map when told of a change and
// answers _NET_WM_PING.
class Receiver {
 public:
  Receiver() : d_(XOpenDisplay(nullptr)) {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbQueryExtension(d_, &opcode, &xkbEvent_, &error, &major, &minor);
    XkbSelectEvents(d_, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                    XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), kLeft, kTop, kWidth, kHeight, 0, 0, 0xFFFFFF);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    hints.x = kLeft;
    hints.y = kTop;
    XSetWMNormalHints(d_, w_, &hints);
    XStoreName(d_, w_, "Quenvale benchmark receiver");
    protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(d_, "_NET_WM_PING", False);
    Atom list[] = {XInternAtom(d_, "WM_DELETE_WINDOW", False), ping_};
    XSetWMProtocols(d_, w_, list, 2);
    XSelectInput(d_, w_, KeyPressMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(d_, w_);
    refreshKeymap();
    XSync(d_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
    XCloseDisplay(d_);
  }

  bool waitMapped() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (waitUntil([&] { return mapped_; }, std::chrono::seconds(2))) return true;
      std::lock_guard lock(mutex_);
      XUnmapWindow(d_, w_);
      XMapRaised(d_, w_);
      XFlush(d_);
    }
    return false;
  }

  void reset() {
    std::lock_guard lock(mutex_);
    text_.clear();
    clicks_.clear();
    mapChanges_ = 0;
    last_ = Clock::now();
  }
  // Changes of the keyboard map seen since the last reset.
  int mapChanges() {
    std::lock_guard lock(mutex_);
    return mapChanges_;
  }
  // Waits until that many characters and clicks arrived, or until nothing has
  // arrived for `quiet`; the time of the last arrival.
  Clock::time_point settle(std::size_t characters, std::size_t clicks, milliseconds quiet, milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::unique_lock lock(mutex_);
    for (;;) {
      if (text_.size() >= characters && clicks_.size() >= clicks) break;
      const auto now = Clock::now();
      if (now >= deadline || now - last_ >= quiet) break;
      cv_.wait_for(lock, milliseconds(5));
    }
    return last_;
  }
  std::u32string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  std::size_t characters() {
    std::lock_guard lock(mutex_);
    return text_.size();
  }
  std::vector<std::pair<int, int>> clicks() {
    std::lock_guard lock(mutex_);
    return clicks_;
  }

 private:
  template <class Pred>
  bool waitUntil(Pred pred, milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, pred);
  }

  void refreshKeymap() {
    if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
    xkb_ = XkbGetMap(d_, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
  }

  char32_t decode(const XKeyEvent& e) {
    KeySym sym = NoSymbol;
    unsigned consumed = 0;
    if (!xkb_ || !XkbTranslateKeyCode(xkb_, static_cast<KeyCode>(e.keycode), e.state, &consumed, &sym)) return 0;
    const char32_t cp = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
    return cp >= 0x20 && cp != 0x7F ? cp : 0;
  }

  void run() {
    while (!stop_) {
      if (XPending(d_) == 0) {
        pollfd fd{ConnectionNumber(d_), POLLIN, 0};
        ::poll(&fd, 1, 20);
        continue;
      }
      XEvent e;
      XNextEvent(d_, &e);
      std::lock_guard lock(mutex_);
      if (e.type == xkbEvent_ || e.type == MappingNotify) {
        if (e.type == xkbEvent_ && reinterpret_cast<const XkbAnyEvent&>(e).xkb_type == XkbMapNotify) ++mapChanges_;
        refreshKeymap();
      } else if (e.type == MapNotify) {
        mapped_ = true;
      } else if (e.type == ClientMessage && e.xclient.message_type == protocols_ &&
                 static_cast<Atom>(e.xclient.data.l[0]) == ping_) {
        e.xclient.window = DefaultRootWindow(d_);
        XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
        XFlush(d_);
      } else if (e.type == KeyPress) {
        if (char32_t cp = decode(e.xkey)) {
          text_ += cp;
          last_ = Clock::now();
        }
      } else if (e.type == ButtonPress && e.xbutton.button == Button1) {
        clicks_.emplace_back(e.xbutton.x_root, e.xbutton.y_root);
        last_ = Clock::now();
      }
      cv_.notify_all();
    }
  }

  Display* d_;
  Window w_ = 0;
  Atom protocols_ = 0, ping_ = 0;
  int xkbEvent_ = -1;
  XkbDescPtr xkb_ = nullptr;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool mapped_ = false;
  int mapChanges_ = 0;
  std::u32string text_;
  std::vector<std::pair<int, int>> clicks_;
  Clock::time_point last_ = Clock::now();
  std::thread thread_;
};

bool Installed(const std::string& program) {
  return ::access(("/usr/bin/" + program).c_str(), X_OK) == 0 || ::access(("/bin/" + program).c_str(), X_OK) == 0;
}

// Starts a program; `wait` gives its success once it ends.
pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}
bool Wait(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::u32string Decode(const std::string& text) {
  std::u32string out;
  for (std::size_t pos = 0; pos < text.size();) out += quenvale::utf8::Next(text, pos);
  return out;
}

// Lost, wrong and extra characters of `got` against `want`, by the smallest edit.
struct Errors {
  std::size_t lost = 0, wrong = 0, extra = 0;
  bool none() const { return lost + wrong + extra == 0; }
};
Errors Align(const std::u32string& want, const std::u32string& got) {
  const std::size_t n = want.size(), m = got.size();
  std::vector<std::uint32_t> cost((n + 1) * (m + 1));
  auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return cost[i * (m + 1) + j]; };
  for (std::size_t i = 0; i <= n; ++i) at(i, 0) = static_cast<std::uint32_t>(i);
  for (std::size_t j = 0; j <= m; ++j) at(0, j) = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (want[i - 1] == got[j - 1] ? 0u : 1u)});
    }
  }
  Errors e;
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + (want[i - 1] == got[j - 1] ? 0u : 1u)) {
      e.wrong += want[i - 1] != got[j - 1];
      --i, --j;
    } else if (i > 0 && at(i, j) == at(i - 1, j) + 1) {
      ++e.lost;
      --i;
    } else {
      ++e.extra;
      --j;
    }
  }
  return e;
}

// Every accented Vietnamese letter in both cases, and đ Đ.
const std::string kLetters =
    "àáảãạăằắẳẵặâầấẩẫậèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợùúủũụưừứửữựỳýỷỹỵđ"
    "ÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬÈÉẺẼẸÊỀẾỂỄỆÌÍỈĨỊÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢÙÚỦŨỤƯỪỨỬỮỰỲÝỶỸỴĐ";

std::string Take(const std::vector<std::string>& pieces, std::size_t count) {
  std::string text;
  std::size_t n = 0;
  for (std::size_t i = 0; n < count; ++i) {
    const std::string& piece = pieces[i % pieces.size()];
    for (std::size_t pos = 0; pos < piece.size() && n < count;) {
      const std::size_t start = pos;
      quenvale::utf8::Next(piece, pos);
      text.append(piece, start, pos - start);
      ++n;
    }
  }
  return text;
}

struct Texts {
  std::string name, text;
};
std::vector<Texts> TypingTexts() {
  std::string letters;
  for (std::size_t pos = 0; pos < kLetters.size();) {
    const std::size_t start = pos;
    quenvale::utf8::Next(kLetters, pos);
    letters.append(kLetters, start, pos - start);
    letters += pos % 7 == 0 ? " " : "";
  }
  return {
      {"ASCII", Take({"The quick brown fox jumps over the lazy dog, 0123456789 times. "}, 1000)},
      {"Vietnamese (all letters)",
       Take({"Tiếng Việt có dấu: " + letters + " Xin chào thế giới, đường phố Hà Nội. "}, 1000)},
      {"mixed", Take({"Xin chào thế giới, hello world 2024. Привет, мир! 漢字かな. Ứng dụng tự động hóa; "}, 1000)},
  };
}

struct Measure {
  double seconds = 0;
  Errors errors;
  bool ran = false;
  int mapChanges = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Series {
  std::vector<double> times;
  std::vector<double> mapChanges;
  Errors worst;
  bool ran = false;
  void add(const Measure& m) {
    if (!m.ran) return;
    ran = true;
    times.push_back(m.seconds);
    mapChanges.push_back(m.mapChanges);
    worst.lost = std::max(worst.lost, m.errors.lost);
    worst.wrong = std::max(worst.wrong, m.errors.wrong);
    worst.extra = std::max(worst.extra, m.errors.extra);
  }
  std::string describe() const {
    if (!ran) return "not installed";
    char buf[200];
    std::snprintf(buf, sizeof buf, "%8.3f s%s (worst run: %zu lost, %zu wrong, %zu extra; %g keyboard-map changes)",
                  Median(times), worst.none() ? "        " : " LOSSY  ", worst.lost, worst.wrong, worst.extra,
                  Median(mapChanges));
    return buf;
  }
};

// A peer that fails half-way may leave keys down; the next tool must not inherit them.
void ReleaseStuckKeys(Display* d) {
  char keys[32];
  XQueryKeymap(d, keys);
  for (int code = 8; code < 256; ++code) {
    if (keys[code / 8] & (1 << (code % 8))) XTestFakeKeyEvent(d, static_cast<KeyCode>(code), False, CurrentTime);
  }
  for (unsigned button = 1; button <= 5; ++button) XTestFakeButtonEvent(d, button, False, CurrentTime);
  XSync(d, False);
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

}  // namespace

int main(int argc, char** argv) {
  namespace x11 = quenvale::platform::x11;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 5;
  bool typing = true, clicking = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--clicks") == 0) typing = false;
    if (std::strcmp(argv[i], "--typing") == 0) clicking = false;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "run me on a display: scripts/with-display.sh %s\n", "build/bench/bench_x11_vs_xdotool");
    return 2;
  }
  auto backend = x11::X11Backend::Open();
  auto& lib = backend->automation();
  Receiver receiver;
  if (!receiver.waitMapped()) {
    std::fprintf(stderr, "the receiving window did not appear\n");
    return 1;
  }
  const std::string title = "Quenvale benchmark receiver";
  lib.AU3_WinActivate(title, "");
  std::this_thread::sleep_for(milliseconds(200));
  const double loadBefore = LoadAverage();
  Display* d = XOpenDisplay(nullptr);
  const bool managed = [&] {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return count == 1;
  }();
  std::printf("display %s, %s, %d runs each (medians), load average %.1f on %u cores\n", std::getenv("DISPLAY"),
              managed ? "openbox" : "no window manager", runs, loadBefore, std::thread::hardware_concurrency());

  // Floors: the server's own cost of a key press and release.
  {
    const KeyCode a = XKeysymToKeycode(d, XK_a);
    auto floor = [&](bool sync) {
      std::vector<double> times;
      for (int r = 0; r < runs; ++r) {
        receiver.reset();
        const auto start = Clock::now();
        for (int i = 0; i < 1000; ++i) {
          XTestFakeKeyEvent(d, a, True, CurrentTime);
          sync ? XSync(d, False) : XFlush(d);
          XTestFakeKeyEvent(d, a, False, CurrentTime);
          sync ? XSync(d, False) : XFlush(d);
        }
        XSync(d, False);
        times.push_back(Seconds(Clock::now() - start) * 1e3);
        receiver.settle(1000, 0, milliseconds(1000), milliseconds(10000));
      }
      return Median(times);
    };
    const double flushed = floor(false), synced = floor(true);
    std::printf("floor, 1,000 XTest key taps: flushed after each event %.1f µs a character, synced %.1f µs\n",
                flushed, synced);
  }

  // Clicks, before the typing: a peer's typing can leave openbox taking
  // every later press for itself (after xdotool's keymap changes, no tool's
  // click reached the window any more).
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < kClicks; ++i) {
    points.emplace_back(kLeft + 20 + (i * 37) % (kWidth - 40), kTop + 20 + (i * 53) % (kHeight - 40));
  }
  auto clickErrors = [&] {
    auto got = receiver.clicks();
    auto want = points;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    std::vector<std::pair<int, int>> lost, extra;
    std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(lost));
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    Errors e;
    e.lost = lost.size();
    e.extra = extra.size();
    return e;
  };
  Series ourClicks, xdoClicks, xteClicks;
  for (int r = 0; r < (clicking ? runs : 0); ++r) {
    auto measure = [&](const std::function<bool()>& click) {
      Measure m;
      receiver.reset();
      // The receiver in front, on the current desktop: a peer's typing may
      // have left the window manager elsewhere (its own key bindings).
      lib.AU3_WinActivate(title, "");
      std::this_thread::sleep_for(milliseconds(100));
      const auto start = Clock::now();
      m.ran = click();
      const auto last = receiver.settle(0, points.size(), milliseconds(1500), milliseconds(60000));
      m.seconds = Seconds(std::max(last, start) - start);
      m.errors = clickErrors();
      ReleaseStuckKeys(d);
      return m;
    };
    ourClicks.add(measure([&] {
      for (const auto& [x, y] : points) lib.AU3_MouseClick("left", x, y, 1, 0);
      return true;
    }));
    if (Installed("xdotool")) {
      xdoClicks.add(measure([&] {
        std::vector<std::string> chain{"xdotool"};
        for (const auto& [x, y] : points) {
          for (const std::string& arg : {std::string("mousemove"), std::to_string(x), std::to_string(y),
                                         std::string("click"), std::string("--delay"), std::string("0"),
                                         std::string("1")}) {
            chain.push_back(arg);
          }
        }
        return Wait(Spawn(chain)) || true;
      }));
    }
    if (Installed("xte")) {
      xteClicks.add(measure([&] {
        std::vector<std::string> chain{"xte"};
        for (const auto& [x, y] : points) {
          chain.push_back("mousemove " + std::to_string(x) + " " + std::to_string(y));
          chain.push_back("mouseclick 1");
        }
        return Wait(Spawn(chain)) || true;
      }));
    }
  }
  if (clicking) std::printf("1,000 screen clicks:\n  quenvale %s\n  xdotool  %s\n  xte      %s\n", ourClicks.describe().c_str(),
              xdoClicks.describe().c_str(), xteClicks.describe().c_str());
  // Typing.
  for (const auto& [name, text] : typing ? TypingTexts() : std::vector<Texts>{}) {
    const std::u32string want = Decode(text);
    Series ours, xdotool, xte;
    for (int r = 0; r < runs; ++r) {
      auto measure = [&](const std::function<bool()>& type) {
        Measure m;
        receiver.reset();
        lib.AU3_WinActivate(title, "");
        const auto start = Clock::now();
        m.ran = type();
        const auto last = receiver.settle(want.size(), 0, milliseconds(1500), milliseconds(60000));
        m.seconds = Seconds(std::max(last, start) - start);
        m.errors = Align(want, receiver.text());
        m.mapChanges = receiver.mapChanges();
        ReleaseStuckKeys(d);
        return m;
      };
      ours.add(measure([&] {
        lib.AU3_Send(text, 1);
        return true;
      }));
      if (Installed("xdotool")) xdotool.add(measure([&] { return Wait(Spawn({"xdotool", "type", "--delay", "0", text})) || true; }));
      // xte types only what the keyboard map holds (it says so for every other character).
      if (Installed("xte") && name == "ASCII") {
        xte.add(measure([&] {
          std::vector<std::string> chain{"xte"};
          for (std::size_t pos = 0; pos < text.size();) {
            std::string piece;
            for (int n = 0; n < 50 && pos < text.size(); ++n) {
              const std::size_t start = pos;
              quenvale::utf8::Next(text, pos);
              piece.append(text, start, pos - start);
            }
            chain.push_back("str " + piece);
          }
          return Wait(Spawn(chain)) || true;
        }));
      }
    }
    std::printf("typing 1,000 characters, %s:\n  quenvale %s\n  xdotool  %s\n  xte      %s\n", name.c_str(),
                ours.describe().c_str(), xdotool.describe().c_str(),
                name == "ASCII" ? xte.describe().c_str() : "(types only characters of the keyboard map)");
  }


  // Stop during long Vietnamese typing: from the request to the end of the Send.
  if (typing) {
    std::string text;
    while (quenvale::utf8::CodePointCount(text) < 20000) text += "Tiếng Việt có dấu ắ ằ ẳ ẵ ặ ố ồ ổ ỗ ộ. ";
    std::vector<double> latencies;
    for (int r = 0; r < std::max(runs, 10); ++r) {
      quenvale::platform::StopSignal stop;
      lib.AU3_WinActivate(title, "");
      auto send = std::async(std::launch::async, [&] {
        lib.setInterrupt(&stop);
        lib.AU3_Send(text, 1);
        lib.setInterrupt(nullptr);
        return Clock::now();
      });
      std::this_thread::sleep_for(milliseconds(30 + 17 * r));
      const auto requested = Clock::now();
      stop.request();
      latencies.push_back(Seconds(send.get() - requested) * 1e3);
    }
    std::printf("stop during typing: median %.2f ms, max %.2f ms (%zu stops)\n", Median(latencies),
                *std::max_element(latencies.begin(), latencies.end()), latencies.size());
  }
  std::printf("load average after: %.1f\n", LoadAverage());
  XCloseDisplay(d);
  return 0;
}
