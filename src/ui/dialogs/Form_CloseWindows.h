#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Đóng cửa sổ": builds and edits CLOSE WINDOW lines.
class TForm_CloseWinow final : public TWindowDialog {
  Q_OBJECT
 public:
  TForm_CloseWinow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop, QWidget* parent = nullptr);

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
