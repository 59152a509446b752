/*
 * Tests FakeDesktop, a simulated desktop that records each call it receives as a transcript line
 * and also passes that line to a sink set with setSink. Windows form a tree, stacked so the newest
 * or last activated is in front. The screen is a pixel grid over a background colour. Time is
 * virtual and moves only through waits, which fire scheduled callbacks as they pass. Files live in
 * memory, and real files are only looked at. Hot keys and a mouse hook let a test act as the user.
 * Each test builds its own FakeDesktop, so no state carries from one test to the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "model/Error.h"
#include "platform/StopSignal.h"
#include "platform/fake/FakeDesktop.h"

namespace quenvale::platform::fake {
namespace {

using Transcript = std::vector<std::string>;

TEST(FakeDesktop, RecordsCallsInTheDryRunFormat) {
  FakeDesktop desk;
  Transcript printed;
  desk.setSink([&](const std::string& line) { printed.push_back(line); });
  StopSignal stop;
  desk.AU3_MouseClick("Left", 350, 200, 1, 0);
  desk.AU3_Send("^v", 0);
  desk.AU3_ControlClick("T", "", "Edit2", "Right", 1, 5, 6);
  // No window titled T exists, so this wait uses up its whole 10000 ms of virtual time; with the
  // 1000 ms sleep that makes the 11000 checked at the end.
  desk.AU3_WinWait("T", "", 10000);
  desk.AU3_WinMove("T", "", 1, 2, 3, 4);
  desk.AU3_Shutdown(64);
  desk.sleepFor(1000, stop);
  // The copy throws because the source is missing, yet its line still appears in the transcript
  // below.
  EXPECT_THROW(desk.copyFile("/nonexistent/b.txt", "/out/b.txt", stop), Error);  // recorded all the same
  desk.deleteFile("/nonexistent/b.txt");
  desk.open("https://example.org", OpenAs::File);
  desk.open("www.example.org", OpenAs::Site);
  desk.showMessage("say \"hi\"\\\n\ttab\x01 ở");
  // A read with no window records an empty title as its last field.
  desk.readPixel({10, 20});
  const Transcript expected{
      R"(AU3_MouseClick "Left" 350 200 1 0)",
      R"(AU3_Send "^v" 0)",
      R"(AU3_ControlClick "T" "" "Edit2" "Right" 1 5 6)",
      R"(AU3_WinWait "T" "" 10000)",
      R"(AU3_WinMove "T" "" 1 2 3 4)",
      "AU3_Shutdown 64",
      "Wait 1000",
      R"(CopyFile "/nonexistent/b.txt" "/out/b.txt")",
      R"(DeleteFile "/nonexistent/b.txt")",
      R"(ShellOpen "https://example.org")",
      R"(OpenSite "www.example.org")",
      R"(ShowMessage "say \"hi\"\\\n\ttab\u0001 ở")",
      R"(ReadPixel 10 20 "")",
  };
  EXPECT_EQ(desk.transcript(), expected);
  EXPECT_EQ(printed, expected);
  // Waits are virtual: the window wait and the sleep took no real time.
  EXPECT_EQ(desk.elapsedMs(), 11000u);
}

// A fresh desktop has no background set, so even an on-screen point reads as kInvalidColour.
TEST(FakeDesktop, OutOfTheBoxNothingExistsAndPixelsAreInvalid) {
  FakeDesktop desk;
  EXPECT_EQ(desk.findWindowByTitle(""), kNoWindow);
  EXPECT_TRUE(desk.topLevelWindows().empty());
  EXPECT_EQ(desk.readPixel({0, 0}), kInvalidColour);
  EXPECT_EQ(desk.AU3_WinActivate("", ""), 0);
}

// Rects are {left, top, right, bottom}, and windowAt returns the deepest child that contains the
// point: (75, 75) lies in inner's {70, 70, 80, 80} inside edit1, so inner is returned.
TEST(FakeDesktop, WindowsLookupsAndTheirEffects) {
  FakeDesktop desk;
  const WindowId back = desk.addWindow({.title = "Calculator Pro", .className = "calc", .outer = {0, 0, 100, 100}});
  const WindowId front = desk.addWindow({.title = "Notes", .className = "notes", .outer = {50, 50, 250, 250}});
  const WindowId edit1 = desk.addChild(front, {.className = "Edit", .outer = {60, 60, 200, 100}});
  const WindowId inner = desk.addChild(edit1, {.className = "Inner", .outer = {70, 70, 80, 80}});
  const WindowId edit2 = desk.addChild(front, {.className = "Edit", .outer = {60, 120, 200, 160}});

  EXPECT_EQ(desk.findWindowByTitle("Calculator"), kNoWindow);  // exact title only
  EXPECT_EQ(desk.findWindowByTitle("Calculator Pro"), back);
  // Descendants come depth first, a child's own children before its next sibling.
  EXPECT_EQ(desk.descendants(front), (std::vector<WindowId>{edit1, inner, edit2}));
  EXPECT_EQ(desk.windowAt({75, 75}), inner);
  EXPECT_EQ(desk.windowAt({65, 130}), edit2);
  EXPECT_EQ(desk.windowAt({55, 55}), front);  // the front window covers the back one
  EXPECT_EQ(desk.windowAt({10, 10}), back);
  EXPECT_EQ(desk.windowAt({900, 900}), kNoWindow);
  EXPECT_EQ(desk.topLevelOf(inner), front);
  EXPECT_EQ(desk.className(edit2), "Edit");
  ASSERT_EQ(desk.topLevelWindows().size(), 2u);
  // The window added last is first in Z order.
  EXPECT_EQ(desk.topLevelWindows()[0].id, front);

  // The library matches a title prefix, first in Z order.
  EXPECT_EQ(desk.AU3_WinActivate("Calc", ""), 1);
  EXPECT_EQ(desk.activeWindow(), back);
  EXPECT_EQ(desk.topLevelWindows()[0].id, back);
  // WinMove takes x, y, width and height, stored as a rect: 10, 20, 30, 40 gives {10, 20, 40, 60}.
  EXPECT_EQ(desk.AU3_WinMove("Notes", "", 10, 20, 30, 40), 1);
  EXPECT_EQ(desk.outerRect(front), (Rect{10, 20, 40, 60}));
  EXPECT_EQ(desk.AU3_WinSetState("Notes", "", 0), 1);
  EXPECT_FALSE(desk.window(front)->visible);
  // Closing a window also removes its children, so inner disappears along with front.
  EXPECT_EQ(desk.AU3_WinClose("Notes", ""), 1);
  EXPECT_FALSE(desk.window(front));
  EXPECT_FALSE(desk.window(inner));
  EXPECT_EQ(desk.AU3_ClipPut("copied"), 1);
  EXPECT_EQ(desk.clipboard(), "copied");
  // A click moves the cursor to where it clicked.
  desk.AU3_MouseClick("Left", 7, 8, 1, 0);
  EXPECT_EQ(desk.cursorPos(), (Point{7, 8}));
}

// The window starts at (100, 40), and a point given with a window is taken relative to it: (20, 5)
// maps to (120, 45), inside the red fill; (200, 5) maps to x 300, the window's right edge, which
// counts as outside.
TEST(FakeDesktop, PixelsOnScreenAndRelativeToAWindow) {
  FakeDesktop desk;
  const WindowId window = desk.addWindow({.title = "Paint", .outer = {100, 40, 300, 200}});
  desk.setBackground(MakeColour(255, 255, 255));
  desk.fillRect({120, 45, 122, 47}, MakeColour(255, 0, 0));
  // MakeColour puts red in the low byte, so pure red reads 255 and white reads 16777215.
  EXPECT_EQ(desk.readPixel({121, 46}), 255);
  EXPECT_EQ(desk.readPixel({500, 500}), 16777215);
  // x 1280 is already past the default screen's right edge.
  EXPECT_EQ(desk.readPixel({1280, 0}), kInvalidColour);
  EXPECT_EQ(desk.readPixel({-1, 0}), kInvalidColour);
  EXPECT_EQ(desk.readPixel({20, 5}, window), 255);
  EXPECT_EQ(desk.readPixel({200, 5}, window), kInvalidColour);  // outside the window
  EXPECT_EQ(desk.transcript().back(), R"(ReadPixel 200 5 "Paint")");
}

// Grabbed pixels are 0xAARRGGBB with alpha FF, so blue given as MakeColour(0, 0, 255) becomes
// 0xFF0000FF. Rect {98, -1, 101, 2} is 3 by 3: the row at y -1 and the column at x 100 lie off the
// 100-by-80 screen and come back black.
TEST(FakeDesktop, GrabsAScreenRectangleOffScreenPartsBlack) {
  FakeDesktop desk;
  desk.setScreenSize(100, 80);
  desk.setBackground(MakeColour(255, 255, 255));
  desk.setPixel({98, 0}, MakeColour(0, 0, 255));
  desk.setPixel({99, 1}, MakeColour(0x12, 0x34, 0x56));
  const auto image = desk.grabScreen({98, -1, 101, 2});
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 3);
  ASSERT_EQ(image->height, 3);
  const std::uint32_t black = 0xFF000000, white = 0xFFFFFFFF;
  EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{black, black, black,  // row above the screen
                                                       0xFF0000FF, white, black, white, 0xFF123456, black}));
  EXPECT_EQ(ColourOfPixel(image->at(1, 2)), MakeColour(0x12, 0x34, 0x56));
  // The transcript records left, top, width and height.
  EXPECT_EQ(desk.transcript().back(), "GrabScreen 98 -1 3 3");
  // A rect with zero width yields no image.
  EXPECT_EQ(desk.grabScreen({5, 5, 5, 9}), std::nullopt);
}

// Delays count from the current virtual time, and events due at the same moment fire in the order
// they were scheduled. The 300 ms event is never reached, because only 250 ms pass in all.
TEST(FakeDesktop, VirtualTimeFiresScheduledEventsInOrder) {
  FakeDesktop desk;
  StopSignal stop;
  std::vector<int> fired;
  desk.schedule(300, [&] { fired.push_back(300); });
  desk.schedule(100, [&] { fired.push_back(100); });
  desk.schedule(100, [&] { fired.push_back(101); });
  desk.setTickCount(0xFFFFFFF0u);
  EXPECT_TRUE(desk.sleepFor(200, stop));
  EXPECT_EQ(fired, (std::vector<int>{100, 101}));
  // The tick count is 32-bit: 0xFFFFFFF0 + 200 wraps past zero.
  EXPECT_EQ(desk.tickCount(), 0xFFFFFFF0u + 200u);  // wrapped
  desk.schedule(50, [&] { stop.request(); });
  // The stop fires 50 ms in, so the sleep returns false, and the clock has moved 200 + 50 = 250.
  EXPECT_FALSE(desk.sleepFor(1000, stop));
  EXPECT_EQ(desk.elapsedMs(), 250u);
  // With stop still requested, this sleep returns false at once and adds nothing to the
  // transcript.
  EXPECT_FALSE(desk.sleepFor(10, stop));
  EXPECT_EQ(desk.transcript(), (Transcript{"Wait 200", "Wait 1000"}));
}

TEST(FakeDesktop, WindowWaitSeesAWindowAppear) {
  FakeDesktop desk;
  desk.schedule(700, [&] { desk.addWindow({.title = "Setup - step 2"}); });
  // WinWait matches a title prefix, so "Setup" finds "Setup - step 2" once the event adds it at
  // 700 ms.
  EXPECT_EQ(desk.AU3_WinWait("Setup", "", 10000), 1);
  EXPECT_EQ(desk.elapsedMs(), 700u);
  EXPECT_EQ(desk.AU3_WinWait("Other", "", 500), 0);
  EXPECT_EQ(desk.elapsedMs(), 1200u);

  StopSignal stop;
  stop.request();
  desk.setInterrupt(&stop);
  // An already-requested interrupt makes the wait return 0 without any virtual time passing.
  EXPECT_EQ(desk.AU3_WinWait("Other", "", 500), 0);
  EXPECT_EQ(desk.elapsedMs(), 1200u);
  desk.setInterrupt(nullptr);
}

// In-memory files are read with the UTF-8 byte order mark dropped and the fields split on "</>". A
// file that is not valid UTF-8, or one that does not exist, throws.
TEST(FakeDesktop, FilesInMemoryAndOnDisk) {
  FakeDesktop desk;
  desk.addFile("/m/a.ini", "\xEF\xBB\xBF" "1</>x</>");
  EXPECT_EQ(*desk.readSubScript("/m/a.ini"), (SubScript{model::ScriptLine("1", std::vector<std::string>{"x"})}));
  EXPECT_TRUE(desk.isRegularFile("/m/a.ini"));
  StopSignal stop;
  EXPECT_TRUE(desk.copyFile("/m/a.ini", "/m/b.ini", stop));
  EXPECT_EQ(desk.fileInMemory("/m/b.ini"), "\xEF\xBB\xBF" "1</>x</>");
  EXPECT_TRUE(desk.deleteFile("/m/a.ini"));
  EXPECT_FALSE(desk.isRegularFile("/m/a.ini"));
  desk.addFile("/m/bad.ini", "caf\xE9");
  EXPECT_THROW(desk.readSubScript("/m/bad.ini"), Error);
  EXPECT_THROW(desk.readSubScript("/nonexistent/x.ini"), Error);
  // A real file is seen but never touched.
  EXPECT_FALSE(desk.isRegularFile("/"));
  char path[] = "/tmp/quenvale-fake-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // A real file on disk is reported as present, and delete and copy both report success, but the
  // checks after them show that the disk is left unchanged.
  EXPECT_TRUE(desk.isRegularFile(path));
  EXPECT_TRUE(desk.deleteFile(path));
  EXPECT_TRUE(desk.copyFile(path, std::string(path) + ".copy", stop));
  EXPECT_EQ(::access(path, F_OK), 0);
  EXPECT_NE(::access((std::string(path) + ".copy").c_str(), F_OK), 0);
  ::unlink(path);
}

// takeHotKey marks F1 as held elsewhere, so registering it fails. A second registration of F5 (F1
// + 4) fails, and pressing an id that was never registered reaches no handler. The mouse hook
// delivers only the clicks made between start and stop.
TEST(FakeDesktop, HotKeysAndMouseHookForTheUserSide) {
  FakeDesktop desk;
  std::vector<int> pressed;
  desk.setHandler([&](int id) { pressed.push_back(id); });
  desk.takeHotKey({vk::F1, mod::None});
  EXPECT_FALSE(desk.registerHotKey(0, {vk::F1, mod::None}));
  EXPECT_TRUE(desk.registerHotKey(1, {vk::F1 + 4, mod::None}));
  EXPECT_FALSE(desk.registerHotKey(2, {vk::F1 + 4, mod::None}));
  desk.pressHotKey(1);
  desk.pressHotKey(0);
  EXPECT_EQ(pressed, std::vector<int>{1});
  desk.unregisterHotKey(1);
  EXPECT_TRUE(desk.registeredHotKeys().empty());

  std::vector<Point> clicks;
  desk.clickMouse(MouseButton::Left, {1, 1});
  EXPECT_TRUE(desk.start([&](MouseButton, Point p) { clicks.push_back(p); }));
  desk.clickMouse(MouseButton::Right, {2, 3});
  desk.stop();
  desk.clickMouse(MouseButton::Left, {4, 4});
  EXPECT_EQ(clicks, std::vector<Point>{(Point{2, 3})});
}

}  // namespace
}  // namespace quenvale::platform::fake
