/*
 * Turns raw mouse presses and releases on the target widget into a hold through an event filter. A
 * press pushes a cross-hair override cursor once and starts the repeating timer; a release
 * restores the cursor, stops the timer and clears the one-shot flag. onTimer emits tick on each
 * interval, and stops after the first tick when once() started the timer. stop() and the
 * destructor end a hold, so no pushed cursor is left on the application's stack.
 */
#include "ui/PressAndHold.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace quenvale::ui {

PressAndHold::PressAndHold(QWidget* target, int intervalMs, const QString& timerName, QObject* parent)
    : QObject(parent), target_(target), timer_(new QTimer(this)) {
  timer_->setObjectName(timerName);
  timer_->setInterval(intervalMs);
  connect(timer_, &QTimer::timeout, this, &PressAndHold::onTimer);
  // Raw press and release: a button's own released() also fires when the
  // pointer leaves it, which is exactly what picking from the screen does.
  target_->installEventFilter(this);
}

PressAndHold::~PressAndHold() {
  // The override cursor is a stack kept by the application, so only a cursor this object pushed is
  // popped here.
  if (cursorOverridden_) QApplication::restoreOverrideCursor();
}

bool PressAndHold::active() const { return timer_->isActive(); }

bool PressAndHold::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    if (event->type() == QEvent::MouseButtonPress) press();
    if (event->type() == QEvent::MouseButtonRelease) release();
  }
  return QObject::eventFilter(watched, event);
}

void PressAndHold::press() {
  // A second press without a release must not push a second cursor that one restore would leave
  // behind.
  if (!cursorOverridden_) {
    QApplication::setOverrideCursor(Qt::CrossCursor);
    cursorOverridden_ = true;
  }
  timer_->start();
  emit pressed();
}

void PressAndHold::release() {
  if (cursorOverridden_) {
    QApplication::restoreOverrideCursor();
    cursorOverridden_ = false;
  }
  timer_->stop();
  once_ = false;
  emit released();
}

void PressAndHold::stop() {
  // released() fires only when a hold or a pending once() is still live, never twice for one hold.
  if (timer_->isActive() || cursorOverridden_) release();
}

void PressAndHold::once() {
  once_ = true;
  timer_->start();
}

void PressAndHold::onTimer() {
  emit tick();
  if (once_) {
    once_ = false;
    timer_->stop();
  }
}

}  // namespace quenvale::ui
