// Opens a 100,000-line script into a tab of the main window and shows it,
// then selects every line, scrolls to the end and pages through the list.
// Prints the times; the budget for opening and showing is one second.
//   bench_ui_open [LINES]   (offscreen unless QT_QPA_PLATFORM says otherwise)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/ScriptFile.h"
#include "platform/fake/FakeDesktop.h"
#include "ui/AppServices.h"
#include "ui/Prompts.h"
#include "ui/main/Form_Main.h"
#include "ui/main/ScriptDocument.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptView.h"

using namespace quenvale;

namespace {

// Every row is a left click on the same title, with x cycling over 0 to 1279 and y over 0 to 1023.
// Captions run from 1 to count and each note is numbered. Columns that are not set stay empty
// because of the value-initialised Columns.
std::vector<model::ScriptLine> MakeLines(int count) {
  std::vector<model::ScriptLine> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    model::Columns c{};
    c[model::lvX] = std::to_string(i % 1280);
    c[model::lvY] = std::to_string(i % 1024);
    c[model::lvButton] = "Chuột Trái";
    c[model::lvDelay] = "1000";
    c[model::lvTitle] = "Chế độ chiếm chuột";
    c[model::lvFilter] = "Click";
    c[model::lvNote] = "dòng " + std::to_string(i);
    lines.emplace_back(std::to_string(i), c);
  }
  return lines;
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Several passes let events posted while the earlier ones are handled run too.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

int main(int argc, char** argv) {
  // The Qt platform is picked when QApplication is constructed, so the offscreen default must be
  // set before it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.ini"));
  // The file is written before the timer starts, so writing it is not counted.
  model::WriteScriptFile(QFile::encodeName(path).toStdString(), MakeLines(count));

  platform::fake::FakeDesktop desk;
  ui::WidgetPrompts prompts;
  ui::AppServices services{desk, desk, desk, desk, desk, desk, desk, prompts, dir.path().toStdString()};
  ui::TMain_Form form(services);
  form.show();
  // The window is shown and settled first, so the open time does not include showing the empty
  // window.
  Settle();

  QElapsedTimer timer;
  timer.start();
  form.OpenRecentFile(QStringLiteral("0=") + path);
  // repaint() paints at once, unlike update(), so the time covers drawing the visible rows.
  form.activeDocument()->view()->repaint();
  Settle();
  const double openMs = Ms(timer);
  const int loaded = form.activeDocument()->lineCount();

  ui::ScriptView* view = form.activeDocument()->view();
  timer.restart();
  form.selectAllLines();
  view->scrollToBottom();
  view->repaint();
  const double selectMs = Ms(timer);

  QScrollBar* bar = view->verticalScrollBar();
  const int steps = 200;
  timer.restart();
  for (int i = 0; i < steps; ++i) {
    // The 200 positions are evenly spaced from 0 to just below the maximum; for a maximum of
    // 99,980, step 100 sets 49,990.
    bar->setValue(bar->maximum() * i / steps);
    view->repaint();
  }
  const double pageMs = Ms(timer) / steps;

  timer.restart();
  view->clearSelection();
  // With 100,000 lines this selects row 50,000.
  view->selectRows({count / 2});
  form.moveLineDown();
  view->repaint();
  const double moveMs = Ms(timer);

  std::printf("lines loaded:               %d\n", loaded);
  std::printf("open and show:              %.1f ms (budget 1000 ms) %s\n", openMs, openMs < 1000 ? "ok" : "OVER");
  std::printf("select all + scroll to end: %.1f ms\n", selectMs);
  std::printf("scroll one step + repaint:  %.2f ms (average of %d)\n", pageMs, steps);
  std::printf("move a middle line down:    %.2f ms\n", moveMs);
  // The exit status is 1 when the tab holds a different number of lines from those written, even
  // though the times are still printed.
  return loaded == count ? 0 : 1;
}
