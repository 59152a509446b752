#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Hiện cửa sổ lên trên": builds and edits ACTIVATE WINDOW lines.
class TForm_ActivateWindow final : public TWindowDialog {
  Q_OBJECT
 public:
  TForm_ActivateWindow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                       QWidget* parent = nullptr);

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
