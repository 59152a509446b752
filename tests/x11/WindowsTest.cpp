/*
 * Checks how the shared X11 backend finds, activates, measures, reads, moves, renames, closes,
 * hides and waits for real windows on the test display, and how it passes power flags on. Each
 * test makes its windows through the fixture's TestClient, which maps them and waits for focus. It
 * then calls either the Desktop interface or the automation library and confirms the result with
 * queries over the client's own connection. The backend and its fakes live for the whole program,
 * so a test's interrupt is removed in TearDown and recorded power actions are cleared before use.
 */
#include "X11TestSupport.h"

#include <algorithm>
#include <thread>

#include "platform/StopSignal.h"

namespace quenvale::x11test {
namespace {

using platform::WindowId;

// Holds raw pointers into the program-wide backend; TheBackend keeps it in a static, so they stay
// valid after SetUp.
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = &TheBackend().automation();
    desk = &TheBackend().desktop();
  }
  // The StopSignal a test installs is a local of the test body, and the backend outlives it, so
  // the pointer must be dropped here.
  void TearDown() override { lib->setInterrupt(nullptr); }

  // Returns only after showAndFocus has seen the window mapped, exposed and focused, so its origin
  // and focus can be queried at once.
  Window show(const WindowSpec& spec) {
    Window w = client.createTopLevel(spec);
    client.showAndFocus(w);
    return w;
  }

  // Gives w's position in a stacking list, or nullopt when absent; a lower index is higher in the
  // stack, as the activation check below relies on.
  std::optional<std::size_t> indexOf(const std::vector<platform::WindowInfo>& list, Window w) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].id == w) return i;
    }
    return std::nullopt;
  }

  TestClient client;
  platform::AutomationLibrary* lib = nullptr;
  platform::Desktop* desk = nullptr;
};

TEST_F(WindowsTest, FindsWindowsByTitleInZOrder) {
  Window lower = show({"Quenvale find one", "Finder", {40, 40, 240, 160}});
  Window upper = show({"Quenvale find two", "Finder", {60, 60, 260, 180}});
  // Exact titles for the desktop, starting text for the library: the topmost match wins.
  EXPECT_EQ(desk->findWindowByTitle("Quenvale find one"), lower);
  // Desktop needs the whole title, so the prefix both windows share finds nothing here.
  EXPECT_EQ(desk->findWindowByTitle("Quenvale find"), platform::kNoWindow);
  // Without a window manager, the active window is the one with the focus.
  auto active = [&] { return client.hasWindowManager() ? client.activeWindow() : (client.hasFocus(upper) ? upper : lower); };
  // upper was shown last and is topmost, so it is the one this prefix activates.
  ASSERT_EQ(lib->AU3_WinActivate("Quenvale find", ""), 1);
  EXPECT_EQ(active(), upper);
  EXPECT_EQ(lib->AU3_WinActivate("quenvale find", ""), 0);  // case counts

  ASSERT_EQ(lib->AU3_WinActivate("Quenvale find one", ""), 1);
  EXPECT_EQ(active(), lower);
  EXPECT_TRUE(client.hasFocus(lower));
  const auto list = desk->topLevelWindows();
  const auto a = indexOf(list, lower), b = indexOf(list, upper);
  ASSERT_TRUE(a && b);
  EXPECT_LT(*a, *b);  // the activated window is now on top
  EXPECT_EQ(list[*a].title, "Quenvale find one");
  EXPECT_TRUE(list[*a].visible);
}

