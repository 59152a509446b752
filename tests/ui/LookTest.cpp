/*
 * Tests the look helpers. StartStyle picks the start-up style from whether the user chose one,
 * whether the desktop supplied one and what theme is stored, and HasStyleOption spots a style
 * option in the arguments. StartStyleTest runs ApplyStoredSettings against a written config.ini.
 * Readable and ContrastRatio keep text legible on light and dark backgrounds. The dark-palette
 * tests check a dialog's hint and a list, and the last test checks that TahomaFont and Scaled grow
 * with the desktop font.
 */
#include "ui/Look.h"

#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QStyle>

#include "DialogRig.h"
#include "UiFixture.h"
#include "ui/Common.h"
#include "ui/dialogs/Form_OpenSites.h"
#include "ui/tools/Form_ManagerWindows.h"
#include "ui/HotKeyManager.h"
#include "ui/tools/Form_Settings.h"

namespace quenvale::ui::testing {
namespace {

TEST(LookTest, TheStartStyleIsTheUsersThenTheStoredThenTheDesktopsThenWindows) {
  struct Case {
    bool overridden, fromDesktop;
    const char* stored;
    const char* expected;  // "" keeps Qt's
  };
  // With no user choice, the stored theme wins, else "Windows" without a desktop style, or "" with
  // one. With a user choice the result is always "", even when "Windows" is stored.
  for (const Case& c : {Case{false, false, "", "Windows"}, Case{false, false, "Fusion", "Fusion"},
                        Case{false, true, "", ""}, Case{false, true, "Fusion", "Fusion"},
                        Case{true, false, "Windows", ""}, Case{true, true, "", ""}}) {
    EXPECT_EQ(StartStyle(StyleChoice{c.overridden, c.fromDesktop}, QString::fromLatin1(c.stored)),
              QString::fromLatin1(c.expected))
        << c.overridden << c.fromDesktop << c.stored;
  }
  // Both "-style Fusion" and "--style=Fusion" count; "-stylesheet" does not.
  EXPECT_TRUE(HasStyleOption({"-display", ":3", "-style", "Fusion"}));
  EXPECT_TRUE(HasStyleOption({"--style=Fusion"}));
  EXPECT_FALSE(HasStyleOption({"-stylesheet", "a.qss"}));
}

// The start-up applies what StartStyle says; main sets the choice.
class StartStyleTest : public UiFixture {
 protected:
  // Resets the choice and the style, so later tests start alike.
  void TearDown() override {
    SetStartStyleChoice({});
    TForm_Setting::ApplyStyle(QStringLiteral("Windows"));
    UiFixture::TearDown();
  }
  QString startWith(const StyleChoice& choice, const QByteArray& config) {
    if (!config.isEmpty()) {
      QFile f(path(QStringLiteral("config.ini")));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(config);
    }
    // Starting from Fusion tells a kept style apart from a switch to Windows.
    TForm_Setting::ApplyStyle(QStringLiteral("Fusion"));  // what Qt made
    SetStartStyleChoice(choice);
    HotKeyManager hotKeys(desk);
    // ApplyStoredSettings takes a HotKeyManager, so a local one is built over the fixture's desk.
    TForm_Setting::ApplyStoredSettings(services->configDir, hotKeys);
    return TForm_Setting::ActiveStyleName();
  }
};

TEST_F(StartStyleTest, NoChoiceAndNoFileGivesWindows) { EXPECT_EQ(startWith({}, {}), QStringLiteral("Windows")); }
TEST_F(StartStyleTest, TheCommandLineOrEnvironmentWinsOverTheStoredTheme) {
  EXPECT_EQ(startWith({true, false}, "[Settings]\nTheme=Windows\n"), QStringLiteral("Fusion"));
}
TEST_F(StartStyleTest, TheDesktopsStyleStaysWhenNoThemeIsStored) {
  // A file with only the recent files names no style.
  EXPECT_EQ(startWith({false, true}, "[File Recent]\nFile0=/a.ini\n"), QStringLiteral("Fusion"));
}
TEST_F(StartStyleTest, AStoredThemeWinsOverTheDesktops) {
  // Lower-case "windows" still gives Windows, so the stored name is matched regardless of case.
  EXPECT_EQ(startWith({false, true}, "[Settings]\nTheme=windows\n"), QStringLiteral("Windows"));
}

TEST(LookTest, ReadableColoursReachTheContrastOnLightAndDarkBackgrounds) {
  const QColor light(0xef, 0xef, 0xef);
  const QColor dark(0x30, 0x30, 0x30);
  // Blue on the dark grey is under 2.5:1, so Readable must change it there.
  EXPECT_EQ(Readable(Qt::blue, light), QColor(Qt::blue));  // already readable: unchanged
  EXPECT_LT(ContrastRatio(Qt::blue, dark), 2.5);
  for (const QColor& wanted : {QColor(Qt::blue), QColor(0xb0, 0x00, 0x20)}) {
    // Each result must reach 4.5:1, mid-grey included, where neither lightening nor darkening has
    // much room.
    for (const QColor& background : {light, dark, QColor(Qt::black), QColor(0x80, 0x80, 0x80)}) {
      EXPECT_GE(ContrastRatio(Readable(wanted, background), background), 4.5)
          << wanted.name().toStdString() << " on " << background.name().toStdString();
    }
  }
  // 21:1 is the greatest ratio, reached by black on white.
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
}

// A dark palette as a desktop theme gives one.
class DarkPaletteTest : public DialogRig {
 protected:
  // Taken when the fixture is built, before SetUp changes the palette, so TearDown can restore it.
  QPalette before = QApplication::palette();
  void SetUp() override {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Button, QColor(0x38, 0x38, 0x38));
    dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    QApplication::setPalette(dark);
  }
  void TearDown() override { QApplication::setPalette(before); }
};

TEST_F(DarkPaletteTest, TheDialogsHintLineIsReadable) {
  auto dialog = std::make_unique<TForm_OpenSite>(script, prompts, desk);
  auto* hint = dialog->findChild<QLabel*>(QStringLiteral("lblInstruction"));
  ASSERT_NE(hint, nullptr);
  const QPalette palette = hint->palette();
  EXPECT_GE(ContrastRatio(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5);
  // The hint keeps its blue: its blue channel stays above its red.
  EXPECT_GT(palette.color(QPalette::WindowText).blueF(), palette.color(QPalette::WindowText).redF());  // still blue
}

TEST_F(DarkPaletteTest, TheProgramManagersListsTakeThePalette) {
  AppServices services{desk, desk, desk, desk, desk, desk, desk, prompts, std::string()};
  TForm_ManagerWindow manager(services);
  manager.show();
  // The list shown first; no window is listed, so its middle is its background.
  const QImage shot = manager.sListBox3->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  const QColor inside = shot.pixelColor(shot.width() / 2, shot.height() / 2);
  // A lightness under 0.3 shows the dark palette reached the list's background.
  EXPECT_LT(inside.lightnessF(), 0.3) << inside.name().toStdString();
}

TEST(LookTest, FontsAndTheMainWindowsSizesFollowTheDesktopFont) {
  const QFont before = QApplication::font();
  EXPECT_EQ(TahomaFont(11).pixelSize(), 11);  // the default font: the sizes as designed
  EXPECT_EQ(Scaled(262), 262);
  QFont big = before;
  big.setPointSizeF(16);
  QApplication::setFont(big);
  EXPECT_EQ(TahomaFont(11).pixelSize(), 20);  // 11 * 16 / 9
  // 262 * 16 / 9 is 465.8, which rounds to 466.
  EXPECT_EQ(Scaled(262), 466);
  QApplication::setFont(before);
}

}  // namespace
}  // namespace quenvale::ui::testing
