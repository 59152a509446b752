/*
 * Builds the dialog for a SHUT DOWN line: a non-editable list of four power actions, a wait, and
 * "Xong" and "Hủy". The header's missingField always returns empty, so any state, no action chosen
 * included, can be accepted. line() writes the chosen entry's text as the target. prefill selects
 * the entry whose text exactly matches a saved target.
 */
#include "ui/dialogs/Form_ShutD.h"
#include "ui/Tr.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_ShutD", "Tắt máy tính");
constexpr Tr kInstruction = TrText("Form_ShutD", "Chọn hành động thêm vào kịch bản");
constexpr Tr kActionLabel = TrText("Form_ShutD", "Hành động:");
}  // namespace

TForm_ShutDown::TForm_ShutDown(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TActionDialog(script, prompts, QStringLiteral("Form_ShutDown"), kCaption, parent) {
  useOrdinaryBorderIcons();
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  // The entries are the catalogue's own keyword strings, in this order. Their text is what line()
  // writes and what prefill searches for.
  for (const std::string_view entry :
       {model::kPowerShutDown, model::kPowerLogOff, model::kPowerRestart, model::kPowerSleep}) {
    ComboBox1->addItem(ToQString(entry));
  }
  // Index -1 leaves nothing selected, so a new line starts with no action and line() writes an
  // empty target.
  ComboBox1->setCurrentIndex(-1);
  edtSleep = makeDigitsEdit(QStringLiteral("edtSleep"), QStringLiteral("1"));
  // Unlike the other dialogs, "Xong" is enabled from the start, since nothing here is ever
  // required.
  Button2 = makeButton(QStringLiteral("Button2"), dialog_texts::kDone);
  Button3 = makeButton(QStringLiteral("Button3"), dialog_texts::kCancel);

  auto* actionRow = new QHBoxLayout;
  auto* actionLabel = new QLabel(kActionLabel, this);
  actionLabel->setBuddy(ComboBox1);
  actionRow->addWidget(actionLabel);
  actionRow->addWidget(ComboBox1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(actionRow);
  layout->addLayout(waitRow(edtSleep, dialog_texts::kWaitLabelShort));
  layout->addWidget(makeInstruction(kInstruction));
  layout->addLayout(buttonRow({Button2, Button3}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Button2, &QPushButton::clicked, this, &TActionDialog::OKClick);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

// The chosen entry (empty when none) and the wait; editing keeps the note.
model::Columns TForm_ShutDown::line() const {
  // For example, picking the second entry writes kPowerLogOff's text; with no pick the target is
  // the empty string.
  const std::string power = ComboBox1->currentIndex() < 0 ? std::string() : ComboBox1->currentText().toStdString();
  return model::ActionLine{std::string(model::kShutDown), power, edtSleep->text().toStdString(), editedNote()}
      .columns();
}

void TForm_ShutDown::prefill(const model::ScriptLine& line) {
  const model::ActionLine l = model::ActionLine::from(line);
  // A target matching no entry exactly, case included, gives -1 from findText and clears the
  // selection. A later save then writes an empty action.
  ComboBox1->setCurrentIndex(ComboBox1->findText(ToQString(l.target), Qt::MatchExactly | Qt::MatchCaseSensitive));
  edtSleep->setText(ToQString(l.wait));
}

}  // namespace quenvale::ui
