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
model::Columns TForm_ActivateWindow::line() const { return windowLine(model::kActivateWindow).columns(); }

void TForm_ActivateWindow::prefill(const model::ScriptLine& line) {
  const model::ActionLine l = model::ActionLine::from(line);
  prefillWindow(l.target, l.wait);
}

}  // namespace quenvale::ui
