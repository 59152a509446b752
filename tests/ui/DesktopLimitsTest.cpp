#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "UiFixture.h"
#include "ui/HotKeyManager.h"
#include "ui/assembly/Assembly.h"
#include "ui/main/MainWindowUi.h"
#include "ui/tools/Form_ManagerWindows.h"
#include "ui/tools/Form_Recorder.h"

namespace quenvale::ui::testing {
namespace {

// On a desktop with no global mouse hook or no hiding of other programs'
// windows, the recorder and the program manager say why instead of opening
// a window that could do nothing.
TEST_F(UiFixture, ToolsTheDesktopCannotServeSayWhy) {
  const std::string noHook = "sway: no global mouse hook: Wayland gives no program the clicks meant for other windows";
  const std::string noHiding = "GNOME: cannot hide other programs' windows";
  desk.setUnavailable(noHook, noHiding);
  const Windows windows = AssembleWindows(*form, *services, dir.path());
  form->mniRecorder->trigger();
  form->mniManager->trigger();
  ASSERT_EQ(prompts.count("inform"), 2);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Quenvale"));
  EXPECT_EQ(prompts.shown[0].text.toStdString(), noHook);
  EXPECT_EQ(prompts.shown[1].text.toStdString(), noHiding);
  EXPECT_FALSE(windows.recorder->isVisible());
  EXPECT_FALSE(windows.manager->isVisible());
}

// Without global hot keys (GNOME without Quenvale's Shell extension) the keys
// still act while the main window has the focus, and the status bar says why
// they do nothing elsewhere.
TEST_F(UiFixture, WithoutGlobalHotKeysTheKeysActInTheMainWindow) {
  const std::string why = "GNOME: no global hot keys: GNOME 43 gives them only to Shell extensions";
  desk.setNoHotKeys(why);
  const Windows windows = AssembleWindows(*form, *services, dir.path());
  const QString status = form->statusPanels[0]->text();
  EXPECT_TRUE(status.contains(QString::fromStdString(why))) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("F5"))) << status.toStdString();
  QSignalSpy play(windows.panel.hotKeys, &HotKeyManager::playRequested);
  QSignalSpy stop(windows.panel.hotKeys, &HotKeyManager::stopRequested);
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_F5);
  QTest::keyClick(form.get(), Qt::Key_F6);
  EXPECT_TRUE(play.count() == 1 || play.wait(1000));
  EXPECT_TRUE(stop.count() == 1 || stop.wait(1000));
}

}  // namespace
}  // namespace quenvale::ui::testing
