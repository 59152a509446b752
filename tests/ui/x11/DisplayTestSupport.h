#pragma once

// Windows and waits shared by the tests that run the program on a display.

#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <functional>
#include <vector>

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

}  // namespace quenvale::ui::testing
