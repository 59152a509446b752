#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::platform {
class MessageService;
}

namespace quenvale::ui {

// "Hiện thông báo": builds and edits SHOW MESSAGE lines. "Chạy thử" shows
// the text in the box the line itself shows.
class TForm_ShowMsg final : public TTextDialog {
  Q_OBJECT
 public:
  TForm_ShowMsg(ActiveScript& script, Prompts& prompts, platform::MessageService& messages,
                QWidget* parent = nullptr);

  QLineEdit* edtSleep;
  QPushButton* Button4;  // "Chạy thử"

  void Button4Click();

 protected:
  void Memo1Change() override;
  void Button1Click() override;
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;

 private:
  platform::MessageService& messages_;
};

}  // namespace quenvale::ui
