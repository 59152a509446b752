#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quenvale::ui {

class Prompts;

// The repeat dialog: the number of passes of the next runs and the interval
// field that a running script reads at the end of every pass.
class TForm_Repeat final : public QDialog {
  Q_OBJECT
 public:
  TForm_Repeat(Prompts& prompts, QWidget* parent = nullptr);

  // -1 means endless.
  int repeatCount() const noexcept { return repeatCount_; }
  // The current text of edtDelayRepeat (UI thread).
  std::string intervalText() const;

  QLineEdit* edtRepeat;
  QLineEdit* edtDelayRepeat;
  QCheckBox* chk1;
  QPushButton* btn1;

 public slots:
  void chk1Click();
  void btn1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Prompts& prompts_;
  int repeatCount_ = 1;
};

}  // namespace quenvale::ui
