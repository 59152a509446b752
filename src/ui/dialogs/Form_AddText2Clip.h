#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Thêm văn bản vào ClipBoard": builds and edits PUT CLIPBOARD lines.
class TForm_AddText2ClipBoard final : public TTextDialog {
  Q_OBJECT
 public:
  TForm_AddText2ClipBoard(ActiveScript& script, Prompts& prompts, QWidget* parent = nullptr);

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
};

}  // namespace quenvale::ui
