/*
 * Exercises ClickSendPanel against a FakeDesktop. It covers the starting widgets, the blank-field
 * check, the split of "x, y" text and the click or send line emitted through lineAdded. It also
 * covers cursor capture by GetPosTimer ticks, a held button or captureOnce. The fixture records
 * each emitted line and the latest statusText per panel index, so tests read results from lines
 * and status.
 */
#include "ui/main/ClickSendPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "platform/fake/FakeDesktop.h"
#include "ui/main/Form_OSK.h"

namespace quenvale::ui {
namespace {

using platform::Rect;
using platform::fake::FakeDesktop;
using platform::fake::FakeWindow;

class ClickSendPanelTest : public ::testing::Test {
 protected:
  // desk is declared before panel, so it is built first and outlives the panel that reads it.
  ClickSendPanelTest() : panel(desk) {
    connect();
  }
  void connect() {
    QObject::connect(&panel, &ClickSendPanel::lineAdded, [this](const model::Columns& c) { lines.push_back(c); });
    // Index 0 gets validation messages, 1 the handle text and 2 the class text, as the tests below
    // read them.
    QObject::connect(&panel, &ClickSendPanel::statusText, [this](int i, const QString& t) { status[i] = t; });
  }

  FakeDesktop desk;
  ClickSendPanel panel;
  std::vector<model::Columns> lines;
  std::map<int, QString> status;
};

TEST_F(ClickSendPanelTest, StartsWithTheDesignedFields) {
  EXPECT_FALSE(panel.chkIsScreenPos->isChecked());
  EXPECT_EQ(panel.Label8->text(), QStringLiteral("Lấy tọa độ với chế độ chiếm chuột"));
  EXPECT_EQ(panel.edtDelay->text(), QStringLiteral("1000"));
  EXPECT_TRUE(panel.edtCoords->text().isEmpty());
  EXPECT_TRUE(panel.edtCoords->isEnabled());
  EXPECT_EQ(panel.Button2->text(), QStringLiteral("Thêm vào kịch bản"));
  const QStringList types = {"Chuột Trái",       "Chuột Phải",    "Chuột Trái 2 Lần",
                             "Chuột Phải 2 Lần", "Lăn chuột lên", "Lăn chuột xuống"};
  ASSERT_EQ(panel.cbbTypeClick->count(), types.size());
  for (int i = 0; i < types.size(); ++i) EXPECT_EQ(panel.cbbTypeClick->itemText(i), types[i]);
  EXPECT_EQ(panel.cbbTypeClick->currentIndex(), 0);
  EXPECT_FALSE(panel.cbbTypeClick->isEditable());
  EXPECT_FALSE(panel.GetPos->isActive());
  // The capture timer is idle until asked and ticks every 100 ms.
  EXPECT_EQ(panel.GetPos->interval(), 100);
  for (const char* name : {"chkIsScreenPos", "Label8", "edtCoords", "btnGetPos", "edtTitleWindow", "edtDelay",
                           "cbbTypeClick", "edtKeyBoard", "btnOpenOSK", "edtNote", "Button2"}) {
    EXPECT_NE(panel.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
  }
}

TEST_F(ClickSendPanelTest, DelayTakesDigitsOnly) {
  panel.edtDelay->clear();
  // Letters and the minus sign are dropped: "12a-3" becomes "123".
  QTest::keyClicks(panel.edtDelay, "12a-3");
  EXPECT_EQ(panel.edtDelay->text(), QStringLiteral("123"));
}

TEST_F(ClickSendPanelTest, CheckBlankEdtNamesTheFirstEmptyField) {
  struct Case {
    const char* coords;
    const char* window;
    bool ok;
    const char* message;
  };
  const Case cases[] = {
      {"", "", false, "Tọa độ không được trống !!!"},
      {"", "Notepad", false, "Tọa độ không được trống !!!"},
      {"1, 2", "", false, "Cửa sổ không được trống !!!"},
      {"1, 2", "Notepad", true, "untouched"},
  };
  for (const Case& c : cases) {
    // Reset first, so a passing case that sets no message shows as untouched; coordinates are
    // checked before the window.
    status[0] = QStringLiteral("untouched");
    panel.edtCoords->setText(QString::fromUtf8(c.coords));
    panel.edtTitleWindow->setText(QString::fromUtf8(c.window));
    EXPECT_EQ(panel.CheckBlankEdt(), c.ok) << c.coords << "/" << c.window;
    EXPECT_EQ(status[0], QString::fromUtf8(c.message));
  }
}

TEST_F(ClickSendPanelTest, SplitsCoordinatesAtTheFirstCommaBlank) {
  struct Case {
    const char* text;
    const char* before;
    const char* after;
  };
  // Text is split at the first ", ", so "1, 2, 3" gives "1" and "2, 3". Without one, the part
  // before is empty and the part after drops only the first character: "123" gives "23" and "5,6"
  // gives ",6".
  const Case cases[] = {
      {"12, 34", "12", "34"}, {"123", "", "23"},       {"", "", ""},
      {"1, 2, 3", "1", "2, 3"}, {"5,6", "", ",6"},     {", 9", "", "9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClickSendPanel::SplitBefore(QString::fromUtf8(c.text)), QString::fromUtf8(c.before)) << c.text;
    EXPECT_EQ(ClickSendPanel::SplitAfter(QString::fromUtf8(c.text)), QString::fromUtf8(c.after)) << c.text;
  }
}

TEST_F(ClickSendPanelTest, AddsClickAndSendLinesFromTheFields) {
  struct Case {
    int type;
    const char* coords;
    const char* window;
    const char* keys;
    model::Columns expected;
  };
  const std::string marker = "Chế độ chiếm chuột";
  // Columns run keys, X, Y, action text, delay, title, two empty ones, Click or Send, then note.
  // Wheel types 4 and 5 take the screen-mode marker as title even with a window typed, and pass
  // with empty fields. Any keys make a Send line with "Bàn phím" and no coordinates.
  const Case cases[] = {
      {0, "120, 45", "Notepad", "", {"", "120", "45", "Chuột Trái", "250", "Notepad", "", "", "Click", "note"}},
      {3, "1, 2", "Notepad", "", {"", "1", "2", "Chuột Phải 2 Lần", "250", "Notepad", "", "", "Click", "note"}},
      {4, "", "", "", {"", "", "", "Lăn chuột lên", "250", marker, "", "", "Click", "note"}},
      {5, "7, 8", "Notepad", "", {"", "7", "8", "Lăn chuột xuống", "250", marker, "", "", "Click", "note"}},
      {0, "123", "Notepad", "", {"", "", "23", "Chuột Trái", "250", "Notepad", "", "", "Click", "note"}},
      {0, "1, 2", "Notepad", "abc", {"abc", "", "", "Bàn phím", "250", "Notepad", "", "", "Send", "note"}},
      {4, "", "", "^v", {"^v", "", "", "Bàn phím", "250", marker, "", "", "Send", "note"}},
  };
  // Delay and note are set once and appear in every case's line.
  panel.edtDelay->setText(QStringLiteral("250"));
  panel.edtNote->setText(QStringLiteral("note"));
  for (const Case& c : cases) {
    lines.clear();
    panel.cbbTypeClick->setCurrentIndex(c.type);
    panel.edtCoords->setText(QString::fromUtf8(c.coords));
    panel.edtTitleWindow->setText(QString::fromUtf8(c.window));
    panel.edtKeyBoard->setText(QString::fromUtf8(c.keys));
    QTest::mouseClick(panel.Button2, Qt::LeftButton);
    ASSERT_EQ(lines.size(), 1u) << c.type << " " << c.coords;
    EXPECT_EQ(lines[0], c.expected) << c.type << " " << c.coords;
    // The fields stay for the next line.
    EXPECT_EQ(panel.edtTitleWindow->text(), QString::fromUtf8(c.window));
  }
}

TEST_F(ClickSendPanelTest, NothingIsAddedWhenAFieldIsMissing) {
  // A missing field blocks the line and leaves its message in status 0: coordinates first, then
  // the window.
  panel.edtTitleWindow->setText(QStringLiteral("Notepad"));
  QTest::mouseClick(panel.Button2, Qt::LeftButton);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(status[0], QStringLiteral("Tọa độ không được trống !!!"));
  panel.edtCoords->setText(QStringLiteral("1, 2"));
  panel.edtTitleWindow->clear();
  QTest::mouseClick(panel.Button2, Qt::LeftButton);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(status[0], QStringLiteral("Cửa sổ không được trống !!!"));
}

TEST_F(ClickSendPanelTest, KeysFieldDisablesTheCoordinates) {
  // Typing keys disables the coordinates, since a send line carries none; clearing the keys
  // enables them again.
  QTest::keyClicks(panel.edtKeyBoard, "abc");
  EXPECT_FALSE(panel.edtCoords->isEnabled());
  panel.edtKeyBoard->clear();
  EXPECT_TRUE(panel.edtCoords->isEnabled());
}

TEST_F(ClickSendPanelTest, ClickOnTheLabelTogglesScreenMode) {
  // The label toggles the check box as clicking the box would.
  QTest::mouseClick(panel.Label8, Qt::LeftButton);
  EXPECT_TRUE(panel.chkIsScreenPos->isChecked());
  QTest::mouseClick(panel.Label8, Qt::LeftButton);
  EXPECT_FALSE(panel.chkIsScreenPos->isChecked());
}

class PanelCaptureTest : public ClickSendPanelTest {
 protected:
  void SetUp() override {
    // The client area starts at 4, 24; the three Edits at y 30, 60 and 90 are Edit|1 to Edit|3.
    top = desk.addWindow(FakeWindow{"Form", "TForm", Rect{0, 0, 300, 200}, Rect{4, 24, 296, 196}});
    desk.addChild(top, FakeWindow{"", "Edit", Rect{10, 30, 100, 50}});
    edit2 = desk.addChild(top, FakeWindow{"", "Edit", Rect{10, 60, 100, 80}});
    desk.addChild(top, FakeWindow{"", "Edit", Rect{10, 90, 100, 110}});
  }
  platform::WindowId top{}, edit2{};
};

TEST_F(PanelCaptureTest, OneTickFillsTheFieldsAndTheStatusPanels) {
  // 15, 65 is 5, 5 inside the second Edit at 10, 60; GetPosTimer is called directly for one tick
  // without the timer.
  desk.setCursor({15, 65});
  panel.GetPosTimer();
  EXPECT_EQ(panel.edtCoords->text(), QStringLiteral("5, 5"));
  EXPECT_EQ(panel.edtTitleWindow->text(), QStringLiteral("Form"));
  EXPECT_EQ(status[1], QString::fromStdString("pHandle: " + HandleText(top) + " - cHandle: " + HandleText(edit2)));
  EXPECT_EQ(status[2], QStringLiteral("ClassName: Edit|2"));
  EXPECT_EQ(panel.CapturedClass(), QStringLiteral("Edit|2"));
}

TEST_F(PanelCaptureTest, ScreenModeLineStillCarriesTheLastControlClass) {
  desk.setCursor({15, 65});
  panel.GetPosTimer();
  panel.chkIsScreenPos->setChecked(true);
  desk.setCursor({640, 480});
  // Screen mode shows the raw point and the marker title, yet the added line still carries Edit|2
  // from the first tick.
  panel.GetPosTimer();
  EXPECT_EQ(panel.edtCoords->text(), QStringLiteral("640, 480"));
  EXPECT_EQ(panel.edtTitleWindow->text(), QStringLiteral("Chế độ chiếm chuột"));
  QTest::mouseClick(panel.Button2, Qt::LeftButton);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][model::lvClass], "Edit|2");
  EXPECT_EQ(lines[0][model::lvTitle], "Chế độ chiếm chuột");
  EXPECT_EQ(lines[0][model::lvX], "640");
}

// The captured control belongs to the captured window: a title typed by hand
// names another window, and its line gets no control of the first one.
TEST_F(PanelCaptureTest, TheClassIsShownAndDroppedWhenTheWindowIsTypedByHand) {
  // With no class captured the label reads "(cả cửa sổ)".
  EXPECT_EQ(panel.lblClass->text(), QStringLiteral("(cả cửa sổ)"));
  desk.setCursor({15, 65});
  panel.GetPosTimer();
  EXPECT_EQ(panel.lblClass->text(), QStringLiteral("Edit|2"));
  // Set by a capture (screen mode): kept.
  panel.chkIsScreenPos->setChecked(true);
  panel.GetPosTimer();
  EXPECT_EQ(panel.lblClass->text(), QStringLiteral("Edit|2"));
  panel.chkIsScreenPos->setChecked(false);
  panel.edtTitleWindow->clear();
  // Typing a title by hand drops the class, unlike the screen-mode capture above.
  QTest::keyClicks(panel.edtTitleWindow, QStringLiteral("Other window"));
  EXPECT_EQ(panel.lblClass->text(), QStringLiteral("(cả cửa sổ)"));
  panel.edtCoords->setText(QStringLiteral("5, 5"));
  QTest::mouseClick(panel.Button2, Qt::LeftButton);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][model::lvTitle], "Other window");
  EXPECT_EQ(lines[0][model::lvClass], "");
  // The next capture brings a class again.
  desk.setCursor({15, 95});
  panel.GetPosTimer();
  EXPECT_EQ(panel.lblClass->text(), QStringLiteral("Edit|3"));
}