TEST_F(WindowsTest, ClassNamesChildrenAndPoints) {
  Window top = show({"Quenvale tree", "TreeApp", {300, 200, 600, 440}});
  // Child rectangles are parent-relative: a spans (10,10)-(110,60) in top, and inner at (5,5) in a
  // spans (15,15)-(35,35) in top.
  Window a = client.createChild(top, {"", "Edit", {10, 10, 110, 60}, 0x00FF00});
  Window plain = client.createChild(top, {"", "", {120, 10, 220, 60}, 0x0000FF});
  Window inner = client.createChild(a, {"", "Edit", {5, 5, 25, 25}, 0xFF0000});
  // createChild does not map, so children are mapped and synced before any geometry or hit test.
  for (Window w : {a, plain, inner}) XMapWindow(client.display(), w);
  XSync(client.display(), False);

  EXPECT_EQ(desk->className(top), "TreeApp");
  EXPECT_EQ(desk->className(a), "Edit");
  // plain has no WM_CLASS and reads as X11Child.
  EXPECT_EQ(desk->className(plain), "X11Child");
  // Parents before children, siblings in stacking order.
  EXPECT_EQ(desk->descendants(top), (std::vector<WindowId>{a, inner, plain}));

  const Point o = client.origin(top);
  // Offset (20,20) lies inside inner's (15,15)-(35,35), the deepest window there; (12,12) is
  // inside a but left of inner.
  EXPECT_EQ(desk->windowAt({o.x + 20, o.y + 20}), inner);
  EXPECT_EQ(desk->windowAt({o.x + 12, o.y + 12}), a);
  EXPECT_EQ(desk->topLevelOf(inner), top);
  EXPECT_EQ(desk->topLevelOf(top), top);
  EXPECT_EQ(desk->clientRect(a), (Rect{o.x + 10, o.y + 10, o.x + 110, o.y + 60}));
  EXPECT_EQ(desk->outerRect(a), desk->clientRect(a));
  // top was made 300 by 240 (600-300, 440-200), and its client rectangle keeps that size whatever
  // frame surrounds it.
  const auto client_ = desk->clientRect(top), outer = desk->outerRect(top);
  ASSERT_TRUE(client_ && outer);
  EXPECT_EQ(client_->width(), 300);
  EXPECT_EQ(client_->height(), 240);
  // The frame of the window manager lies around the client area.
  EXPECT_LE(outer->left, client_->left);
  EXPECT_GE(outer->right, client_->right);
  if (client.hasWindowManager()) {
    EXPECT_LT(outer->top, client_->top);
  } else {
    // Without a window manager nothing frames top, so both rectangles are the same.
    EXPECT_EQ(outer, client_);
  }

  // "Edit2" is the second Edit in that order.
  client.forget();
  // forget drops queued events first, so the ButtonPress waited for comes from this click; by the
  // descendants order a, inner, plain, Edit2 is inner.
  ASSERT_EQ(lib->AU3_ControlClick("Quenvale tree", "", "Edit2", "left", 1, 3, 4), 1);
  auto e = client.waitFor([](const XEvent& ev) { return ev.type == ButtonPress; });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->xbutton.window, inner);
  EXPECT_EQ(desk->className(0x7FFFFFF0), std::nullopt);  // no such window
}

TEST_F(WindowsTest, ReadsPixelsOfTheScreenAndOfAWindow) {
  Window w = show({"Quenvale colours", "Colours", {500, 300, 560, 340}, 0x123456});
  const Point o = client.origin(w);
  // GDI order: red in the low byte.
  EXPECT_EQ(desk->readPixel({o.x + 5, o.y + 5}), platform::MakeColour(0x12, 0x34, 0x56));
  const auto outer = desk->outerRect(w);
  ASSERT_TRUE(outer);
  // A window-relative point counts from the outer rectangle's corner, so client point (5,5)
  // becomes the frame offset plus 5.
  const Point inWindow{o.x - outer->left + 5, o.y - outer->top + 5};
  EXPECT_EQ(desk->readPixel(inWindow, w), platform::MakeColour(0x12, 0x34, 0x56));
  // Points left of or above the screen, or far past its edge, yield kInvalidColour.
  for (Point off : {Point{-1, 5}, Point{5, -1}, Point{100000, 5}, Point{5, 100000}}) {
    EXPECT_EQ(desk->readPixel(off), platform::kInvalidColour) << off.x << "," << off.y;
  }
  // (-10,-10) from the outer corner lies outside w.
  EXPECT_EQ(desk->readPixel({-10, -10}, w), platform::kInvalidColour);
  EXPECT_EQ(desk->readPixel({5, 5}, 0x7FFFFFF0), platform::kInvalidColour);
}

