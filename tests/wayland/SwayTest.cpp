// The Wayland backend on a headless sway that scripts/with-sway.sh starts,
// against native Wayland clients the tests start themselves (foot, a GTK 4
// text view, Qt 6 windows). Skipped without SWAYSOCK.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>

#include "Clients.h"
#include "platform/wayland/SwayIpc.h"

namespace quenvale {
namespace {

using platform::DesktopBackend;

class Sway : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("SWAYSOCK") == nullptr) GTEST_SKIP() << "no sway (run under scripts/with-sway.sh)";
  }
  void TearDown() override { clients_.clear(); }

  std::string path(const std::string& name) const { return folder_.path(name); }

  // A window of the test, up and known to the backend under its title.
  void start(DesktopBackend& b, const std::string& title, std::vector<std::string> argv, const std::string& output = {},
             std::vector<std::string> env = {}) {
    clients_.push_back(std::make_unique<Client>(std::move(argv), output, std::move(env)));
    ASSERT_TRUE(clients_.back()->started());
    ASSERT_EQ(b.automation().AU3_WinWait(title, "", 10000), 1) << title;
  }
  void foot(DesktopBackend& b, const std::string& title, const std::string& file) {
    start(b, title,
          {"foot", "--title", title, "--app-id", "quenvale-test", "sh", "-c",
           "stty -echo -icanon min 1; printf '\\033]2;" + title + "\\007'; exec cat > '" + file + "'"});
  }

  TempFolder folder_;
  std::vector<std::unique_ptr<Client>> clients_;
};

// The Send types the paragraph, then Enter; the client has it byte for byte.
void TypeAndCheck(DesktopBackend& b, const std::string& title, const std::function<std::string()>& read,
                  const std::string& expected) {
  ASSERT_EQ(b.automation().AU3_WinActivate(title, ""), 1);
  ASSERT_EQ(b.automation().AU3_Send(kParagraph, 1), 1);
  ASSERT_EQ(b.automation().AU3_Send("{ENTER}", 0), 1);
  WaitFor([&] { return read() == expected; });
  EXPECT_EQ(read(), expected) << title;
}

TEST_F(Sway, TypesEveryVietnameseLetterIntoNativeClientsColdAndWarm) {
  const std::string expected = kParagraph + "\n";
  {
    // Cold: a backend just opened on a seat that had no keyboard.
    auto b = OpenBackend();
    foot(*b, "foot cold", path("foot-cold"));
    TypeAndCheck(*b, "foot cold", [&] { return ReadFile(path("foot-cold")); }, expected);
    // Warm: the same backend again, after a keymap of its own has come and gone.
    TypeAndCheck(*b, "foot cold", [&] { return ReadFile(path("foot-cold")); }, expected + expected);
  }
  auto b = OpenBackend();
  start(*b, "gtk text", {"/usr/bin/python3", QUENVALE_GTK_TEXT, "gtk text", path("gtk")});
  TypeAndCheck(*b, "gtk text", [&] { return ReadFile(path("gtk")); }, expected);
  TypeAndCheck(*b, "gtk text", [&] { return ReadFile(path("gtk")); }, expected + expected);
  // Qt's entry prints its text on Enter.
  start(*b, "qt entry", {QUENVALE_QT_ENTRY, "qt entry"}, path("qt"), {"QT_QPA_PLATFORM=wayland"});
  TypeAndCheck(*b, "qt entry", [&] { return ReadFile(path("qt")); }, expected);
}

