#pragma once

#include <QWidget>

#include "model/ScriptLine.h"
#include "platform/Desktop.h"
#include "ui/main/Capture.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace quenvale::ui {

class PressAndHold;
class TForm_OSK;

// The "Click và Send" section: builds Click and Send lines from its fields and
// captures the coordinates, window and control under the pointer.
class ClickSendPanel final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGetPosInterval = 100;  // ms
  static constexpr int kWheelUpIndex = 4;
  static constexpr int kWheelDownIndex = 5;

  explicit ClickSendPanel(platform::Desktop& desktop, QWidget* parent = nullptr);

  // The keyboard that btnOpenOSK opens on the "Phím:" field.
  void setKeyboard(TForm_OSK* keyboard) noexcept { keyboard_ = keyboard; }

  // False, with its message in status panel 0, when a field a line needs is empty.
  bool CheckBlankEdt();
  static QString SplitBefore(const QString& coords);
  static QString SplitAfter(const QString& coords);
  // "Thêm vào kịch bản".
  void Button2Click();

  // The capture hot key: the next tick captures once and stops the timer.
  void captureOnce();
  // One GetPos tick.
  void GetPosTimer();
  bool capturing() const;
  const CaptureState& captureState() const noexcept { return capture_; }
  QString CapturedClass() const { return QString::fromStdString(capture_.capturedClass); }

  QCheckBox* chkIsScreenPos;
  QLabel* Label8;
  QLineEdit* edtCoords;
  QToolButton* btnGetPos;
  QLineEdit* edtTitleWindow;
  // The class the next line gets (the last capture's, until the window
  // field is edited by hand).
  QLabel* lblClass;
  QLineEdit* edtDelay;
  QComboBox* cbbTypeClick;
  QLineEdit* edtKeyBoard;
  QToolButton* btnOpenOSK;
  QLineEdit* edtNote;
  QPushButton* Button2;
  QTimer* GetPos;  // the capture's

 signals:
  // A Click or Send line to append to the active script; the main window
  // numbers it and marks the tab modified.
  void lineAdded(const quenvale::model::Columns& columns);
  // Text for status panel `index` (0 messages, 1 handles, 2 class).
  void statusText(int index, const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The button's look while it is held, and after.
  void btnGetPosMouseDown();
  void btnGetPosMouseUp();
  void btnOpenOSKClick();
  void edtKeyBoardChange();
  void edtTitleWindowEdited();
  void showClass();

  platform::Desktop& desktop_;
  TForm_OSK* keyboard_ = nullptr;
  CaptureState capture_;
  PressAndHold* hold_;
};

}  // namespace quenvale::ui
