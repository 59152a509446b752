// quenvale-play as a program on the test display: a signal in the middle of
// a line stops it with status 130, and it leaves no key down and no lent key
// mapped; a text it put on the clipboard is handed to the clipboard manager.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "Programs.h"
#include "X11TestSupport.h"

#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include "model/Catalogue.h"
#include "model/ScriptFile.h"
#include "support/Files.h"

namespace quenvale::x11test {
namespace {

namespace m = model;
using namespace std::chrono_literals;

m::ScriptLine Keys(std::string keys, std::string delay = "0") {
  return m::ScriptLine("1", m::Columns{std::move(keys), "", "", "", std::move(delay),
                                       std::string(m::kCaptureModeMarker), "", "", std::string(m::kCategorySend), ""});
}
m::ScriptLine Message(std::string text, std::string delay) {
  return m::ScriptLine("1", m::Columns{std::string(m::kShowMessage), std::move(text), "", "", std::move(delay), "", "",
                                       "", std::string(m::kCategoryWindow), ""});
}

pid_t StartPlayer(const std::string& script) {
  const std::string program = std::string(QUENVALE_BINARY_DIR) + "/src/app/quenvale-play";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(script.c_str()), nullptr};
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  // A player that hangs fails the test instead of holding it.
  for (int i = 0; i < 1000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

std::array<char, 32> KeysDown(Display* d) {
  std::array<char, 32> keys{};
  XQueryKeymap(d, keys.data());
  return keys;
}

bool AnyDown(const std::array<char, 32>& keys) {
  return std::any_of(keys.begin(), keys.end(), [](char c) { return c != 0; });
}

std::vector<KeySym> KeyboardMap(Display* d) {
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(d, &min, &max);
  KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
  std::vector<KeySym> map(syms, syms + (max - min + 1) * per);
  XFree(syms);
  return map;
}

class PlayerExitTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::vector<m::ScriptLine>& rows) {
    const std::string path = dir_.file(name);
    m::WriteScriptFile(path, rows);
    return path;
  }
  test::TempDir dir_;
  TestClient client;
};

TEST_F(PlayerExitTest, EachSignalDuringALongLineStopsWithNothingHeld) {
  const Window w = client.createTopLevel({"Player signals", "PlayerSignals", {150, 150, 500, 400}});
  client.showAndFocus(w);
  Display* d = client.display();
  const std::vector<KeySym> before = KeyboardMap(d);
  ASSERT_FALSE(AnyDown(KeysDown(d)));
  // Shift held, a key lent for a character the keyboard lacks, then a long wait.
  const std::string held = write("held.ini", {Keys("{SHIFTDOWN}"), Keys("ạ"), Message("late", "60000")});
  // Long typing of capitals, Shift going down and up all the time.
  const std::string typing = write("typing.ini", {Keys(std::string(3000, 'Q'))});

  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    client.forget();
    const pid_t pid = StartPlayer(held);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(client.poll([&] { return AnyDown(KeysDown(d)) && KeyboardMap(d) != before; }, 10s));
    ::kill(pid, signal);
    EXPECT_EQ(ExitStatus(pid), 130);
    EXPECT_FALSE(AnyDown(KeysDown(d)));
    EXPECT_EQ(KeyboardMap(d), before);

    client.forget();
    const pid_t typist = StartPlayer(typing);
    ASSERT_GT(typist, 0);
    ASSERT_TRUE(client.waitFor(
        [&](const XEvent& e) {
          return e.type == KeyPress && e.xkey.window == w && client.decoder().text(e.xkey) == "Q";
        },
        10s));
    ::kill(typist, signal);
    EXPECT_EQ(ExitStatus(typist), 130);
    EXPECT_FALSE(AnyDown(KeysDown(d)));
  }
}

