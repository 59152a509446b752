/*
 * Defines the activate-window dialog on the shared window-dialog base. It asks for ordinary
 * title-bar icons, lays out the common window picker with its instruction, and converts between
 * the dialog and ACTIVATE WINDOW lines through the base's helpers.
 */
#include "ui/dialogs/Form_ActivateWindows.h"
#include "ui/Tr.h"

#include "model/Catalogue.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_ActivateWindows", "Hiện cửa sổ lên trên");
constexpr Tr kInstruction = TrText("Form_ActivateWindows", "Chọn tên cửa sổ hiện lên để thêm vào kịch bản");
}  // namespace

TForm_ActivateWindow::TForm_ActivateWindow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                                           QWidget* parent)
    : TWindowDialog(script, prompts, desktop, QStringLiteral("Form_ActivateWindow"), kCaption, parent) {
  // Unlike the close dialog, this one sets ordinary border icons, and it does so before the layout
  // is built.
  useOrdinaryBorderIcons();
  layOut(kInstruction);
}

// Keyword, title and wait; the note is not kept.
model::Columns TForm_ActivateWindow::line() const { return windowLine(model::kActivateWindow).columns(); }

void TForm_ActivateWindow::prefill(const model::ScriptLine& line) {
  // Only the target and wait are loaded back. The note is read but dropped when line() rewrites
  // the line.
  const model::ActionLine l = model::ActionLine::from(line);
  prefillWindow(l.target, l.wait);
}

}  // namespace quenvale::ui
