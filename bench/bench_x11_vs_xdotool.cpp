// Typing and clicking through the X11 backend, xdotool and xte, checked by
// what arrives.
//
// 1. Into a window of our own that counts what arrives: 1,000 characters
//    (ASCII, every accented Vietnamese letter, a mixed text) and 1,000
//    clicks in its client area; the floors of the X server (XTest events
//    flushed, synced); how long Stop takes to end a long typing run.
// 2. Into real programs (xterm, GTK 3, GTK 4, Qt 5, Qt 6 and Swing, the
//    ones the typing tests use, a Chromium text area and a LibreOffice
//    Writer document, where they are installed), freshly started, with no
//    input method and with IBus or fcitx5 running Unikey in Telex: every
//    accented letter and ASCII that Telex takes for its own keys, read back
//    from what the program printed (the browser: its window title; Writer:
//    over UNO). Time is how long the tool took to return (Quenvale: its
//    Send, which returns once the program has read the keys; xdotool with
//    its default 12 ms delay; xte the ASCII part only, as it types only
//    characters of the keyboard map).
//
// Each tool runs on a display and window manager of its own
// (scripts/with-display.sh, started by the bench for every tool and every
// program case): xdotool's typing changes the keyboard map for every
// character and leaves openbox busy for minutes afterwards, which would
// spoil every figure measured after it on the same display.
//
//   bench_x11_vs_xdotool [--runs N] [--typing | --clicks] [--no-clients | --clients-only]
//                        [--no-wm] [--only CLIENT,...]
//
// What arrives is aligned with what was sent (edit distance), so one lost
// character counts once, not as every position after it. A tool that loses
// or mangles anything is reported as lossy, with the time it really took.

#include "InputMethods.h"
#include "Programs.h"
#include "platform/StopSignal.h"
#include "platform/x11/X11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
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
#include <optional>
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
  Window window() const { return w_; }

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
  const std::string kLetters(quenvale::x11test::kVietnameseLetters);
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

// Where the window manager put the client area (its frame moves it below
// the title bar), once it has stopped moving it.
std::pair<int, int> ClientOrigin(Display* d, Window w) {
  std::pair<int, int> last{-1, -1};
  for (int attempt = 0; attempt < 50; ++attempt) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    if (std::pair(x, y) == last) break;
    last = {x, y};
    std::this_thread::sleep_for(milliseconds(100));
  }
  return last;
}

// Runs a peer to its end; its output is not ours.
bool RunTool(const std::vector<std::string>& argv) {
  quenvale::x11test::Program tool(argv, "/dev/null");
  return tool.started() && tool.ended(std::chrono::minutes(10));
}

