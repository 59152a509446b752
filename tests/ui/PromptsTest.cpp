#include "ui/Prompts.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include "DialogRig.h"
#include "ui/GuiMessageService.h"
#include "ui/MessageBox.h"
#include "ui/QtUiBridge.h"
#include "ui/dialogs/Form_ShowMsgBox.h"

namespace quenvale::ui {
namespace {

using testing::WhenModal;

// A "SHOW MESSAGE" text that looks like HTML is shown as typed, and the
// buttons speak the window's language.
TEST(MessageBoxes, ShowPlainTextWithVietnameseButtons) {
  struct Case {
    bool question;
    QStringList buttons;
  };
  for (const Case& c : {Case{false, {QStringLiteral("OK")}}, Case{true, {QStringLiteral("Có"), QStringLiteral("Không")}}}) {
    const auto box = MakeMessageBox(nullptr, QStringLiteral("Quenvale"), QStringLiteral("Nhấn <b>OK</b>"), c.question);
    EXPECT_EQ(box->textView()->toPlainText(), QStringLiteral("Nhấn <b>OK</b>"));
    EXPECT_FALSE(box->textView()->document()->firstBlock().charFormat().font().bold());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quenvale"));
    EXPECT_EQ(box->question(), c.question);
    QStringList shown;
    for (const QPushButton* b : box->buttons()) shown << b->text();
    EXPECT_EQ(shown, c.buttons);
  }
}

// The lines a text view shows its text on.
int ShownLines(const QTextEdit* view) {
  int lines = 0;
  for (QTextBlock b = view->document()->firstBlock(); b.isValid(); b = b.next()) lines += b.layout()->lineCount();
  return lines;
}

// However long, a message fits the screen: the box and its button lie on
// it, a text too tall for it scrolls, and a word too long for a line wraps
// inside instead of being cut off. Both as a "SHOW MESSAGE" line shows it and
// as "Chạy thử" of the message dialog does.
TEST(MessageBoxes, FitTheScreenAndWrapLongWords) {
  QStringList sixty;
  for (int i = 1; i <= 60; ++i) sixty << QStringLiteral("Dòng thứ %1 của một thông báo dài").arg(i);
  QString unbroken;
  while (unbroken.size() < 1120) unbroken += QStringLiteral("abcdefghiklmnopqrstuvxy0123456789");
  unbroken.truncate(1120);
  struct Case {
    const char* what;
    QString text;
    bool scrolls;
  };
  const Case cases[] = {{"60 lines", sixty.join(u'\n'), true}, {"1,120 characters without blanks", unbroken, false}};

  QWidget owner;
  owner.resize(640, 480);
  owner.show();
  const QRect screen = owner.screen()->availableGeometry();
  ASSERT_LE(screen.height(), 800) << "the offscreen screen is smaller than the box would be";
  WidgetPrompts prompts;
  QtUiBridge bridge;
  GuiMessageService messages(bridge, prompts, &owner);
  ScriptDocument script(QStringLiteral("Kịch bản 0"));
  TForm_ShowMsg dialog(script, prompts, messages, &owner);

  for (const Case& c : cases) {
    for (const char* how : {"line", "try"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + how);
      bool seen = false;
      WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<MessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen = true;
        EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().height() << " pixels tall";
        QPushButton* ok = box->buttons().front();
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        QTextEdit* view = box->textView();
        EXPECT_EQ(view->toPlainText(), c.text);
        EXPECT_EQ(view->verticalScrollBar()->isVisible(), c.scrolls)
            << "view " << view->width() << "x" << view->height() << ", viewport " << view->viewport()->width() << "x"
            << view->viewport()->height() << ", document " << view->document()->size().width() << "x"
            << view->document()->size().height() << " text width " << view->document()->textWidth();
        // Nothing runs past the right edge: the long word takes several lines.
        EXPECT_LE(view->document()->idealWidth(), view->viewport()->width());
        EXPECT_GE(ShownLines(view), c.scrolls ? 60 : 2);
        ok->click();
      });
      if (std::string(how) == "line") {
        messages.showMessage(c.text.toStdString());
      } else {
        dialog.show();
        dialog.Memo1->setText(c.text);
        dialog.Button4->click();
        dialog.hide();
      }
      EXPECT_TRUE(seen);
    }
  }
}

}  // namespace
}  // namespace quenvale::ui
