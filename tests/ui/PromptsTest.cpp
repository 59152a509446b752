#include "ui/Prompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>

namespace quenvale::ui {
namespace {

// A "SHOW MESSAGE" text that looks like HTML is shown as typed, and the
// buttons speak the window's language.
TEST(MessageBoxes, ShowPlainTextWithVietnameseButtons) {
  struct Case {
    bool question;
    QList<QMessageBox::StandardButton> buttons;
    QStringList texts;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {false, {QMessageBox::Ok}, {QStringLiteral("OK")}, QMessageBox::NoIcon},
      {true, {QMessageBox::Yes, QMessageBox::No}, {QStringLiteral("Có"), QStringLiteral("Không")},
       QMessageBox::Question},
  };
  for (const Case& c : cases) {
    const auto box = MakeMessageBox(nullptr, QStringLiteral("Quenvale"), QStringLiteral("Nhấn <b>OK</b>"), c.question);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("Nhấn <b>OK</b>"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quenvale"));
    EXPECT_EQ(box->icon(), c.icon);
    ASSERT_EQ(box->buttons().size(), c.buttons.size());
    for (int i = 0; i < c.buttons.size(); ++i) EXPECT_EQ(box->button(c.buttons[i])->text(), c.texts[i]);
  }
}

}  // namespace
}  // namespace quenvale::ui