// Lent keys are the whole display's: two players lending at once take turns,
// so each text arrives whole (or its player fails the line), and the map is
// as it was once both have ended.
TEST_F(PlayerExitTest, TwoPlayersTypingLentLettersAtOnceTakeTurns) {
  if (!OnPath("xterm")) GTEST_SKIP() << "xterm is not installed (scripts/setup.sh)";
  const std::string file = dir_.file("typed.txt");
  const std::string title = "Quenvale two players " + std::to_string(::getpid());
  Program terminal({"xterm", "-u8", "-title", title, "-e", "sh", "-c", "cat > '" + file + "'"}, "/dev/null");
  ASSERT_TRUE(terminal.started());
  auto& lib = TheBackend().automation();
  ASSERT_TRUE(FocusProgram(lib, title));
  Display* d = client.display();
  const std::string before = KeyboardMapDump(d);
  std::string o, a;
  for (int i = 0; i < 200; ++i) {
    o += "ố";
    a += "ậ";
  }
  const std::string one = write("one.ini", {Keys(o + "{ENTER}")});
  const std::string other = write("other.ini", {Keys(a + "{ENTER}")});
  std::size_t wantO = 0, wantA = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const pid_t first = StartPlayer(one), second = StartPlayer(other);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int x = ExitStatus(first), y = ExitStatus(second);
    // Each arrives whole, or its player says it could not type it.
    EXPECT_TRUE(x == 0 || x == 1) << x;
    EXPECT_TRUE(y == 0 || y == 1) << y;
    wantO += x == 0 ? 200 : 0;
    wantA += y == 0 ? 200 : 0;
    EXPECT_EQ(MapDifference(before, KeyboardMapDump(d)), "");
    EXPECT_FALSE(AnyDown(KeysDown(d)));
  }
  EXPECT_GT(wantO + wantA, 0u);
  auto count = [](const std::string& text, std::string_view letter) {
    std::size_t n = 0;
    for (std::size_t at = text.find(letter); at != std::string::npos; at = text.find(letter, at + 1)) ++n;
    return n;
  };
  const std::size_t lines = wantO / 200 + wantA / 200;
  client.poll([&] { return count(ReadAll(file), "\n") >= lines; }, 10s);
  const std::string typed = ReadAll(file);
  EXPECT_EQ(count(typed, "ố"), wantO);
  EXPECT_EQ(count(typed, "ậ"), wantA);
  EXPECT_EQ(typed.size(), (wantO + wantA) * std::string("ố").size() + lines) << "other characters arrived";
  // Every change of the map makes the window manager grab its keys anew: the
  // next test starts once it has worked through them (it maps a window).
  const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(d, probe, StructureNotifyMask);
  XMapWindow(d, probe);
  XSync(d, False);
  EXPECT_TRUE(client.waitFor([&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == probe; }, 60s));
  XDestroyWindow(d, probe);
  XSync(d, False);
}

// A player killed while it lends leaves its keys lent; the server frees its
// claim, and whoever lends next gives them back first.
TEST_F(PlayerExitTest, KeysLeftLentByAKilledPlayerGoBackAtTheNextLending) {
  const Window w = client.createTopLevel({"Player killed", "PlayerKilled", {150, 150, 500, 400}});
  client.showAndFocus(w);
  Display* d = client.display();
  const std::string before = KeyboardMapDump(d);
  std::string text;
  while (text.size() < 60000) text += "Tiếng Việt có dấu ắ ằ ẳ ẵ ặ ố ồ ổ ỗ ộ. ";
  const pid_t pid = StartPlayer(write("long.ini", {Keys(text)}));
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(client.poll([&] { return KeyboardMapDump(d) != before; }, 10s));
  ::kill(pid, SIGKILL);
  EXPECT_EQ(ExitStatus(pid), 128 + SIGKILL);
  // Keys it pressed stay down after it: let go of them as a user would.
  std::array<char, 32> down = KeysDown(d);
  for (int k = 8; k < 256; ++k) {
    if (down[k / 8] & (1 << (k % 8))) XTestFakeKeyEvent(d, static_cast<KeyCode>(k), False, CurrentTime);
  }
  XSync(d, False);
  ASSERT_NE(MapDifference(before, KeyboardMapDump(d)), "");
  client.forget();
  const auto got = TypeInto(client, TheBackend().automation(), w, "ỗ", 0, 1);
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.text, "ỗ");
  EXPECT_EQ(MapDifference(before, KeyboardMapDump(d)), "");
}

// The user's own keyboard: the server's keyboard device that is not XTest's
// (Xvfb has one), driven through XTest; the core XTest device without one.
class UserKeyboard {
 public:
  explicit UserKeyboard(Display* d) : d_(d) {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(d, XIAllDevices, &count);
    for (int i = 0; i < count && device_ == nullptr; ++i) {
      if (devices[i].use == XISlaveKeyboard && std::strstr(devices[i].name, "XTEST") == nullptr) {
        device_ = XOpenDevice(d, static_cast<XID>(devices[i].deviceid));
      }
    }
    XIFreeDeviceInfo(devices);
  }
  ~UserKeyboard() {
    if (device_ != nullptr) XCloseDevice(d_, device_);
  }
  void key(KeyCode code, bool down) {
    if (device_ != nullptr) {
      XTestFakeDeviceKeyEvent(d_, device_, code, down, nullptr, 0, CurrentTime);
    } else {
      XTestFakeKeyEvent(d_, code, down, CurrentTime);
    }
    XSync(d_, False);
  }

