#include "ui/dialogs/Form_IFFilesExist.h"
#include "ui/Tr.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Catalogue.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_IFFilesExist", "Nếu tập tin tồn tại");
constexpr Tr kExists = TrText("Form_IFFilesExist", "Nếu tập tin tồn tại");
constexpr Tr kCue = TrText("Form_IFFilesExist", "Chọn tên tập tin");
}  // namespace

TForm_IFFileExist::TForm_IFFileExist(ActiveScript& script, Prompts& prompts, QWidget* parent)
    : TFileDialog(script, prompts, QStringLiteral("Form_IFFileExist"), kCaption, kCue, parent) {
  useOrdinaryBorderIcons();
  Refresh = makeButton(QStringLiteral("Refresh"), dialog_texts::kBrowse);
  PageControl1 = new BranchPages(kExists, this);
  // The first opening shows the first tab; later ones the tab last shown.
  PageControl1->setCurrentWidget(PageControl1->TabSheet1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(pathRow(dialog_texts::kFileLabel, edtPathName, Refresh));
  layout->addLayout(waitRow(edtSleep, dialog_texts::kWaitLabel));
  layout->addWidget(PageControl1);
  layout->addLayout(buttonRow({OK, Cancel}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Refresh, &QPushButton::clicked, this, &TForm_IFFileExist::RefreshClick);
  connect(PageControl1->Open, &QPushButton::clicked, this, &TForm_IFFileExist::OpenClick);
  connect(PageControl1->Button4, &QPushButton::clicked, this, &TForm_IFFileExist::OpenClick);
}

// Any file may be tested; only this browse enables "Xong".
void TForm_IFFileExist::RefreshClick() { browsePath(); }

void TForm_IFFileExist::OpenClick() {
  if (const auto path = browseFile(dialog_texts::kIniFiles)) PageControl1->putBrowsed(*path);
}

// The note is not kept.
model::Columns TForm_IFFileExist::line() const {
  return model::BranchLine{std::string(model::kIfExistFile), pathText(), PageControl1->thenScript(),
                           PageControl1->elseScript(), waitText()}
      .columns();
}

// Unlike the window branch dialog, opening a line leaves "Xong" as it was.
void TForm_IFFileExist::prefill(const model::ScriptLine& line) {
  const model::BranchLine l = model::BranchLine::from(line);
  prefillFile(l.subject, l.wait);
  PageControl1->load(l.then, l.otherwise);
}

}  // namespace quenvale::ui
