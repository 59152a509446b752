#include "ui/Prompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

#include "model/Error.h"
#include "platform/Services.h"
#include "ui/Texts.h"

namespace quenvale::ui {

namespace {
constexpr Tr kOk = TrText("Prompts", "OK");
constexpr Tr kYes = TrText("Prompts", "Có");
constexpr Tr kNo = TrText("Prompts", "Không");
constexpr Tr kCancel = TrText("Prompts", "Hủy");
constexpr Tr kCannotOpen = TrText("Prompts", "Không mở được \"%1\": %2");
}  // namespace

bool OpenOrTell(platform::Shell& shell, Prompts& prompts, QWidget* parent, const std::string& target) {
  try {
    shell.open(target);
    return true;
  } catch (const Error& e) {
    prompts.inform(parent, texts::kInfoCaption,
                   kCannotOpen.arg(QString::fromStdString(target), QString::fromStdString(e.what())));
    return false;
  }
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                            bool question) {
  auto box = std::make_unique<QMessageBox>(question ? QMessageBox::Question : QMessageBox::NoIcon, caption, text,
                                           question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  const std::pair<QMessageBox::StandardButton, const Tr*> names[] = {
      {QMessageBox::Ok, &kOk}, {QMessageBox::Yes, &kYes}, {QMessageBox::No, &kNo}, {QMessageBox::Cancel, &kCancel}};
  for (const auto& [button, name] : names) {
    if (QAbstractButton* b = box->button(button)) b->setText(*name);
  }
  return box;
}

void WidgetPrompts::inform(QWidget* parent, const QString& caption, const QString& text) {
  MakeMessageBox(parent, caption, text, false)->exec();
}

Answer WidgetPrompts::ask(QWidget* parent, const QString& caption, const QString& text) {
  return MakeMessageBox(parent, caption, text, true)->exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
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
