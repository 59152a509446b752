// Side by side on one X display (run it under scripts/with-display.sh):
// 1,000 screen clicks and 1,000 typed characters (ASCII and Vietnamese)
// through the X11 backend and through one xdotool process doing the same,
// each checked by a window of our own that counts what arrives.

#include "platform/SendKeys.h"
#include "platform/x11/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/Utf8.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClicks = 1000;
constexpr int kWidth = 600, kHeight = 400, kLeft = 100, kTop = 100;

// The window that receives everything, read on a thread of its own as a
// real program would read it.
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
    XSelectInput(d_, w_, KeyPressMask | ButtonPressMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(d_, w_);
    refreshKeymap();
    XSync(d_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(d_);
  }

  Window window() const { return w_; }
  // A window manager still starting up may miss the first map request: ask again.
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
    characters_ = 0;
    clicks_.clear();
  }
  bool waitCharacters(std::size_t n, std::chrono::milliseconds limit) {
    return waitUntil([&] { return characters_ >= n; }, limit);
  }
  bool waitClicks(std::size_t n, std::chrono::milliseconds limit) {
    return waitUntil([&] { return clicks_.size() >= n; }, limit);
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  std::vector<std::pair<int, int>> clicks() {
    std::lock_guard lock(mutex_);
    return clicks_;
  }

 private:
  template <class Pred>
  bool waitUntil(Pred pred, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, pred);
  }

  void refreshKeymap() {
    XDisplayKeycodes(d_, &min_, &max_);
    KeySym* syms = XGetKeyboardMapping(d_, static_cast<KeyCode>(min_), max_ - min_ + 1, &per_);
    keymap_.assign(syms, syms + (max_ - min_ + 1) * per_);
    XFree(syms);
  }

  char32_t decode(const XKeyEvent& e) {
    const KeySym* row = keymap_.data() + (e.keycode - static_cast<unsigned>(min_)) * static_cast<unsigned>(per_);
    KeySym sym = row[0];
    if (e.state & ShiftMask) {
      KeySym lower = 0, upper = 0;
      XConvertCase(row[0], &lower, &upper);
      sym = (per_ > 1 && row[1] != NoSymbol) ? row[1] : upper;
    }
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<char32_t>(sym);
    if ((sym & 0xFF000000) == 0x01000000) return static_cast<char32_t>(sym & 0xFFFFFF);
    return 0;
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
        refreshKeymap();
      } else if (e.type == MapNotify) {
        mapped_ = true;
      } else if (e.type == KeyPress) {
        if (char32_t cp = decode(e.xkey)) {
          quenvale::utf8::Append(text_, cp);
          ++characters_;
        }
      } else if (e.type == ButtonPress && e.xbutton.button == Button1) {
        clicks_.emplace_back(e.xbutton.x_root, e.xbutton.y_root);
      }
      cv_.notify_all();
    }
  }

  Display* d_;
  Window w_ = 0;
  int xkbEvent_ = -1;
  int min_ = 8, max_ = 255, per_ = 1;
  std::vector<KeySym> keymap_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool mapped_ = false;
  std::string text_;
  std::size_t characters_ = 0;
  std::vector<std::pair<int, int>> clicks_;
  std::thread thread_;
};

bool RunAndWait(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::pair<int, int>> ClickPoints() {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < kClicks; ++i) {
    points.emplace_back(kLeft + 20 + (i * 37) % (kWidth - 40), kTop + 20 + (i * 53) % (kHeight - 40));
  }
  return points;
}

// 1,000 characters: Vietnamese sentences with plain ASCII words between them.
std::string TypingText() {
  const std::string pieces[] = {"Xin chào thế giới, ", "hello world 2024. ", "Tiếng Việt có dấu: ",
                                "đường phố Hà Nội; ", "quick brown fox ", "Ứng dụng tự động hóa. "};
  std::string text;
  std::size_t count = 0;
  for (int i = 0; count < 1000; ++i) {
    const std::string& piece = pieces[i % 6];
    for (std::size_t pos = 0; pos < piece.size() && count < 1000;) {
      const std::size_t start = pos;
      quenvale::utf8::Next(piece, pos);
      text.append(piece, start, pos - start);
      ++count;
    }
  }
  return text;
}

struct Result {
  double seconds = 0;
  std::size_t arrived = 0;
  std::size_t wrong = 0;
};

