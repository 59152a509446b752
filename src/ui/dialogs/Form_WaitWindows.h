#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Đợi cửa sổ": builds and edits WAIT WINDOW lines, with their time-out.
class TForm_WaitWindow final : public TWindowDialog {
  Q_OBJECT
 public:
  TForm_WaitWindow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop, QWidget* parent = nullptr);

  QLineEdit* Edit1;  // the time-out, milliseconds

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
