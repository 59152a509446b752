// Opens a script file in the main window and plays it with the real X11
// backend against a window this test makes; the clicks must arrive there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QToolButton>
#include <memory>
#include <vector>

#include "DisplayTestSupport.h"
#include "ScriptedPrompts.h"
#include "model/ScriptFile.h"
#include "platform/LocalServices.h"
#include "platform/x11/X11Backend.h"
#include "ui/AppServices.h"
#include "ui/main/Form_Main.h"
#include "ui/main/ScriptModel.h"

namespace quenvale::ui::testing {
namespace {

// Builds a left-click line with no delay and caption n; the title chooses the mode: a window title
// makes `at` relative to that window, while "Chế độ chiếm chuột" makes it a screen point.
model::ScriptLine ClickLine(int n, const std::string& title, QPoint at) {
  model::Columns c{};
  c[model::lvX] = std::to_string(at.x());
  c[model::lvY] = std::to_string(at.y());
  c[model::lvButton] = "Chuột Trái";
  c[model::lvDelay] = "0";
  c[model::lvTitle] = title;
  c[model::lvFilter] = "Click";
  return model::ScriptLine(std::to_string(n), c);
}

TEST(EndToEnd, AnOpenedScriptPlaysItsClicksIntoATestWindow) {
  const QString title = QStringLiteral("Quenvale click target");
  PressRecorder target;
  ASSERT_TRUE(ShowTestWindow(target, title, QRect(820, 80, 320, 240)));
  DisplayApp app;
  ASSERT_TRUE(app.show());
  TMain_Form& form = app.form;
  QTemporaryDir& dir = app.dir;
  ScriptedPrompts& prompts = app.prompts;

  // A window-mode click at (40, 50) of the target, then a capture-mode click
  // at the screen point of (200, 150) of the target.
  const QPoint screenPoint = target.mapToGlobal(QPoint(200, 150));
  const QString script = dir.filePath(QStringLiteral("clicks.ini"));
  // The screen point was read after ShowTestWindow let the window settle, so it matches where the
  // press will land.
  model::WriteScriptFile(QFile::encodeName(script).toStdString(),
                         {ClickLine(1, title.toStdString(), QPoint(40, 50)),
                          ClickLine(2, "Chế độ chiếm chuột", screenPoint)});
  // The scripted open prompt returns this path, so OpenClick loads the file without a real dialog.
  prompts.openAnswers = {script};
  form.OpenClick();
  ASSERT_EQ(form.activeDocument()->model()->lineCount(), 2);

  form.btnPlayClick();
  // Both presses and the end of the run must come within 10 s; the press count and status are
  // printed on failure.
  ASSERT_TRUE(WaitFor([&] { return target.presses.size() >= 2 && !form.runActive(); }, 10000))
      << "presses: " << target.presses.size() << ", status: " << form.statusPanel(0)->text().toStdString();
  EXPECT_EQ(form.statusPanel(0)->text(), QStringLiteral("Đã chạy xong kịch bản"));
  ASSERT_EQ(target.presses.size(), 2u);
  // Within 2 pixels by Manhattan distance, allowing for rounding between screen and window
  // coordinates.
  EXPECT_LE((target.presses[0] - QPoint(40, 50)).manhattanLength(), 2) << target.presses[0].x() << ","
                                                                       << target.presses[0].y();
  EXPECT_LE((target.presses[1] - QPoint(200, 150)).manhattanLength(), 2) << target.presses[1].x() << ","
                                                                         << target.presses[1].y();
  // Once the run has ended, the stop button is disabled again.
  EXPECT_FALSE(form.btnStop->isEnabled());
}

}  // namespace
}  // namespace quenvale::ui::testing
