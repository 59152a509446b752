#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Di chuyển/Thay đổi kích thước cửa sổ": builds and edits MOVE WINDOW lines.
// `btnGetPos` reads the current outer rectangle of the window named in the combo.
class TForm_MoveWindow final : public TWindowDialog {
  Q_OBJECT
 public:
  TForm_MoveWindow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop, QWidget* parent = nullptr);

  QLineEdit* edtx;
  QLineEdit* edty;
  QLineEdit* edtw;
  QLineEdit* edth;
  QPushButton* btnGetPos;

  void btnGetPosClick();
  // The caption of btnGetPos for a title.
  static QString GetPosCaption(const QString& title);

 protected:
  void cbbListWinChange() override;
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
