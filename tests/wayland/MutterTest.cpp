// The Wayland backend on a headless GNOME compositor (mutter) that
// scripts/with-mutter.sh starts, against native Wayland clients the tests
// start themselves on the whole screen (foot, a GTK 4 text view, Qt 6
// windows). Skipped without it. The GnomeShell tests need GNOME Shell with
// Quenvale's extension (scripts/with-mutter.sh --shell).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "Clients.h"
#include "platform/wayland/MutterSession.h"
#include "platform/wayland/ScreenCast.h"

namespace quenvale {
namespace {

using platform::DesktopBackend;
using platform::Colour;
using platform::MakeColour;
using platform::wayland::MutterSession;

class Gnome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QUENVALE_MUTTER_LOG") == nullptr) GTEST_SKIP() << "no mutter (run under scripts/with-mutter.sh)";
  }

  std::string path(const std::string& name) const { return folder_.path(name); }

  // A program of the test on the whole screen, in front and taking keys:
  // GNOME shows no program the others' windows, so a click gives it the
  // focus and "1" is typed until it shows in `read`. probe_ is what arrived.
  void start(DesktopBackend& b, std::vector<std::string> argv, const std::function<std::string()>& read,
             std::vector<std::string> env = {}) {
    const std::string program = argv.front();
    client_.reset();
    client_ = std::make_unique<Client>(std::move(argv), std::string(), std::move(env));
    ASSERT_TRUE(client_->started());
    auto& a = b.automation();
    ASSERT_TRUE(WaitFor(
        [&] {
          a.AU3_MouseClick("left", 640, 400, 1, 0);
          a.AU3_Send("1", 1);
          return WaitFor([&] { return !read().empty(); }, 700ms);
        },
        30000ms))
        << program << " never took a key";
    std::this_thread::sleep_for(300ms);
    probe_ = read();
    ASSERT_EQ(probe_.find_first_not_of('1'), std::string::npos) << probe_;
  }

  void foot(DesktopBackend& b, const std::string& file) {
    start(b, {"foot", "--fullscreen", "sh", "-c", "stty -echo -icanon min 1; exec cat > '" + file + "'"},
          [file] { return ReadFile(file); });
  }

  TempFolder folder_;
  std::unique_ptr<Client> client_;
  std::string probe_;
};

// The user's clipboard as another program sees it.
std::string Clipboard() {
  MutterSession reader({});
  for (const auto& c : reader.clipboard()) {
    if (c.mimeType == "text/plain;charset=utf-8") return c.data;
  }
  return "(none)";
}

TEST_F(Gnome, TypesEveryVietnameseLetterIntoNativeClientsColdAndWarmAndGivesTheClipboardBack) {
  // The user's clipboard, owned by another program.
  auto owner = OpenBackend();
  ASSERT_EQ(owner->automation().AU3_ClipPut("của người dùng"), 1);
  auto typeInto = [&](DesktopBackend& b, const std::function<std::string()>& read, const std::string& want) {
    ASSERT_EQ(b.automation().AU3_Send(kParagraph, 1), 1);
    ASSERT_EQ(b.automation().AU3_Send("{ENTER}", 0), 1);
    WaitFor([&] { return read() == want; });
    EXPECT_EQ(read(), want);
  };
  {
    // Cold: a backend just opened.
    auto b = OpenBackend();
    const std::string f = path("foot");
    foot(*b, f);
    typeInto(*b, [&] { return ReadFile(f); }, probe_ + kParagraph + "\n");
    typeInto(*b, [&] { return ReadFile(f); }, probe_ + kParagraph + "\n" + kParagraph + "\n");
  }
  EXPECT_EQ(Clipboard(), "của người dùng");
  auto b = OpenBackend();
  const std::string g = path("gtk");
  start(*b, {"/usr/bin/python3", QUENVALE_GTK_TEXT, "gtk text", g, "full"}, [&] { return ReadFile(g); });
  typeInto(*b, [&] { return ReadFile(g); }, probe_ + kParagraph + "\n");
  const std::string q = path("qt");
  start(*b, {QUENVALE_QT_TEXT, "qt text", q}, [&] { return ReadFile(q); }, {"QT_QPA_PLATFORM=wayland"});
  // The field is one line: Enter adds nothing.
  typeInto(*b, [&] { return ReadFile(q); }, probe_ + kParagraph);
  EXPECT_EQ(Clipboard(), "của người dùng");
}

