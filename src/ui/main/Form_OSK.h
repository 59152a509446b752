#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <string>
#include <vector>

class QPushButton;

namespace quenvale::ui {

// One key of the on-screen keyboard: its button, caption and the send-keys
// text it appends.
struct OskKey {
  std::string button;  // object name, "Button1".."Button69"
  const char* caption;
  const char* text;
  int row;    // 0..5
  int left;   // position and width in the key area, pixels
  int width;
};

// "Bàn phím ảo": composes the text of the panel's "Phím:" field.
class TForm_OSK final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kKeySize = 33;

  explicit TForm_OSK(QWidget* parent = nullptr);

  // The field the keyboard starts from and hands its text back to.
  void setTarget(QLineEdit* edtKeyBoard) noexcept { target_ = edtKeyBoard; }
  static const std::vector<OskKey>& Keys();
  QPushButton* keyButton(const QString& objectName) const;

  QLineEdit* sEdit1;
  QPushButton* sButton1;
  QPushButton* sButton2;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormActivate();
  void appendKey(const QString& text);
  void sButton1Click();
  void sButton2Click();

  QPointer<QLineEdit> target_;
};

}  // namespace quenvale::ui
