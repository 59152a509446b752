// The click-and-send panel and the global hot keys on a real display: a
// capture made over a window of this test plays back onto the same pixel,
// and the capture, play and stop keys act while the test's window has the
// focus.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>
#include <thread>
#include <vector>

#include "DisplayTestSupport.h"
#include "ScriptedPrompts.h"
#include "platform/LocalServices.h"
#include "platform/x11/X11Backend.h"
#include "ui/AppServices.h"
#include "ui/main/ClickSendPanel.h"
#include "ui/main/Form_Main.h"
#include "ui/main/ScriptTabs.h"
#include "ui/HotKeyManager.h"
#include "ui/assembly/Assembly.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptView.h"
#include "ui/main/Form_Repeats.h"
#include "ui/tools/Form_Settings.h"
#include "ui/tools/HotKeyEdit.h"

namespace quenvale::ui::testing {
namespace {

// A window of this test with three child windows of one class side by side.
class TargetWindow final : public PressRecorder {
 public:
  // A Latin-1 title, used both for the Qt window and for the backend's lookups by title.
  static constexpr const char* kTitle = "Quenvale capture target";

  TargetWindow() {
    setWindowTitle(QString::fromLatin1(kTitle));
    setGeometry(700, 80, 400, 300);
    // Three children at x 20, 140 and 260, each 100 × 80 and all of the same widget class.
    for (int i = 0; i < 3; ++i) {
      auto* child = new PressRecorder(this);
      child->setGeometry(20 + i * 120, 40, 100, 80);
      // Each child gets a native window, so the desktop sees three child windows that a capture
      // can tell apart; the second yields the class suffix "|2".
      child->setAttribute(Qt::WA_NativeWindow);
      children[i] = child;
    }
  }
  PressRecorder* children[3] = {};
  // Counts presses on the window and on all three children, so a click that lands anywhere in the
  // target shows up.
  int pressCount() const {
    int n = static_cast<int>(presses.size());
    for (const PressRecorder* c : children) n += static_cast<int>(c->presses.size());
    return n;
  }
};

class PanelHotKeys : public ::testing::Test {
 protected:
  // Order matters: the target is on screen before the backend opens, the services refer to the
  // backend, and the settings and keyboard installs take the wiring that the panel install
  // returns.
  void SetUp() override {
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    backend = platform::x11::X11Backend::Open();
    services = std::make_unique<AppServices>(AppServices{backend->automation(), backend->desktop(),
                                                         backend->hotKeys(), backend->mouseHook(), clock, files,
                                                         backend->shell(), prompts, dir.path().toStdString()});
    form = std::make_unique<TMain_Form>(*services);
    wiring = InstallClickSendPanel(*form, *services);
    InstallSettingsDialog(*form, *services, wiring);
    InstallKeyboard(*form, wiring);
    wiring.settings->CheckBox1->setChecked(false);  // keep the window in sight
    form->move(0, 420);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    // Any run still going is stopped before the form is destroyed, and the form goes before the
    // backend its services point into.
    if (form) form->btnStopClick();
    form.reset();
    backend.reset();
  }

  // Types keys into whatever has the focus, as the user would, from a thread
  // of its own so that this thread keeps serving its windows.
  void typeKeys(const std::string& keys) {
    std::thread([&] { backend->automation().AU3_Send(keys, 0); }).join();
  }
  void focusTarget() {
    // Activates by title through the backend, then waits until Qt sees the target as the active
    // window.
    std::thread([&] { backend->automation().AU3_WinActivate(TargetWindow::kTitle, ""); }).join();
    ASSERT_TRUE(WaitFor([&] { return target.isActiveWindow(); }, 3000));
  }
  // One line that waits long before its click.
  void longScript() {
    model::Columns c{};
    c[model::lvX] = "5";
    c[model::lvY] = "5";
    c[model::lvButton] = "Chuột Trái";
    // A 20 s delay before the click at (5, 5) gives the stop tests time to act while the run
    // waits.
    c[model::lvDelay] = "20000";
    c[model::lvTitle] = TargetWindow::kTitle;
    c[model::lvFilter] = "Click";
    form->activeScript().appendLine(c);
  }
  // Both running() and stopped() check the run flag and the stop button together, so a state where
  // the two disagree counts as neither.
  bool running() const { return form->runActive() && form->btnStop->isEnabled(); }
  bool stopped() const { return !form->runActive() && !form->btnStop->isEnabled(); }

