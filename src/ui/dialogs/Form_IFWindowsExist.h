#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Nếu cửa sổ tồn tại": builds and edits [IF]EXIST WINDOW lines, with the
// scripts to run when the window exists and otherwise.
class TForm_IFWindowExist final : public TWindowDialog {
  Q_OBJECT
 public:
  TForm_IFWindowExist(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                      QWidget* parent = nullptr);

  BranchPages* PageControl1;

  // Both "Mở" buttons: a script for the branch whose tab is shown.
  void OpenClick();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
