// Typing with a Vietnamese input method on, as nearly every Vietnamese
// desktop has it: IBus or fcitx5 with Unikey in Telex or VNI, started for
// the test in a D-Bus session of its own. The method would compose the keys
// ("dd" into "đ"); what arrives must be what was sent, the method must be as
// it was afterwards, and the user's own typing composed again.

#include "InputMethods.h"
#include "Programs.h"
#include "X11TestSupport.h"
#include "model/Catalogue.h"
#include "model/Error.h"
#include "platform/StopSignal.h"

#include <functional>
#include <signal.h>
#include <future>
#include <algorithm>

namespace quenvale::x11test {
namespace {

using namespace std::chrono_literals;

std::string PrintName(const ::testing::TestParamInfo<Method>& info) {
  return info.param.framework + "_" + info.param.engine + "_" + info.param.mode;
}

std::string Text() { return MethodText(); }

void TypeByHand(const std::string& keys) {
  Display* d = TestClient().display();
  for (char c : keys) {
    const KeySym sym = c == ' ' ? XK_space : c == '\n' ? XK_Return : static_cast<KeySym>(c);
    const ::KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(40ms);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(40ms);
  }
}

class InputMethodTest : public ::testing::TestWithParam<Method> {
 protected:
  void SetUp() override {
    if (!OnPath(GetParam().framework == "ibus" ? "ibus-daemon" : "fcitx5")) {
      GTEST_SKIP() << GetParam().framework << " is not installed (scripts/setup.sh)";
    }
    method = std::make_unique<RunningMethod>(GetParam());
    ASSERT_TRUE(method->started()) << "the input method did not start";
    lib = &TheBackend().automation();
    dir = fs::temp_directory_path() / ("quenvale-im-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override {
    method.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }

  void focus(const std::string& title) {
    ASSERT_TRUE(FocusProgram(*lib, title)) << title;
    before = method->focusedState();
  }

  // An entry program, cold or warm: the text, a word typed by hand, Enter; what it printed.
  std::string enter(const std::vector<std::string>& argv, const std::string& title, bool warm) {
    const fs::path out = dir / "out.txt";
    Program program(argv, out);
    EXPECT_TRUE(program.started());
    focus(title);
    if (warm) {
      EXPECT_EQ(lib->AU3_Send("w{BACKSPACE}", 0), 1);
    }
    EXPECT_EQ(lib->AU3_Send(Text(), 1), 1);
    EXPECT_EQ(method->state(), before) << "after the text";
    TypeByHand(method->handTyped());
    EXPECT_EQ(lib->AU3_Send("{ENTER}", 0), 1);
    EXPECT_TRUE(program.ended(15s)) << title;
    return ReadAll(out);
  }

  // Two lines into xterm (XIM), then a word by hand.
  void ximTerminal() {
    if (!OnPath("xterm")) GTEST_SKIP() << "xterm is not installed (scripts/setup.sh)";
    const fs::path file = dir / "typed.txt";
    const std::string title = "Quenvale IM xterm " + std::to_string(::getpid());
    Program terminal(TerminalInto(title, file.string()), "/dev/null");
    ASSERT_TRUE(terminal.started());
    focus(title);
    for (int line = 0; line < 2; ++line) {
      ASSERT_EQ(lib->AU3_Send(Text(), 1), 1);
      ASSERT_EQ(lib->AU3_Send("{ENTER}", 0), 1);
      EXPECT_EQ(method->state(), before) << "after line " << line;
    }
    TypeByHand(method->handTyped() + "\n");
    const std::string want = Text() + "\n" + Text() + "\n" + "đ \n";
    EXPECT_EQ(ReadOnceAtLeast(file, want.size(), 10s), want);
  }

  // An entry program cold and warm; `argv` starts it with a window title.
  void entries(const std::string& client, const std::function<std::vector<std::string>(const std::string&)>& argv) {
    for (bool warm : {false, true}) {
      const std::string title = "Quenvale IM " + client + " entry " + std::to_string(warm);
      EXPECT_EQ(enter(argv(title), title, warm), Text() + "đ \n") << "warm " << warm;
    }
  }

  void gtk3Entry() {
    if (!OnPath("zenity")) GTEST_SKIP() << "zenity is not installed (scripts/setup.sh)";
    entries("gtk3", [](const std::string& title) { return std::vector<std::string>{"zenity", "--entry", "--title", title}; });
  }

  std::unique_ptr<RunningMethod> method;
  platform::AutomationLibrary* lib = nullptr;
  fs::path dir;
  std::string before;
};

TEST_P(InputMethodTest, XimTerminalGetsTheTextColdAndWarm) { ximTerminal(); }

TEST_P(InputMethodTest, Gtk3EntryGetsTheTextColdAndWarm) { gtk3Entry(); }

TEST_P(InputMethodTest, Qt6EntryGetsTheTextColdAndWarm) {
#ifdef QUENVALE_QT_ENTRY
  entries("qt6", [](const std::string& title) { return std::vector<std::string>{QUENVALE_QT_ENTRY, title}; });
#else
  GTEST_SKIP() << "built without Qt";
#endif
}

// Entries of the other toolkits, run by Debian's Python (python3-gi, python3-pyqt5).
const std::string kClients = std::string(QUENVALE_TEST_DATA) + "/../x11/clients/";

bool PythonImports(const std::string& code) {
  return fs::exists("/usr/bin/python3") && std::system(("/usr/bin/python3 -c \"" + code + "\" >/dev/null 2>&1").c_str()) == 0;
}

TEST_P(InputMethodTest, Gtk4EntryGetsTheTextColdAndWarm) {
  if (!PythonImports("import gi; gi.require_version('Gtk', '4.0'); from gi.repository import Gtk")) {
    GTEST_SKIP() << "GTK 4 for Python is not installed (python3-gi, gir1.2-gtk-4.0: scripts/setup.sh)";
  }
  entries("gtk4", [](const std::string& title) { return std::vector<std::string>{kClients + "gtk4_entry.py", title}; });
}

TEST_P(InputMethodTest, Qt5EntryGetsTheTextColdAndWarm) {
  if (!PythonImports("import PyQt5.QtWidgets")) {
    GTEST_SKIP() << "Qt 5 for Python is not installed (python3-pyqt5: scripts/setup.sh)";
  }
  entries("qt5", [](const std::string& title) { return std::vector<std::string>{kClients + "qt5_entry.py", title}; });
}

INSTANTIATE_TEST_SUITE_P(Unikey, InputMethodTest,
                         ::testing::Values(Method{"ibus", "unikey", "telex"}, Method{"ibus", "unikey", "vni"},
                                           Method{"fcitx5", "unikey", "telex"}, Method{"fcitx5", "unikey", "vni"}),
                         PrintName);

// Bamboo, fcitx5's other Vietnamese engine (Debian 12 has no ibus-bamboo):
// the switch does not depend on the engine, so an XIM and a GTK program show it.
using BambooTest = InputMethodTest;

TEST_P(BambooTest, XimTerminalGetsTheTextColdAndWarm) { ximTerminal(); }

TEST_P(BambooTest, Gtk3EntryGetsTheTextColdAndWarm) { gtk3Entry(); }

INSTANTIATE_TEST_SUITE_P(Bamboo, BambooTest,
                         ::testing::Values(Method{"fcitx5", "bamboo", "telex"}, Method{"fcitx5", "bamboo", "vni"}),
                         PrintName);

// However a Send ends, the method is as it was: a Stop in the middle,
// quenvale-play ended by SIGTERM in the middle.
TEST(InputMethodEndTest, MethodIsBackHoweverTheSendEnds) {
  if (!OnPath("ibus-daemon")) GTEST_SKIP() << "ibus is not installed (scripts/setup.sh)";
  RunningMethod method({"ibus", "unikey", "telex"});
  ASSERT_TRUE(method.started());
  auto& lib = TheBackend().automation();
  TestClient client;
  const Window w = client.createTopLevel({"Quenvale IM end", "QuenvaleImEnd", {150, 120, 500, 300}, 0xFFFFFF, true});
  client.showAndFocus(w);
  const std::string before = method.state();
  ASSERT_EQ(before, "Unikey");
  auto direct = [&] { return method.state() == "quenvale-direct"; };
  const std::string many(20000, 'x');

  platform::StopSignal stop;
  auto send = std::async(std::launch::async, [&] {
    lib.setInterrupt(&stop);
    const int result = lib.AU3_Send(many, 1);
    lib.setInterrupt(nullptr);
    return result;
  });
  EXPECT_TRUE(client.poll(direct, 5s)) << "never switched";
  stop.request();
  EXPECT_EQ(send.get(), 0);
  EXPECT_EQ(method.state(), before) << "after Stop";

  const fs::path script = fs::temp_directory_path() / ("quenvale-im-end-" + std::to_string(::getpid()) + ".ini");
  {
    std::ofstream out(script, std::ios::binary);
    out << "\xEF\xBB\xBF" << "1</>" << many << "</></></>" << model::kKeyboardButton << "</>0</>" << model::kCaptureModeMarker
        << "</></></>" << model::kCategorySend << "</></>\r\n";
  }
  Program player({std::string(QUENVALE_BINARY_DIR) + "/src/app/quenvale-play", script.string()}, "/dev/null");
  ASSERT_TRUE(player.started());
  EXPECT_TRUE(client.poll(direct, 10s)) << "never switched";
  player.signal(SIGTERM);
  EXPECT_TRUE(player.ended(10s));
  EXPECT_EQ(method.state(), before) << "after SIGTERM";
  fs::remove(script);
}

// A method that takes keys and answers no more (it hangs) fails the line
// naming why instead of keys typed on past it, whether its keys pass on the
// bus (GTK's module) or through XIM inside fcitx5 (xterm); nothing stays
// down, and the method is as it was once it runs again.
TEST(InputMethodEndTest, AMethodThatHangsFailsTheLine) {
  if (!OnPath("fcitx5")) GTEST_SKIP() << "fcitx5 is not installed (scripts/setup.sh)";
  struct Case {
    const char* program;
    std::function<std::vector<std::string>(const std::string&)> argv;
    const char* failure;
  };
  const Case cases[] = {
      {"zenity", [](const std::string& title) { return std::vector<std::string>{"zenity", "--entry", "--title", title}; },
       "fcitx5 has held keys typed for 3 s without passing them on"},
      {"xterm", [](const std::string& title) { return TerminalInto(title, "/dev/null"); },
       "The input method has held keys typed for 3 s without handing them back to the program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    if (!OnPath(c.program)) continue;
    RunningMethod method({"fcitx5", "unikey", "telex"});
    ASSERT_TRUE(method.started());
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    auto& lib = TheBackend().automation();
    const std::string title = "Quenvale IM hangs " + std::string(c.program) + " " + std::to_string(::getpid());
    Program program(c.argv(title), "/dev/null");
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(FocusProgram(lib, title));
    const std::string before = method.focusedState();
    const pid_t fcitx5 = method.process();
    ASSERT_GT(fcitx5, 0);

    std::string failure;
    auto send = std::async(std::launch::async, [&] {
      try {
        lib.AU3_Send(std::string(4000, 'b'), 1);
      } catch (const Error& e) {
        failure = e.what();
      }
    });
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(::kill(fcitx5, SIGSTOP), 0);
    // Past the method's 3 s, so the line has given up on it; then it runs
    // again and can be put back as it was.
    std::this_thread::sleep_for(5s);
    ::kill(fcitx5, SIGCONT);
    ASSERT_EQ(send.wait_for(60s), std::future_status::ready);
    send.get();
    EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    char down[32];
    XQueryKeymap(TestClient().display(), down);
    EXPECT_TRUE(std::all_of(std::begin(down), std::end(down), [](char k) { return k == 0; })) << "a key stayed down";
    EXPECT_EQ(method.focusedState(), before);
  }
}

}  // namespace
}  // namespace quenvale::x11test
