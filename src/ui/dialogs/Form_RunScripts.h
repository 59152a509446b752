#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Chạy thêm kịch bản": builds and edits RUN SCRIPT lines.
class TForm_RunScript final : public TActionDialog {
  Q_OBJECT
 public:
  TForm_RunScript(ActiveScript& script, Prompts& prompts, QWidget* parent = nullptr);

  QLineEdit* edtPath;
  QPushButton* Button1;  // "Mở"
  QLineEdit* Edit1;      // number of runs
  QLineEdit* edtSleep;
  QPushButton* Button2;  // "Xong"
  QPushButton* Button3;  // "Hủy"

  void Button1Click();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
  QString missingField() const override;
};

}  // namespace quenvale::ui
