/*
 * Defines the clipboard-text dialog. It stacks the memo, an instruction and the base's three
 * buttons in a fixed-size column. It converts between the memo text and PUT CLIPBOARD lines, with
 * a fixed wait column and the edited line's note carried over.
 */
#include "ui/dialogs/Form_AddText2Clip.h"
#include "ui/Tr.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_AddText2Clip", "Thêm văn bản vào ClipBoard");
constexpr Tr kInstruction = TrText("Form_AddText2Clip", "Nhập văn bản cần thêm vào ClipBoard");
}  // namespace

TForm_AddText2ClipBoard::TForm_AddText2ClipBoard(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TTextDialog(script, prompts, QStringLiteral("Form_AddText2ClipBoard"), kCaption, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addWidget(makeInstruction(kInstruction));
  layout->addLayout(buttonRow({Button1, Button2, Button3}));
  // A fixed size constraint sizes the dialog to its contents and stops the user from resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The whole text, line breaks included; no wait field, so the wait is "1".
// Editing keeps the line's note.
model::Columns TForm_AddText2ClipBoard::line() const {
  return model::ActionLine{std::string(model::kPutClipboard), memoText(), std::string(model::kClipboardLineWait),
                           editedNote()}
      .columns();
}

void TForm_AddText2ClipBoard::prefill(const model::ScriptLine& line) {
  // Only the target returns to the memo. The wait column is not loaded, because line() always
  // writes kClipboardLineWait.
  setMemoText(model::ActionLine::from(line).target);
}

}  // namespace quenvale::ui
