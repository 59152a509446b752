#include "X11TestSupport.h"

namespace quenvale::x11test {
namespace {

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& backend = TheBackend();
    lib = &backend.automation();
    w = client.createTopLevel({"Mouse target", "MouseTarget", {200, 150, 520, 390}, 0xFFFFFF});
    client.showAndFocus(w);
    client.forget();
  }

  std::vector<XButtonEvent> presses(std::size_t count) {
    std::vector<XButtonEvent> got;
    while (got.size() < count) {
      auto e = client.waitFor([&](const XEvent& ev) { return ev.type == ButtonPress && ev.xbutton.window == w; });
      if (!e) break;
      got.push_back(e->xbutton);
    }
    return got;
  }

  TestClient client;
  Window w = 0;
  platform::AutomationLibrary* lib = nullptr;
};

TEST_F(MouseTest, ScreenClickLandsOnThePointWithTheButtonAndCount) {
  struct Case {
    const char* button;
    int clicks;
    unsigned expected;
  };
  const Point o = client.origin(w);
  int x = 10;
  for (const Case& c : {Case{"left", 1, Button1}, Case{"Right", 1, Button3}, Case{"LEFT", 3, Button1},
                        Case{"middle", 1, Button2}}) {
    x += 20;
    ASSERT_EQ(lib->AU3_MouseClick(c.button, o.x + x, o.y + 40, c.clicks, 0), 1) << c.button;
    const auto got = presses(static_cast<std::size_t>(c.clicks));
    ASSERT_EQ(got.size(), static_cast<std::size_t>(c.clicks)) << c.button;
    for (const auto& p : got) {
      EXPECT_EQ(p.button, c.expected) << c.button;
      EXPECT_EQ(p.x, x);
      EXPECT_EQ(p.y, 40);
    }
  }
  // Every press was released.
  for (auto& e : client.pending()) {
    if (e.type == ButtonPress) ADD_FAILURE() << "an extra press";
  }
  EXPECT_EQ(lib->AU3_MouseClick("sideways", o.x, o.y, 1, 0), 0);
}

TEST_F(MouseTest, DoubleClickIsTwoQuickPressesAtOnePoint) {
  const Point o = client.origin(w);
  ASSERT_EQ(lib->AU3_MouseClick("left", o.x + 50, o.y + 60, 2, 0), 1);
  const auto got = presses(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].x, got[1].x);
  EXPECT_EQ(got[0].y, got[1].y);
  // Within any toolkit's double-click interval, by the server's own clock.
  EXPECT_LT(got[1].time - got[0].time, 200u);
}

TEST_F(MouseTest, WheelTurnsNotchesAtThePointer) {
  const Point o = client.origin(w);
  lib->AU3_MouseClick("left", o.x + 70, o.y + 70, 0, 0);  // only moves there
  ASSERT_EQ(lib->AU3_MouseWheel("up", 2), 1);
  ASSERT_EQ(lib->AU3_MouseWheel("Down", 1), 1);
  const auto got = presses(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].button, static_cast<unsigned>(Button4));
  EXPECT_EQ(got[1].button, static_cast<unsigned>(Button4));
  EXPECT_EQ(got[2].button, static_cast<unsigned>(Button5));
  EXPECT_EQ(got[2].x, 70);
  EXPECT_EQ(lib->AU3_MouseWheel("left", 1), 0);
}

TEST_F(MouseTest, ControlClickReachesTheSecondChildOfAClassAndPutsThePointerBack) {
  // Edit, Button, Edit, Edit: "Edit2" is the third child.
  Window children[4];
  const char* classes[] = {"Edit", "Button", "Edit", "Edit"};
  for (int i = 0; i < 4; ++i) {
    children[i] = client.createChild(w, {"", classes[i], {10, 10 + 50 * i, 210, 50 + 50 * i}, 0xEEEEEE});
    XMapWindow(client.display(), children[i]);
  }
  XSync(client.display(), False);
  // The pointer rests elsewhere, outside the window.
  lib->AU3_MouseClick("left", 20, 900, 0, 0);
  const Point before = client.pointer();
  client.forget();

  ASSERT_EQ(lib->AU3_ControlClick("Mouse tar", "", "Edit2", "right", 2, 7, 9), 1);
  auto e = client.waitFor([&](const XEvent& ev) { return ev.type == ButtonPress; });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->xbutton.window, children[2]);
  EXPECT_EQ(e->xbutton.button, static_cast<unsigned>(Button3));
  EXPECT_EQ(e->xbutton.x, 7);
  EXPECT_EQ(e->xbutton.y, 9);
  auto second = client.waitFor([&](const XEvent& ev) { return ev.type == ButtonPress; });
  ASSERT_TRUE(second);
  EXPECT_EQ(second->xbutton.window, children[2]);
  EXPECT_EQ(client.pointer(), before);

  // No such control, no such window: nothing happens.
  EXPECT_EQ(lib->AU3_ControlClick("Mouse target", "", "Edit4", "left", 1, 1, 1), 0);
  EXPECT_EQ(lib->AU3_ControlClick("No such window", "", "", "left", 1, 1, 1), 0);
  // An empty control clicks the window itself, relative to its client area.
  client.forget();
  ASSERT_EQ(lib->AU3_ControlClick("Mouse target", "", "", "left", 1, 300, 20), 1);
  auto own = client.waitFor([&](const XEvent& ev) { return ev.type == ButtonPress; });
  ASSERT_TRUE(own);
  EXPECT_EQ(own->xbutton.window, w);
  EXPECT_EQ(own->xbutton.x, 300);
  EXPECT_EQ(own->xbutton.y, 20);
}

TEST_F(MouseTest, PointsOffTheScreenAreHeldToItsEdge) {
  Display* d = client.display();
  const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
  struct Case {
    int x, y;
    Point at;
  };
  // 16 bits on the wire: 65536 + 300 would be 300.
  for (const Case& c : {Case{65536 + 300, 70000, {width - 1, height - 1}}, Case{width, height, {width - 1, height - 1}},
                        Case{width - 1, 0, {width - 1, 0}}, Case{-1, -65536 + 200, {0, 0}},
                        Case{0, height - 1, {0, height - 1}}, Case{-2147483647 + 1, 200, {0, 200}}}) {
    ASSERT_EQ(lib->AU3_MouseClick("left", c.x, c.y, 0, 0), 1);  // no click: only the move
    EXPECT_EQ(client.pointer(), c.at) << c.x << ", " << c.y;
  }
  // Clicks far off to the right land on the edge, never on the window whose
  // client area a 16-bit wrap would hit, in screen and in window mode.
  const Point o = client.origin(w);
  client.forget();
  ASSERT_EQ(lib->AU3_MouseClick("left", 65536 + o.x + 30, o.y + 30, 1, 0), 1);
  EXPECT_EQ(client.pointer(), (Point{width - 1, o.y + 30}));
  EXPECT_EQ(lib->AU3_ControlClick("Mouse target", "", "", "left", 1, 65536 + 30, 30), 0);
  for (auto& e : client.pending()) {
    if (e.type == ButtonPress && e.xbutton.window == w) ADD_FAILURE() << "clicked at " << e.xbutton.x;
  }
}

}  // namespace
}  // namespace quenvale::x11test
