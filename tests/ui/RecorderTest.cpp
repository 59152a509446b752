#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "UiFixture.h"
#include "ui/tools/Form_Recorder.h"
#include "ui/assembly/Assembly.h"

namespace quenvale::ui::testing {
namespace {

using platform::MouseButton;
using platform::Point;

class RecorderTest : public UiFixture {
 protected:
  TForm_Record* recorder = nullptr;

  void SetUp() override {
    UiFixture::SetUp();
    recorder = InstallRecorder(*form, *services);
    form->show();
  }

  // Opens the recorder as the window would, but without its modal loop.
  void open() {
    recorder->show();
    ASSERT_TRUE(waitFor([&] { return recorder->isVisible(); }));
  }
  // A press the backend reports, then what the window makes of it.
  void press(MouseButton button, Point at) {
    desk.clickMouse(button, at);
    QCoreApplication::processEvents();
  }
  std::vector<std::vector<std::string>> lines(int tab) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : form->LV(tab)->scriptModel()->lines()) {
      std::vector<std::string> row{std::string(l.caption())};
      for (int c = 0; c < model::kColumnCount; ++c) row.emplace_back(l.columnOrEmpty(c));
      out.push_back(row);
    }
    return out;
  }
  static std::vector<std::string> Click(const char* caption, int x, int y, const char* button, const char* wait) {
    return {caption, "", std::to_string(x), std::to_string(y), button, wait, "Chế độ chiếm chuột", "", "", "Click", ""};
  }
};

