// The Wayland backend on a headless GNOME compositor (mutter) that
// scripts/with-mutter.sh starts, against native Wayland clients the tests
// start themselves on the whole screen (foot, a GTK 4 text view, Qt 6
// windows). Skipped without it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Clients.h"
#include "platform/wayland/MutterSession.h"

namespace quenvale {
namespace {

using platform::DesktopBackend;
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
  EXPECT_TRUE(ReadFile(clicks).starts_with("2 100 70\n")) << ReadFile(clicks);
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
      [&] { b->desktop().readPixel({1, 1}); },
      [&] { a.AU3_MouseClick("left", 5000, 5000, 1, 0); },
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string failure = FailureOf(lines[i]);
    EXPECT_NE(failure.find("GNOME"), std::string::npos) << "line " << i << ": " << failure;
  }
  EXPECT_FALSE(b->mouseHook().available());
  EXPECT_NE(b->desktop().hidingUnavailable().find("GNOME"), std::string::npos);
}

}  // namespace
}  // namespace quenvale