TEST_F(PanelCaptureTest, HeldButtonCapturesUntilReleasedWithTheCrossCursor) {
  desk.setCursor({15, 65});
  // Pressing starts the timer, sets a cross override cursor and clears the button icon; qWaitFor
  // lets ticks run for up to 2 s.
  QTest::mousePress(panel.btnGetPos, Qt::LeftButton);
  EXPECT_TRUE(panel.GetPos->isActive());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
  EXPECT_TRUE(panel.btnGetPos->icon().isNull());
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel.edtCoords->text() == QStringLiteral("5, 5"); }, 2000));
  desk.setCursor({20, 95});
  // 20, 95 measured from the third Edit's 10, 90 gives 10, 5.
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel.edtCoords->text() == QStringLiteral("10, 5"); }, 2000));
  EXPECT_EQ(panel.CapturedClass(), QStringLiteral("Edit|3"));
  // Release stops the timer, removes the override cursor and brings the icon back.
  QTest::mouseRelease(panel.btnGetPos, Qt::LeftButton);
  EXPECT_FALSE(panel.GetPos->isActive());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(panel.btnGetPos->icon().isNull());
}

// The panel goes (its window closes) while the button is still held.
TEST(PanelCaptureEnd, APanelGoneMidHoldGivesThePointerBack) {
  FakeDesktop desk;
  auto panel = std::make_unique<ClickSendPanel>(desk);
  QTest::mousePress(panel->btnGetPos, Qt::LeftButton);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  // Destroying the panel mid-hold must remove the override cursor, or the application would keep
  // the cross cursor.
  panel.reset();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(PanelCaptureTest, CaptureOnceTakesExactlyOneTick) {
  desk.setCursor({15, 65});
  panel.captureOnce();
  // Starts the timer, which stops itself after its first tick.
  EXPECT_TRUE(panel.GetPos->isActive());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.GetPos->isActive(); }, 2000));
  EXPECT_EQ(panel.edtCoords->text(), QStringLiteral("5, 5"));
  desk.setCursor({20, 95});
  // 250 ms is more than two 100 ms intervals, so any further tick would have shown 10, 5.
  QTest::qWait(250);
  EXPECT_EQ(panel.edtCoords->text(), QStringLiteral("5, 5"));
}

TEST_F(ClickSendPanelTest, KeyboardButtonComposesIntoTheKeysField) {
  TForm_OSK osk;
  panel.setKeyboard(&osk);
  panel.edtKeyBoard->setText(QStringLiteral("abc"));
  // A zero-delay timer fires only when an event loop runs, so these steps act while the click
  // below has the keyboard open.
  QTimer::singleShot(0, &osk, [&] {
    EXPECT_EQ(osk.sEdit1->text(), QStringLiteral("abc"));
    osk.keyButton(QStringLiteral("Button60"))->click();  // CTRL
    // Accepting writes "abc" plus the "^" for CTRL back to the keys field.
    osk.sButton2->click();
  });
  QTest::mouseClick(panel.btnOpenOSK, Qt::LeftButton);
  EXPECT_EQ(panel.edtKeyBoard->text(), QStringLiteral("abc^"));
  // Non-empty keys disable the coordinates, as when typed.
  EXPECT_FALSE(panel.edtCoords->isEnabled());
}

}  // namespace
}  // namespace quenvale::ui
