#include "ui/dialogs/Form_AddText2Clip.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
const QString kCaption = QStringLiteral("Thêm văn bản vào ClipBoard");
const QString kInstruction = QStringLiteral("Nhập văn bản cần thêm vào ClipBoard");
}  // namespace

TForm_AddText2ClipBoard::TForm_AddText2ClipBoard(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TTextDialog(script, prompts, QStringLiteral("Form_AddText2ClipBoard"), kCaption, parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addWidget(makeInstruction(kInstruction));
  layout->addLayout(buttonRow({Button1, Button2, Button3}));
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
  Memo1->setPlainText(ToQString(model::ActionLine::from(line).target));
}

}  // namespace quenvale::ui