TEST_F(Gnome, ALongSendIntoABusyClientDoesNotOverflowIt) {
  std::string text;
  while (text.size() < 4000) text += kParagraph + " ";
  auto b = OpenBackend();
  const std::string f = path("busy");
  foot(*b, f);
  std::thread pause([&] {
    std::this_thread::sleep_for(300ms);
    ::kill(client_->pid(), SIGSTOP);
    std::this_thread::sleep_for(700ms);
    ::kill(client_->pid(), SIGCONT);
  });
  const int sent = b->automation().AU3_Send(text, 1);
  pause.join();
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(b->automation().AU3_Send("{ENTER}", 0), 1);
  // Until the Enter is there too (the probe alone is longer than nothing).
  const std::string want = probe_ + text + "\n";
  WaitFor([&] { return ReadFile(f).size() >= want.size(); }, 10000ms);
  EXPECT_TRUE(client_->running()) << "the compositor dropped the client";
  const std::string got = ReadFile(f);
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  EXPECT_TRUE(got == want) << "got " << got.size() << " of " << want.size() << " bytes; first difference at byte "
                           << at << ": got \"" << got.substr(at > 20 ? at - 20 : 0, 40) << "\", wanted \""
                           << want.substr(at > 20 ? at - 20 : 0, 40) << "\"";
}

TEST_F(Gnome, ShortcutsAndClicksArriveAndStopLeavesNothingHeld) {
  auto b = OpenBackend();
  auto& a = b->automation();
  const std::string f = path("keys");
  foot(*b, f);
  // Ctrl+A is byte 1 in a terminal; Shift+a an "A"; repeats; keys the keymap lacks are pasted,
  // with the letters, digits and spaces around them in the same paste.
  ASSERT_EQ(a.AU3_Send("^a+aB{TAB 2}αβ{ắ 3}Xin Chào 2026{ENTER}", 0), 1);
  const std::string keys = probe_ + "\x01" "AB\t\tαβắắắXin Chào 2026\n";
  WaitFor([&] { return ReadFile(f) == keys; });
  EXPECT_EQ(ReadFile(f), keys);

  std::string longText;
  for (int i = 0; i < 3000; ++i) longText += "ab ";
  EXPECT_EQ(SendStoppedMidway(a, "{SHIFTDOWN}" + longText), 0);
  a.releaseAll();
  ASSERT_EQ(a.AU3_Send("x{ENTER}", 0), 1);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(f).ends_with("\n") && ReadFile(f).size() > keys.size(); }));
  EXPECT_TRUE(ReadFile(f).ends_with("x\n")) << ReadFile(f);

  // A click at a screen point of a window on the whole screen.
  client_.reset();
  const std::string clicks = path("clicks");
  client_ = std::make_unique<Client>(std::vector<std::string>{QUENVALE_QT_CLICK, "qt click", "full"}, clicks,
                                     std::vector<std::string>{"QT_QPA_PLATFORM=wayland"});
  ASSERT_TRUE(WaitFor(
      [&] {
        a.AU3_MouseClick("right", 100, 70, 1, 0);
        return WaitFor([&] { return !ReadFile(clicks).empty(); }, 700ms);
      },
      30000ms));
  // mutter grows a new window from half its size over 250 ms, and a click
  // meanwhile lands where the shrunken window is: the point is checked on
  // the window at rest.
  std::this_thread::sleep_for(1000ms);
  const std::size_t before = ReadFile(clicks).size();
  a.AU3_MouseClick("right", 100, 70, 1, 0);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(clicks).size() > before; }));
  EXPECT_EQ(ReadFile(clicks).substr(before), "2 100 70\n");
}

