#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Nếu tập tin tồn tại": builds and edits [IF]EXIST FILE lines, with the
// scripts to run when the file exists and otherwise.
class TForm_IFFileExist final : public TFileDialog {
  Q_OBJECT
 public:
  TForm_IFFileExist(ActiveScript& script, Prompts& prompts, QWidget* parent = nullptr);

  QPushButton* Refresh;  // "Mở": the file tested
  BranchPages* PageControl1;

  void RefreshClick();
  // Both "Mở" buttons of the tabs: a script for the branch whose tab is shown.
  void OpenClick();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
