#pragma once

#include <QKeyCombination>
#include <QKeySequenceEdit>

#include "config/ShortCut.h"

namespace quenvale::ui {

// Qt's key and modifiers as a stored shortcut, or 0 for a key the shortcut
// notation has no name for (and for the Meta modifier, which it lacks).
config::ShortCut ShortCutFromQt(QKeyCombination combination);
// The key that shows a shortcut in Qt (its unshifted key and modifiers).
QKeyCombination QtFromShortCut(config::ShortCut shortCut);

// A hot-key box: holds one key combination, which every key press replaces.
// Keys without a shortcut name are refused and the previous value stays.
// Esc and Enter keep their roles in the dialog (close, default button), Tab
// and Shift+Tab move the focus, and Space and Backspace alone are refused:
// no program could have them while they were hot keys.
class HotKeyEdit final : public QKeySequenceEdit {
  Q_OBJECT
 public:
  explicit HotKeyEdit(QWidget* parent = nullptr);

  config::ShortCut shortCut() const noexcept { return value_; }
  // Shows `shortCut`, in the notation of config.ini, without emitting changedByUser.
  void setShortCut(config::ShortCut shortCut);

 signals:
  // The user pressed a key that changed the value.
  void changedByUser();
  // The user pressed a key that cannot be a hot key; `key` names it.
  void refused(const QString& key);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The base class ends a recording of modifiers alone a second after their
  // release, showing its own text.
  void timerEvent(QTimerEvent* event) override;

 private:
  config::ShortCut value_ = 0;
};

}  // namespace quenvale::ui
