#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Xóa một tập tin": builds and edits DELETE FILE lines.
class TForm_DelFile final : public TFileDialog {
  Q_OBJECT
 public:
  TForm_DelFile(ActiveScript& script, Prompts& prompts, QWidget* parent = nullptr);

  QPushButton* btnOpen;

  void btnOpenClick();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
