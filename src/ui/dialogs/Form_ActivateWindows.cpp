#include "ui/dialogs/Form_ActivateWindows.h"

#include "model/Catalogue.h"

namespace quenvale::ui {

namespace {
const QString kCaption = QStringLiteral("Hiện cửa sổ lên trên");
const QString kInstruction = QStringLiteral("Chọn tên cửa sổ hiện lên để thêm vào kịch bản");
}  // namespace

TForm_ActivateWindow::TForm_ActivateWindow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                                           QWidget* parent)
    : TWindowDialog(script, prompts, desktop, QStringLiteral("Form_ActivateWindow"), kCaption, parent) {
  useOrdinaryBorderIcons();
  layOut(kInstruction);
}

// Keyword, title and wait; the note is not kept.
model::Columns TForm_ActivateWindow::line() const { return windowLine(model::kActivateWindow); }

void TForm_ActivateWindow::prefill(const model::ScriptLine& line) { prefillWindow(line); }

}  // namespace quenvale::ui
