// The recorder and the program manager on a real display with the X11
// backend: real presses, real windows of another client.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "DisplayTestSupport.h"
#include "ScriptedPrompts.h"
#include "platform/LocalServices.h"
#include "platform/x11/X11Backend.h"
#include "ui/AppServices.h"
#include "ui/main/Form_Main.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptView.h"
#include "ui/tools/Form_ManagerWindows.h"
#include "ui/tools/Form_Recorder.h"
#include "ui/assembly/Assembly.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quenvale::ui::testing {
namespace {

// Records every press with its button and screen point.
class ButtonRecorder : public QWidget {
 public:
  using QWidget::QWidget;
  struct Press {
    Qt::MouseButton button;
    QPoint at;
  };
  std::vector<Press> presses;
  std::string dump() const {
    std::string out;
    for (const Press& p : presses) {
      out += std::to_string(p.button) + "@" + std::to_string(p.at.x()) + "," + std::to_string(p.at.y()) + " ";
    }
    return out;
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    presses.push_back({event->button(), event->globalPosition().toPoint()});
  }
};

// The program on the display, on a configuration folder of its own.
class ToolsOnDisplay : public ::testing::Test, protected DisplayServices {};

// A window of another X client, with a title.
class OtherClientWindow {
 public:
  explicit OtherClientWindow(const std::string& title) : d_(XOpenDisplay(nullptr)) {
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 700, 500, 200, 120, 0, 0, 0xFFFFFF);
    XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XStoreName(d_, w_, title.c_str());
    XMapWindow(d_, w_);
    XSync(d_, False);
  }
  ~OtherClientWindow() {
    XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }
  bool mapped() {
    XWindowAttributes a;
    return XGetWindowAttributes(d_, w_, &a) && a.map_state == IsViewable;
  }
  // A title property as this client reads it.
  std::string property(const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d_, w_, XInternAtom(d_, name, False), 0, 1024, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    std::string text = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
    if (data) XFree(data);
    return text;
  }

 private:
  Display* d_;
  Window w_ = 0;
};

TEST_F(ToolsOnDisplay, RecordedPressesPlayBackIntoTheSameWindow) {
  ButtonRecorder target;
  ASSERT_TRUE(ShowTestWindow(target, QStringLiteral("Quenvale record target"), QRect(820, 80, 320, 240)));

  TMain_Form form(services);
  form.setOptions(MainOptions{.minimize = [] { return false; }});
  form.move(0, 420);  // clear of the target: played-back clicks must land there only
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TForm_Record* recorder = InstallRecorder(form, services);
  recorder->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(recorder));
  ASSERT_TRUE(WaitFor([&] { return !form.isVisible(); }, 3000));

  recorder->chay->click();
  ASSERT_TRUE(recorder->recording());
  auto& mouse = backend->automation();
  const QPoint points[3] = {target.mapToGlobal(QPoint(30, 40)), target.mapToGlobal(QPoint(150, 100)),
                            target.mapToGlobal(QPoint(290, 200))};
  mouse.AU3_MouseClick("left", points[0].x(), points[0].y(), 1, 0);
  mouse.AU3_MouseClick("right", points[1].x(), points[1].y(), 1, 0);
  mouse.AU3_MouseClick("left", points[2].x(), points[2].y(), 1, 0);
  ASSERT_TRUE(WaitFor([&] { return recorder->recordedCount() == 3; }, 5000)) << recorder->recordedCount();
  ASSERT_TRUE(WaitFor([&] { return target.presses.size() == 3; }, 5000));
  // A real press on "Kết thúc" ends the recording and is not recorded.
  const QPoint stop = recorder->ketthuc->mapToGlobal(recorder->ketthuc->rect().center());
  mouse.AU3_MouseClick("left", stop.x(), stop.y(), 1, 0);
  ASSERT_TRUE(WaitFor([&] { return !recorder->isVisible() && form.isVisible(); }, 5000));
  EXPECT_FALSE(recorder->recording());
  EXPECT_EQ(recorder->recordedCount(), 3);

  const auto& lines = form.activeDocument()->model()->lines();
  ASSERT_EQ(lines.size(), 3u);
  const char* buttons[3] = {"Chuột Trái", "Chuột Phải", "Chuột Trái"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].column(model::lvX), std::to_string(points[i].x()));
    EXPECT_EQ(lines[i].column(model::lvY), std::to_string(points[i].y()));
    EXPECT_EQ(lines[i].column(model::lvButton), buttons[i]);
    EXPECT_EQ(lines[i].column(model::lvTitle), "Chế độ chiếm chuột");
  }
  EXPECT_TRUE(form.activeDocument()->modified());

  // Played back, the same presses arrive at the same points.
  ASSERT_FALSE(form.frameGeometry().intersects(target.frameGeometry()));
  target.presses.clear();
  form.btnPlayClick();
  ASSERT_TRUE(WaitFor([&] { return target.presses.size() >= 3 && !form.runActive(); }, 10000))
      << target.presses.size();
  ASSERT_EQ(target.presses.size(), 3u) << target.dump();
  const Qt::MouseButton expected[3] = {Qt::LeftButton, Qt::RightButton, Qt::LeftButton};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(target.presses[i].at, points[i]) << i << ": " << target.dump();
    EXPECT_EQ(target.presses[i].button, expected[i]) << i << ": " << target.dump();
  }
}

TEST_F(ToolsOnDisplay, HidesShowsAndRenamesAnotherProgramsWindow) {
  const std::string title = "Quenvale cửa sổ ẩn";
  OtherClientWindow other(title);
  ASSERT_TRUE(WaitFor([&] { return other.mapped(); }, 3000));
  auto manager = std::make_unique<TForm_ManagerWindow>(services);
  auto pick = [](QListWidget* list, const std::string& text) {
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    if (found.size() == 1) list->setCurrentItem(found[0]);
    return found.size() == 1;
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        manager->Refresh();
        return pick(manager->sListBox1, title);
      },
      3000));
  manager->sButton1->click();
  EXPECT_TRUE(WaitFor([&] { return !other.mapped(); }, 3000));

  // A new run lists it as hidden and shows it again.
  manager = std::make_unique<TForm_ManagerWindow>(services);
  ASSERT_TRUE(pick(manager->sListBox2, title));
  manager->sButton2->click();
  EXPECT_TRUE(WaitFor([&] { return other.mapped(); }, 3000));
  EXPECT_EQ(manager->sListBox2->count(), 0);

  // Renamed in place: the other client reads the new title.
  ASSERT_TRUE(WaitFor(
      [&] {
        manager->Refresh();
        return pick(manager->sListBox3, title);
      },
      3000));
  emit manager->sListBox3->itemDoubleClicked(manager->sListBox3->currentItem());
  manager->sEdit1->setText(QStringLiteral("Quenvale đã đổi tên"));
  QTest::keyClick(manager->sEdit1, Qt::Key_Return);
  EXPECT_TRUE(WaitFor([&] { return other.property("_NET_WM_NAME") == "Quenvale đã đổi tên"; }, 3000));
  EXPECT_EQ(other.property("WM_NAME"), "Quenvale đã đổi tên");
}

}  // namespace
}  // namespace quenvale::ui::testing