TEST_F(Gnome, WhatGnomeCannotDoFailsNamingIt) {
  if (std::getenv("QUENVALE_GNOME_SHELL") != nullptr) GTEST_SKIP() << "the Shell extension runs here";
  auto b = OpenBackend();
  EXPECT_EQ(b->desktopName(), "GNOME");
  auto& a = b->automation();
  const std::vector<std::function<void()>> lines = {
      [&] { a.AU3_WinActivate("any", ""); },
      [&] { a.AU3_WinWait("any", "", 10); },
      [&] { a.AU3_WinClose("any", ""); },
      [&] { a.AU3_ControlClick("any", "", "", "left", 1, 1, 1); },
      [&] { a.AU3_MouseClick("left", 5000, 5000, 1, 0); },
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string failure = FailureOf(lines[i]);
    EXPECT_NE(failure.find("GNOME"), std::string::npos) << "line " << i << ": " << failure;
    // Windows: the user is told what to enable.
    if (i < 4) {
      EXPECT_NE(failure.find("gnome-extensions enable quenvale@"), std::string::npos) << failure;
    }
  }
  EXPECT_FALSE(b->mouseHook().available());
  EXPECT_NE(b->desktop().hidingUnavailable().find("GNOME"), std::string::npos);
  EXPECT_FALSE(b->hotKeys().registerHotKey(1, {platform::vk::F1 + 4, platform::mod::None}));
  EXPECT_NE(b->hotKeys().hotKeysUnavailable().find("gnome-extensions enable quenvale@"), std::string::npos);
}

// Under GNOME Shell with Quenvale's extension: native windows by title.
class GnomeShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QUENVALE_GNOME_SHELL") == nullptr) {
      GTEST_SKIP() << "no GNOME Shell with the extension (run under scripts/with-mutter.sh --shell)";
    }
  }
  // A terminal titled `title` writing what it is typed to `file`.
  static std::unique_ptr<Client> Foot(const std::string& title, const std::string& file) {
    return std::make_unique<Client>(std::vector<std::string>{
        "foot", "--title", title, "sh", "-c", "stty -echo -icanon min 1; exec cat > '" + file + "'"});
  }
  TempFolder folder_;
};

TEST_F(GnomeShell, FindsActivatesMovesAndClosesNativeWindowsByTitle) {
  auto b = OpenBackend();
  auto& a = b->automation();
  auto& d = b->desktop();
  EXPECT_TRUE(b->hotKeys().hotKeysUnavailable().empty());
  const std::string one = folder_.path("one"), two = folder_.path("two");
  auto first = Foot("Ghi chú một", one);
  auto second = Foot("Ghi chú hai", two);
  ASSERT_EQ(a.AU3_WinWait("Ghi chú một", "", 30000), 1);
  ASSERT_EQ(a.AU3_WinWait("Ghi chú hai", "", 30000), 1);
  EXPECT_EQ(a.AU3_WinWait("Không có cửa sổ này", "", 50), 0);

  // Exact title for find; a title's start for the lines.
  const platform::WindowId id = d.findWindowByTitle("Ghi chú một");
  ASSERT_NE(id, platform::kNoWindow);
  EXPECT_EQ(d.findWindowByTitle("Ghi chú"), platform::kNoWindow);
  EXPECT_EQ(d.title(id), "Ghi chú một");
  EXPECT_EQ(d.className(id), "foot");
  int listed = 0;
  for (const auto& w : d.topLevelWindows()) listed += w.title.starts_with("Ghi chú") ? 1 : 0;
  EXPECT_EQ(listed, 2);

  // Each activated window takes what is typed next.
  std::string wantOne, wantTwo;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(a.AU3_WinActivate("Ghi chú một", ""), 1);
    ASSERT_EQ(a.AU3_Send("mot{ENTER}", 0), 1);
    wantOne += "mot\n";
    WaitFor([&] { return ReadFile(one) == wantOne; });
    ASSERT_EQ(a.AU3_WinActivate("Ghi chú hai", ""), 1);
    ASSERT_EQ(a.AU3_Send("hai{ENTER}", 0), 1);
    wantTwo += "hai\n";
    WaitFor([&] { return ReadFile(two) == wantTwo; });
  }
  EXPECT_EQ(ReadFile(one), wantOne);
  EXPECT_EQ(ReadFile(two), wantTwo);
  EXPECT_EQ(a.AU3_WinActivate("Không có cửa sổ này", ""), 0);

  ASSERT_EQ(a.AU3_WinMove("Ghi chú một", "", 40, 60, 500, 300), 1);
  EXPECT_TRUE(WaitFor([&] {
    const auto r = d.outerRect(id);
    return r && r->left == 40 && r->top == 60 && r->width() == 500 && r->height() == 300;
  })) << d.outerRect(id)->left << "," << d.outerRect(id)->top << " " << d.outerRect(id)->width() << "x"
      << d.outerRect(id)->height();
  ASSERT_EQ(a.AU3_WinActivate("Ghi chú một", ""), 1);
  EXPECT_EQ(d.windowAt({45, 65}), id);

  ASSERT_EQ(a.AU3_WinClose("Ghi chú một", ""), 1);
  EXPECT_TRUE(WaitFor([&] { return !first->running(); })) << "the terminal did not close";
  EXPECT_EQ(d.findWindowByTitle("Ghi chú một"), platform::kNoWindow);
  EXPECT_NE(d.findWindowByTitle("Ghi chú hai"), platform::kNoWindow);
}

