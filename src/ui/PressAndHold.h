#pragma once

#include <QObject>

class QTimer;
class QWidget;

namespace quenvale::ui {

// Press and hold on a widget to take something from the screen: while a
// button is held on it the pointer is a cross-hair and tick() fires every
// interval. The release, stop() and the helper's own end put the pointer
// back, so no hold outlives its window.
class PressAndHold final : public QObject {
  Q_OBJECT
 public:
  // `timerName` names the timer for the tests and the form's own name for it.
  PressAndHold(QWidget* target, int intervalMs, const QString& timerName, QObject* parent);
  ~PressAndHold() override;

  QTimer* timer() const noexcept { return timer_; }
  bool active() const;

  // Ends a hold as a release would; nothing when no tick is due.
  void stop();
  // One tick soon and then none, with no hold (a hot key's capture).
  void once();

 signals:
  void pressed();
  void tick();
  void released();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void press();
  void release();
  void onTimer();

  QWidget* target_;
  QTimer* timer_;
  bool once_ = false;
  bool cursorOverridden_ = false;
};

}  // namespace quenvale::ui
