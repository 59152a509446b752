#pragma once

#include "ui/dialogs/ActionDialog.h"

class QComboBox;

namespace quenvale::ui {

// "Tắt máy tính": builds and edits SHUT DOWN lines.
class TForm_ShutDown final : public TActionDialog {
  Q_OBJECT
 public:
  TForm_ShutDown(ActiveScript& script, Prompts& prompts, QWidget* parent = nullptr);

  QComboBox* ComboBox1;
  QLineEdit* edtSleep;
  QPushButton* Button2;  // "Xong"
  QPushButton* Button3;  // "Hủy"

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
  QString missingField() const override { return {}; }
};

}  // namespace quenvale::ui