TEST_F(RecorderTest, RecordsLeftAndRightPressesWithTheirWaits) {
  open();
  EXPECT_EQ(recorder->windowTitle(), QStringLiteral("Ghi lại hành động chuột"));
  EXPECT_EQ(recorder->chay->text(), QStringLiteral("Bắt đầu"));
  EXPECT_EQ(recorder->ketthuc->text(), QStringLiteral("Kết thúc"));
  EXPECT_EQ(recorder->Label1->text(), QStringLiteral("Đã ghi: "));
  EXPECT_EQ(recorder->Label3->text(), QStringLiteral("0 vị trí"));
  EXPECT_FALSE(form->isVisible());  // the main window steps aside
  EXPECT_EQ(recorder->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_TRUE(recorder->chay->isEnabled());
  EXPECT_FALSE(recorder->ketthuc->isEnabled());

  desk.setTickCount(1000);
  recorder->chay->click();
  ASSERT_TRUE(recorder->recording());
  EXPECT_TRUE(desk.mouseHookRunning());
  EXPECT_TRUE(recorder->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(recorder->chay->isEnabled());
  EXPECT_TRUE(recorder->ketthuc->isEnabled());
  ASSERT_FALSE(recorder->frameGeometry().contains(100, 200));

  desk.setTickCount(2500);
  press(MouseButton::Left, {100, 200});
  desk.setTickCount(2600);
  press(MouseButton::Middle, {500, 500});  // the middle button adds nothing
  desk.setTickCount(2750);
  press(MouseButton::Right, {300, 400});
  EXPECT_EQ(recorder->Label3->text(), QStringLiteral("2 vị trí"));
  EXPECT_TRUE(doc(0).modified());

  recorder->ketthuc->click();
  EXPECT_FALSE(recorder->recording());
  EXPECT_FALSE(desk.mouseHookRunning());
  EXPECT_FALSE(recorder->isVisible());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(recorder->windowFlags() & Qt::WindowStaysOnTopHint);
  // Nothing is taken back on Stop: the press on the button itself was never recorded.
  EXPECT_EQ(lines(0), (std::vector<std::vector<std::string>>{Click("1", 100, 200, "Chuột Trái", "1500"),
                                                             Click("2", 300, 400, "Chuột Phải", "250")}));
  EXPECT_EQ(recorder->recordedCount(), 2);
  EXPECT_EQ(recorder->Label3->text(), QStringLiteral("2 vị trí"));
}

TEST_F(RecorderTest, IgnoresPressesOnItsOwnWindowAndASecondStart) {
  fill(2);
  open();
  desk.setTickCount(0xFFFFFF00u);
  recorder->chay->click();
  const QRect own = recorder->frameGeometry();
  press(MouseButton::Left, {own.left() + 5, own.top() + 5});
  press(MouseButton::Right, {own.right(), own.bottom()});
  EXPECT_EQ(recorder->recordedCount(), 0);
  // "Bắt đầu" while recording changes nothing (clicked from the keyboard, say).
  recorder->chayClick();
  desk.setTickCount(0x100);  // the tick count wrapped
  press(MouseButton::Left, {own.right() + 1, own.bottom() + 1});
  recorder->ketthucClick();  // from the keyboard: no line is deleted
  ASSERT_EQ(doc().model()->lineCount(), 3);
  EXPECT_EQ(lines(0)[2], Click("3", own.right() + 1, own.bottom() + 1, "Chuột Trái", "512"));
  EXPECT_EQ(recorder->Label3->text(), QStringLiteral("1 vị trí"));
}

// The hook hands a press over on its own thread, so the window may hear of
// its own stop press only once "Kết thúc" (or the close box) has closed it.
// Such a press is still the recorder's own; one elsewhere that the hook saw
// before the stop still counts.
TEST_F(RecorderTest, ItsOwnPressHandedOverAfterItClosedIsNotRecorded) {
  for (const char* how : {"Kết thúc", "close box"}) {
    SCOPED_TRACE(how);
    doc().model()->clearLines();
    open();
    recorder->chay->click();
    const QPoint stop = recorder->ketthuc->mapToGlobal(recorder->ketthuc->rect().center());
    const QRect own = recorder->frameGeometry();
    // Seen by the hook: the window has not heard of them yet.
    desk.clickMouse(MouseButton::Left, {700, 500});
    desk.clickMouse(MouseButton::Left, {stop.x(), stop.y()});
    desk.clickMouse(MouseButton::Right, {own.right(), own.top()});
    if (std::string(how) == "close box") {
      recorder->close();
    } else {
      recorder->ketthucClick();
    }
    ASSERT_FALSE(recorder->isVisible());
    QCoreApplication::processEvents();
    ASSERT_EQ(doc().model()->lineCount(), 1);
    EXPECT_EQ(lines(0)[0][2], "700");
    EXPECT_EQ(recorder->recordedCount(), 1);
  }
}

TEST_F(RecorderTest, LinesGoToTheTabActiveAtTheStart) {
  form->NewScriptTab(QStringLiteral("Kịch bản "));
  form->setActiveTab(0);
  open();
  recorder->chay->click();
  press(MouseButton::Left, {500, 500});
  form->setActiveTab(1);  // the user switched tabs somehow
  press(MouseButton::Right, {600, 600});
  recorder->ketthuc->click();
  EXPECT_EQ(form->activeTab(), 1);
  EXPECT_EQ(lines(0).size(), 2u);
  EXPECT_EQ(lines(1).size(), 0u);
  EXPECT_TRUE(doc(0).modified());
  EXPECT_FALSE(doc(1).modified());

  // The next recording starts with the count at zero and goes to the tab active then.
  open();
  desk.setTickCount(5000);
  recorder->chay->click();
  EXPECT_EQ(recorder->Label3->text(), QStringLiteral("0 vị trí"));
  desk.setTickCount(5300);
  press(MouseButton::Left, {500, 500});
  recorder->ketthuc->click();
  EXPECT_EQ(lines(1), (std::vector<std::vector<std::string>>{Click("1", 500, 500, "Chuột Trái", "300")}));
}

TEST_F(RecorderTest, ClosingTheWindowEndsTheRecording) {
  open();
  recorder->chay->click();
  press(MouseButton::Left, {500, 500});
  recorder->close();  // the close box
  EXPECT_FALSE(recorder->recording());
  EXPECT_FALSE(desk.mouseHookRunning());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(recorder->chay->isEnabled());
  EXPECT_FALSE(recorder->ketthuc->isEnabled());
  press(MouseButton::Left, {600, 600});
  EXPECT_EQ(doc().model()->lineCount(), 1);
}

TEST_F(RecorderTest, AFailedStartLeavesTheRecorderIdle) {
  struct Case {
    bool available, startable;
    const char* message;
  };
  for (const Case& c : {Case{false, true, "Error Load Library"}, Case{true, false, "No Hook availible"}}) {
    SCOPED_TRACE(c.message);
    prompts.shown.clear();
    desk.setMouseHookSupport(c.available, c.startable);
    open();
    recorder->chay->click();
    ASSERT_EQ(prompts.count(QStringLiteral("inform")), 1);
    EXPECT_EQ(prompts.shown[0].text, QString::fromUtf8(c.message));
    EXPECT_FALSE(recorder->recording());
    EXPECT_FALSE(desk.mouseHookRunning());
    EXPECT_TRUE(recorder->chay->isEnabled());
    EXPECT_FALSE(recorder->ketthuc->isEnabled());
    press(MouseButton::Left, {500, 500});
    EXPECT_EQ(doc().model()->lineCount(), 0);
    recorder->close();
  }
  // Once the hook can be had, the same window records.
  desk.setMouseHookSupport(true, true);
  open();
  recorder->chay->click();
  EXPECT_TRUE(recorder->recording());
  recorder->ketthuc->click();
}

TEST_F(RecorderTest, OpensModallyFromTheToolButtonAndCtrlR) {
  for (const char* how : {"button", "menu"}) {
    SCOPED_TRACE(how);
    bool seen = false;
    QTimer::singleShot(0, recorder, [&] {
      seen = recorder->isVisible() && recorder->isModal() && !form->isVisible();
      recorder->close();
    });
    if (std::string(how) == "button") {
      form->btnRecord->click();
    } else {
      ASSERT_EQ(form->mniRecorder->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
      form->mniRecorder->trigger();
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(form->isVisible());
  }
}

}  // namespace
}  // namespace quenvale::ui::testing
