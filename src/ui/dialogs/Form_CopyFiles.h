#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::ui {

// "Sao chép một tập tin": builds and edits COPY FILE lines, a source file
// and the folder it is copied into.
class TForm_CopyFile final : public TFileDialog {
  Q_OBJECT
 public:
  TForm_CopyFile(ActiveScript& script, Prompts& prompts, QWidget* parent = nullptr);

  QPushButton* btnOpen1;
  QLineEdit* edtPathName2;
  QPushButton* btnOpen2;

  void btnOpen1Click();
  // The destination is a folder: the line copies into it under the source's name.
  void btnOpen2Click();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
  QString missingField() const override;

 private:
  // A browse enables "Xong" only when both paths are filled.
  void enableWhenBoth();
};

}  // namespace quenvale::ui
