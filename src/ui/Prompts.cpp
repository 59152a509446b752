/*
 * OpenOrTell passes a target to the platform shell and turns an Error it throws into an
 * information box, returning whether the open went through. The shorter overload opens the target
 * as a file. WidgetPrompts answers every prompt with a real modal dialog: MessageBox for inform
 * and ask, QFileDialog for files and folders. Each file or folder choice gives nullopt when the
 * dialog is cancelled or no path comes back.
 */
#include "ui/Prompts.h"

#include <QFileDialog>

#include "model/Error.h"
#include "platform/Services.h"
#include "ui/MessageBox.h"
#include "ui/Texts.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCannotOpen = TrText("Prompts", "Không mở được \"%1\": %2");
}  // namespace

bool OpenOrTell(platform::Shell& shell, Prompts& prompts, QWidget* parent, const std::string& target) {
  return OpenOrTell(shell, prompts, parent, target, platform::OpenAs::File);
}

bool OpenOrTell(platform::Shell& shell, Prompts& prompts, QWidget* parent, const std::string& target,
                platform::OpenAs as) {
  try {
    shell.open(target, as);
    return true;
  } catch (const Error& e) {
    prompts.inform(parent, texts::kInfoCaption,
                   kCannotOpen.arg(QString::fromStdString(target), QString::fromStdString(e.what())));
    return false;
  }
}

std::unique_ptr<MessageBox> MakeMessageBox(QWidget* parent, const QString& caption, const QString& text,
                                           bool question) {
  return std::make_unique<MessageBox>(parent, caption, text, question);
}

void WidgetPrompts::inform(QWidget* parent, const QString& caption, const QString& text) {
  // The temporary unique_ptr owns the box and deletes it once exec() has returned.
  MakeMessageBox(parent, caption, text, false)->exec();
}

Answer WidgetPrompts::ask(QWidget* parent, const QString& caption, const QString& text) {
  // Any result other than Accepted, closing the box included, maps to No; Cancel never comes from
  // here.
  return MakeMessageBox(parent, caption, text, true)->exec() == QDialog::Accepted ? Answer::Yes : Answer::No;
}

std::optional<QString> WidgetPrompts::openFile(QWidget* parent, const QString& filter) {
  const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> WidgetPrompts::chooseFile(QWidget* parent, const QString& filter) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setObjectName(QStringLiteral("ChooseFile"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile accepts a name that does not exist yet, which openFile's dialog would refuse.
  dialog.setFileMode(QFileDialog::AnyFile);
  // A desktop's own open dialog (GTK's) takes existing files only.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The list is checked before front(), which would be undefined on an empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> WidgetPrompts::saveFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, QString(), QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The suffix is added to a typed name that has none.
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