// A window of a known colour on the whole screen (foot's background, its
// cursor hidden); each line written to the fifo sets a new one (OSC 11).
TEST_F(Gnome, PixelsAndScreenshotsShowTheScreenAsItIsWhenRead) {
  auto b = OpenBackend();
  auto& d = b->desktop();
  const std::string fifo = path("colour");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, the fifo never ends for the shell.
  client_ = std::make_unique<Client>(std::vector<std::string>{
      "foot", "--fullscreen", "-o", "colors.background=204080", "sh", "-c",
      "exec 3<> '" + fifo + "'; printf '\\033[?25l'; while read c <&3; do printf '\\033]11;#%s\\033\\\\' \"$c\"; done"});
  ASSERT_TRUE(client_->started());
  const platform::Point middle{640, 400};
  ASSERT_TRUE(WaitFor([&] { return d.readPixel(middle) == MakeColour(0x20, 0x40, 0x80); }, 30000ms))
      << "foot's background never showed: " << d.readPixel(middle);

  // Each change is read once, well after foot has drawn it: a read gives
  // the screen as it is then, not a frame kept from before.
  const struct {
    const char* hex;
    Colour colour;
  } changes[] = {{"ff0000", MakeColour(255, 0, 0)}, {"00c000", MakeColour(0, 0xc0, 0)}, {"204080", MakeColour(0x20, 0x40, 0x80)}};
  for (const auto& change : changes) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << "foot is gone";
    const std::string line = std::string(change.hex) + "\n";
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(fd);
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(client_->running());
    EXPECT_EQ(d.readPixel(middle), change.colour) << change.hex;
    EXPECT_EQ(d.readPixel({1279, 799}), change.colour) << change.hex;
  }

  // A screenshot across the right edge: the window's colour, black off screen.
  const auto shot = d.grabScreen({1270, 300, 1290, 310});
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, 20);
  ASSERT_EQ(shot->height, 10);
  EXPECT_EQ(shot->at(0, 0), platform::ImagePixel(0x20, 0x40, 0x80));
  EXPECT_EQ(shot->at(9, 9), platform::ImagePixel(0x20, 0x40, 0x80));
  EXPECT_EQ(shot->at(10, 0), platform::ImagePixel(0, 0, 0));
  const auto whole = d.grabScreen({0, 0, 1280, 800});
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->at(640, 400), platform::ImagePixel(0x20, 0x40, 0x80));
  // Off the screen: no colour, and nothing to grab.
  EXPECT_EQ(d.readPixel({1280, 400}), platform::kInvalidColour);
  EXPECT_EQ(d.readPixel({-1, 0}), platform::kInvalidColour);
  EXPECT_FALSE(d.grabScreen({2000, 0, 2010, 10}).has_value());

  // A run's stop ends a read at once, without a colour; the next run reads again.
  platform::StopSignal stop;
  stop.request();
  b->automation().setInterrupt(&stop);
  EXPECT_EQ(d.readPixel(middle), platform::kInvalidColour);
  EXPECT_FALSE(d.grabScreen({0, 0, 10, 10}).has_value());
  b->automation().setInterrupt(nullptr);
  EXPECT_EQ(d.readPixel(middle), MakeColour(0x20, 0x40, 0x80));
}