  TargetWindow target;
  std::unique_ptr<platform::x11::X11Backend> backend;
  platform::SteadyClock clock;
  platform::PosixFileSystem files;
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  std::unique_ptr<AppServices> services;
  std::unique_ptr<TMain_Form> form;
  PanelWiring wiring;
};

TEST_F(PanelHotKeys, CapturedPointsPlayBackOntoTheSamePixel) {
  struct Case {
    const char* what;
    QWidget* over;
    QPoint at;
    bool screenMode;
    const char* classSuffix;  // of the captured class, empty for none
  };
  // Only the screen-mode case has a null suffix, and only the window-mode branch reads it.
  const Case cases[] = {
      {"second child", target.children[1], QPoint(37, 21), false, "|2"},
      {"the window itself", &target, QPoint(300, 250), false, ""},
      {"screen mode", target.children[2], QPoint(11, 70), true, nullptr},
  };
  ClickSendPanel& panel = *wiring.panel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->activeDocument()->model()->clearLines();
    const QPoint screen = c.over->mapToGlobal(c.at);
    QCursor::setPos(screen);
    // The capture reads the cursor, so it must really be at the point first.
    ASSERT_TRUE(WaitFor([&] { return QCursor::pos() == screen; }, 2000));
    panel.chkIsScreenPos->setChecked(c.screenMode);
    // One direct call stands for a single tick of the capture timer.
    panel.GetPosTimer();
    if (c.screenMode) {
      EXPECT_EQ(panel.edtTitleWindow->text(), QStringLiteral("Chế độ chiếm chuột"));
      // Screen mode records the absolute point and a fixed title in place of a window's title.
      EXPECT_EQ(panel.edtCoords->text(), QStringLiteral("%1, %2").arg(screen.x()).arg(screen.y()));
    } else {
      EXPECT_EQ(panel.edtTitleWindow->text(), QString::fromLatin1(TargetWindow::kTitle));
      const QString cls = panel.CapturedClass();
      // An empty suffix means the point is on the window itself, which has no child class.
      if (*c.classSuffix) {
        EXPECT_TRUE(cls.endsWith(QLatin1String(c.classSuffix))) << cls.toStdString();
        EXPECT_TRUE(form->statusPanel(2)->text().endsWith(QLatin1String(c.classSuffix)));
      } else {
        EXPECT_TRUE(cls.isEmpty()) << cls.toStdString();
      }
      EXPECT_TRUE(form->statusPanel(1)->text().startsWith(QStringLiteral("pHandle: ")));
    }
    // A delay of 0 makes the click play at once; Button2 then adds the captured line.
    panel.edtDelay->setText(QStringLiteral("0"));
    panel.Button2->click();
    ASSERT_EQ(form->activeDocument()->model()->lineCount(), 1);

    // Away from the point, so that only the played click can put it back there.
    QCursor::setPos(10, 10);
    // Presses are counted on the exact widget, so the new press can be checked there.
    const auto before = static_cast<const PressRecorder*>(c.over)->presses.size();
    const int allBefore = target.pressCount();
    form->btnPlayClick();
    ASSERT_TRUE(WaitFor([&] { return target.pressCount() > allBefore && stopped(); }, 10000))
        << form->statusPanel(0)->text().toStdString();
    const auto& presses = static_cast<const PressRecorder*>(c.over)->presses;
    ASSERT_EQ(presses.size(), before + 1);
    // The played press lands on the captured pixel, in that widget's own coordinates.
    EXPECT_EQ(presses.back(), c.at);
  }
}

TEST_F(PanelHotKeys, CaptureKeyTakesOnePointWithNoButtonHeld) {
  focusTarget();
  const QPoint screen = target.children[1]->mapToGlobal(QPoint(50, 30));
  QCursor::setPos(screen);
  ASSERT_TRUE(WaitFor([&] { return QCursor::pos() == screen; }, 2000));
  // F4 is the capture key, and it acts while the target, not the form, has the focus.
  typeKeys("{F4}");
  ASSERT_TRUE(WaitFor([&] { return !wiring.panel->edtCoords->text().isEmpty(); }, 3000));
  // The point is relative to the child under the cursor, (50, 30).
  EXPECT_EQ(wiring.panel->edtCoords->text(), QStringLiteral("50, 30"));
  EXPECT_TRUE(wiring.panel->CapturedClass().endsWith(QLatin1String("|2")));
  // The capture holds no mouse button down.
  EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
  // Exactly one tick: moving on changes nothing.
  EXPECT_TRUE(WaitFor([&] { return !wiring.panel->GetPos->isActive(); }, 1000));
  QCursor::setPos(target.children[0]->mapToGlobal(QPoint(5, 5)));
  QTest::qWait(300);
  EXPECT_EQ(wiring.panel->edtCoords->text(), QStringLiteral("50, 30"));
}

TEST_F(PanelHotKeys, PlayAndStopKeysActWhileAnotherWindowHasTheFocus) {
  // Stopped in the wait before a line, then in the middle of a long line.
  for (const bool longLine : {false, true}) {
    SCOPED_TRACE(longLine ? "long line" : "long wait");
    form->activeDocument()->model()->clearLines();
    if (longLine) {
      model::Columns c{};
      c[model::lvKeyBoard] = "WAIT WINDOW";
      c[model::lvX] = "No such window anywhere";
      c[model::lvY] = "20000";
      c[model::lvDelay] = "0";
      c[model::lvFilter] = "Window";
      form->activeScript().appendLine(c);
    } else {
      longScript();
    }
    focusTarget();
    typeKeys("{F5}");
    ASSERT_TRUE(WaitFor([&] { return running(); }, 3000));
    // Gives the run time to reach its wait before the stop key comes.
    QTest::qWait(200);
    typeKeys("{F6}");
    EXPECT_TRUE(WaitFor([&] { return stopped(); }, 3000));
  }
  // Neither run got as far as a click.
  EXPECT_EQ(target.pressCount(), 0);
}

TEST_F(PanelHotKeys, StopKeyChangedAndSavedMovesToTheNewKey) {
  bool saved = false;
  // The settings dialog is modal, so its steps are queued to run inside its loop once the button
  // below opens it.
  QTimer::singleShot(0, wiring.settings, [&] {
    QTest::keyClick(wiring.settings->HotKey3, Qt::Key_F8);
    wiring.settings->Button2->click();
    // saved holds only if Button2 closed the dialog; otherwise the dialog is rejected so the test
    // can go on.
    saved = !wiring.settings->isVisible();
    if (wiring.settings->isVisible()) wiring.settings->reject();
  });
  form->btnSetting->click();
  ASSERT_TRUE(saved);
  // The new key is stored as the text "F8" in the config folder.
  EXPECT_EQ(config::StoredHotKeyText(services->configDir, config::kStopHotKey), "F8");

  longScript();
  focusTarget();
  typeKeys("{F5}");
  ASSERT_TRUE(WaitFor([&] { return running(); }, 3000));
  typeKeys("{F6}");
  // After half a second the old stop key F6 has not stopped the run.
  QTest::qWait(500);
  EXPECT_TRUE(running());
  typeKeys("{F8}");
  EXPECT_TRUE(WaitFor([&] { return stopped(); }, 3000));
  EXPECT_EQ(target.pressCount(), 0);
}

// Keys pressed in a box of "Cài đặt" reach the box: the hot keys are let go
// while the dialog is open, and are back once it closes.
TEST_F(PanelHotKeys, PlayKeyPressedInAHotKeyBoxPlaysNothing) {
  longScript();
  // Starts as true, so leaving early because the dialog never got the focus counts as a failure.
  bool played = true;
  QString boxValue;
  QTimer::singleShot(0, wiring.settings, [&] {
    TForm_Setting& dialog = *wiring.settings;
    dialog.activateWindow();
    if (!WaitFor([&] { return dialog.isActiveWindow(); }, 3000)) {
      dialog.reject();
      return;
    }
    dialog.HotKey3->setFocus();
    // F5 typed into the hot-key box must not start a run while the dialog is open.
    typeKeys("{F5}");
    QTest::qWait(500);
    played = form->runActive();
    typeKeys("{F7}");
    // The typed key lands in the box as its shortcut.
    WaitFor([&] { return dialog.HotKey3->shortCut() == config::TextToShortCut("F7"); }, 2000);
    boxValue = QString::fromStdString(config::ShortCutToText(dialog.HotKey3->shortCut()));
    dialog.reject();
  });
  form->btnSetting->click();
  EXPECT_FALSE(played);
  EXPECT_EQ(boxValue, QStringLiteral("F7"));

  // Once the dialog has closed, F5 plays again.
  focusTarget();
  typeKeys("{F5}");
  EXPECT_TRUE(WaitFor([&] { return running(); }, 3000));
}

// A run that holds Ctrl down and is stopped in its next wait lets go of it.
TEST_F(PanelHotKeys, StopReleasesAKeyTheRunHeldDown) {
  model::Columns hold{};
  // A send line in screen mode that only presses Ctrl down, followed by the long waiting line.
  hold[model::lvKeyBoard] = "{CTRLDOWN}";
  hold[model::lvButton] = "Bàn phím";
  hold[model::lvDelay] = "0";
  hold[model::lvTitle] = "Chế độ chiếm chuột";
  hold[model::lvFilter] = "Send";
  form->activeScript().appendLine(hold);
  longScript();
  focusTarget();
  const auto ctrlDown = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };
  ASSERT_FALSE(ctrlDown());
  form->btnPlayClick();
  // Ctrl is seen down once the first line has run and the second is waiting.
  ASSERT_TRUE(WaitFor(ctrlDown, 3000));
  ASSERT_TRUE(running());
  form->btnStopClick();
  // Stopping lets Ctrl go.
  EXPECT_TRUE(WaitFor([&] { return !ctrlDown(); }, 3000));
  EXPECT_TRUE(WaitFor([&] { return stopped(); }, 3000));
  EXPECT_EQ(target.pressCount(), 0);
}

