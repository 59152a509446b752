/*
 * Builds an on-screen keyboard dialog whose buttons append send-keys text to its own edit field.
 * BuildKeys lays out a fixed table of OskKey entries once, and the constructor turns each entry
 * into a button placed in a key area sized from kKeySize. Each opening copies the target field's
 * text into the edit. OK writes the edit back to the target and accepts, while Xóa only empties
 * the edit.
 */
#include "ui/main/Form_OSK.h"
#include "ui/Tr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/Common.h"

namespace quenvale::ui {
namespace {

namespace texts {
constexpr Tr kCaption = TrText("Form_OSK", "Bàn phím ảo");
constexpr Tr kKeysLabel = TrText("Form_OSK", "Phím : ");
constexpr Tr kClear = TrText("Form_OSK", "Xóa");
constexpr Tr kOk = TrText("Form_OSK", "OK");
}  // namespace texts

// kRowWidth is 15 keys wide: 495 pixels with kKeySize 33. The last key of most rows is sized so
// the row ends exactly there.
constexpr int S = TForm_OSK::kKeySize;
constexpr int kRowWidth = 15 * S;

// Lays out a row of keys left to right; a gap moves the next key right.
class RowBuilder {
 public:
  // number is held by reference and shared across rows, so button names keep counting from one row
  // into the next.
  RowBuilder(std::vector<OskKey>& keys, int row, int& number) : keys_(keys), row_(row), number_(number) {}
  RowBuilder& key(const char* caption, const char* text, int width = S) {
    keys_.push_back(OskKey{"Button" + std::to_string(number_), caption, text, row_, x_, width});
    // The keyboard's numbering skips 66 and 67.
    number_ = number_ == 65 ? 68 : number_ + 1;
    x_ += width;
    return *this;
  }
  // A gap adds width without placing a key and without using a button number.
  RowBuilder& gap(int width) {
    x_ += width;
    return *this;
  }
 private:
  std::vector<OskKey>& keys_;
  int row_;
  int& number_;
  int x_ = 0;
};

std::vector<OskKey> BuildKeys() {
  std::vector<OskKey> keys;
  int number = 1;
  // Each call makes a fresh builder whose x starts at 0 for the new row.
  auto row = [&](int r) { return RowBuilder(keys, r, number); };
  // This row also ends at kRowWidth: 33 for ESC, a 33 gap, three groups of four keys at 132 each,
  // and gaps of 16 and 17 add up to 495.
  row(0)
      .key("ESC", "{ESC}")
      .gap(S)
      .key("F1", "{F1}").key("F2", "{F2}").key("F3", "{F3}").key("F4", "{F4}")
      .gap(16)
      .key("F5", "{F5}").key("F6", "{F6}").key("F7", "{F7}").key("F8", "{F8}")
      .gap(17)
      .key("F9", "{F9}").key("F10", "{F10}").key("F11", "{F11}").key("F12", "{F12}");
  // Twelve keys take 396 pixels, so the back key gets 495 − 396 = 99.
  row(1)
      .key("`", "`")
      .key("1", "1").key("2", "2").key("3", "3").key("4", "4").key("5", "5")
      .key("6", "6").key("7", "7").key("8", "8").key("9", "9").key("0", "0")
      .key("-", "-")
      .key("← Back", "{BS}", kRowWidth - 12 * S);
  row(2)
      .key("Tab", "{TAB}", 2 * S)
      .key("Q", "q").key("W", "w").key("E", "e").key("R", "r").key("T", "t")
      .key("Y", "y").key("U", "u").key("I", "i").key("O", "o").key("P", "p")
      .key("\\", "\\", kRowWidth - 12 * S);
  // CapLock's 82 plus nine letters at 297 leaves 495 − 379 = 116 for ENTER.
  row(3)
      .key("CapLock", "{ScrollLock toggle}", 82)
      .key("A", "a").key("S", "s").key("D", "d").key("F", "f").key("G", "g")
      .key("H", "h").key("J", "j").key("K", "k").key("L", "l")
      .key("ENTER", "{ENTER}", kRowWidth - 82 - 9 * S);
  row(4)
      .key("Left SHIFT", "{LSHIFT}", 3 * S)
      .key("Z", "z").key("X", "x").key("C", "c").key("V", "v").key("B", "b").key("N", "n").key("M", "m")
      .key("↑", "{UP}")
      .key("Right SHIFT", "{RSHIFT}", kRowWidth - 11 * S);
  // Three 50-pixel keys and five 33-pixel keys take 315, leaving 180 for SPACE.
  row(5)
      .key("CTRL", "^", 50)
      .key("WIN", "{LWIN}", 50)
      .key("ALT", "!", 50)
      .key("SPACE", "{SPACE}", kRowWidth - 150 - 5 * S)
      .key("←", "{LEFT}").key("↓", "{DOWN}").key("→", "{RIGHT}")
      .key("DELETE", "{DEL}", 2 * S);
  return keys;
}

}  // namespace

const std::vector<OskKey>& TForm_OSK::Keys() {
  // The table is built on the first call and then shared by every dialog.
  static const std::vector<OskKey> keys = BuildKeys();
  return keys;
}

TForm_OSK::TForm_OSK(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form_OSK"));
  setWindowTitle(texts::kCaption);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(texts::kKeysLabel, this));
  sEdit1 = new QLineEdit(this);
  sEdit1->setObjectName(QStringLiteral("sEdit1"));
  top->addWidget(sEdit1, 1);
  sButton1 = new QPushButton(texts::kClear, this);
  sButton1->setObjectName(QStringLiteral("sButton1"));
  sButton1->setAutoDefault(false);
  top->addWidget(sButton1);
  sButton2 = new QPushButton(texts::kOk, this);
  sButton2->setObjectName(QStringLiteral("sButton2"));
  sButton2->setDefault(true);
  top->addWidget(sButton2);

