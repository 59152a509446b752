#pragma once

// Windows and waits shared by the tests that run the program on a display.

#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ScriptedPrompts.h"
#include "platform/LocalServices.h"
#include "platform/x11/X11Backend.h"
#include "ui/AppServices.h"
#include "ui/main/Form_Main.h"

namespace quenvale::ui::testing {

// Records where it is pressed, in its own coordinates.
class PressRecorder : public QWidget {
 public:
  using QWidget::QWidget;
  std::vector<QPoint> presses;

 protected:
  void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position().toPoint()); }
};

// Lets events run until `done` holds or `ms` have passed.
inline bool WaitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

// Shows a test window of its own at `geometry`; true once it is on screen.
inline bool ShowTestWindow(QWidget& window, const QString& title, const QRect& geometry) {
  window.setWindowTitle(title);
  window.setGeometry(geometry);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  // The window manager may still move it once (its frame, its placement):
  // screen points are read from where it stays.
  QPoint last = window.mapToGlobal(QPoint(0, 0));
  for (int steady = 0, i = 0; steady < 3 && i < 40; ++i) {
    QTest::qWait(50);
    const QPoint now = window.mapToGlobal(QPoint(0, 0));
    steady = now == last ? steady + 1 : 0;
    last = now;
  }
  return true;
}

// The real X11 backend with scripted prompts and a config folder of its own.
struct DisplayServices {
  std::unique_ptr<platform::x11::X11Backend> backend = platform::x11::X11Backend::Open();
  platform::SteadyClock clock;
  platform::PosixFileSystem files;
  ScriptedPrompts prompts;
  QTemporaryDir dir;
  AppServices services{backend->automation(), backend->desktop(), backend->hotKeys(), backend->mouseHook(),
                       clock,                 files,              backend->shell(),   prompts,
                       dir.path().toStdString()};
};

// The main window on those services; runs do not minimise it.
struct DisplayApp : DisplayServices {
  TMain_Form form{services};

  DisplayApp() { form.setOptions(MainOptions{.minimize = [] { return false; }}); }
  // The window at (0, 420); true once it is on screen.
  bool show() {
    form.move(0, 420);
    form.show();
    return QTest::qWaitForWindowExposed(&form);
  }
};

}  // namespace quenvale::ui::testing