// A real drag of selected lines through the list (the platform's drag).
TEST_F(PanelHotKeys, DraggingLinesThroughTheListMovesThemAndMarksTheTab) {
  std::vector<model::ScriptLine> lines;
  for (int i = 1; i <= 4; ++i) {
    model::Columns c{};
    c[model::lvKeyBoard] = "k" + std::to_string(i);
    c[model::lvDelay] = "0";
    c[model::lvFilter] = "Click";
    lines.emplace_back(std::to_string(i), c);
  }
  ScriptModel* model = form->activeDocument()->model();
  // Loaded so that the tab is not marked, as the assert checks.
  model->loadLines(std::move(lines), true);
  ASSERT_FALSE(form->tabs().document(0)->modified());
  ScriptView* view = form->activeDocument()->view();
  view->selectRows({0});
  form->activateWindow();
  QWindow* window = form->windowHandle();
  const auto at = [&](int row) {
    // The centre of a row's column 2 cell in form coordinates, because the mouse calls on the
    // QWindow take window coordinates.
    return view->viewport()->mapTo(form.get(), view->visualRect(model->index(row, 2)).center());
  };
  bool dropped = false;
  // Once the drag starts, the platform's drag runs its own loop, so the moves and the release over
  // row 3 must come from this timer.
  QTimer::singleShot(300, form.get(), [&] {
    QTest::mouseMove(window, at(3));
    QTest::qWait(100);
    // A second small move over row 3 updates the drop position before the release.
    QTest::mouseMove(window, at(3) + QPoint(1, 0));
    QTest::qWait(100);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(3));
    dropped = true;
  });
  QTest::mousePress(window, Qt::LeftButton, {}, at(0));
  QTest::mouseMove(window, at(0) + QPoint(0, 5));
  // Moving 30 pixels with the button down starts the drag.
  QTest::mouseMove(window, at(0) + QPoint(0, 30));
  ASSERT_TRUE(WaitFor([&] { return dropped; }, 5000));
  std::vector<std::string> keys;
  for (const auto& line : model->lines()) keys.emplace_back(line.columnOrEmpty(model::lvKeyBoard));
  // Row 0 dropped on row 3 lands before k4, so k1 ends at index 2.
  EXPECT_EQ(keys, (std::vector<std::string>{"k2", "k3", "k1", "k4"}));
  // The move marks the first tab as modified.
  EXPECT_TRUE(form->tabs().document(0)->modified());
}

}  // namespace
}  // namespace quenvale::ui::testing
