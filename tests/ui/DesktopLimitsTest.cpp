#include <gtest/gtest.h>

#include "UiFixture.h"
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

}  // namespace
}  // namespace quenvale::ui::testing