  auto* keyArea = new QWidget(this);
  // The area is six rows high and one row wide; the fixed-size layout below sizes the dialog
  // around it.
  keyArea->setFixedSize(kRowWidth, 6 * kKeySize);
  for (const OskKey& k : Keys()) {
    auto* b = new QPushButton(QString::fromUtf8(k.caption), keyArea);
    b->setObjectName(QString::fromStdString(k.button));
    // The one-pixel inset on each side leaves a two-pixel seam between neighbouring keys.
    b->setGeometry(k.left + 1, k.row * kKeySize + 1, k.width - 2, kKeySize - 2);
    // Keys append; they never take the focus from the edit.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    const QString text = QString::fromUtf8(k.text);
    // text is captured by value, so each button appends the text of its own key.
    connect(b, &QPushButton::clicked, this, [this, text] { appendKey(text); });
  }

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(top);
  layout->addWidget(keyArea);
  MakeFixedCloseOnlyDialog(this);

  connect(sButton1, &QPushButton::clicked, this, &TForm_OSK::sButton1Click);
  connect(sButton2, &QPushButton::clicked, this, &TForm_OSK::sButton2Click);
}

QPushButton* TForm_OSK::keyButton(const QString& objectName) const {
  return findChild<QPushButton*>(objectName);
}

void TForm_OSK::showEvent(QShowEvent* event) {
  // A window coming back from being minimised is no new opening.
  if (!event->spontaneous()) FormActivate();
  // The edit is filled before the base class shows the window, so the window never appears with
  // text left from an earlier opening.
  QDialog::showEvent(event);
  if (!event->spontaneous()) CentreOnParent(this);
}

void TForm_OSK::FormActivate() {
  // target_ is a QPointer, so a deleted target reads as null and the edit starts empty.
  sEdit1->setText(target_ ? target_->text() : QString());
  sEdit1->setFocus();
}

void TForm_OSK::appendKey(const QString& text) { sEdit1->setText(sEdit1->text() + text); }

void TForm_OSK::sButton1Click() { sEdit1->clear(); }

void TForm_OSK::sButton2Click() {
  // Without a target the composed text is dropped, but the dialog still closes as accepted.
  if (target_) target_->setText(sEdit1->text());
  accept();
}

}  // namespace quenvale::ui
