/*
 * Builds the [IF]EXIST WINDOW dialog on TWindowDialog. The window row picks the title to test, and
 * BranchPages holds the scripts to run when the window exists and otherwise. Both branch "Mở"
 * buttons share OpenClick, which passes a browsed file to whichever branch tab is shown. line()
 * packs the title, both branch scripts and the wait into a model::BranchLine under
 * model::kIfExistWindow. prefill() unpacks one and also enables "Xong".
 */
#include "ui/dialogs/Form_IFWindowsExist.h"
#include "ui/Tr.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "model/Catalogue.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_IFWindowsExist", "Nếu cửa sổ tồn tại");
constexpr Tr kExists = TrText("Form_IFWindowsExist", "Nếu cửa sổ tồn tại");
}  // namespace

TForm_IFWindowExist::TForm_IFWindowExist(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                                         QWidget* parent)
    : TWindowDialog(script, prompts, desktop, QStringLiteral("Form_IFWindowExist"), kCaption, parent) {
  PageControl1 = new BranchPages(kExists, this);
  // The first opening shows "Ngược lại"; later ones the tab last shown.
  PageControl1->setCurrentWidget(PageControl1->TabSheet2);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(windowRow());
  layout->addLayout(waitRow(edtSleep, dialog_texts::kWaitLabel));
  layout->addWidget(PageControl1);
  layout->addLayout(buttonRow({OK, Cancel}));
  // With a fixed size constraint the dialog takes its layout's size hint and cannot be resized by
  // the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(PageControl1->Open, &QPushButton::clicked, this, &TForm_IFWindowExist::OpenClick);
  connect(PageControl1->Button4, &QPushButton::clicked, this, &TForm_IFWindowExist::OpenClick);
}

void TForm_IFWindowExist::OpenClick() {
  // Any file type may be picked here, while the file variant offers INI files; a cancelled browse
  // changes nothing.
  if (const auto path = browseFile(dialog_texts::kAllFiles)) PageControl1->putBrowsed(*path);
}

// The note is not kept.
model::Columns TForm_IFWindowExist::line() const {
  // The subject is the chosen window title; then and otherwise come from the two tabs.
  return model::BranchLine{std::string(model::kIfExistWindow), titleText(), PageControl1->thenScript(),
                           PageControl1->elseScript(), waitText()}
      .columns();
}

// Opening a line for editing enables "Xong".
void TForm_IFWindowExist::prefill(const model::ScriptLine& line) {
  OK->setEnabled(true);
  const model::BranchLine l = model::BranchLine::from(line);
  // Title and wait go through the base before the branch scripts are loaded into the tabs.
  prefillWindow(l.subject, l.wait);
  PageControl1->load(l.then, l.otherwise);
}

}  // namespace quenvale::ui
