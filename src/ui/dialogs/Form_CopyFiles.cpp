/*
 * Builds the dialog for COPY FILE lines on top of TFileDialog. The inherited path edit holds the
 * source file and edtPathName2 holds the destination folder. Each browse button fills its own edit
 * and then calls enableWhenBoth, so "Xong" turns on only after both paths are set. missingField
 * asks the base about the source first, then checks the destination. line() and prefill() convert
 * between the edits and model::CopyFileLine's source, folder and wait.
 */
#include "ui/dialogs/Form_CopyFiles.h"
#include "ui/Tr.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "model/Catalogue.h"
#include "ui/Common.h"
#include "ui/Prompts.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_CopyFiles", "Sao chép một tập tin");
constexpr Tr kInstruction = TrText("Form_CopyFiles", "Chọn tên tập tin cần copy để thêm vào kịch bản");
constexpr Tr kCue = TrText("Form_CopyFiles", "Chọn tên tập tin cần sao chép");
constexpr Tr kToLabel = TrText("Form_CopyFiles", "Đến:");
constexpr Tr kToCue = TrText("Form_CopyFiles", "Đường dẫn đích");
constexpr Tr kNoDestination = TrText("Form_CopyFiles", "Bạn chưa nhập đường dẫn đến !!!");
}  // namespace

TForm_CopyFile::TForm_CopyFile(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TFileDialog(script, prompts, QStringLiteral("Form_CopyFile"), kCaption, kCue, parent) {
  btnOpen1 = makeButton(QStringLiteral("btnOpen1"), dialog_texts::kBrowse);
  edtPathName2 = makeEdit(QStringLiteral("edtPathName2"));
  edtPathName2->setPlaceholderText(kToCue);
  btnOpen2 = makeButton(QStringLiteral("btnOpen2"), dialog_texts::kBrowse);
  SelectAllOnDoubleClick(edtPathName);
  SelectAllOnDoubleClick(edtPathName2);

  layOut(btnOpen1, kInstruction, pathRow(kToLabel, edtPathName2, btnOpen2));

  connect(btnOpen1, &QPushButton::clicked, this, &TForm_CopyFile::btnOpen1Click);
  connect(btnOpen2, &QPushButton::clicked, this, &TForm_CopyFile::btnOpen2Click);
}

void TForm_CopyFile::enableWhenBoth() {
  // This only ever enables the button; clearing an edit afterwards leaves "Xong" as it was.
  if (!edtPathName->text().isEmpty() && !edtPathName2->text().isEmpty()) OK->setEnabled(true);
}

void TForm_CopyFile::btnOpen1Click() {
  const auto path = browseFile(dialog_texts::kAllFiles);
  // A cancelled browse leaves both the edit and the button state untouched.
  if (!path) return;
  edtPathName->setText(*path);
  enableWhenBoth();
}

void TForm_CopyFile::btnOpen2Click() {
  const auto folder = prompts().openFolder(this);
  if (!folder) return;
  edtPathName2->setText(*folder);
  enableWhenBoth();
}

QString TForm_CopyFile::missingField() const {
  // The base's message takes priority, so with both paths empty only the source complaint is
  // reported.
  if (const QString missing = TFileDialog::missingField(); !missing.isEmpty()) return missing;
  return edtPathName2->text().isEmpty() ? kNoDestination : QString();
}

// The note is not kept.
model::Columns TForm_CopyFile::line() const {
  // The destination is passed as typed; pathText and waitText come from the base.
  return model::CopyFileLine{pathText(), edtPathName2->text().toStdString(), waitText()}.columns();
}

void TForm_CopyFile::prefill(const model::ScriptLine& line) {
  const model::CopyFileLine l = model::CopyFileLine::from(line);
  // The source and wait go through the base before the destination folder is filled.
  prefillFile(l.source, l.wait);
  edtPathName2->setText(ToQString(l.folder));
}

}  // namespace quenvale::ui
