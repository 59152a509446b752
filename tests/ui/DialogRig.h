#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "ScriptedPrompts.h"
#include "model/ScriptLine.h"
#include "platform/fake/FakeDesktop.h"
#include "ui/main/ScriptDocument.h"
#include "ui/main/ScriptTabs.h"

// Readable QStrings in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace quenvale::ui::testing {

// The fake desktop, scripted prompts and a script document, without a main
// window, for dialogs made on their own.
class DialogRig : public ::testing::Test {
 public:
  platform::fake::FakeDesktop desk;
  ScriptedPrompts prompts;
  ScriptDocument script{QStringLiteral("Kịch bản 0")};

  // The document as a new tab has it: these lines, unmarked, no line edited.
  void freshScript(std::vector<model::ScriptLine> lines = {}) {
    script.setLines(std::move(lines));
    script.clearDialogEdit();
    script.setModified(false);
  }
  // Its tab's caption.
  QString caption() const { return ScriptTabs::captionOf(script); }

  template <class T>
  static T* find(QWidget* dialog, const char* name) {
    T* child = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!child && dialog->objectName() == QLatin1String(name)) child = qobject_cast<T*>(dialog);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Replaces the text of an edit, combo or memo by typing, as a user would.
  static void type(QWidget* dialog, const char* name, const QString& text) {
    QWidget* w = find<QWidget>(dialog, name);
    if (auto* combo = qobject_cast<QComboBox*>(w)) w = combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->selectAll();
      if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
      // One key event per code point: keyClicks knows only Latin-1 keys.
      for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
      }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      memo->selectAll();
      memo->insertPlainText(text);
    }
  }

  // A click as the user's: nothing on a hidden or disabled button. (Two
  // QTest clicks in a row at the same spot would make a double click.)
  static void click(QWidget* dialog, const char* name) {
    auto* button = find<QAbstractButton>(dialog, name);
    ASSERT_TRUE(button->isVisible()) << name;
    button->click();
  }

  static bool enabled(QWidget* dialog, const char* name) { return find<QWidget>(dialog, name)->isEnabled(); }
  static QString text(QWidget* dialog, const char* name) {
    QWidget* w = find<QWidget>(dialog, name);
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->toPlainText();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
  }

  // A complete window line of this keyword; `set` fills the rest.
  static model::ScriptLine Line(std::string keyword, const std::function<void(model::Columns&)>& set = {}) {
    model::Columns c{};
    c[model::lvKeyBoard] = std::move(keyword);
    c[model::lvFilter] = "Window";
    if (set) set(c);
    return model::ScriptLine("9", c);
  }

  // The messages shown, in order.
  std::vector<QString> informs() const {
    std::vector<QString> out;
    for (const auto& s : prompts.shown) {
      if (s.kind == QLatin1String("inform")) out.push_back(s.text);
    }
    return out;
  }
};

// Runs `act` on the modal dialog once it is up; `act` must close it.
inline void WhenModal(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

}  // namespace quenvale::ui::testing
