#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

namespace quenvale::ui {

// The program's message box: its text as plain text (a message that looks
// like HTML shows as typed), wrapped at word boundaries and inside words that
// are too long for a line, and buttons in the window's language: "OK", or
// "Có" and "Không" with the question icon. The box fits the screen it shows
// on: a text too long for it scrolls, the buttons always show. exec() gives
// Accepted for "OK" and "Có".
class MessageBox final : public QDialog {
  Q_OBJECT
 public:
  MessageBox(QWidget* parent, const QString& caption, const QString& text, bool question);

  QString text() const { return text_; }
  bool question() const noexcept { return question_; }
  QTextEdit* textView() const noexcept { return view_; }
  // "OK", or "Có" then "Không".
  QList<QPushButton*> buttons() const;

 public:
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Sizes the text for the screen the box is about to show on.
  void fitToScreen();

  QString text_;
  bool question_;
  QLabel* icon_ = nullptr;
  QTextEdit* view_;
  QPushButton* yes_;  // "OK" or "Có"
  QPushButton* no_ = nullptr;
};

}  // namespace quenvale::ui