TEST_F(WindowsTest, GrabsAScreenRectangleInOneRead) {
  Window w = show({"Quenvale grab", "Colours", {400, 200, 440, 230}, 0xFF0000});
  const Point o = client.origin(w);
  // A 5x5 grab starting two pixels before the client origin: image (2,2) is the origin inside the
  // red window, and (4,4) is origin plus (2,2).
  const auto image = desk->grabScreen({o.x - 2, o.y - 2, o.x + 3, o.y + 3});
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 5);
  ASSERT_EQ(image->height, 5);
  EXPECT_EQ(platform::ColourOfPixel(image->at(2, 2)), 255);  // pure red reads 255
  EXPECT_EQ(platform::ColourOfPixel(image->at(4, 4)), desk->readPixel({o.x + 2, o.y + 2}));
  // Off the screen stays black; nothing is read there.
  const auto corner = desk->grabScreen({-3, -3, 2, 2});
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->at(0, 0), 0xFF000000u);
  EXPECT_EQ(platform::ColourOfPixel(corner->at(3, 3)), desk->readPixel({0, 0}));
  // A rectangle with no width gives nullopt.
  EXPECT_EQ(desk->grabScreen({10, 10, 10, 20}), std::nullopt);
}

TEST_F(WindowsTest, MovesResizesAndRenames) {
  Window w = show({"Quenvale mover", "Mover", {100, 100, 300, 250}});
  // The partial title matches; left 210, top 180, width 400 and height 300 give an outer rectangle
  // of 210,180 to 610,480.
  ASSERT_EQ(lib->AU3_WinMove("Quenvale mov", "", 210, 180, 400, 300), 1);
  EXPECT_TRUE(client.poll([&] { return desk->outerRect(w) == Rect{210, 180, 610, 480}; }))
      << desk->outerRect(w)->left << "," << desk->outerRect(w)->top << " " << desk->outerRect(w)->width() << "x"
      << desk->outerRect(w)->height();
  EXPECT_EQ(lib->AU3_WinMove("No such window", "", 0, 0, 10, 10), 0);
  // Past what the protocol's 16 bits carry: held there, not wrapped round to 4464.
  ASSERT_EQ(lib->AU3_WinMove("Quenvale mov", "", 70000, 70000, 100000, 100000), 1);
  ASSERT_TRUE(client.poll([&] { return desk->outerRect(w) != Rect{210, 180, 610, 480}; }));
  const Rect far = desk->outerRect(w).value_or(Rect{});
  // Width 100000 would wrap to 34464; none of the three may equal its wrapped value.
  EXPECT_TRUE(far.left != 70000 % 65536 && far.top != 70000 % 65536 && far.width() != 100000 % 65536)
      << far.left << "," << far.top << " " << far.width() << "x" << far.height();

  // The new title is non-ASCII UTF-8 and must read back and match byte for byte.
  ASSERT_TRUE(desk->setTitle(w, "Quenvale đổi tên"));
  EXPECT_EQ(desk->title(w), "Quenvale đổi tên");
  EXPECT_EQ(desk->findWindowByTitle("Quenvale đổi tên"), w);
  EXPECT_FALSE(desk->setTitle(0x7FFFFFF0, "gone"));
}

TEST_F(WindowsTest, ClosesPolitely) {
  Window w = show({"Quenvale closer", "Closer", {100, 100, 300, 250}});
  // Old events are cleared so only the close request from this call can match.
  client.forget();
  ASSERT_EQ(lib->AU3_WinClose("Quenvale closer", ""), 1);
  auto e = client.waitFor([&](const XEvent& ev) {
    return ev.type == ClientMessage && ev.xclient.window == w && ev.xclient.message_type == client.wmProtocols();
  });
  ASSERT_TRUE(e);
  // The first data word must be WM_DELETE_WINDOW, the protocol createTopLevel always lists.
  EXPECT_EQ(static_cast<Atom>(e->xclient.data.l[0]), client.wmDelete());
  EXPECT_TRUE(client.isMapped(w));  // the window decides; nothing was destroyed
  EXPECT_EQ(lib->AU3_WinClose("No such window", ""), 0);
}

