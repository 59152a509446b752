/*
 * Builds the dialog for a RUN SCRIPT line: a path with a browse button, a run count, a wait, and
 * "Xong" and "Hủy". A path can be typed or browsed. Either way "Xong" becomes enabled, and the
 * base class's OKClick takes over from there. line() writes a RunScriptLine of path, runs and
 * wait. prefill loads those three back in edit mode.
 */
#include "ui/dialogs/Form_RunScripts.h"
#include "ui/Tr.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_RunScripts", "Chạy thêm kịch bản");
constexpr Tr kInstruction = TrText("Form_RunScripts", "Đường dẫn kịch bản cần chạy");
constexpr Tr kPathLabel = TrText("Form_RunScripts", "Đường dẫn:");
constexpr Tr kRunsLabel = TrText("Form_RunScripts", "Số lần lặp:");
constexpr Tr kNoPath = TrText("Form_RunScripts", "Bạn chưa nhập đường dẫn !!!");
}  // namespace

TForm_RunScript::TForm_RunScript(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TActionDialog(script, prompts, QStringLiteral("Form_RunScript"), kCaption, parent) {
  edtPath = makeEdit(QStringLiteral("edtPath"));
  edtPath->setMinimumWidth(320);
  Button1 = makeButton(QStringLiteral("Button1"), dialog_texts::kBrowse);
  // The run count starts at 1 for a new line and is kept narrow beside its label.
  Edit1 = makeDigitsEdit(QStringLiteral("Edit1"), QStringLiteral("1"));
  Edit1->setFixedWidth(80);
  edtSleep = makeDigitsEdit(QStringLiteral("edtSleep"), QStringLiteral("1"));
  Button2 = makeButton(QStringLiteral("Button2"), dialog_texts::kDone, false);
  Button3 = makeButton(QStringLiteral("Button3"), dialog_texts::kCancel);

  // Row 0 holds the path label, field and browse button. Row 1 holds the run-count label and
  // field, the field left-aligned under the path.
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(kPathLabel, this), 0, 0);
  grid->addWidget(edtPath, 0, 1);
  grid->addWidget(Button1, 0, 2);
  grid->addWidget(new QLabel(kRunsLabel, this), 1, 0);
  grid->addWidget(Edit1, 1, 1, Qt::AlignLeft);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(waitRow(edtSleep, dialog_texts::kWaitLabelShort));
  layout->addWidget(makeInstruction(kInstruction));
  // This dialog has no try button, only accept and cancel.
  layout->addLayout(buttonRow({Button2, Button3}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Any change of the path enables "Xong": typing, a browse, the prefill.
  connect(edtPath, &QLineEdit::textChanged, Button2, [this] { Button2->setEnabled(true); });
  connect(Button1, &QPushButton::clicked, this, &TForm_RunScript::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TActionDialog::OKClick);
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_RunScript::Button1Click() {
  // The browse is filtered by the ini-file text. A cancelled browse gives no value and leaves the
  // path and "Xong" as they were.
  const auto path = browseFile(dialog_texts::kIniFiles);
  if (!path) return;
  edtPath->setText(*path);
  Button2->setEnabled(true);
}

// An empty path blocks the line with kNoPath; any other text passes, unchecked.
QString TForm_RunScript::missingField() const { return edtPath->text().isEmpty() ? kNoPath : QString(); }

// The note is not kept.
model::Columns TForm_RunScript::line() const {
  // The three fields are copied as typed, in the order path, runs, wait.
  return model::RunScriptLine{edtPath->text().toStdString(), Edit1->text().toStdString(),
                              edtSleep->text().toStdString()}
      .columns();
}

void TForm_RunScript::prefill(const model::ScriptLine& line) {
  const model::RunScriptLine l = model::RunScriptLine::from(line);
  // Setting the path fires textChanged, which enables "Xong", so an edited line can be accepted
  // unchanged.
  edtPath->setText(ToQString(l.path));
  Edit1->setText(ToQString(l.runs));
  edtSleep->setText(ToQString(l.wait));
}

}  // namespace quenvale::ui