std::string Quoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// This program again with `args`, on a fresh display and window manager of
// its own; its output, or nothing when `capture` is off (then it goes to ours).
std::string OnFreshDisplay(const std::vector<std::string>& args, bool wm, bool capture) {
  std::string command = Quoted(QUENVALE_SOURCE_DIR "/scripts/with-display.sh") + (wm ? "" : " --no-wm") + " " +
                        Quoted(std::filesystem::canonical("/proc/self/exe").string());
  for (const auto& a : args) command += " " + Quoted(a);
  if (!capture) {
    std::fflush(stdout);
    std::system(command.c_str());
    return {};
  }
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// A program of the typing tests, how to start it with a title, the key that
// makes it print what it holds, and whether it is here.
struct Client {
  std::string name, label;
  std::function<std::vector<std::string>(const std::string& title, const std::string& file)> argv;
  KeySym end = XK_Return;
  // Printed on standard output; xterm's shell writes the file; the browser's
  // page puts it in its title after kDone; Writer's document is read over UNO.
  enum class ReadBack { Printed, File, Title, Writer } readBack = ReadBack::Printed;
};

constexpr const char* kDone = "Quenvale done: ";

// A text area that takes the focus, named `title` only once it has it (keys
// before that go nowhere, whoever types them), and shows its text in the
// title on Escape. Typed "!ready", it empties itself and adds " ready" to
// the title: keys reach it from then on (it names itself some time before).
std::string BrowserPage(const std::string& title) {
  return R"(<!doctype html><html><head><meta charset="utf-8"><title>loading</title></head>
<body><textarea id="t" autofocus rows="10" cols="60"></textarea><script>
const t = document.getElementById('t');
t.addEventListener('keydown', e => { if (e.key === 'Escape') document.title = ')" + std::string(kDone) + R"(' + t.value; });
t.addEventListener('input', () => { if (t.value.endsWith('!ready')) { t.value = ''; document.title = ')" + title +
         R"( ready'; } });
t.focus();
function ready() { if (document.hasFocus() && document.activeElement === t) document.title = ')" + title +
         R"('; else setTimeout(ready, 50); }
requestAnimationFrame(() => setTimeout(ready, 0));
</script></body></html>)";
}

// The title of a top-level window that starts with `prefix`, without it.
std::optional<std::string> TitleAfter(Display* d, const std::string& prefix) {
  auto property = [&](Window w, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 20, False, type, &actual, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      // Xlib hands format-32 items as longs.
      value.assign(reinterpret_cast<const char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
    }
    if (data) XFree(data);
    return value;
  };
  const std::string list = property(DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW);
  for (std::size_t at = 0; at + sizeof(long) <= list.size(); at += sizeof(long)) {
    long w = 0;
    std::memcpy(&w, list.data() + at, sizeof w);
    const std::string name = property(static_cast<Window>(w), "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False));
    if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
  }
  return std::nullopt;
}

bool PythonImports(const std::string& code) {
  return std::filesystem::exists("/usr/bin/python3") &&
         std::system(("/usr/bin/python3 -c \"" + code + "\" >/dev/null 2>&1").c_str()) == 0;
}

std::vector<Client> Clients() {
  const std::string clients = QUENVALE_TEST_CLIENTS;
  std::vector<Client> all;
  if (quenvale::x11test::OnPath("xterm")) {
    all.push_back({"xterm", "xterm (XIM)",
                   [](const std::string& title, const std::string& file) {
                     return quenvale::x11test::TerminalInto(title, file);
                   },
                   XK_Return, Client::ReadBack::File});
  }
  if (quenvale::x11test::OnPath("zenity")) {
    all.push_back({"gtk3", "GTK 3 (zenity)", [](const std::string& title, const std::string&) {
                     return std::vector<std::string>{"zenity", "--entry", "--title", title};
                   }});
  }
  if (PythonImports("import gi; gi.require_version('Gtk', '4.0'); from gi.repository import Gtk")) {
    all.push_back({"gtk4", "GTK 4", [clients](const std::string& title, const std::string&) {
                     return std::vector<std::string>{clients + "/gtk4_entry.py", title};
                   }});
  }
  if (PythonImports("import PyQt5.QtWidgets")) {
    all.push_back({"qt5", "Qt 5", [clients](const std::string& title, const std::string&) {
                     return std::vector<std::string>{clients + "/qt5_entry.py", title};
                   }});
  }
#ifdef QUENVALE_QT_ENTRY
  all.push_back({"qt6", "Qt 6", [](const std::string& title, const std::string&) {
                   return std::vector<std::string>{QUENVALE_QT_ENTRY, title};
                 }});
#endif
  if (quenvale::x11test::OnPath("java") && std::filesystem::exists(clients + "/SwingEntry.java")) {
    all.push_back({"swing", "Swing", [clients](const std::string& title, const std::string&) {
                     return std::vector<std::string>{"java", clients + "/SwingEntry.java", title};
                   },
                   XK_Escape});
  }
  if (std::string why; quenvale::x11test::Writer::Installed(&why)) {
    // Started by the case itself (a fresh profile, a new document).
    all.push_back({"writer", "LibreOffice Writer", [](const std::string&, const std::string&) {
                     return std::vector<std::string>{};
                   },
                   NoSymbol, Client::ReadBack::Writer});
  }
  if (quenvale::x11test::OnPath("chromium")) {
    all.push_back({"chromium", "Chromium",
                   [](const std::string& title, const std::string& file) {
                     std::ofstream(file + ".html", std::ios::binary) << BrowserPage(title);
                     return std::vector<std::string>{
                         "chromium", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--password-store=basic", "--user-data-dir=" + file + ".profile", "--app=file://" + file + ".html"};
                   },
                   XK_Escape, Client::ReadBack::Title});
  }
  return all;
}

// One program case on this display: the method started, the program
// started and focused, the text typed by one tool, the end key pressed by
// XTest, and what the program printed; one line "row|...".
int RunCase(const std::string& clientName, const std::string& methodName, const std::string& toolName) {
  namespace x11test = quenvale::x11test;
  ::setenv("NO_AT_BRIDGE", "1", 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  auto row = [&](const std::string& rest) {
    std::printf("row|%s|%s|%s|%s\n", clientName.c_str(), methodName.c_str(), toolName.c_str(), rest.c_str());
    return 0;
  };
  const auto clients = Clients();
  const auto client = std::find_if(clients.begin(), clients.end(), [&](const Client& c) { return c.name == clientName; });
  if (client == clients.end()) return row("not installed");
  std::unique_ptr<x11test::RunningMethod> method;
  if (methodName != "none") {
    method = std::make_unique<x11test::RunningMethod>(x11test::Method{methodName, "unikey", "telex"});
    if (!method->started()) return row("the input method did not start");
  }
  auto backend = quenvale::platform::x11::X11Backend::Open();
  auto& lib = backend->automation();
  const auto dir = std::filesystem::temp_directory_path() / ("quenvale-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "typed.txt").string(), printed = (dir / "printed.txt").string();
  const std::string title = "Quenvale bench " + clientName;
  const std::string text = toolName == "xte" ? std::string(x11test::kMethodTriggers) : x11test::MethodText();
  std::string result;
  {
    const bool writes = client->readBack == Client::ReadBack::Writer;
    std::unique_ptr<x11test::Writer> writer;
    std::unique_ptr<x11test::Program> program;
    if (writes) {
      writer = std::make_unique<x11test::Writer>(dir / "writer");
    } else {
      program = std::make_unique<x11test::Program>(client->argv(title, file), printed);
    }
    if (!(writes ? writer->started() : program->started()) ||
        !x11test::FocusProgram(lib, writes ? x11test::Writer::kWindow : title, 120000)) {
      std::filesystem::remove_all(dir);
      return row("its window did not come up");
    }
    if (method) method->focusedState();
    std::this_thread::sleep_for(milliseconds(300));
    // Writer and the browser take keys only some time after their window shows.
    bool takesKeys = !writes || writer->takesKeys(lib);
    if (client->readBack == Client::ReadBack::Title) {
      Display* probe = XOpenDisplay(nullptr);
      takesKeys = false;
      for (int attempt = 0; attempt < 20 && !takesKeys; ++attempt) {
        lib.AU3_Send("!ready", 1);
        for (int look = 0; look < 20 && !takesKeys; ++look) {
          takesKeys = TitleAfter(probe, title + " ready").has_value();
          if (!takesKeys) std::this_thread::sleep_for(milliseconds(100));
        }
      }
      XCloseDisplay(probe);
    }
    if (!takesKeys) {
      std::filesystem::remove_all(dir);
      return row("it never took the probe typed into it");
    }
    const auto start = Clock::now();
    if (toolName == "quenvale") {
      lib.AU3_Send(text, 1);
    } else if (toolName == "xdotool") {
      RunTool({"xdotool", "type", text});
    } else {
      RunTool({"xte", "str " + text});
    }
    const double seconds = Seconds(Clock::now() - start);
    Display* d = XOpenDisplay(nullptr);
    if (client->end != NoSymbol) {
      const KeyCode end = XKeysymToKeycode(d, client->end);
      XTestFakeKeyEvent(d, end, True, CurrentTime);
      XTestFakeKeyEvent(d, end, False, CurrentTime);
      XSync(d, False);
    }
    // Writer shows its text as it comes: read until it is the text or stays the same for 2 s.
    std::string lastRead;
    auto lastChange = Clock::now();
    // A slow method may still be handing on keys: the program shows what it holds once the end key reaches it.
    const std::string& out = client->readBack == Client::ReadBack::File ? file : printed;
    auto readBack = [&]() -> std::optional<std::string> {
      if (client->readBack == Client::ReadBack::Title) return TitleAfter(d, kDone);
      if (writes) {
        const std::string now = writer->text();
        if (now != lastRead) {
          lastRead = now;
          lastChange = Clock::now();
        }
        if (now == text || Clock::now() - lastChange > std::chrono::seconds(2)) return now;
        return std::nullopt;
      }
      const std::string got = x11test::ReadAll(out);
      if (got.find('\n') == std::string::npos) return std::nullopt;
      return got.substr(0, got.find('\n'));
    };
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    std::optional<std::string> shown;
    while (!(shown = readBack()) && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(50));
    XCloseDisplay(d);
    const std::string got = shown.value_or("");
    const Errors e = Align(Decode(text), Decode(got));
    char buf[200];
    std::snprintf(buf, sizeof buf, "%zu|%.2f|%zu|%zu|%zu|", quenvale::utf8::CodePointCount(text), seconds, e.lost,
                  e.wrong, e.extra);
    result = buf;
  }
  std::filesystem::remove_all(dir);
  return row(result);
}

}  // namespace

int main(int argc, char** argv) {
  namespace x11 = quenvale::platform::x11;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 5;
  bool typing = true, clicking = true, receiverCases = true, clientCases = true, wm = true;
  std::string tool, only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (arg == "--clicks") typing = false;
    if (arg == "--typing") clicking = false;
    if (arg == "--no-clients") clientCases = false;
    if (arg == "--clients-only") receiverCases = false;
    if (arg == "--no-wm") wm = false;
    if (arg == "--only" && i + 1 < argc) only = "," + std::string(argv[++i]) + ",";
    if (arg == "--tool" && i + 1 < argc) tool = argv[++i];
    if (arg == "--case" && i + 3 < argc) return RunCase(argv[i + 1], argv[i + 2], argv[i + 3]);
  }
  const std::vector<std::string> peers = {"quenvale", "xdotool", "xte"};
  auto installed = [](const std::string& name) { return name == "quenvale" || quenvale::x11test::OnPath(name); };
  if (tool.empty()) {
    // The driver: every tool and every program case on a display of its own.
    std::printf("%s, load average %.1f on %u cores\n", wm ? "openbox" : "no window manager", LoadAverage(),
                std::thread::hardware_concurrency());
    if (receiverCases) {
      for (const auto& name : peers) {
        if (!installed(name)) {
          std::printf("%s: not installed\n", name.c_str());
          continue;
        }
        std::vector<std::string> args{"--tool", name, "--runs", std::to_string(runs)};
        if (!typing) args.push_back("--clicks");
        if (!clicking) args.push_back("--typing");
        OnFreshDisplay(args, wm, false);
      }
    }
    if (clientCases) {
      std::printf("\nInto real programs, freshly started, on a display of their own each; Unikey in Telex:\n\n");
      std::printf("| program | input method | tool | characters | time (s) | lost | wrong | extra |\n");
      std::printf("|---|---|---|---:|---:|---:|---:|---:|\n");
      for (const auto& client : Clients()) {
        if (!only.empty() && only.find("," + client.name + ",") == std::string::npos) continue;
        for (const std::string method : {"none", "ibus", "fcitx5"}) {
          if (method != "none" && !quenvale::x11test::OnPath(method == "ibus" ? "ibus-daemon" : "fcitx5")) continue;
          for (const auto& name : peers) {
            if (!installed(name)) continue;
            const std::string out = OnFreshDisplay({"--case", client.name, method, name}, wm, true);
            std::vector<std::string> cells;
            const std::size_t at = out.find("row|");
            std::string line = at == std::string::npos ? "" : out.substr(at + 4, out.find('\n', at) - at - 4);
            for (std::size_t pos = 0; pos <= line.size();) {
              const std::size_t bar = std::min(line.find('|', pos), line.size());
              cells.push_back(line.substr(pos, bar - pos));
              pos = bar + 1;
            }
            const std::string label = method == "none" ? "none" : method == "ibus" ? "IBus" : "fcitx5";
            if (cells.size() >= 8) {
              std::printf("| %s | %s | %s%s | %s | %s | %s | %s | %s |\n", client.label.c_str(), label.c_str(),
                          name.c_str(), name == "xte" ? " (ASCII part)" : "", cells[3].c_str(), cells[4].c_str(),
                          cells[5].c_str(), cells[6].c_str(), cells[7].c_str());
            } else {
              std::printf("| %s | %s | %s | %s | | | | |\n", client.label.c_str(), label.c_str(), name.c_str(),
                          cells.size() >= 4 ? cells[3].c_str() : "no result");
            }
          }
        }
      }
    }
    std::printf("load average after: %.1f\n", LoadAverage());
    return 0;
  }

  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "run me on a display: scripts/with-display.sh %s\n", "build/bench/bench_x11_vs_xdotool");
    return 2;
  }
  const bool ours = tool == "quenvale", xdotool = tool == "xdotool";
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
  const auto [left, top] = ClientOrigin(d, receiver.window());
  std::printf("\n%s on display %s of its own, %d runs each (medians), load average %.1f\n", tool.c_str(),
              std::getenv("DISPLAY"), runs, loadBefore);

  // Floors: the server's own cost of a key press and release.
  if (ours) {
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
    points.emplace_back(left + 20 + (i * 37) % (kWidth - 40), top + 20 + (i * 53) % (kHeight - 40));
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
  Series clicks;
  for (int r = 0; r < (clicking ? runs : 0); ++r) {
    Measure m;
    receiver.reset();
    lib.AU3_WinActivate(title, "");
    std::this_thread::sleep_for(milliseconds(100));
    const auto start = Clock::now();
    if (ours) {
      for (const auto& [x, y] : points) lib.AU3_MouseClick("left", x, y, 1, 0);
      m.ran = true;
    } else if (xdotool) {
      std::vector<std::string> chain{"xdotool"};
      for (const auto& [x, y] : points) {
        for (const std::string& arg : {std::string("mousemove"), std::to_string(x), std::to_string(y),
                                       std::string("click"), std::string("--delay"), std::string("0"),
                                       std::string("1")}) {
          chain.push_back(arg);
        }
      }
      m.ran = RunTool(chain) || true;
    } else {
      std::vector<std::string> chain{"xte"};
      for (const auto& [x, y] : points) {
        chain.push_back("mousemove " + std::to_string(x) + " " + std::to_string(y));
        chain.push_back("mouseclick 1");
      }
      m.ran = RunTool(chain) || true;
    }
    const auto last = receiver.settle(0, points.size(), milliseconds(1500), milliseconds(60000));
    m.seconds = Seconds(std::max(last, start) - start);
    m.errors = clickErrors();
    ReleaseStuckKeys(d);
    clicks.add(m);
  }
  if (clicking) std::printf("1,000 screen clicks: %s\n", clicks.describe().c_str());

  for (const auto& [name, text] : typing ? TypingTexts() : std::vector<Texts>{}) {
    // xte types only what the keyboard map holds (it says so for every other character).
    if (tool == "xte" && name != "ASCII") continue;
    const std::u32string want = Decode(text);
    Series series;
    for (int r = 0; r < runs; ++r) {
      Measure m;
      receiver.reset();
      lib.AU3_WinActivate(title, "");
      const auto start = Clock::now();
      if (ours) {
        m.ran = lib.AU3_Send(text, 1) == 1 || true;
      } else if (xdotool) {
        m.ran = RunTool({"xdotool", "type", "--delay", "0", text}) || true;
      } else {
        std::vector<std::string> chain{"xte"};
        for (std::size_t pos = 0; pos < text.size();) {
          std::string piece;
          for (int n = 0; n < 50 && pos < text.size(); ++n) {
            const std::size_t at = pos;
            quenvale::utf8::Next(text, pos);
            piece.append(text, at, pos - at);
          }
          chain.push_back("str " + piece);
        }
        m.ran = RunTool(chain) || true;
      }
      const auto last = receiver.settle(want.size(), 0, milliseconds(1500), milliseconds(60000));
      m.seconds = Seconds(std::max(last, start) - start);
      m.errors = Align(want, receiver.text());
      m.mapChanges = receiver.mapChanges();
      ReleaseStuckKeys(d);
      series.add(m);
    }
    std::printf("typing 1,000 characters, %s: %s\n", name.c_str(), series.describe().c_str());
  }

  // Stop during long Vietnamese typing: from the request to the end of the Send.
  if (typing && ours) {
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
  XCloseDisplay(d);
  return 0;
}
