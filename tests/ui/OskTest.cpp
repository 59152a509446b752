/*
 * Tests the on-screen keyboard dialog, TForm_OSK, with a plain QLineEdit as the field it reads
 * from and writes back to. The fixture points the keyboard at that field before any test runs. It
 * presses keys with a real mouse click on the button found by its caption. The tests check the
 * shape of the key table: 67 keys in six rows, with buttons numbered 1 to 69 except 66 and 67.
 * They also check the text each key appends to sEdit1, and how the text moves between the field
 * and sEdit1 on show, OK and reject.
 */
#include "ui/main/Form_OSK.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>
#include <set>

namespace quenvale::ui {
namespace {

class OskTest : public ::testing::Test {
 protected:
  // The target is set before any show, because showing copies this field into sEdit1 and OK copies
  // it back.
  OskTest() { osk.setTarget(&keys); }

  // Returns the first child push button with exactly this caption whose object name starts with
  // "Button", or null when no key matches.
  QPushButton* byCaption(const QString& caption) {
    for (QPushButton* b : osk.findChildren<QPushButton*>()) {
      if (b->text() == caption && b->objectName().startsWith(QStringLiteral("Button"))) return b;
    }
    return nullptr;
  }
  // ASSERT_NE inside a void helper leaves only this helper on a missing caption, with the caption
  // in the failure message; the calling test carries on.
  void press(const QString& caption) {
    QPushButton* b = byCaption(caption);
    ASSERT_NE(b, nullptr) << caption.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // Declared before osk, so it is built first and destroyed after the keyboard that keeps writing
  // to it.
  QLineEdit keys;
  TForm_OSK osk;
};

TEST_F(OskTest, SixtySevenKeysNamedAsTheKeyboardNumbersThem) {
  // The key count, the number of unique button names and the 67 buttons found among Button1 to
  // Button69 must all agree. The six row counts 13+13+12+11+10+8 also sum to 67.
  ASSERT_EQ(TForm_OSK::Keys().size(), 67u);
  std::set<QString> names;
  for (const OskKey& k : TForm_OSK::Keys()) names.insert(QString::fromStdString(k.button));
  EXPECT_EQ(names.size(), 67u);
  for (int n = 1; n <= 69; ++n) {
    const QString name = QStringLiteral("Button%1").arg(n);
    EXPECT_EQ(osk.keyButton(name) != nullptr, n != 66 && n != 67) << n;
  }
  std::map<int, int> perRow;
  for (const OskKey& k : TForm_OSK::Keys()) ++perRow[k.row];
  EXPECT_EQ(perRow, (std::map<int, int>{{0, 13}, {1, 13}, {2, 12}, {3, 11}, {4, 10}, {5, 8}}));
  EXPECT_EQ(osk.windowTitle(), QStringLiteral("Bàn phím ảo"));
  EXPECT_EQ(osk.sButton1->text(), QStringLiteral("Xóa"));
  EXPECT_EQ(osk.sButton2->text(), QStringLiteral("OK"));
}

TEST_F(OskTest, EveryKeyAppendsItsText) {
  struct Case {
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {"Q", "q"},         {"P", "p"},           {"A", "a"},           {"L", "l"},
      {"Z", "z"},         {"M", "m"},           {"1", "1"},           {"8", "8"},
      {"9", "9"},         {"0", "0"},           {"`", "`"},           {"-", "-"},
      {"\\", "\\"},       {"F1", "{F1}"},       {"F12", "{F12}"},     {"ESC", "{ESC}"},
      {"← Back", "{BS}"}, {"Tab", "{TAB}"},     {"CapLock", "{ScrollLock toggle}"},
      {"ENTER", "{ENTER}"}, {"Left SHIFT", "{LSHIFT}"}, {"Right SHIFT", "{RSHIFT}"},
      {"CTRL", "^"},      {"WIN", "{LWIN}"},    {"ALT", "!"},         {"SPACE", "{SPACE}"},
      {"↑", "{UP}"},      {"←", "{LEFT}"},      {"↓", "{DOWN}"},      {"→", "{RIGHT}"},
      {"DELETE", "{DEL}"},
  };
  // Each case starts from "x", so a key that replaced the text instead of appending to it would
  // fail.
  for (const Case& c : cases) {
    osk.sEdit1->setText(QStringLiteral("x"));
    press(QString::fromUtf8(c.caption));
    EXPECT_EQ(osk.sEdit1->text(), QStringLiteral("x") + QString::fromUtf8(c.text)) << c.caption;
  }
  // The rule-made keys too: every letter lower case, every F-key in braces.
  for (const OskKey& k : TForm_OSK::Keys()) {
    const QString caption = QString::fromUtf8(k.caption);
    osk.sEdit1->clear();
    press(caption);
    QString expected = osk.sEdit1->text();
    // expected starts as what the key actually produced, so only the rule-made keys are really
    // checked. For example "W" must give "w", "F7" must give "{F7}" and "5" must give "5".
    if (caption.size() == 1 && caption[0].isLetter()) expected = caption.toLower();
    if (caption.startsWith('F') && caption.size() > 1) expected = "{" + caption + "}";
    if (caption.size() == 1 && caption[0].isDigit()) expected = caption;
    EXPECT_EQ(osk.sEdit1->text(), expected) << k.caption;
  }
}

// Showing loads "abc", and CTRL, A and ENTER append "^", "a" and "{ENTER}". OK then writes the
// whole text back, hides the dialog and leaves it Accepted.
TEST_F(OskTest, ComposesFromAndBackToTheKeysField) {
  keys.setText(QStringLiteral("abc"));
  osk.show();
  EXPECT_EQ(osk.sEdit1->text(), QStringLiteral("abc"));
  press(QStringLiteral("CTRL"));
  press(QStringLiteral("A"));
  press(QStringLiteral("ENTER"));
  QTest::mouseClick(osk.sButton2, Qt::LeftButton);
  EXPECT_EQ(keys.text(), QStringLiteral("abc^a{ENTER}"));
  EXPECT_FALSE(osk.isVisible());
  EXPECT_EQ(osk.result(), QDialog::Accepted);
}

// The selection over "he" is neither replaced nor used as the insertion point, so two CTRL presses
// give "hello^^".
TEST_F(OskTest, AppendsAtTheEndWhateverTheCaretOrSelection) {
  osk.sEdit1->setText(QStringLiteral("hello"));
  osk.sEdit1->setSelection(0, 2);
  press(QStringLiteral("CTRL"));
  press(QStringLiteral("CTRL"));
  EXPECT_EQ(osk.sEdit1->text(), QStringLiteral("hello^^"));
}

// Xóa (sButton1) empties sEdit1, and OK copies that empty text over the field.
TEST_F(OskTest, ClearThenOkEmptiesTheKeysField) {
  keys.setText(QStringLiteral("abc"));
  osk.show();
  QTest::mouseClick(osk.sButton1, Qt::LeftButton);
  QTest::mouseClick(osk.sButton2, Qt::LeftButton);
  EXPECT_EQ(keys.text(), QString());
}

// Braces, counts and "+" typed by hand are passed over exactly as typed.
TEST_F(OskTest, HandTypedTextGoesOverUnchanged) {
  osk.show();
  osk.sEdit1->clear();
  QTest::keyClicks(osk.sEdit1, "{TAB 3}x+y");
  QTest::mouseClick(osk.sButton2, Qt::LeftButton);
  EXPECT_EQ(keys.text(), QStringLiteral("{TAB 3}x+y"));
}

// Reject leaves the field as it was. The next show reloads "abc", dropping the "{F5}" pressed
// before.
TEST_F(OskTest, ClosingWithoutOkKeepsTheFieldAndTheNextOpeningStartsAfresh) {
  keys.setText(QStringLiteral("abc"));
  osk.show();
  press(QStringLiteral("F5"));
  osk.reject();
  EXPECT_EQ(keys.text(), QStringLiteral("abc"));
  osk.show();
  EXPECT_EQ(osk.sEdit1->text(), QStringLiteral("abc"));
}

}  // namespace
}  // namespace quenvale::ui