// Where no frame can come, a read fails in time, saying why.
TEST_F(Gnome, AScreenReadWithoutFramesFailsNamingTheReason) {
  using platform::wayland::ScreenCast;
  {
    // A node that is not mutter's stream: nothing comes.
    ScreenCast nowhere(999999);
    const auto start = std::chrono::steady_clock::now();
    try {
      nowhere.read({0, 0, 10, 10}, {0, 0, 1, 1}, 500ms);
      ADD_FAILURE() << "a read with no frame did not fail";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("GNOME: cannot read the screen: "), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5000ms);
  }
  // No PipeWire where the process looks for it.
  const char* remote = std::getenv("PIPEWIRE_REMOTE");
  const std::string saved = remote != nullptr ? remote : "";
  ::setenv("PIPEWIRE_REMOTE", "quenvale-no-such-pipewire", 1);
  try {
    ScreenCast none(1);
    ADD_FAILURE() << "connected without PipeWire";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("PipeWire"), std::string::npos) << e.what();
  }
  if (remote != nullptr) {
    ::setenv("PIPEWIRE_REMOTE", saved.c_str(), 1);
  } else {
    ::unsetenv("PIPEWIRE_REMOTE");
  }
}


// Under GNOME Shell, which passes the keys of programs that take text from an
// input method through IBus: the user's input sources as GNOME keeps them
// (the Shell follows a change at once) and IBus's engine.
class GnomeShellTyping : public Gnome {
 protected:
  void SetUp() override {
    Gnome::SetUp();
    if (IsSkipped()) return;
    if (std::getenv("QUENVALE_SHELL_CONFIG") == nullptr) GTEST_SKIP() << "no GNOME Shell (run under scripts/with-mutter.sh --shell)";
    if (std::system("command -v ibus >/dev/null && test -e /usr/share/ibus/component/unikey.xml") != 0) {
      GTEST_SKIP() << "IBus with Unikey is not installed (ibus, ibus-unikey)";
    }
  }
  void TearDown() override {
    if (std::getenv("QUENVALE_SHELL_CONFIG") != nullptr) SetSources("[('xkb', 'us')]");
  }
  static bool SetSources(const std::string& sources) {
    return std::system(("GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME=\"$QUENVALE_SHELL_CONFIG\" gsettings set "
                        "org.gnome.desktop.input-sources sources \"" + sources + "\"").c_str()) == 0;
  }
  std::string engine() const {
    const std::string file = path("engine");
    std::system(("f=$(ls \"$QUENVALE_SHELL_CONFIG\"/ibus/bus/* | head -n 1); IBUS_ADDRESS=$(sed -n "
                 "'s/^IBUS_ADDRESS=//p' \"$f\") ibus engine > '" + file + "' 2>&1").c_str());
    std::string e = ReadFile(file);
    while (!e.empty() && e.back() == '\n') e.pop_back();
    return e;
  }
  // Keys as the user types them, through the same remote-desktop service.
  static void ByHand(const std::vector<std::uint32_t>& syms) {
    MutterSession hand({});
    for (std::uint32_t sym : syms) {
      hand.keysym(sym, true);
      hand.keysym(sym, false);
      hand.sync();
      std::this_thread::sleep_for(40ms);
    }
  }
};

