/*
 * Builds the DELETE FILE dialog on TFileDialog. One browse button fills the inherited path edit
 * through browsePath. line() and prefill() convert between that edit plus the wait field and a
 * model::ActionLine keyed by model::kDeleteFile.
 */
#include "ui/dialogs/Form_DelFiles.h"
#include "ui/Tr.h"

#include <QLineEdit>
#include <QPushButton>

#include "model/Catalogue.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_DelFiles", "Xóa một tập tin");
constexpr Tr kInstruction = TrText("Form_DelFiles", "Chọn tên tập tin cần xóa để thêm vào kịch bản");
constexpr Tr kCue = TrText("Form_DelFiles", "Chọn tên tập tin cần xóa");
}  // namespace

TForm_DelFile::TForm_DelFile(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TFileDialog(script, prompts, QStringLiteral("Form_DelFile"), kCaption, kCue, parent) {
  // The copy dialog does not make this call; here the ordinary title-bar buttons are requested.
  useOrdinaryBorderIcons();
  btnOpen = makeButton(QStringLiteral("btnOpen"), dialog_texts::kBrowse);

  layOut(btnOpen, kInstruction);

  connect(btnOpen, &QPushButton::clicked, this, &TForm_DelFile::btnOpenClick);
}

// Only a browse enables "Xong"; typing a path does not.
void TForm_DelFile::btnOpenClick() { browsePath(); }

// Keyword, path and wait; the note is not kept.
model::Columns TForm_DelFile::line() const { return fileLine(model::kDeleteFile).columns(); }

void TForm_DelFile::prefill(const model::ScriptLine& line) {
  const model::ActionLine l = model::ActionLine::from(line);
  // The line's target fills the path edit and its wait fills the wait field.
  prefillFile(l.target, l.wait);
}

}  // namespace quenvale::ui
