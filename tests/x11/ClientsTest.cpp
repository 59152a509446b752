// Typing into real programs of each kind, freshly started (they have never
// read the keyboard map) and once they have read keys already.

#include "Programs.h"
#include "X11TestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quenvale::x11test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLetters = kVietnameseLetters;

std::string Text() {
  return "Xin chào thế giới: " + std::string(kLetters) + " - ASCII 0123 [ok] (x=y) Привет, мир 漢字.";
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

  // Waits for the program's window and gives it the focus.
  void focus(const std::string& title) {
    ASSERT_EQ(lib->AU3_WinWait(title, "", 20000), 1) << title;
    // A program still starting up on a busy machine may take a while to accept the focus.
    int active = 0;
    for (int attempt = 0; attempt < 20 && active == 0; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      active = lib->AU3_WinActivate(title, "");
    }
    ASSERT_EQ(active, 1) << title;
  }

  // One entry program, cold or warm: types the text and Enter, and returns what it printed.
  std::string enter(const std::vector<std::string>& argv, const std::string& title, bool warm) {
    const fs::path out = dir / "out.txt";
    Program program(argv, out);
    EXPECT_TRUE(program.started());
    focus(title);
    if (warm) {
      EXPECT_EQ(lib->AU3_Send("w{BACKSPACE}", 0), 1);
    }
    EXPECT_EQ(lib->AU3_Send(Text(), 1), 1);
    EXPECT_EQ(lib->AU3_Send("{ENTER}", 0), 1);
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
  Program terminal({"xterm", "-u8", "-fa", "DejaVu Sans Mono", "-title", title, "-e", "sh", "-c",
                    "cat > '" + file.string() + "'"},
                   "/dev/null");
  ASSERT_TRUE(terminal.started());
  focus(title);
  // The first line reaches a terminal that has never read a key; the second a warm one.
  for (int line = 0; line < 2; ++line) {
    ASSERT_EQ(lib->AU3_Send(Text(), 1), 1);
    ASSERT_EQ(lib->AU3_Send("{ENTER}", 0), 1);
  }
  const std::string want = Text() + "\n" + Text() + "\n";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ReadAll(file).size() < want.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ReadAll(file), want);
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