TEST_F(GnomeShellTyping, WithUnikeyTelexOnASendTypesExactlyAndTheInputMethodStaysAsTheUserHadIt) {
  ASSERT_TRUE(SetSources("[('ibus', 'Unikey'), ('xkb', 'us')]"));
  ASSERT_TRUE(WaitFor([&] { return engine() == "Unikey"; })) << engine();
  auto b = OpenBackend();
  // Telex would take the doubled letters ("đ â ê ô").
  const std::string text = "address offset swiss dd aa ee oo ww " + kParagraph;
  struct Case {
    std::string name;
    std::vector<std::string> argv, env;
    bool lines;     // Enter adds a line
    bool composes;  // takes text from the input method (Qt 6.4 has no text-input v3, which is all mutter offers)
  };
  const std::string out = path("out");
  const std::vector<Case> cases = {
      {"foot", {"foot", "--fullscreen", "sh", "-c", "stty -echo -icanon min 1; exec cat > '" + out + "'"}, {}, true, true},
      {"GTK 4", {"/usr/bin/python3", QUENVALE_GTK_TEXT, "gtk text", out, "full"}, {}, true, true},
      {"Qt 6", {QUENVALE_QT_TEXT, "qt text", out}, {"QT_QPA_PLATFORM=wayland"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(out.c_str());
    start(*b, c.argv, [&] { return ReadFile(out); }, c.env);
    std::string want = probe_;
    for (int round = 0; round < 2; ++round) {  // cold and warm
      ASSERT_EQ(b->automation().AU3_Send(text, 1), 1);
      ASSERT_EQ(b->automation().AU3_Send("{ENTER}", 0), 1);
      want += text + (c.lines ? "\n" : "");
      WaitFor([&] { return ReadFile(out) == want; });
      EXPECT_EQ(ReadFile(out), want);
    }
    // Telex as the user left it: "dd" typed by hand is "đ".
    if (c.composes) {
      ByHand({XKB_KEY_d, XKB_KEY_d, XKB_KEY_space});
      EXPECT_TRUE(WaitFor([&] { return ReadFile(out) == want + "đ "; })) << ReadFile(out);
    }
    EXPECT_EQ(engine(), "Unikey");
  }
}

TEST_F(GnomeShellTyping, ShortcutsArriveWithTheirModifiers) {
  auto b = OpenBackend();
  auto& a = b->automation();
  const std::string f = path("keys");
  foot(*b, f);
  // Ctrl+A is byte 1 in a terminal; a held Shift types the keys after it.
  ASSERT_EQ(a.AU3_Send("^a+aB{TAB 2}{SHIFTDOWN}xy{SHIFTUP}z ắ{ENTER}", 0), 1);
  const std::string keys = probe_ + "\x01" "AB\t\tXYz ắ\n";
  WaitFor([&] { return ReadFile(f) == keys; });
  EXPECT_EQ(ReadFile(f), keys);
}

TEST_F(GnomeShell, KeysTypedJustBeforeAnActivationReachTheWindowThatHadTheFocus) {
  auto b = OpenBackend();
  auto& a = b->automation();
  const std::string one = folder_.path("one"), two = folder_.path("two");
  auto first = Foot("Một", one);
  auto second = Foot("Hai", two);
  ASSERT_EQ(a.AU3_WinWait("Một", "", 30000), 1);
  ASSERT_EQ(a.AU3_WinWait("Hai", "", 30000), 1);
  // No wait for the text to arrive: IBus still holds keys when the next activation comes.
  std::string wantOne, wantTwo;
  for (int round = 0; round < 10; ++round) {
    ASSERT_EQ(a.AU3_WinActivate("Một", ""), 1);
    ASSERT_EQ(a.AU3_Send("mot" + std::to_string(round) + "{ENTER}", 0), 1);
    ASSERT_EQ(a.AU3_WinActivate("Hai", ""), 1);
    ASSERT_EQ(a.AU3_Send("hai" + std::to_string(round) + "{ENTER}", 0), 1);
    wantOne += "mot" + std::to_string(round) + "\n";
    wantTwo += "hai" + std::to_string(round) + "\n";
  }
  WaitFor([&] { return ReadFile(one) == wantOne && ReadFile(two) == wantTwo; });
  EXPECT_EQ(ReadFile(one), wantOne);
  EXPECT_EQ(ReadFile(two), wantTwo);
}

}  // namespace
}  // namespace quenvale
