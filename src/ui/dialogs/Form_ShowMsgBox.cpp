/*
 * Builds the dialog for a SHOW MESSAGE line on top of TTextDialog, which provides the memo and
 * Button1 to Button3. This dialog adds a wait field and a "Chạy thử" button, Button4. The two
 * handler overrides first run the base handler and then keep Button4 in step: a memo change
 * enables it, and Button1 disables it. "Chạy thử" shows the memo's text through the message
 * service.
 */
#include "ui/dialogs/Form_ShowMsgBox.h"
#include "ui/Tr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "platform/Services.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_ShowMsgBox", "Hiện thông báo");
constexpr Tr kInstruction = TrText("Form_ShowMsgBox", "Nhập văn bản cần thêm vào hộp văn bản");
}  // namespace

TForm_ShowMsg::TForm_ShowMsg(ActiveScript& script, Prompts& prompts, platform::MessageService& messages,
                             QWidget* parent)
    : TTextDialog(script, prompts, QStringLiteral("Form_ShowMsg"), kCaption, parent), messages_(messages) {
  edtSleep = makeDigitsEdit(QStringLiteral("edtSleep"), QStringLiteral("1"));
  // "Chạy thử" starts disabled until the memo first changes.
  Button4 = makeButton(QStringLiteral("Button4"), dialog_texts::kTry, false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  layout->addLayout(waitRow(edtSleep, dialog_texts::kWaitLabel));
  layout->addWidget(makeInstruction(kInstruction));
  // Button4 is placed second in the row, between Button1 and Button2.
  layout->addLayout(buttonRow({Button1, Button4, Button2, Button3}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button4, &QPushButton::clicked, this, &TForm_ShowMsg::Button4Click);
}

void TForm_ShowMsg::Memo1Change() {
  TTextDialog::Memo1Change();
  Button4->setEnabled(true);
}

void TForm_ShowMsg::Button1Click() {
  TTextDialog::Button1Click();
  // Button4 remains disabled after Button1 until the memo changes again.
  Button4->setEnabled(false);
}

// The memo's whole text is shown as it stands, even when empty.
void TForm_ShowMsg::Button4Click() { messages_.showMessage(memoText()); }

// The whole text and the wait; editing keeps the line's note.
model::Columns TForm_ShowMsg::line() const {
  return model::ActionLine{std::string(model::kShowMessage), memoText(), edtSleep->text().toStdString(),
                           editedNote()}
      .columns();
}

void TForm_ShowMsg::prefill(const model::ScriptLine& line) {
  const model::ActionLine l = model::ActionLine::from(line);
  setMemoText(l.target);
  edtSleep->setText(ToQString(l.wait));
}

}  // namespace quenvale::ui
