#include "ui/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quenvale::ui {

void WidgetPrompts::inform(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
  // Messages of scripts and file names are never markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

Answer WidgetPrompts::ask(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

std::optional<QString> WidgetPrompts::openFile(QWidget* parent, const QString& filter) {
  const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> WidgetPrompts::saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> WidgetPrompts::openFolder(QWidget* parent) {
  const QString path = QFileDialog::getExistingDirectory(parent);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace quenvale::ui
