/*
 * Drives CapturePoint over a FakeDesktop, where each test moves the fake cursor and reads the
 * returned texts and the CaptureState kept between calls. A control is named by its class and its
 * rank among same-class descendants of the top window, counted in enumeration order, nested ones
 * included. Its point is measured from its client area. Screen mode and empty space leave the
 * stored class as it was.
 */
#include "ui/main/Capture.h"

#include <gtest/gtest.h>

#include "platform/fake/FakeDesktop.h"

namespace quenvale::ui {
namespace {

using platform::Point;
using platform::Rect;
using platform::WindowId;
using platform::fake::FakeDesktop;
using platform::fake::FakeWindow;

// A dialog with a frame (8 left and right, 30 on top, 8 below) holding three
// edit controls, a button and a nested panel with a fourth edit.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top = desk.addWindow(FakeWindow{"Đăng nhập", "TDialog", Rect{100, 100, 516, 438}, Rect{108, 130, 508, 430}});
    edit1 = desk.addChild(top, FakeWindow{"", "Edit", Rect{120, 140, 300, 160}});
    edit2 = desk.addChild(top, FakeWindow{"", "Edit", Rect{120, 170, 300, 190}});
    button = desk.addChild(top, FakeWindow{"OK", "Button", Rect{320, 170, 400, 190}});
    panel = desk.addChild(top, FakeWindow{"", "Panel", Rect{120, 200, 500, 420}});
    edit3 = desk.addChild(panel, FakeWindow{"", "Edit", Rect{130, 210, 300, 230}});
  }

  // All captures share one state, so a test can capture twice and check what the second keeps or
  // clears.
  CaptureResult captureAt(Point p, bool screenMode = false) {
    desk.setCursor(p);
    return CapturePoint(desk, state, screenMode);
  }

  FakeDesktop desk;
  CaptureState state;
  WindowId top{}, edit1{}, edit2{}, button{}, panel{}, edit3{};
};

TEST_F(CaptureTest, SecondOfThreeSameClassControlsIsRankTwo) {
  // Edit2 starts at 120, 170, so 125, 175 gives 5, 5; it is second of three Edits, edit3 inside
  // the panel counting as third.
  const CaptureResult r = captureAt({125, 175});
  EXPECT_EQ(r.coords, "5, 5");
  EXPECT_EQ(r.windowTitle, "Đăng nhập");
  EXPECT_EQ(r.handlePanel, "pHandle: " + HandleText(top) + " - cHandle: " + HandleText(edit2));
  EXPECT_EQ(r.classPanel, "ClassName: Edit|2");
  EXPECT_EQ(state.capturedClass, "Edit|2");
  EXPECT_EQ(state.className, "Edit");
  EXPECT_EQ(state.childHandleList,
            (std::vector<std::string>{HandleText(edit1), HandleText(edit2), HandleText(edit3)}));
}

TEST_F(CaptureTest, RanksFollowEnumerationOrderThroughNestedWindows) {
  struct Case {
    Point at;
    const char* coords;
    const char* capturedClass;
  };
  // Edit3 sits in the panel yet is Edit|3, and 299 − 130, 229 − 210 gives 169, 19; the panel is
  // Panel|1 at 400 − 120, 300 − 200.
  const Case cases[] = {
      {{120, 140}, "0, 0", "Edit|1"},
      {{299, 229}, "169, 19", "Edit|3"},
      {{321, 171}, "1, 1", "Button|1"},
      {{400, 300}, "280, 100", "Panel|1"},
  };
  for (const Case& c : cases) {
    const CaptureResult r = captureAt(c.at);
    EXPECT_EQ(r.coords, c.coords) << c.capturedClass;
    EXPECT_EQ(state.capturedClass, c.capturedClass);
  }
}

TEST_F(CaptureTest, TopLevelPointIsRelativeToTheClientArea) {
  // First a control, so that a stale class would show.
  captureAt({125, 175});
  // No child here, so the point is taken from the client origin 108, 130, giving 2, 10; the class
  // and handle list from the first capture are cleared.
  const CaptureResult r = captureAt({110, 140});
  EXPECT_EQ(r.coords, "2, 10");
  EXPECT_EQ(r.classPanel, "ClassName:");
  EXPECT_EQ(state.capturedClass, "");
  EXPECT_TRUE(state.childHandleList.empty());
}

TEST_F(CaptureTest, BorderedControlMeasuresFromItsClientArea) {
  // The outer rect would give 10, 10; the client area at 402, 142 gives 8, 8, and being added last
  // makes it Edit|4.
  desk.addChild(top, FakeWindow{"", "Edit", Rect{400, 140, 500, 160}, Rect{402, 142, 498, 158}});
  const CaptureResult r = captureAt({410, 150});
  EXPECT_EQ(r.coords, "8, 8");
  EXPECT_EQ(state.capturedClass, "Edit|4");
}

TEST_F(CaptureTest, TopLevelSharingItsClassWithAChildIsStillTheWindowItself) {
  const WindowId outer = desk.addWindow(FakeWindow{"Nested", "Frame", Rect{600, 100, 800, 300}, Rect{604, 124, 796, 296}});
  desk.addChild(outer, FakeWindow{"", "Frame", Rect{700, 200, 780, 280}});
  captureAt({125, 175});
  // Client origin 604, 124 gives 6, 6; the hit is the top level, yet the handle list still holds
  // its one same-class child.
  const CaptureResult r = captureAt({610, 130});
  EXPECT_EQ(r.coords, "6, 6");
  EXPECT_EQ(state.capturedClass, "");
  EXPECT_EQ(r.classPanel, "ClassName:");
  EXPECT_EQ(state.childHandleList.size(), 1u);
}

TEST_F(CaptureTest, ScreenModeGivesScreenPointAndKeepsTheClass) {
  captureAt({125, 175});
  // The raw screen point and the marker title, with no handle or class text.
  const CaptureResult r = captureAt({640, 12}, true);
  EXPECT_EQ(r.coords, "640, 12");
  EXPECT_EQ(r.windowTitle, "Chế độ chiếm chuột");
  EXPECT_FALSE(r.handlePanel);
  EXPECT_FALSE(r.classPanel);
  EXPECT_EQ(state.capturedClass, "Edit|2");
}

TEST_F(CaptureTest, NothingUnderThePointerOnlyClearsTheClassPanel) {
  captureAt({125, 175});
  const CaptureResult r = captureAt({1000, 900});
  EXPECT_EQ(r.classPanel, "ClassName:");
  EXPECT_FALSE(r.coords);
  EXPECT_FALSE(r.windowTitle);
  EXPECT_FALSE(r.handlePanel);
  EXPECT_EQ(state.capturedClass, "Edit|2");
}

TEST_F(CaptureTest, LongTitlesAreCutAt255CodePoints) {
  std::string title;
  // Each "ế" takes several UTF-8 bytes, so the cut counts code points, not bytes.
  for (int i = 0; i < 300; ++i) title += "ế";
  desk.setTitle(top, title);
  const CaptureResult r = captureAt({125, 175});
  std::string expected;
  for (int i = 0; i < 255; ++i) expected += "ế";
  EXPECT_EQ(r.windowTitle, expected);
}

TEST(HandleText, EightUpperCaseHexDigits) {
  EXPECT_EQ(HandleText(0x1a2b), "00001A2B");
  EXPECT_EQ(HandleText(0xFFFFFFFF), "FFFFFFFF");
  // Values wider than 32 bits keep all their digits, nine here.
  EXPECT_EQ(HandleText(0x123456789), "123456789");
}

}  // namespace
}  // namespace quenvale::ui
