/*
 * Builds the dialog for a WAIT WINDOW line. TWindowDialog supplies the window choice, the wait and
 * the layout. This dialog adds only a time-out field, which starts at 10000. line() combines the
 * base's title and wait texts with the time-out into a WaitWindowLine. prefill lets the base load
 * the window and wait, then sets the time-out.
 */
#include "ui/dialogs/Form_WaitWindows.h"
#include "ui/Tr.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>

#include "model/Catalogue.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_WaitWindows", "Đợi cửa sổ");
constexpr Tr kInstruction = TrText("Form_WaitWindows", "Chọn tên cửa sổ cần đợi để thêm vào kịch bản");
constexpr Tr kTimeoutLabel = TrText("Form_WaitWindows", "TimeOut:");
const QString kTimeoutInitial = QStringLiteral("10000");
}  // namespace

TForm_WaitWindow::TForm_WaitWindow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                                   QWidget* parent)
    : TWindowDialog(script, prompts, desktop, QStringLiteral("Form_WaitWindow"), kCaption, parent) {
  Edit1 = makeDigitsEdit(QStringLiteral("Edit1"), kTimeoutInitial);
  // The time-out row reuses the wait-row helper with its own label, and the base places it in its
  // layout.
  layOut(kInstruction, waitRow(Edit1, kTimeoutLabel));
}

// Keyword, title, time-out in lvY and wait; the note is not kept.
model::Columns TForm_WaitWindow::line() const {
  return model::WaitWindowLine{titleText(), Edit1->text().toStdString(), waitText()}.columns();
}

void TForm_WaitWindow::prefill(const model::ScriptLine& line) {
  const model::WaitWindowLine l = model::WaitWindowLine::from(line);
  prefillWindow(l.window, l.wait);
  // The time-out is set after the base's prefill, so nothing the base does there overwrites it.
  Edit1->setText(ToQString(l.timeout));
}

}  // namespace quenvale::ui
