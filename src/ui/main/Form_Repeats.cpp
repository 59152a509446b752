/*
 * Builds a modal dialog that asks how many times to repeat a script and how long to wait between
 * runs. Both fields accept only digits, and ticking the endless box disables the count field. Xong
 * stores the count, or -1 for endless, and accepts only when the count parses. The interval is
 * handed out as raw text through intervalText, for the caller to read.
 */
#include "ui/main/Form_Repeats.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include "model/Error.h"
#include "model/Integer.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"

namespace quenvale::ui {

namespace {
namespace text {
constexpr Tr kCaption = TrText("Form_Repeats", "Lặp lại kịch bản");
constexpr Tr kRepeatLabel = TrText("Form_Repeats", "Số lần lặp:");
constexpr Tr kIntervalLabel = TrText("Form_Repeats", "Thời gian lặp:");
constexpr Tr kMs = TrText("Form_Repeats", "(ms)");
constexpr Tr kEndless = TrText("Form_Repeats", "Lặp lại vô hạn");
constexpr Tr kDone = TrText("Form_Repeats", "Xong");
const QString kRepeatInitial = QStringLiteral("1");
const QString kIntervalInitial = QStringLiteral("100");
}  // namespace text

QLineEdit* DigitsEdit(const QString& name, const QString& initial, QWidget* parent) {
  auto* edit = new QLineEdit(initial, parent);
  edit->setObjectName(name);
  edit->setAlignment(Qt::AlignCenter);
  // The pattern also matches an empty string, so a field can be cleared entirely; btn1Click
  // handles a count that does not parse.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}
}  // namespace

TForm_Repeat::TForm_Repeat(Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      prompts_(prompts) {
  setObjectName(QStringLiteral("Form_Repeat"));
  setWindowTitle(text::kCaption);
  setModal(true);

  edtRepeat = DigitsEdit(QStringLiteral("edtRepeat"), text::kRepeatInitial, this);
  edtDelayRepeat = DigitsEdit(QStringLiteral("edtDelayRepeat"), text::kIntervalInitial, this);
  chk1 = new QCheckBox(text::kEndless, this);
  chk1->setObjectName(QStringLiteral("chk1"));
  btn1 = new QPushButton(text::kDone, this);
  btn1->setObjectName(QStringLiteral("btn1"));
  btn1->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(text::kRepeatLabel, this), 0, 0);
  grid->addWidget(edtRepeat, 0, 1);
  grid->addWidget(new QLabel(text::kIntervalLabel, this), 1, 0);
  grid->addWidget(edtDelayRepeat, 1, 1);
  grid->addWidget(new QLabel(text::kMs, this), 1, 2);
  grid->addWidget(chk1, 2, 0, 1, 3);
  grid->addWidget(btn1, 3, 0, 1, 3, Qt::AlignHCenter);
  // With this constraint the dialog takes its layout's size, in keeping with the fixed-size window
  // hint.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(chk1, &QCheckBox::toggled, this, &TForm_Repeat::chk1Click);
  connect(btn1, &QPushButton::clicked, this, &TForm_Repeat::btn1Click);
}

void TForm_Repeat::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centring is skipped for a spontaneous show, such as a restore from minimised, so a window the
  // user moved stays where it is.
  if (!event->spontaneous()) CentreOnParent(this);
}

// The interval is not checked here; it is returned unparsed.
std::string TForm_Repeat::intervalText() const { return edtDelayRepeat->text().toStdString(); }

// This is bound to toggled, so it runs whenever the box changes state, whether by a click or by
// code.
void TForm_Repeat::chk1Click() { edtRepeat->setEnabled(!chk1->isChecked()); }

void TForm_Repeat::btn1Click() {
  if (chk1->isChecked()) {
    // -1 stands for endless, and the count field is not read.
    repeatCount_ = -1;
  } else {
    const auto count = TryParseInt(edtRepeat->text().toStdString());
    // When the count does not parse, a message is shown and the dialog stays open with
    // repeatCount_ unchanged.
    if (!count) {
      prompts_.inform(this, texts::kProgramTitle,
                      QString::fromStdString(InvalidIntegerMessage(edtRepeat->text().toStdString())));
      return;
    }
    repeatCount_ = *count;
  }
  accept();
}

}  // namespace quenvale::ui
