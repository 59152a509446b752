#include "ui/dialogs/Form_OpenFiles.h"
#include "ui/Tr.h"

#include <QLineEdit>
#include <QPushButton>

#include "model/Catalogue.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_OpenFiles", "Mở một tập tin");
constexpr Tr kInstruction = TrText("Form_OpenFiles", "Chọn tên tập tin cần mở để thêm vào kịch bản");
constexpr Tr kCue = TrText("Form_OpenFiles", "Chọn tên tập tin");
}  // namespace

TForm_OpenFile::TForm_OpenFile(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TFileDialog(script, prompts, QStringLiteral("Form_OpenFile"), kCaption, kCue, parent) {
  btnOpen = makeButton(QStringLiteral("btnOpen"), dialog_texts::kBrowse);
  SelectAllOnDoubleClick(edtPathName);

  layOut(btnOpen, kInstruction);

  // Any change of the path enables "Xong": typing, a browse, the edit-mode prefill.
  connect(edtPathName, &QLineEdit::textChanged, OK, [this] { OK->setEnabled(true); });
  connect(btnOpen, &QPushButton::clicked, this, &TForm_OpenFile::btnOpenClick);
}

void TForm_OpenFile::btnOpenClick() { browsePath(); }

// Keyword, path and wait; the note is not kept.
model::Columns TForm_OpenFile::line() const { return fileLine(model::kOpenFile).columns(); }

void TForm_OpenFile::prefill(const model::ScriptLine& line) {
  const model::ActionLine l = model::ActionLine::from(line);
  prefillFile(l.target, l.wait);
}

}  // namespace quenvale::ui
