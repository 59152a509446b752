// Typing into real programs of each kind, freshly started (they have never
// read the keyboard map) and once they have read keys already.

#include "Programs.h"
#include "X11TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace quenvale::x11test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLetters = kVietnameseLetters;

std::string Text() {
  return "Xin chào thế giới: " + std::string(kLetters) + " - ASCII 0123 [ok] (x=y) Привет, мир 漢字.";
}

// A web server on 127.0.0.1 for the browser tests: "/first" sends the
// browser on to "/" (one page of history to go back to), "/" is the form; it
// counts every load and keeps the last report the form posts.
class PageServer {
 public:
  explicit PageServer(std::string form) : form_(std::move(form)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~PageServer() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  std::string address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int loads(const std::string& path) {
    std::lock_guard lock(mutex_);
    return loads_[path];
  }
  std::string report() {
    std::lock_guard lock(mutex_);
    return report_;
  }

 private:
  void serve() {
    while (!done_) {
      pollfd fd{listener_, POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        answer(client);
        ::close(client);
      }
    }
  }
  void answer(int client) {
    std::string request;
    char buffer[4096];
    std::size_t end = std::string::npos, length = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (end == std::string::npos && (end = request.find("\r\n\r\n")) != std::string::npos) {
        const std::size_t at = request.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(request.substr(at + 16));
      }
      if (end != std::string::npos && request.size() >= end + 4 + length) break;
      pollfd fd{client, POLLIN, 0};
      if (::poll(&fd, 1, 100) <= 0) continue;
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    if (end == std::string::npos) return;
    const std::string method = request.substr(0, request.find(' '));
    const std::size_t pathAt = method.size() + 1;
    const std::string path = request.substr(pathAt, request.find(' ', pathAt) - pathAt);
    std::string status = "200 OK", body;
    {
      std::lock_guard lock(mutex_);
      if (method == "POST" && path == "/report") {
        report_ = request.substr(end + 4, length);
        status = "204 No Content";
      } else if (method == "GET" && (path == "/first" || path == "/")) {
        ++loads_[path];
        body = path == "/" ? form_ : "<!doctype html><script>location.href = '/';</script>";
      } else {
        status = "404 Not Found";
      }
    }
    const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  std::string form_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, int> loads_;
  std::string report_;
};

// A form that logs every key down (key code, UI Events code, key) and
// every paste, and posts them with the text once typing pauses, and once
// when it is ready for keys (the text area has the focus). A probe typed
// into it ("!ready") empties it and its log and posts "probed": keys reach
// the text area and its handlers from then on.
constexpr const char* kForm = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Quenvale form</title></head>
<body><textarea id="t" autofocus rows="10" cols="60"></textarea>
<script>
const t = document.getElementById('t');
const keys = [];
let pastes = 0, timer = 0, probed = 0;
function report() {
  fetch('/report', {method: 'POST', body: 'pastes ' + pastes + '\nprobed ' + probed + '\ntext ' + t.value + '\n' +
                                          keys.join('\n')});
}
t.addEventListener('keydown', e => keys.push('key ' + e.keyCode + ' ' + (e.code || '-') + ' ' + e.key));
t.addEventListener('paste', () => { pastes++; report(); });
t.addEventListener('input', () => {
  clearTimeout(timer);
  if (t.value.endsWith('!ready')) {
    t.value = '';
    keys.length = 0;
    probed++;
    report();
    return;
  }
  timer = setTimeout(report, 300);
});
t.focus();
// Ready once the page has the keyboard focus: keys before it go nowhere, whoever types them.
function ready() { if (document.hasFocus() && document.activeElement === t) report(); else setTimeout(ready, 50); }
requestAnimationFrame(() => setTimeout(ready, 0));
</script></body></html>)";

// The top-level windows the window manager lists.
std::set<Window> ClientList(Display* d) {
  std::set<Window> windows;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 4096, False, XA_WINDOW,
                     &type, &format, &count, &after, &data);
  if (data != nullptr && format == 32) {
    const auto* list = reinterpret_cast<const Window*>(data);
    windows.insert(list, list + count);
  }
  if (data) XFree(data);
  return windows;
}

class ClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = &TheBackend().automation();
    dir = fs::temp_directory_path() / ("quenvale-clients-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Toolkits that would wait for an accessibility bus or pick another display server.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override { fs::remove_all(dir); }

  void focus(const std::string& title, int waitMs = 20000) { ASSERT_TRUE(FocusProgram(*lib, title, waitMs)) << title; }

  // One entry program, cold or warm: types the text and the key that ends
  // it, and returns what it printed.
  std::string enter(const std::vector<std::string>& argv, const std::string& title, bool warm,
                    const std::string& end = "{ENTER}", int waitMs = 20000) {
    const fs::path out = dir / "out.txt";
    Program program(argv, out);
    EXPECT_TRUE(program.started());
    focus(title, waitMs);
    if (warm) {
      EXPECT_EQ(lib->AU3_Send("w{BACKSPACE}", 0), 1);
    }
    EXPECT_EQ(lib->AU3_Send(Text(), 1), 1);
    EXPECT_EQ(lib->AU3_Send(end, 0), 1);
    EXPECT_TRUE(program.ended(std::chrono::seconds(15))) << title;
    return ReadAll(out);
  }

  platform::AutomationLibrary* lib = nullptr;
  fs::path dir;
};