// A long Send into a client that was there before the backend, and that
// stops reading for a while in the middle (as it does when it draws or
// compiles a keymap under load): the compositor must never have so much to
// pass on that it drops the client.
TEST_F(Sway, ALongSendIntoABusyClientDoesNotOverflowIt) {
  std::string text;
  while (text.size() < 4000) text += kParagraph + " ";
  const std::string out = path("busy");
  {
    // foot first, on a seat with no keyboard yet: it takes ours up while we type.
    platform::wayland::SwayIpc ipc(std::getenv("SWAYSOCK"));
    std::vector<std::string> argv = {"foot", "--title", "foot busy", "sh", "-c",
                                     "stty -echo -icanon min 1; exec cat > '" + out + "'"};
    clients_.push_back(std::make_unique<Client>(argv));
    ASSERT_TRUE(WaitFor([&] { return ipc.request(platform::wayland::SwayIpc::GetTree).dump().find("foot busy") !=
                                     std::string::npos; }));
  }
  Client& foot = *clients_.back();
  auto b = OpenBackend();
  std::thread pause([&] {
    std::this_thread::sleep_for(300ms);
    ::kill(foot.pid(), SIGSTOP);
    std::this_thread::sleep_for(700ms);
    ::kill(foot.pid(), SIGCONT);
  });
  const int sent = b->automation().AU3_Send(text, 1);
  pause.join();
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(b->automation().AU3_Send("{ENTER}", 0), 1);
  WaitFor([&] { return ReadFile(out).size() > text.size(); }, 10000ms);
  EXPECT_TRUE(foot.running()) << "the compositor dropped the client";
  const std::string got = ReadFile(out);
  EXPECT_TRUE(got == text + "\n") << "got " << got.size() << " of " << text.size() + 1 << " bytes";
}

TEST_F(Sway, ShortcutsModifiersAndOtherScriptsArrive) {
  auto b = OpenBackend();
  foot(*b, "foot keys", path("keys"));
  ASSERT_EQ(b->automation().AU3_WinActivate("foot keys", ""), 1);
  // Ctrl+A is byte 1 in a terminal; Shift+a an "A"; Greek, Cyrillic and CJK on keys of their own.
  ASSERT_EQ(b->automation().AU3_Send("^a+aB{TAB}αβγ Жж 漢字{ắ 3}{TAB 2}{ENTER}", 0), 1);
  const std::string expected = "\x01" "AB\tαβγ Жж 漢字ắắắ\t\t\n";
  WaitFor([&] { return ReadFile(path("keys")) == expected; });
  EXPECT_EQ(ReadFile(path("keys")), expected);
}

TEST_F(Sway, ClicksAndWheelArriveAtTheirPoint) {
  auto b = OpenBackend();
  const std::string out = path("clicks");
  start(*b, "qt click", {QUENVALE_QT_CLICK, "qt click"}, out, {"QT_QPA_PLATFORM=wayland"});
  auto& a = b->automation();
  ASSERT_EQ(a.AU3_ControlClick("qt click", "", "", "left", 1, 40, 30), 1);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(out).find('\n') != std::string::npos; }));
  EXPECT_EQ(ReadFile(out), "1 40 30\n");
  // At a screen point: the window's client area plus the point.
  const auto window = b->desktop().findWindowByTitle("qt click");
  const auto client = b->desktop().clientRect(window);
  ASSERT_TRUE(client.has_value());
  ASSERT_EQ(a.AU3_MouseClick("right", client->left + 100, client->top + 70, 1, 0), 1);
  ASSERT_EQ(a.AU3_MouseWheel("down", 1), 1);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(out).find("wheel") != std::string::npos; }));
  EXPECT_EQ(ReadFile(out), "1 40 30\n2 100 70\nwheel -120\n");
}

TEST_F(Sway, WindowsAreFoundActivatedMovedAndClosedByTitle) {
  auto b = OpenBackend();
  foot(*b, "foot first", path("first"));
  foot(*b, "foot second", path("second"));
  auto& a = b->automation();
  auto& d = b->desktop();
  EXPECT_NE(d.findWindowByTitle("foot first"), platform::kNoWindow);
  EXPECT_EQ(d.findWindowByTitle("foot"), platform::kNoWindow);  // exact
  ASSERT_EQ(a.AU3_WinActivate("foot fi", ""), 1);                // starts with
  EXPECT_EQ(d.topLevelWindows().front().title, "foot first");
  EXPECT_EQ(d.className(d.findWindowByTitle("foot first")), "quenvale-test");
  ASSERT_EQ(a.AU3_WinMove("foot second", "", 100, 120, 500, 300), 1);
  std::optional<platform::Rect> moved;
  WaitFor([&] {
    moved = d.outerRect(d.findWindowByTitle("foot second"));
    return moved && *moved == platform::Rect{100, 120, 600, 420};
  });
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(*moved, (platform::Rect{100, 120, 600, 420}));  // the title bar included
  {
    // A program started after the windows knows them too (as the window program and
    // quenvale-play are, on a desktop with windows open).
    auto later = OpenBackend();
    EXPECT_EQ(later->desktop().topLevelWindows().size(), 2u);
    EXPECT_EQ(later->automation().AU3_WinActivate("foot second", ""), 1);
  }
  ASSERT_EQ(a.AU3_WinClose("foot first", ""), 1);
  EXPECT_TRUE(WaitFor([&] { return d.findWindowByTitle("foot first") == platform::kNoWindow; }));
  EXPECT_EQ(a.AU3_WinActivate("no such window", ""), 0);
  EXPECT_EQ(a.AU3_WinWait("no such window", "", 50), 0);
}

