/*
 * Converts between Qt key combinations and config ShortCut values, a virtual key code plus Shift,
 * Ctrl and Alt flags, through lookup tables, and provides HotKeyEdit, a QKeySequenceEdit holding a
 * single ShortCut in value_. Each press passes through keyPressEvent: the base class records it,
 * its first combination is converted, and value_ is updated or restored, with changedByUser when
 * it differs. setShortCut is the one place value_ and the shown text are set; it runs after
 * base-class handlers that could show Qt's own text. Tab, Esc and Enter are left to the dialog.
 */
#include "ui/tools/HotKeyEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <array>
#include <utility>

#include "ui/HotKeyManager.h"

namespace quenvale::ui {
namespace {

namespace vk = platform::vk;
using config::ShortCut;

// One entry of the tables below: the Qt key and the platform code it stands for.
struct KeyPair {
  Qt::Key qt;
  platform::KeyCode key;
};

// Keys that map one to one, with the unshifted punctuation of a US keyboard.
constexpr std::array kPlainKeys = {
    KeyPair{Qt::Key_Backspace, vk::Backspace}, KeyPair{Qt::Key_Tab, vk::Tab},
    KeyPair{Qt::Key_Return, vk::Enter},        KeyPair{Qt::Key_Enter, vk::Enter},
    KeyPair{Qt::Key_Pause, vk::Pause},         KeyPair{Qt::Key_CapsLock, vk::CapsLock},
    KeyPair{Qt::Key_Escape, vk::Escape},       KeyPair{Qt::Key_Space, vk::Space},
    KeyPair{Qt::Key_PageUp, vk::PageUp},       KeyPair{Qt::Key_PageDown, vk::PageDown},
    KeyPair{Qt::Key_End, vk::End},             KeyPair{Qt::Key_Home, vk::Home},
    KeyPair{Qt::Key_Left, vk::Left},           KeyPair{Qt::Key_Up, vk::Up},
    KeyPair{Qt::Key_Right, vk::Right},         KeyPair{Qt::Key_Down, vk::Down},
    KeyPair{Qt::Key_Print, vk::PrintScreen},   KeyPair{Qt::Key_Insert, vk::Insert},
    KeyPair{Qt::Key_Delete, vk::Delete},       KeyPair{Qt::Key_Menu, vk::Apps},
    KeyPair{Qt::Key_NumLock, vk::NumLock},     KeyPair{Qt::Key_ScrollLock, vk::ScrollLock},
    KeyPair{Qt::Key_Semicolon, 0xBA},          KeyPair{Qt::Key_Equal, 0xBB},
    KeyPair{Qt::Key_Comma, 0xBC},              KeyPair{Qt::Key_Minus, 0xBD},
    KeyPair{Qt::Key_Period, 0xBE},             KeyPair{Qt::Key_Slash, 0xBF},
    KeyPair{Qt::Key_QuoteLeft, 0xC0},          KeyPair{Qt::Key_BracketLeft, 0xDB},
    KeyPair{Qt::Key_Backslash, 0xDC},          KeyPair{Qt::Key_BracketRight, 0xDD},
    KeyPair{Qt::Key_Apostrophe, 0xDE},
};

// What Qt reports for a key pressed with Shift on a US keyboard.
constexpr std::array kShiftedKeys = {
    KeyPair{Qt::Key_Exclam, '1'},       KeyPair{Qt::Key_At, '2'},          KeyPair{Qt::Key_NumberSign, '3'},
    KeyPair{Qt::Key_Dollar, '4'},       KeyPair{Qt::Key_Percent, '5'},     KeyPair{Qt::Key_AsciiCircum, '6'},
    KeyPair{Qt::Key_Ampersand, '7'},    KeyPair{Qt::Key_Asterisk, '8'},    KeyPair{Qt::Key_ParenLeft, '9'},
    KeyPair{Qt::Key_ParenRight, '0'},   KeyPair{Qt::Key_Underscore, 0xBD}, KeyPair{Qt::Key_Plus, 0xBB},
    KeyPair{Qt::Key_Colon, 0xBA},       KeyPair{Qt::Key_QuoteDbl, 0xDE},   KeyPair{Qt::Key_Less, 0xBC},
    KeyPair{Qt::Key_Greater, 0xBE},     KeyPair{Qt::Key_Question, 0xBF},   KeyPair{Qt::Key_AsciiTilde, 0xC0},
    KeyPair{Qt::Key_BraceLeft, 0xDB},   KeyPair{Qt::Key_Bar, 0xDC},        KeyPair{Qt::Key_BraceRight, 0xDD},
};

// The number pad's keys, which Qt marks with the keypad modifier.
constexpr std::array kKeypadKeys = {
    KeyPair{Qt::Key_Asterisk, vk::Multiply}, KeyPair{Qt::Key_Plus, vk::Add},
    KeyPair{Qt::Key_Minus, vk::Subtract},    KeyPair{Qt::Key_Period, vk::Decimal},
    KeyPair{Qt::Key_Slash, vk::Divide},
};

// Returns 0 when the key has no code. Ranges are handled first: Key_F5 gives vk::F1 + 4, Key_C
// gives 'A' + 2.
platform::KeyCode KeyFromQt(Qt::Key qt, bool keypad) {
  if (qt >= Qt::Key_F1 && qt <= Qt::Key_F24) return static_cast<platform::KeyCode>(vk::F1 + (qt - Qt::Key_F1));
  if (qt >= Qt::Key_A && qt <= Qt::Key_Z) return static_cast<platform::KeyCode>('A' + (qt - Qt::Key_A));
  if (qt >= Qt::Key_0 && qt <= Qt::Key_9) {
    // The same digit key gives a number-pad code when Qt marks it with the keypad modifier; for
    // example, keypad 7 gives vk::Numpad0 + 7.
    return static_cast<platform::KeyCode>(keypad ? vk::Numpad0 + (qt - Qt::Key_0) : '0' + (qt - Qt::Key_0));
  }
  // Checked before the other tables because Key_Asterisk and Key_Plus also appear in kShiftedKeys,
  // where they would map to '8' and the '=' key.
  if (keypad) {
    for (const KeyPair& p : kKeypadKeys) {
      if (p.qt == qt) return p.key;
    }
  }
  for (const KeyPair& p : kPlainKeys) {
    if (p.qt == qt) return p.key;
  }
  for (const KeyPair& p : kShiftedKeys) {
    if (p.qt == qt) return p.key;
  }
  if (qt == Qt::Key_Backtab) return vk::Tab;
  return 0;
}

}  // namespace

ShortCut ShortCutFromQt(QKeyCombination combination) {
  const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
  // A combination with Meta cannot be stored and gives 0, no shortcut.
  if (mods & Qt::MetaModifier) return 0;
  const platform::KeyCode key = KeyFromQt(combination.key(), mods & Qt::KeypadModifier);
  // A key with no name in config cannot be written out, so it is refused as well.
  if (key == 0 || config::KeyName(key).empty()) return 0;
  ShortCut flags = 0;
  // Backtab is how Qt reports Shift+Tab.
  if ((mods & Qt::ShiftModifier) || combination.key() == Qt::Key_Backtab) flags |= config::sc::Shift;
  if (mods & Qt::ControlModifier) flags |= config::sc::Ctrl;
  if (mods & Qt::AltModifier) flags |= config::sc::Alt;
  // For example, Ctrl+Shift+F9 gives MakeShortCut(vk::F9, Shift | Ctrl).
  return config::MakeShortCut(key, flags);
}

// Returns an empty combination for a code with no Qt key. kShiftedKeys is not searched, so a
// stored Shift+'1' comes back as Shift with Key_1.
QKeyCombination QtFromShortCut(ShortCut shortCut) {
  const platform::KeyCode key = shortCut & config::sc::KeyMask;
  Qt::KeyboardModifiers mods;
  if (shortCut & config::sc::Shift) mods |= Qt::ShiftModifier;
  if (shortCut & config::sc::Ctrl) mods |= Qt::ControlModifier;
  if (shortCut & config::sc::Alt) mods |= Qt::AltModifier;
  Qt::Key qt = Qt::Key_unknown;
  if (key >= vk::F1 && key <= vk::F24) {
    qt = static_cast<Qt::Key>(Qt::Key_F1 + (key - vk::F1));
  } else if (key >= 'A' && key <= 'Z') {
    qt = static_cast<Qt::Key>(Qt::Key_A + (key - 'A'));
  } else if (key >= '0' && key <= '9') {
    qt = static_cast<Qt::Key>(Qt::Key_0 + (key - '0'));
  } else if (key >= vk::Numpad0 && key < vk::Numpad0 + 10) {
    qt = static_cast<Qt::Key>(Qt::Key_0 + (key - vk::Numpad0));
    mods |= Qt::KeypadModifier;
  } else {
    // Keypad codes are tried before the plain table and add the keypad modifier.
    for (const KeyPair& p : kKeypadKeys) {
      if (p.key == key) {
        qt = p.qt;
        mods |= Qt::KeypadModifier;
      }
    }
    for (const KeyPair& p : kPlainKeys) {
      // The guard keeps the first match, so vk::Enter maps back to Key_Return, and a keypad match
      // is never overwritten.
      if (p.key == key && qt == Qt::Key_unknown) qt = p.qt;
    }
  }
  if (qt == Qt::Key_unknown) return QKeyCombination();
  return QKeyCombination(mods, qt);
}

HotKeyEdit::HotKeyEdit(QWidget* parent) : QKeySequenceEdit(parent) {}

// Runs before the base class's key handling, where Tab would otherwise be recorded.
bool HotKeyEdit::event(QEvent* event) {
  // The base class takes Tab for a key to record; here it moves the focus.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag are ignored so Shift+Tab still moves the focus, while Ctrl+Tab or
    // Alt+Tab go on to be recorded.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && mods == Qt::NoModifier) {
      // Restores value_, ending any half-made recording, before the focus leaves.
      setShortCut(value_);
      // Forward only for Tab without Shift; Backtab or Shift+Tab go back.
      focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return QKeySequenceEdit::event(event);
}

// Every change to value_ goes through here, so the stored value and the shown text never differ.
void HotKeyEdit::setShortCut(ShortCut shortCut) {
  value_ = shortCut;
  const QKeyCombination combination = QtFromShortCut(shortCut);
  // Setting the sequence also ends a recording, so the next press starts anew.
  setKeySequence(combination == QKeyCombination() ? QKeySequence() : QKeySequence(combination));
  // Shown as the menu and config.ini write it ("Shift+Ctrl+F9"), not in Qt's
  // own order ("Ctrl+Shift+F9"). Each press ends here, after the base class
  // has shown its text.
  if (auto* shown = findChild<QLineEdit*>()) shown->setText(QString::fromStdString(config::ShortCutToText(shortCut)));
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Only unmodified presses are checked here; a key with modifiers goes straight to the base
  // class.
  if (mods == Qt::NoModifier) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      // The dialog's: Esc closes it, Enter presses its default button.
      setShortCut(value_);
      // Ignored so the event propagates to the dialog.
      event->ignore();
      return;
    }
    const ShortCut pressed = ShortCutFromQt(event->keyCombination());
    // A reserved key is never recorded: the old value is shown again and the note text is sent
    // out.
    if (IsReservedHotKey(pressed)) {
      setShortCut(value_);
      emit refused(QString::fromStdString(config::ShortCutToText(pressed)));
      return;
    }
  }
  QKeySequenceEdit::keyPressEvent(event);
  const QKeySequence recorded = keySequence();
  if (recorded.isEmpty()) return;  // a modifier alone so far
  const ShortCut before = value_;
  // Only the first combination counts; one that cannot be stored (0) keeps the previous value.
  const ShortCut pressed = ShortCutFromQt(recorded[0]);
  setShortCut(pressed != 0 ? pressed : before);
  // Comparing with before keeps a repeat of the same key from signalling a change.
  if (value_ != before) emit changedByUser();
}

// After the base class's timer work the box is put back to value_, shown in this class's own
// order.
void HotKeyEdit::timerEvent(QTimerEvent* event) {
  QKeySequenceEdit::timerEvent(event);
  setShortCut(value_);
}

void HotKeyEdit::focusOutEvent(QFocusEvent* event) {
  QKeySequenceEdit::focusOutEvent(event);
  // A recording left with only modifiers shows the value again.
  setShortCut(value_);
}

}  // namespace quenvale::ui