TEST_F(WindowsTest, HidesAndShowsAgain) {
  Window w = show({"Quenvale hider", "Hider", {100, 100, 300, 250}});
  ASSERT_TRUE(desk->hideWindow(w));
  ASSERT_TRUE(client.poll([&] { return !client.isMapped(w); }));
  // Hidden windows are still found, but not visible.
  EXPECT_EQ(desk->findWindowByTitle("Quenvale hider"), w);
  // The visible flag can lag behind the unmap, so it is polled too.
  ASSERT_TRUE(client.poll([&] {
    const auto list = desk->topLevelWindows();
    const auto i = indexOf(list, w);
    return i && !list[*i].visible;
  }));
  // State 1 maps the hidden window and state 0 unmaps it again, as the mapped checks after each
  // call show.
  ASSERT_EQ(lib->AU3_WinSetState("Quenvale hid", "", 1), 1);
  ASSERT_TRUE(client.poll([&] { return client.isMapped(w); }));
  const auto list = desk->topLevelWindows();
  const auto i = indexOf(list, w);
  ASSERT_TRUE(i);
  EXPECT_TRUE(list[*i].visible);

  ASSERT_EQ(lib->AU3_WinSetState("Quenvale hider", "", 0), 1);
  ASSERT_TRUE(client.poll([&] { return !client.isMapped(w); }));
  ASSERT_TRUE(desk->showWindow(w));
  EXPECT_TRUE(client.poll([&] { return client.isMapped(w); }));
}

TEST_F(WindowsTest, WaitReturnsWhenTheWindowAppearsOrTheTimeIsUp) {
  EXPECT_EQ(lib->AU3_WinWait("Quenvale never there", "", 50), 0);
  EXPECT_EQ(lib->AU3_WinWait("Quenvale never there", "", 0), 0);

  // A window that appears while waiting ends the wait.
  TestClient other(1);
  std::thread maker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Window w = other.createTopLevel({"Quenvale late comer", "Late", {100, 100, 200, 200}});
    XMapWindow(other.display(), w);
    XSync(other.display(), False);
  });
  const auto start = std::chrono::steady_clock::now();
  const int found = lib->AU3_WinWait("Quenvale late", "", 60000);
  const auto waited = std::chrono::steady_clock::now() - start;
  maker.join();
  EXPECT_EQ(found, 1);
  // 30 seconds is far below the 60000 ms limit, so passing shows the window ended the wait, not
  // the timeout.
  EXPECT_LT(waited, std::chrono::seconds(30));

  // A stop request ends a long wait.
  platform::StopSignal stop;
  lib->setInterrupt(&stop);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request();
  });
  // With a 600000 ms limit, only the stop request can end this wait in test time, and the result
  // is 0.
  EXPECT_EQ(lib->AU3_WinWait("Quenvale never there", "", 600000), 0);
  stopper.join();
}

TEST_F(WindowsTest, PowerFlagsReachThePowerService) {
  auto& fake = TheFakes().power;
  {
    std::lock_guard lock(fake.mutex);
    // The fakes are program-wide, so earlier actions are cleared under the mutex that perform also
    // takes.
    fake.actions.clear();
  }
  // Seven flag values are sent but four actions are expected in that order, so three of the values
  // must record nothing.
  for (int flags : {0, 1, 2, 64, 4, 5, -1}) lib->AU3_Shutdown(flags);
  std::lock_guard lock(fake.mutex);
  using platform::PowerAction;
  EXPECT_EQ(fake.actions, (std::vector<PowerAction>{PowerAction::LogOff, PowerAction::ShutDown, PowerAction::Restart,
                                                    PowerAction::Sleep}));
}

}  // namespace
}  // namespace quenvale::x11test
