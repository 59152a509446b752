// The Wayland backend on a headless GNOME compositor (mutter) that
// scripts/with-mutter.sh starts, against native Wayland clients the tests
// start themselves on the whole screen (foot, a GTK 4 text view, Qt 6
// windows). Skipped without it.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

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
  }
  EXPECT_FALSE(b->mouseHook().available());
  EXPECT_NE(b->desktop().hidingUnavailable().find("GNOME"), std::string::npos);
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

}  // namespace
}  // namespace quenvale