 private:
  Display* d_;
  XDevice* device_ = nullptr;
};

TEST_F(PlayerExitTest, AModifierTheUserHeldIsGivenBackOnlyIfStillHeldAtTheEnd) {
  const Window w = client.createTopLevel({"Player user keys", "PlayerUserKeys", {150, 150, 500, 400}});
  client.showAndFocus(w);
  Display* d = client.display();
  UserKeyboard user(d);
  const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
  const auto shiftDown = [&] { return (KeysDown(d)[shift / 8] & (1 << (shift % 8))) != 0; };
  // Capitals too: the player's own presses of Shift must not be taken for the user's.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "qQ";
  const std::string typing = write("typing.ini", {Keys(text)});
  const std::string capital = write("capital.ini", {Keys("Q")});
  struct Case {
    bool letsGo;  // the user lets go of Shift while the player types
    int signal;   // 0: the player ends by itself
    int status;
  };
  for (const Case& c : {Case{true, 0, 0}, Case{false, 0, 0}, Case{true, SIGINT, 130}, Case{false, SIGTERM, 130}}) {
    SCOPED_TRACE(std::string(c.letsGo ? "lets go" : "holds on") + (c.signal != 0 ? ", signal" : ""));
    user.key(shift, true);
    client.forget();
    const pid_t pid = StartPlayer(typing);
    ASSERT_GT(pid, 0);
    // The typing has begun with Shift let go of: the first letter is small.
    const auto first = client.waitFor([&](const XEvent& e) { return e.type == KeyPress && e.xkey.window == w; }, 10s);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(client.decoder().text(first->xkey), "q");
    if (c.letsGo) user.key(shift, false);
    if (c.signal != 0) ::kill(pid, c.signal);
    EXPECT_EQ(ExitStatus(pid), c.status);
    EXPECT_EQ(shiftDown(), !c.letsGo);
    // The user lets go at last: then nothing is down...
    user.key(shift, false);
    EXPECT_FALSE(AnyDown(KeysDown(d)));
    // ...and the next player's capital still has its Shift.
    client.forget();
    const pid_t next = StartPlayer(capital);
    ASSERT_GT(next, 0);
    EXPECT_EQ(ExitStatus(next), 0);
    EXPECT_EQ(client.typedInto(w, 1), "Q");
  }
}

#ifdef QUENVALE_WINDOW_PROGRAM
// The window program, on the real display (not Qt's offscreen platform).
pid_t StartWindowProgram(const std::string& configDir, const std::string& script) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("QT_QPA_PLATFORM=")) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = QUENVALE_WINDOW_PROGRAM, option = "--config-dir", dir = configDir, file = script;
  char* argv[] = {program.data(), option.data(), dir.data(), file.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// A signal to the window program while a run holds keys, in a long wait or
// with its message box open, ends it at once: every loop left, nothing asked,
// no key down, the keyboard map as it was.
TEST_F(PlayerExitTest, TheWindowProgramEndsOnASignalWithNothingHeld) {
  const Window w = client.createTopLevel({"Window program signals", "WindowSignals", {150, 150, 400, 300}});
  client.showAndFocus(w);
  Display* d = client.display();
  const std::vector<KeySym> before = KeyboardMap(d);
  ASSERT_FALSE(AnyDown(KeysDown(d)));
  const KeyCode f5 = XKeysymToKeycode(d, XK_F5);  // the play hot key of a fresh configuration
  struct Case {
    const char* what;
    std::string script;
    int signal;
  };
  const Case cases[] = {
      {"long wait", write("wait.ini", {Keys("{SHIFTDOWN}"), Keys("ạ"), Message("late", "60000")}), SIGTERM},
      {"message box", write("box.ini", {Keys("{SHIFTDOWN}"), Keys("ạ"), Message("open", "0")}), SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir config;
    const pid_t pid = StartWindowProgram(config.path(), c.script);
    ASSERT_GT(pid, 0);
    // F5 until the program has its hot keys and plays; before that the
    // test's own window takes the key.
    bool playing = false;
    for (int i = 0; i < 30 && !playing; ++i) {
      XTestFakeKeyEvent(d, f5, True, CurrentTime);
      XTestFakeKeyEvent(d, f5, False, CurrentTime);
      XSync(d, False);
      playing = client.poll([&] { return AnyDown(KeysDown(d)) && KeyboardMap(d) != before; }, 1s);
    }
    ASSERT_TRUE(playing);
    std::this_thread::sleep_for(500ms);  // the message box comes up
    ::kill(pid, c.signal);
    EXPECT_EQ(ExitStatus(pid), 128 + c.signal);
    EXPECT_FALSE(AnyDown(KeysDown(d)));
    EXPECT_EQ(KeyboardMap(d), before);
  }
}
#endif

// The next event of `d` that `match` takes, within a few seconds.
template <class Match>
std::optional<XEvent> NextEvent(Display* d, Match match) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (match(e)) return e;
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, 20);
  }
  return std::nullopt;
}

