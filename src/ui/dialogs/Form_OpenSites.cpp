/*
 * Builds the dialog for an OPEN SITE line: an address field and a wait field above an instruction
 * and three buttons, in one column of fixed size. Changing the address enables "Chạy thử" and
 * "Xong". "Chạy thử" passes the typed address to the shell. "Xong" runs the base class's OKClick.
 * The overrides supply what this dialog adds: the missing-field check, the new line built from the
 * fields, and the loading of an existing line in edit mode.
 */
#include "ui/dialogs/Form_OpenSites.h"
#include "ui/Tr.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "platform/Services.h"
#include "ui/Common.h"
#include "ui/Prompts.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_OpenSites", "Mở một trang web");
constexpr Tr kInstruction = TrText("Form_OpenSites", "Điền địa chỉ trang web cần mở");
constexpr Tr kSiteLabel = TrText("Form_OpenSites", "Địa chỉ:");
constexpr Tr kSiteCue = TrText("Form_OpenSites", "Ví dụ: www.example.com");
constexpr Tr kNoSite = TrText("Form_OpenSites", "Bạn chưa nhập địa chỉ trang web !!!");
}  // namespace

TForm_OpenSite::TForm_OpenSite(ActiveScript& script, Prompts& prompts, platform::Shell& shell, QWidget* parent)
    : TActionDialog(script, prompts, QStringLiteral("Form_OpenSite"), kCaption, parent), shell_(shell) {
  edtSite = makeEdit(QStringLiteral("edtSite"));
  edtSite->setPlaceholderText(kSiteCue);
  edtSite->setMinimumWidth(320);
  // The wait starts at 1 for a new line.
  edtSleep = makeDigitsEdit(QStringLiteral("edtSleep"), QStringLiteral("1"));
  Button1 = makeButton(QStringLiteral("Button1"), dialog_texts::kTry);
  // "Xong" starts disabled and stays so until the address text first changes.
  Button2 = makeButton(QStringLiteral("Button2"), dialog_texts::kDone, false);
  Button3 = makeButton(QStringLiteral("Button3"), dialog_texts::kCancel);

  auto* siteRow = new QHBoxLayout;
  auto* siteLabel = new QLabel(kSiteLabel, this);
  siteLabel->setBuddy(edtSite);
  siteRow->addWidget(siteLabel);
  siteRow->addWidget(edtSite, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(siteRow);
  layout->addLayout(waitRow(edtSleep, dialog_texts::kWaitLabelShort));
  layout->addWidget(makeInstruction(kInstruction));
  layout->addLayout(buttonRow({Button1, Button2, Button3}));
  // The dialog keeps the size its layout asks for and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Any change of the address, the edit-mode prefill included, enables both.
  connect(edtSite, &QLineEdit::textChanged, this, [this] {
    Button1->setEnabled(true);
    Button2->setEnabled(true);
  });
  connect(Button1, &QPushButton::clicked, this, &TForm_OpenSite::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TActionDialog::OKClick);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

// As the line will open it: an address without a scheme gets http://. A
// failure to start says so.
void TForm_OpenSite::Button1Click() {
  const QString site = edtSite->text();
  // An empty address only warns, with the same text missingField reports, and nothing is opened.
  if (site.isEmpty()) {
    Warn(kNoSite);
    return;
  }
  OpenOrTell(shell_, prompts(), this, site.toStdString(), platform::OpenAs::Site);
}

// An empty result means nothing is missing; any other result is the message naming the absent
// address.
QString TForm_OpenSite::missingField() const { return edtSite->text().isEmpty() ? kNoSite : QString(); }

// The address and the wait; editing keeps the line's note.
model::Columns TForm_OpenSite::line() const {
  // The ActionLine is keyword, target, wait and note, in that order; the wait goes in as typed.
  return model::ActionLine{std::string(model::kOpenSite), edtSite->text().toStdString(),
                           edtSleep->text().toStdString(), editedNote()}
      .columns();
}

void TForm_OpenSite::prefill(const model::ScriptLine& line) {
  const model::ActionLine l = model::ActionLine::from(line);
  // Setting the text fires textChanged, which enables both buttons, so an edited line can be
  // accepted again unchanged.
  edtSite->setText(ToQString(l.target));
  edtSleep->setText(ToQString(l.wait));
}

}  // namespace quenvale::ui
