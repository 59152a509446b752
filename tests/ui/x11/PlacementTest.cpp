// Where the program's windows open on a display with a window manager, which
// adds its frames only once a window shows.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "DisplayTestSupport.h"
#include "ui/MessageBox.h"
#include "ui/dialogs/Form_CloseWindows.h"

namespace quenvale::ui::testing {
namespace {

// Shows `window`, waits until the window manager has framed it and stopped
// moving it, and gives back where its client area then sits.
QRect ShownGeometry(QWidget& window) {
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  WaitFor([&] { return window.frameGeometry() != window.geometry(); }, 2000);
  QRect last = window.geometry();
  for (int steady = 0, i = 0; steady < 3 && i < 40; ++i) {
    QTest::qWait(50);
    steady = window.geometry() == last ? steady + 1 : 0;
    last = window.geometry();
  }
  window.hide();
  QTest::qWait(50);
  return last;
}

// Each opening, the first included, is centred on the main window.
TEST(Placement, WindowsOpenCentredOnTheMainWindowEveryTime) {
  DisplayApp app;
  app.form.move(150, 120);
  ASSERT_TRUE(app.show());
  ASSERT_TRUE(WaitFor([&] { return app.form.frameGeometry() != app.form.geometry(); }, 2000));
  QTest::qWait(200);
  const QPoint centre = app.form.geometry().center();

  struct Case {
    const char* what;
    std::function<std::unique_ptr<QWidget>()> make;
  };
  const Case cases[] = {
      {"close-window dialog",
       [&] {
         return std::make_unique<TForm_CloseWinow>(app.form.activeScript(), app.prompts, app.backend->desktop(),
                                                   &app.form);
       }},
      {"message box", [&] { return std::make_unique<MessageBox>(&app.form, QStringLiteral("Quenvale"), QStringLiteral("Xin chào"), true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto window = c.make();
    for (int opening = 1; opening <= 2; ++opening) {
      const QRect shown = ShownGeometry(*window);
      EXPECT_LE((shown.center() - centre).manhattanLength(), 2)
          << "opening " << opening << ": centred at " << shown.center().x() << "," << shown.center().y()
          << ", the main window at " << centre.x() << "," << centre.y();
    }
  }
}

// However long, a message box lies on the screen, frame and button included.
TEST(Placement, ALongMessageBoxFitsTheScreen) {
  DisplayApp app;
  ASSERT_TRUE(app.show());
  QStringList sixty;
  for (int i = 1; i <= 60; ++i) sixty << QStringLiteral("Dòng thứ %1 của một thông báo dài").arg(i);
  MessageBox box(&app.form, QStringLiteral("Quenvale"), sixty.join(u'\n'), false);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  WaitFor([&] { return box.frameGeometry() != box.geometry(); }, 2000);
  QTest::qWait(200);
  const QRect screen = box.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(box.frameGeometry()))
      << box.frameGeometry().y() << "+" << box.frameGeometry().height() << " on " << screen.height();
  QPushButton* ok = box.buttons().front();
  EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
}

}  // namespace
}  // namespace quenvale::ui::testing
