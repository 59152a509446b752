#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Mở một tập tin": builds and edits OPEN FILE lines.
class TForm_OpenFile final : public TFileDialog {
  Q_OBJECT
 public:
  TForm_OpenFile(ActiveScript& script, Prompts& prompts, QWidget* parent = nullptr);

  QPushButton* btnOpen;

  void btnOpenClick();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