void Report(const char* what, const Result& ours, const Result& theirs, std::size_t expected) {
  std::printf("%-26s quenvale %8.3f s (%zu/%zu arrived, %zu wrong)   xdotool %8.3f s (%zu/%zu arrived, %zu wrong)   "
              "xdotool/quenvale time ratio %.2f\n",
              what, ours.seconds, ours.arrived, expected, ours.wrong, theirs.seconds, theirs.arrived, expected,
              theirs.wrong, ours.seconds > 0 ? theirs.seconds / ours.seconds : 0.0);
}

// Counts the characters of `got` that differ from `want`, position by position.
std::size_t Differences(const std::string& want, const std::string& got, std::string& firstDifference) {
  std::size_t a = 0, b = 0, wrong = 0;
  while (a < want.size() || b < got.size()) {
    const char32_t x = a < want.size() ? quenvale::utf8::Next(want, a) : 0;
    const char32_t y = b < got.size() ? quenvale::utf8::Next(got, b) : 0;
    if (x != y) {
      if (wrong == 0) {
        firstDifference.clear();
        if (x) quenvale::utf8::Append(firstDifference, x);
        firstDifference += " became ";
        if (y) quenvale::utf8::Append(firstDifference, y);
      }
      ++wrong;
    }
  }
  return wrong;
}

}  // namespace

int main() {
  namespace x11 = quenvale::platform::x11;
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
  lib.AU3_WinActivate("Quenvale benchmark receiver", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto points = ClickPoints();
  const std::string text = TypingText();
  const auto limit = std::chrono::milliseconds(60000);

  // A click is wrong when it landed where none was asked for (lost ones count as not arrived).
  auto checkClicks = [&](Result& r) {
    auto got = receiver.clicks();
    r.arrived = got.size();
    auto want = points;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    std::vector<std::pair<int, int>> extra;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    r.wrong = extra.size();
  };

  // Clicks.
  Result ourClicks, theirClicks;
  receiver.reset();
  auto start = Clock::now();
  for (const auto& [x, y] : points) lib.AU3_MouseClick("left", x, y, 1, 0);
  receiver.waitClicks(points.size(), limit);
  ourClicks.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  checkClicks(ourClicks);

  std::vector<std::string> chain{"xdotool"};
  for (const auto& [x, y] : points) {
    // Without --delay 0, xdotool waits 100 ms after every click even without --repeat.
    for (const std::string& arg : {std::string("mousemove"), std::to_string(x), std::to_string(y),
                                   std::string("click"), std::string("--delay"), std::string("0"), std::string("1")}) {
      chain.push_back(arg);
    }
  }
  receiver.reset();
  start = Clock::now();
  const bool clicked = RunAndWait(chain);
  receiver.waitClicks(points.size(), limit);
  theirClicks.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  checkClicks(theirClicks);
  if (!clicked) std::printf("xdotool (clicks) failed\n");

  // Typing.
  Result ourTyping, theirTyping;
  std::string difference;
  receiver.reset();
  lib.AU3_WinActivate("Quenvale benchmark receiver", "");
  start = Clock::now();
  lib.AU3_Send(text, 1);
  receiver.waitCharacters(1000, limit);
  ourTyping.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string ours = receiver.text();
  ourTyping.arrived = quenvale::utf8::CodePointCount(ours);
  ourTyping.wrong = Differences(text, ours, difference);
  if (ourTyping.wrong) std::printf("quenvale typing: first difference: %s\n", difference.c_str());

  // Let the lent keys go back first, so that both start from the same keyboard map.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  receiver.reset();
  lib.AU3_WinActivate("Quenvale benchmark receiver", "");
  start = Clock::now();
  const bool typed = RunAndWait({"xdotool", "type", "--delay", "0", text});
  receiver.waitCharacters(1000, std::chrono::milliseconds(5000));
  theirTyping.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const std::string theirs = receiver.text();
  theirTyping.arrived = quenvale::utf8::CodePointCount(theirs);
  theirTyping.wrong = Differences(text, theirs, difference);
  if (theirTyping.wrong) std::printf("xdotool typing: first difference: %s\n", difference.c_str());
  if (!typed) std::printf("xdotool (type) failed\n");

  Report("1,000 screen clicks", ourClicks, theirClicks, points.size());
  Report("typing 1,000 characters", ourTyping, theirTyping, 1000);
  return ourClicks.arrived == points.size() && ourClicks.wrong == 0 && ourTyping.wrong == 0 ? 0 : 1;
}
