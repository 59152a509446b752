/*
 * Builds the MOVE WINDOW dialog on TWindowDialog. It holds a window title, four edits for the new
 * left, top, width and height, and a wait. Choosing a window in cbbListWin relabels and enables
 * btnGetPos. That button looks the title up through platform::Desktop and copies the window's
 * outer rectangle into the four edits. line() and prefill() move these values to and from
 * model::MoveWindowLine as plain text, without numeric parsing.
 */
#include "ui/dialogs/Form_MoveWindows.h"
#include "ui/Tr.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "model/Catalogue.h"
#include "platform/Desktop.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
constexpr Tr kCaption = TrText("Form_MoveWindows", "Di chuyển/Thay đổi kích thước cửa sổ");
constexpr Tr kInstruction = TrText("Form_MoveWindows", "Chọn tên cửa sổ và chọn tọa độ cần di chuyển thêm vào kịch bản");
constexpr Tr kMoveTo = TrText("Form_MoveWindows", "Di chuyển cửa sổ đến tọa độ");
constexpr Tr kResize = TrText("Form_MoveWindows", "Thay đổi kích thước");
constexpr Tr kX = TrText("Form_MoveWindows", "X:");
constexpr Tr kY = TrText("Form_MoveWindows", "Y:");
constexpr Tr kWidth = TrText("Form_MoveWindows", "Dài:");
constexpr Tr kHeight = TrText("Form_MoveWindows", "Rộng:");
constexpr Tr kWaitNote = TrText("Form_MoveWindows", "(1000 = 1s)");
constexpr Tr kGetPosIdle = TrText("Form_MoveWindows", "Tọa độ hiện tại của ...  :");
constexpr Tr kGetPosOf = TrText("Form_MoveWindows", "Tọa độ hiện tại của: ");
const QString kEllipsis = QStringLiteral("...");
constexpr qsizetype kGetPosTitleLength = 40;
}  // namespace

TForm_MoveWindow::TForm_MoveWindow(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop,
                                   QWidget* parent)
    : TWindowDialog(script, prompts, desktop, QStringLiteral("Form_MoveWindow"), kCaption, parent) {
  // At most four typed digits; what btnGetPos writes is not held to that.
  auto coordinate = [this](const char* name) {
    QLineEdit* edit = makeEdit(QString::fromLatin1(name));
    // The pattern accepts an empty field or up to four digits, so a sign, a minus or a value of
    // 10000 or more cannot be typed.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
    edit->setFixedWidth(70);
    return edit;
  };
  edtx = coordinate("edtx");
  edty = coordinate("edty");
  edtw = coordinate("edtw");
  edth = coordinate("edth");
  // The button starts disabled with the idle caption until a window is chosen.
  btnGetPos = makeButton(QStringLiteral("btnGetPos"), kGetPosIdle, false);

  auto* grid = new QGridLayout;
  // The bold headings span all four columns, and the stretch on column 4 keeps the edits packed to
  // the left.
  grid->addWidget(makeBoldLabel(kMoveTo), 0, 0, 1, 4);
  grid->addWidget(new QLabel(kX, this), 1, 0);
  grid->addWidget(edtx, 1, 1);
  grid->addWidget(new QLabel(kY, this), 1, 2);
  grid->addWidget(edty, 1, 3);
  grid->addWidget(makeBoldLabel(kResize), 2, 0, 1, 4);
  grid->addWidget(new QLabel(kWidth, this), 3, 0);
  grid->addWidget(edtw, 3, 1);
  grid->addWidget(new QLabel(kHeight, this), 3, 2);
  grid->addWidget(edth, 3, 3);
  grid->setColumnStretch(4, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(windowRow());
  layout->addLayout(grid);
  layout->addWidget(btnGetPos);
  layout->addLayout(waitRow(edtSleep, dialog_texts::kWaitLabelShort, kWaitNote));
  layout->addWidget(makeInstruction(kInstruction));
  layout->addLayout(buttonRow({OK, Cancel}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnGetPos, &QPushButton::clicked, this, &TForm_MoveWindow::btnGetPosClick);
}

QString TForm_MoveWindow::GetPosCaption(const QString& title) {
  // Length is counted in code points, not UTF-16 units, so a character outside the BMP counts as
  // one.
  const QList<uint> points = title.toUcs4();
  // For example, a 30-point title is shown whole, while a 50-point title keeps its first 40 points
  // and gets "..." appended.
  if (points.size() < kGetPosTitleLength) return kGetPosOf + title;
  return kGetPosOf + QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kGetPosTitleLength) +
         kEllipsis;
}

void TForm_MoveWindow::cbbListWinChange() {
  // The caption and enable state are updated before the base handler runs.
  btnGetPos->setText(GetPosCaption(cbbListWin->currentText()));
  btnGetPos->setEnabled(true);
  TWindowDialog::cbbListWinChange();
}

void TForm_MoveWindow::btnGetPosClick() {
  // The window is found by its current title text; if there is no match or no rectangle, the edits
  // are left as they were.
  const platform::WindowId window = desktop_.findWindowByTitle(cbbListWin->currentText().toStdString());
  if (window == platform::kNoWindow) return;
  const auto outer = desktop_.outerRect(window);
  if (!outer) return;
  edtx->setText(QString::number(outer->left));
  edty->setText(QString::number(outer->top));
  // Width and height come from the rectangle itself rather than being typed, so a window 800 wide
  // shows 800 here.
  edtw->setText(QString::number(outer->width()));
  edth->setText(QString::number(outer->height()));
}

// The note is not kept.
model::Columns TForm_MoveWindow::line() const {
  // All four values are passed as typed and may be empty.
  return model::MoveWindowLine{titleText(),
                               edtx->text().toStdString(),
                               edty->text().toStdString(),
                               edtw->text().toStdString(),
                               edth->text().toStdString(),
                               waitText()}
      .columns();
}

void TForm_MoveWindow::prefill(const model::ScriptLine& line) {
  const model::MoveWindowLine l = model::MoveWindowLine::from(line);
  // Title and wait are filled through the base first; the coordinates follow as stored text.
  prefillWindow(l.window, l.wait);
  edtx->setText(ToQString(l.x));
  edty->setText(ToQString(l.y));
  edtw->setText(ToQString(l.width));
  edth->setText(ToQString(l.height));
}

}  // namespace quenvale::ui