TEST_F(Sway, StopMidTextLeavesNothingHeldAndTheUserKeymapBack) {
  auto b = OpenBackend();
  foot(*b, "foot stop", path("stop"));
  auto& a = b->automation();
  ASSERT_EQ(a.AU3_WinActivate("foot stop", ""), 1);
  std::string longText;
  for (int i = 0; i < 3000; ++i) longText += "Ắ+ờ ";
  EXPECT_EQ(SendStoppedMidway(a, "{SHIFTDOWN}" + longText), 0);
  a.releaseAll();
  // Nothing held: a plain letter types plainly.
  ASSERT_EQ(a.AU3_Send("x{ENTER}", 0), 1);
  ASSERT_TRUE(WaitFor([&] { const auto s = ReadFile(path("stop")); return !s.empty() && s.back() == '\n'; }));
  const std::string typed = ReadFile(path("stop"));
  EXPECT_LT(typed.size(), longText.size());
  EXPECT_TRUE(typed.ends_with("x\n")) << typed;
  // The keyboard of ours on the seat has the user's keymap again, not one of a Send.
  platform::wayland::SwayIpc ipc(std::getenv("SWAYSOCK"));
  bool found = false;
  for (const auto& input : ipc.request(platform::wayland::SwayIpc::GetInputs)) {
    if (input.value("type", "") != "keyboard") continue;
    found = true;
    EXPECT_NE(input.value("xkb_active_layout_name", ""), "") << input.dump();
  }
  EXPECT_TRUE(found);
}

TEST_F(Sway, HotKeysAreBindingsThatReachTheProgramAndGoAway) {
  auto b = OpenBackend();
  foot(*b, "foot hot", path("hot"));
  std::atomic<int> fired{0};
  b->hotKeys().setHandler([&](int id) { fired = id; });
  ASSERT_TRUE(b->hotKeys().registerHotKeyAnyModifiers(7, {platform::vk::F1 + 5, platform::mod::None}));
  ASSERT_EQ(b->automation().AU3_WinActivate("foot hot", ""), 1);
  ASSERT_EQ(b->automation().AU3_Send("+{F6}", 0), 1);  // with a modifier too
  EXPECT_TRUE(WaitFor([&] { return fired == 7; }));
  b->hotKeys().unregisterHotKey(7);
  platform::wayland::SwayIpc ipc(std::getenv("SWAYSOCK"));
  EXPECT_EQ(ipc.request(platform::wayland::SwayIpc::GetConfig).dump().find("quenvale-hotkey"), std::string::npos);
}

TEST_F(Sway, PixelsAndWhatWaylandCannotDo) {
  auto b = OpenBackend();
  // The background sway was given (#3a6ea5), where no window is.
  EXPECT_EQ(b->desktop().readPixel({5, 5}), platform::MakeColour(0x3a, 0x6e, 0xa5));
  EXPECT_EQ(b->desktop().readPixel({-1, 5}), platform::kInvalidColour);
  const auto image = b->desktop().grabScreen({-2, 0, 3, 2});
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->at(0, 0), platform::ImagePixel(0, 0, 0));
  EXPECT_EQ(image->at(4, 1), platform::ImagePixel(0x3a, 0x6e, 0xa5));
  foot(*b, "foot control", path("control"));
  const std::string failure =
      FailureOf([&] { b->automation().AU3_ControlClick("foot control", "", "Edit1", "left", 1, 1, 1); });
  EXPECT_NE(failure.find("sway"), std::string::npos) << failure;
  EXPECT_FALSE(b->mouseHook().available());
  EXPECT_NE(b->mouseHook().unavailableReason().find("sway"), std::string::npos);
}

}  // namespace
}  // namespace quenvale
