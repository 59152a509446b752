#pragma once

#include "ui/dialogs/ActionDialog.h"

namespace quenvale::platform {
class Shell;
}

namespace quenvale::ui {

// "Mở một trang web": builds and edits OPEN SITE lines. "Chạy thử" hands
// the address to the desktop's opener, as the line does when it runs.
class TForm_OpenSite final : public TActionDialog {
  Q_OBJECT
 public:
  TForm_OpenSite(ActiveScript& script, Prompts& prompts, platform::Shell& shell, QWidget* parent = nullptr);

  QLineEdit* edtSite;
  QLineEdit* edtSleep;
  QPushButton* Button1;  // "Chạy thử"
  QPushButton* Button2;  // "Xong"
  QPushButton* Button3;  // "Hủy"

  void Button1Click();

 protected:
  model::Columns line() const override;
  void prefill(const model::ScriptLine& line) override;
  QString missingField() const override;

 private:
  platform::Shell& shell_;
};

}  // namespace quenvale::ui
