/*
 * Defines the close-window dialog. It lays out the shared window picker with its instruction and
 * converts between the dialog and CLOSE WINDOW lines through the base's window helpers.
 */
#include "ui/dialogs/Form_CloseWindows.h"
#include "ui/Tr.h"

#include "model/Catalogue.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_CloseWindows", "Đóng cửa sổ");
constexpr Tr kInstruction = TrText("Form_CloseWindows", "Chọn tên cửa sổ cần đóng để thêm vào kịch bản");
}  // namespace

TForm_CloseWinow::TForm_CloseWinow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                                   QWidget* parent)
    : TWindowDialog(script, prompts, desktop, QStringLiteral("Form_CloseWinow"), kCaption, parent) {
  // No border-icon call is made here, so the base's default icons stay, unlike in the activate
  // dialog.
  layOut(kInstruction);
}

// Keyword, title and wait; the note is not kept.
model::Columns TForm_CloseWinow::line() const { return windowLine(model::kCloseWindow).columns(); }

void TForm_CloseWinow::prefill(const model::ScriptLine& line) {
  // Only the target and wait are loaded; the note is dropped on rewrite.
  const model::ActionLine l = model::ActionLine::from(line);
  prefillWindow(l.target, l.wait);
}

}  // namespace quenvale::ui