TEST_F(ClientsTest, TheTextHoldsEveryAccentedLetter) { EXPECT_EQ(Characters(kLetters), 134u); }

TEST_F(ClientsTest, TerminalGetsEveryLetterColdAndWarm) {
  if (!OnPath("xterm")) GTEST_SKIP() << "xterm is not installed (scripts/setup.sh)";
  const fs::path file = dir / "typed.txt";
  const std::string title = "Quenvale xterm " + std::to_string(::getpid());
  Program terminal(TerminalInto(title, file.string()), "/dev/null");
  ASSERT_TRUE(terminal.started());
  focus(title);
  // The first line reaches a terminal that has never read a key; the second a warm one.
  for (int line = 0; line < 2; ++line) {
    ASSERT_EQ(lib->AU3_Send(Text(), 1), 1);
    ASSERT_EQ(lib->AU3_Send("{ENTER}", 0), 1);
  }
  const std::string want = Text() + "\n" + Text() + "\n";
  EXPECT_EQ(ReadOnceAtLeast(file, want.size(), std::chrono::seconds(10)), want);
}

TEST_F(ClientsTest, Gtk3EntryGetsEveryLetterColdAndWarm) {
  if (!OnPath("zenity")) GTEST_SKIP() << "zenity is not installed (scripts/setup.sh)";
  for (bool warm : {false, true}) {
    const std::string title = "Quenvale GTK entry " + std::to_string(warm);
    EXPECT_EQ(enter({"zenity", "--entry", "--title", title}, title, warm), Text() + "\n") << "warm " << warm;
  }
}

TEST_F(ClientsTest, Qt6EntryGetsEveryLetterColdAndWarm) {
#ifdef QUENVALE_QT_ENTRY
  for (bool warm : {false, true}) {
    const std::string title = "Quenvale Qt entry " + std::to_string(warm);
    EXPECT_EQ(enter({QUENVALE_QT_ENTRY, title}, title, warm), Text() + "\n") << "warm " << warm;
  }
#else
  GTEST_SKIP() << "built without Qt";
#endif
}

// Java reads the keyboard map its own way, and answers no ping.
TEST_F(ClientsTest, SwingTextAreaGetsEveryLetterColdAndWarm) {
  if (!OnPath("java")) GTEST_SKIP() << "java is not installed (scripts/setup.sh)";
  // Java gives its windows the focus only when a window manager asks it to.
  if (!TestClient().hasWindowManager()) GTEST_SKIP() << "no window manager";
  const std::string source = std::string(QUENVALE_TEST_CLIENTS) + "/SwingEntry.java";
  for (bool warm : {false, true}) {
    const std::string title = "Quenvale Swing area " + std::to_string(warm);
    EXPECT_EQ(enter({"java", source, title}, title, warm, "{ESC}", 90000), Text() + "\n") << "warm " << warm;
  }
}

