// Lines built by the action dialogs and played with the real X11 backend
// against windows this test makes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "DisplayTestSupport.h"
#include "ui/dialogs/DialogWiring.h"
#include "ui/dialogs/Form_CloseWindows.h"
#include "ui/main/Form_Main.h"
#include "ui/main/ScriptModel.h"

namespace quenvale::ui::testing {
namespace {

TEST(DialogLines, ACloseLinePickedFromTheWindowListClosesTheWindow) {
  const QString title = QStringLiteral("Quenvale close target ✓");
  QWidget target;
  ASSERT_TRUE(ShowTestWindow(target, title, QRect(820, 80, 320, 240)));
  DisplayApp app;
  TMain_Form& form = app.form;
  const ActionDialogs dialogs = InstallActionDialogs(form, app.services);
  ASSERT_TRUE(app.show());

  // The user opens "Đóng cửa sổ", picks the window from the list and presses "Xong".
  int listed = -1;
  QTimer::singleShot(0, dialogs.closeWindow, [&] {
    QComboBox* combo = dialogs.closeWindow->cbbListWin;
    listed = combo->findText(title, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (listed >= 0) {
      combo->setCurrentIndex(listed);
      emit combo->textActivated(combo->itemText(listed));
      dialogs.closeWindow->OK->click();
    }
    if (dialogs.closeWindow->isVisible()) dialogs.closeWindow->reject();
  });
  QMetaObject::invokeMethod(form.findChild<QObject*>(QStringLiteral("btnCloseWindow")), "click");
  ASSERT_GE(listed, 0) << "the test window is in the list";
  ASSERT_EQ(form.activeModel()->lineCount(), 1);
  EXPECT_EQ(form.activeModel()->lines()[0].columns[model::lvX], title.toStdString());

  form.btnPlayClick();
  EXPECT_TRUE(WaitFor([&] { return !target.isVisible() && !form.runActive(); }, 10000))
      << "status: " << form.statusPanel(0)->text().toStdString();
}

}  // namespace
}  // namespace quenvale::ui::testing