std::string PropertyText(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
  // Items of format 32 are longs on the client side.
  const std::size_t size = format == 32 ? count * sizeof(long) : count * static_cast<unsigned>(format / 8);
  std::string text = data != nullptr ? std::string(reinterpret_cast<char*>(data), size) : "";
  if (data) XFree(data);
  return text;
}

TEST(ClipboardAtExit, TheClipboardManagerTakesACopy) {
  auto& backend = TheBackend();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
  const Atom clipboard = atom("CLIPBOARD"), manager = atom("CLIPBOARD_MANAGER"), save = atom("SAVE_TARGETS"),
             multiple = atom("MULTIPLE"), pairsAt = atom("QUENVALE_TEST_PAIRS"), textAt = atom("QUENVALE_TEST_TEXT"),
             pngAt = atom("QUENVALE_TEST_PNG");
  const Window mw = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, manager, mw, CurrentTime);
  ASSERT_EQ(XGetSelectionOwner(d, manager), mw);

  // A manager as the desktops run one: on SAVE_TARGETS it copies the text
  // through MULTIPLE, takes the clipboard, then says it is done.
  std::string saved;
  long pngProperty = -1;
  std::thread stand([&] {
    const auto request = NextEvent(d, [&](const XEvent& e) {
      return e.type == SelectionRequest && e.xselectionrequest.selection == manager && e.xselectionrequest.target == save;
    });
    if (!request) return;
    const long pairs[] = {static_cast<long>(atom("UTF8_STRING")), static_cast<long>(textAt),
                          static_cast<long>(atom("image/png")), static_cast<long>(pngAt)};
    XChangeProperty(d, mw, pairsAt, atom("ATOM_PAIR"), 32, PropModeReplace, reinterpret_cast<const unsigned char*>(pairs), 4);
    XConvertSelection(d, clipboard, multiple, pairsAt, mw, CurrentTime);
    const auto answer = NextEvent(d, [&](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == mw; });
    if (!answer || answer->xselection.property == None) return;
    saved = PropertyText(d, mw, textAt);
    const std::string back = PropertyText(d, mw, pairsAt);
    if (back.size() == 4 * sizeof(long)) pngProperty = reinterpret_cast<const long*>(back.data())[3];
    XSetSelectionOwner(d, clipboard, mw, CurrentTime);
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request->xselectionrequest.requestor;
    reply.xselection.selection = manager;
    reply.xselection.target = save;
    reply.xselection.property = request->xselectionrequest.property != None ? request->xselectionrequest.property : save;
    reply.xselection.time = request->xselectionrequest.time;
    XSendEvent(d, reply.xselection.requestor, False, NoEventMask, &reply);
    XFlush(d);
  });
  ASSERT_EQ(backend.automation().AU3_ClipPut("Lưu lại sau khi thoát"), 1);
  EXPECT_EQ(backend.keepClipboard(false), platform::x11::ClipboardKept::ByManager);
  stand.join();
  EXPECT_EQ(saved, "Lưu lại sau khi thoát");
  EXPECT_EQ(pngProperty, static_cast<long>(None));  // a target it cannot give is refused, not faked
  EXPECT_EQ(XGetSelectionOwner(d, clipboard), mw);
  EXPECT_EQ(backend.keepClipboard(false), platform::x11::ClipboardKept::NothingHeld);
  XCloseDisplay(d);

  // No manager, and no background process asked for.
  ASSERT_EQ(backend.automation().AU3_ClipPut("x"), 1);
  EXPECT_EQ(backend.keepClipboard(false), platform::x11::ClipboardKept::Lost);
  backend.automation().AU3_ClipPut("");
}

}  // namespace
}  // namespace quenvale::x11test