// Chromium gives some key codes commands of its own whatever their symbol
// (Back, Reload, Paste): typed letters must arrive as letters and nothing else.
TEST_F(ClientsTest, ChromiumFormGetsEveryLetterAndNoKeyCommand) {
  if (!OnPath("chromium")) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh)";
  PageServer server(kForm);
  // What a paste would bring in.
  ASSERT_EQ(lib->AU3_ClipPut("«CLIP»"), 1);
  Program browser({"chromium", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--password-store=basic", "--user-data-dir=" + (dir / "profile").string(),
                   "--app=" + server.address("/first")},
                  "/dev/null");
  ASSERT_TRUE(browser.started());
  focus("Quenvale form", 90000);
  TestClient client;
  ASSERT_TRUE(client.poll([&] { return !server.report().empty(); }, std::chrono::seconds(30)));
  // The page says it has the focus some time before keys reach it (seen
  // losing the first 40 letters): a probe is typed until it comes back.
  bool probed = false;
  for (int attempt = 0; attempt < 20 && !probed; ++attempt) {
    ASSERT_EQ(lib->AU3_Send("!ready", 1), 1);
    probed = client.poll([&] { return server.report().find("\nprobed ") != std::string::npos &&
                                      server.report().find("\nprobed 0\n") == std::string::npos; },
                         std::chrono::seconds(2));
  }
  ASSERT_TRUE(probed) << "the page never got the probe: " << server.report().substr(0, 200);
  const std::set<Window> windows = ClientList(client.display());
  // Cold (the browser has read no key yet), then warm.
  const std::string letters(kLetters);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(lib->AU3_Send(letters, 1), 1);
  const std::string want = "text " + letters + letters + "\n";
  client.poll([&] { return server.report().find(want) != std::string::npos; }, std::chrono::seconds(15));
  const std::string report = server.report();
  EXPECT_NE(report.find(want), std::string::npos) << report.substr(0, report.find('\n', report.find("text ")));
  EXPECT_EQ(report.rfind("pastes 0\n", 0), 0u) << report.substr(0, 20);
  EXPECT_EQ(report.find("«CLIP»"), std::string::npos);
  // No reload, no going back, no dialog.
  EXPECT_EQ(server.loads("/first"), 1);
  EXPECT_EQ(server.loads("/"), 1);
  EXPECT_EQ(ClientList(client.display()), windows);
  // Each key the page saw is one without a code of its own (or Shift).
  std::istringstream lines(report);
  std::string line;
  int keys = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("key ", 0) != 0) continue;
    ++keys;
    std::istringstream fields(line.substr(4));
    std::string keyCode, code;
    fields >> keyCode >> code;
    EXPECT_TRUE(code == "-" || code == "ShiftLeft" || code == "ShiftRight") << line;
  }
  EXPECT_GE(keys, 2 * 134);
  lib->AU3_ClipPut("");
}

// LibreOffice Writer with its own X11 look drops a press that follows the
// release of the same key at the same server time ("address" came out
// "adres"); AutoCorrect is off in its fresh profile, so what it holds is
// exactly what it was typed.
TEST_F(ClientsTest, WriterDocumentGetsTheTextByteForByte) {
  std::string why;
  if (!Writer::Installed(&why)) GTEST_SKIP() << why;
  Writer writer(dir / "writer");
  ASSERT_TRUE(writer.started());
  focus(Writer::kWindow, 120000);
  ASSERT_TRUE(writer.takesKeys(*lib)) << "Writer never showed the probe typed into it";
  const std::string text = std::string(kLetters) +
                           " Kính gửi anh Nguyễn Văn Đức, cảm ơn anh đã đặt hàng; chè đỗ, ăn ít, ngủ sớm. "
                           "address offset swiss 1000 0.99 www.google.com aa ee oo dd (x=y) [ok] 100%";
  ASSERT_EQ(lib->AU3_Send(text, 1), 1);
  std::string got;
  TestClient waiter;
  waiter.poll([&] { return (got = writer.text()) == text; }, std::chrono::seconds(20));
  EXPECT_EQ(got, text);
  EXPECT_TRUE(writer.quit());
}

// Layouts whose keys are not where US keys are, and a second group.
class LayoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed (scripts/setup.sh)";
    lib = &TheBackend().automation();
    w = client.createTopLevel({"Layouts target", "LayoutsTarget", {150, 120, 550, 320}, 0xFFFFFF, true});
    client.showAndFocus(w);
    client.forget();
  }
  void TearDown() override {
    if (lib != nullptr) setLayout("us", 0);
  }
  void setLayout(const std::string& layout, int group) {
    ASSERT_EQ(std::system(("setxkbmap -layout " + layout).c_str()), 0) << layout;
    XkbLockGroup(client.display(), XkbUseCoreKbd, static_cast<unsigned>(group));
    XSync(client.display(), False);
    client.forget();
  }

  TestClient client;
  Window w = 0;
  platform::AutomationLibrary* lib = nullptr;
};

TEST_F(LayoutsTest, TextArrivesExactlyWhateverTheLayoutAndTheGroup) {
  const std::string text = "Hello, World! @#$%^&*()[]{}|\\~`'\"<>?/ 0123456789 àéèùç ß ỹ ự ắ Привет";
  struct Case {
    const char* layout;
    int group;
  };
  for (const Case& c : {Case{"fr", 0}, Case{"de", 0}, Case{"us,ru", 1}}) {
    setLayout(c.layout, c.group);
    const std::string before = KeyboardMapDump(client.display());
    const auto got = TypeInto(client, *lib, w, text, 1, Characters(text));
    EXPECT_EQ(got.result, 1) << c.layout;
    EXPECT_EQ(got.text, text) << c.layout;
    EXPECT_EQ(MapDifference(before, KeyboardMapDump(client.display())), "") << c.layout;
    XkbStateRec state{};
    XkbGetState(client.display(), XkbUseCoreKbd, &state);
    EXPECT_EQ(state.locked_group, c.group) << c.layout;
    EXPECT_FALSE(AnyKeyDown(client.display())) << c.layout;
  }
}

}  // namespace
}  // namespace quenvale::x11test
