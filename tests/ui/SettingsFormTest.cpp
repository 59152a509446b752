/*
 * Tests for the settings dialog, its hot-key boxes and the config.ini it stores. One FakeDesktop
 * serves every platform role: it records registered hot keys, can hold a key taken by another
 * program and delivers hot-key presses. Each test works in a fresh temporary folder.
 * ApplyStoredSettings reads that folder's config.ini and registers the keys through the
 * HotKeyManager, and registered() reads them back from the desktop as text. The widget style is
 * global to the application, so it is reset to "Windows" around every test.
 */
#include "ui/tools/Form_Settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ScriptedPrompts.h"
#include "platform/fake/FakeDesktop.h"
#include "ui/AppServices.h"
#include "ui/HotKeyManager.h"
#include "ui/tools/HotKeyEdit.h"

namespace quenvale::ui {
namespace {

using config::ShortCut;
using config::ShortCutToText;
using config::TextToShortCut;
using platform::fake::FakeDesktop;

class SettingsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The active style outlives any form, so it is reset here and again in TearDown.
    TForm_Setting::ApplyStyle(QStringLiteral("Windows"));
    services = std::make_unique<AppServices>(
        AppServices{desk, desk, desk, desk, desk, desk, desk, prompts, dir.path().toStdString()});
    hotKeys = std::make_unique<HotKeyManager>(desk);
    makeForm();
  }
  void TearDown() override {
    // The form was built on the HotKeyManager and is destroyed before it.
    form.reset();
    hotKeys.reset();
    TForm_Setting::ApplyStyle(QStringLiteral("Windows"));
  }
  // A new program run on the same folder.
  void makeForm() {
    form.reset();
    // Building a second form on the same services and folder stands for a new program start
    // reading the stored file.
    form = std::make_unique<TForm_Setting>(*services, *hotKeys);
  }

  void writeConfig(const QByteArray& text) {
    QFile f(dir.filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray readConfig() {
    QFile f(dir.filePath(QStringLiteral("config.ini")));
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool configExists() const { return QFile::exists(dir.filePath(QStringLiteral("config.ini"))); }

  std::string boxText(int i) const { return ShortCutToText(form->hotKeyBox(i)->shortCut()); }
  std::map<int, std::string> registered() const {
    std::map<int, std::string> out;
    // Keys are the hot-key ids: 0 is GetPosHK, 1 is PlayHK and 2 is StopHK, as the saved file in
    // the save test shows.
    for (const auto& [id, combo] : desk.registeredHotKeys()) out[id] = ShortCutToText(config::HotKeyToShortCut(combo));
    return out;
  }

  QTemporaryDir dir;
  FakeDesktop desk;
  testing::ScriptedPrompts prompts;
  std::unique_ptr<AppServices> services;
  std::unique_ptr<HotKeyManager> hotKeys;
  std::unique_ptr<TForm_Setting> form;
};

// Without config.ini, the keys F4, F5 and F6, the three checkboxes and the "Windows" style are the
// defaults. The style list must be sorted without regard to case.
TEST_F(SettingsFormTest, WithoutConfigTheDesignedValuesShow) {
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  EXPECT_EQ(registered(), (std::map<int, std::string>{{0, "F4"}, {1, "F5"}, {2, "F6"}}));
  form->show();
  EXPECT_EQ(boxText(0), "F4");
  EXPECT_EQ(boxText(1), "F5");
  EXPECT_EQ(boxText(2), "F6");
  EXPECT_TRUE(form->CheckBox1->isChecked());
  EXPECT_FALSE(form->CheckBox2->isChecked());
  EXPECT_FALSE(form->CheckBox3->isChecked());
  EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Windows"));
  QStringList items;
  for (int i = 0; i < form->ComboBox1->count(); ++i) items << form->ComboBox1->itemText(i);
  QStringList sorted = items;
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(items, sorted);
  EXPECT_TRUE(items.contains(QStringLiteral("Windows")));
  EXPECT_TRUE(hotKeys->HotKeysRegistered());
  // Only showing the dialog, or applying stored settings, must not create config.ini.
  EXPECT_FALSE(configExists());
  // Only the close box, and a size the window manager sees as fixed.
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
  // Equal minimum and maximum sizes are what make the window fixed in size.
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

TEST_F(SettingsFormTest, ChangedHotKeyEqualToAnotherBoxResetsToItsOwnDefault) {
  struct Case {
    int box;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* expected;
  };
  // A press equal to another box's key resets the changed box to its own default: box 1 to F5, box
  // 2 to F6 and box 0 to F4. The same key with Ctrl counts as different and is kept.
  const Case cases[] = {
      {1, Qt::Key_F4, Qt::NoModifier, "F5"},         // equals HotKey1
      {2, Qt::Key_F4, Qt::NoModifier, "F6"},         // equals HotKey1
      {0, Qt::Key_F6, Qt::NoModifier, "F4"},         // equals HotKey3
      {1, Qt::Key_F4, Qt::ControlModifier, "Ctrl+F4"},  // modifiers differ: kept
      {2, Qt::Key_F9, Qt::NoModifier, "F9"},
  };
  form->show();
  for (const Case& c : cases) {
    // Button1 restores the defaults F4, F5 and F6, so every case starts from the same three keys.
    form->Button1Click();
    QTest::keyClick(form->hotKeyBox(c.box), c.key, c.mods);
    EXPECT_EQ(boxText(c.box), c.expected) << c.box << " " << c.expected;
  }
  // HotKey3 set to F5 while HotKey2 is F5.
  form->Button1Click();
  QTest::keyClick(form->HotKey3, Qt::Key_F5);
  EXPECT_EQ(boxText(2), "F6");
}

// The conflict check runs once per press; the default it falls back to is not checked again, so
// two boxes can end up equal.
TEST_F(SettingsFormTest, ResetValueIsNotTestedAgain) {
  form->show();
  form->HotKey3->setShortCut(TextToShortCut("F5"));
  form->HotKey1->setShortCut(TextToShortCut("F7"));
  // HotKey2 := F7 conflicts with HotKey1 and goes back to F5, equal to HotKey3: it stays.
  QTest::keyClick(form->HotKey2, Qt::Key_F7);
  EXPECT_EQ(boxText(1), "F5");
  EXPECT_EQ(boxText(2), "F5");
}

TEST_F(SettingsFormTest, SaveRegistersAnewWritesTheSectionAndSurvivesARestart) {
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  form->show();
  QTest::keyClick(form->HotKey3, Qt::Key_F8);
  QTest::keyClick(form->HotKey1, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
  form->CheckBox1->setChecked(false);
  form->CheckBox3->setChecked(true);
  // Save registers the new keys, writes the whole [Settings] section with CRLF line ends in a
  // fixed key order, and closes as Accepted.
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(registered(), (std::map<int, std::string>{{0, "Shift+Ctrl+G"}, {1, "F5"}, {2, "F8"}}));
  EXPECT_EQ(readConfig(),
            QByteArray("[Settings]\r\nGetPosHK=Shift+Ctrl+G\r\nPlayHK=F5\r\nStopHK=F8\r\nMinimize=False\r\n"
                       "Activate=False\r\nClear=True\r\nTheme=Windows\r\n"));
  EXPECT_EQ(config::StoredHotKeyText(services->configDir, config::kStopHotKey), "F8");

  // The next start: the stored keys are registered and the options set
  // without the dialog being opened.
  hotKeys.reset();
  // Destroying the manager unregisters every key, so the restart below begins with nothing held.
  EXPECT_TRUE(desk.registeredHotKeys().empty());
  hotKeys = std::make_unique<HotKeyManager>(desk);
  makeForm();
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  form->LoadOptions();
  EXPECT_EQ(registered(), (std::map<int, std::string>{{0, "Shift+Ctrl+G"}, {1, "F5"}, {2, "F8"}}));
  EXPECT_FALSE(form->minimize());
  EXPECT_FALSE(form->activate());
  EXPECT_TRUE(form->clear());
}

TEST_F(SettingsFormTest, AKeyTakenElsewhereIsMarkedAndKeepsTheDialogOpen) {
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  // Marks F8 as held by another program, so registering it must fail.
  desk.takeHotKey(config::ShortCutToHotKey(TextToShortCut("F8")));
  form->show();
  QTest::keyClick(form->HotKey3, Qt::Key_F8);
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_TRUE(form->isVisible());
  auto* failed = form->findChild<QLabel*>(QStringLiteral("lblHotKeyFailed3"));
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->isVisible());
  EXPECT_TRUE(failed->text().contains(QStringLiteral("F8")));
  EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("lblHotKeyFailed1"))->isVisible());
  EXPECT_FALSE(hotKeys->HotKeysRegistered());
  // Stored all the same; the keys are taken once the dialog closes.
  EXPECT_EQ(config::StoredHotKeyText(services->configDir, config::kStopHotKey), "F8");
  EXPECT_TRUE(registered().empty());
  form->reject();
  // After the dialog closes, keys are registered again from the stored file; F8 is still taken, so
  // only ids 0 and 1 succeed.
  EXPECT_EQ(registered(), (std::map<int, std::string>{{0, "F4"}, {1, "F5"}}));
}

// Each showing reloads the controls from config.ini when the file exists. Without a file, the
// controls keep whatever was last set on screen.
TEST_F(SettingsFormTest, EveryOpeningRereadsTheFileAndWithoutItKeepsTheControls) {
  form->show();
  form->CheckBox2->setChecked(true);
  form->HotKey2->setShortCut(TextToShortCut("F11"));
  form->hide();
  form->show();
  EXPECT_TRUE(form->CheckBox2->isChecked());
  EXPECT_EQ(boxText(1), "F11");
  form->hide();

  writeConfig("[Settings]\nPlayHK=Alt+P\nActivate=True\nMinimize=False\nTheme=Fusion\n");
  form->show();
  // GetPosHK is missing from the file, so the box shows its default; Activate=True ticks
  // CheckBox2.
  EXPECT_EQ(boxText(0), "F4");
  EXPECT_EQ(boxText(1), "Alt+P");
  EXPECT_FALSE(form->CheckBox1->isChecked());
  EXPECT_TRUE(form->CheckBox2->isChecked());
  EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Fusion"));
  // Shown, not applied.
  EXPECT_EQ(TForm_Setting::ActiveStyleName(), QStringLiteral("Windows"));
  // The unsaved change is dropped: reopening reads Activate=True from the file again.
  form->CheckBox2->setChecked(false);
  form->hide();
  form->show();
  EXPECT_TRUE(form->CheckBox2->isChecked());
}

// A style is applied as soon as it is chosen. Cancelling neither writes the file nor restores the
// previous style.
TEST_F(SettingsFormTest, ChoosingAStyleAppliesItAtOnceAndOnlySaveStoresIt) {
  form->show();
  const int fusion = form->ComboBox1->findText(QStringLiteral("Fusion"));
  ASSERT_GE(fusion, 0);
  form->ComboBox1->setCurrentIndex(fusion);
  form->ComboBox1Change();
  EXPECT_EQ(TForm_Setting::ActiveStyleName(), QStringLiteral("Fusion"));
  form->reject();
  EXPECT_FALSE(configExists());
  EXPECT_EQ(TForm_Setting::ActiveStyleName(), QStringLiteral("Fusion"));
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(SettingsFormTest, AStyleThatCannotBeAppliedIsReportedAndTheOldOneStays) {
  form->show();
  form->ComboBox1->addItem(QStringLiteral("Aero Glass"));
  form->ComboBox1->setCurrentIndex(form->ComboBox1->count() - 1);
  form->ComboBox1Change();
  ASSERT_EQ(prompts.shown.size(), 1u);
  // The name the style lookup refused is reported once; the active style and the combo both return
  // to "Windows".
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Style 'Aero Glass' not found"));
  EXPECT_EQ(TForm_Setting::ActiveStyleName(), QStringLiteral("Windows"));
  EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Windows"));
}

// Button1 resets the controls and the style on screen only: it writes no file, shows no prompt and
// leaves the dialog open.
TEST_F(SettingsFormTest, DefaultsResetTheControlsOnlyOnScreen) {
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  form->show();
  QTest::keyClick(form->HotKey1, Qt::Key_F2);
  form->CheckBox1->setChecked(false);
  form->CheckBox3->setChecked(true);
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_EQ(boxText(0), "F4");
  EXPECT_TRUE(form->CheckBox1->isChecked());
  EXPECT_FALSE(form->CheckBox3->isChecked());
  EXPECT_EQ(TForm_Setting::ActiveStyleName(), QStringLiteral("Windows"));
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_FALSE(configExists());
  EXPECT_TRUE(form->isVisible());

  // With another style active, the defaults bring "Windows" back.
  TForm_Setting::ApplyStyle(QStringLiteral("Fusion"));
  form->Button1Click();
  EXPECT_EQ(TForm_Setting::ActiveStyleName(), QStringLiteral("Windows"));
  EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Windows"));
}

TEST_F(SettingsFormTest, StartUpFromADamagedOrPartialFileUsesDefaultsForWhatIsUnusable) {
  struct Case {
    QByteArray file;
    std::map<int, std::string> keys;
    QString style;
  };
  // Each case stands alone. Without a [Settings] section every default applies. Empty or
  // unreadable keys fall back one by one while a valid Pause is kept, and an unknown theme leaves
  // "Windows". The damaged file still yields "Fusion" from "fusion". Esc and Space fall back to
  // their defaults while Ctrl+Esc is kept.
  const Case cases[] = {
      {"[File Recent]\r\n0=a.ini\r\n", {{0, "F4"}, {1, "F5"}, {2, "F6"}}, "Windows"},
      {"[Settings]\nGetPosHK=\nPlayHK=Ctrl+Nonsense\nStopHK=Pause\nTheme=NoSuchStyle\n",
       {{0, "F4"}, {1, "F5"}, {2, "Pause"}}, "Windows"},
      {"\xff\xfe\x01garbage\n[Settings\nTheme=fusion\n", {{0, "F4"}, {1, "F5"}, {2, "F6"}}, "Fusion"},
      // Keys every program needs, stored before they were refused.
      {"[Settings]\nGetPosHK=Esc\nPlayHK=Space\nStopHK=Ctrl+Esc\n", {{0, "F4"}, {1, "F5"}, {2, "Ctrl+Esc"}},
       "Windows"},
  };
  for (const Case& c : cases) {
    // Resetting the style and unregistering the keys stops one case's outcome from carrying into
    // the next.
    TForm_Setting::ApplyStyle(QStringLiteral("Windows"));
    hotKeys->unregisterHotKeys();
    writeConfig(c.file);
    TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
    form->LoadOptions();
    EXPECT_EQ(registered(), c.keys) << c.file.toStdString();
    EXPECT_EQ(TForm_Setting::ActiveStyleName(), c.style) << c.file.toStdString();
    EXPECT_TRUE(form->minimize());
  }
}

// The box holds one key combination, and every press that has a name replaces it; a press without
// a name leaves it.
TEST_F(SettingsFormTest, HotKeyBoxHoldsOneCombinationReplacedByEachPress) {
  form->show();
  HotKeyEdit* box = form->HotKey2;
  QTest::keyClick(box, Qt::Key_F9);
  QTest::keyClick(box, Qt::Key_F10);
  EXPECT_EQ(box->keySequence().count(), 1);
  EXPECT_EQ(boxText(1), "F10");
  // A key without a shortcut name leaves the value.
  QTest::keyClick(box, Qt::Key_VolumeUp);
  EXPECT_EQ(boxText(1), "F10");
  // Qt reports Shift with the 1 key as Key_Exclam, and the box stores it as Shift+1.
  QTest::keyClick(box, Qt::Key_Exclam, Qt::ShiftModifier);
  EXPECT_EQ(boxText(1), "Shift+1");
  EXPECT_EQ(box->keySequence().count(), 1);
}

// The boxes show a hot key as the menu and config.ini write it, in one order
// ("Shift+Ctrl+Alt+"), also when config.ini holds another order.
TEST_F(SettingsFormTest, HotKeysShowInOneOrderEverywhere) {
  // Modifier names in unusual case and order are read, then registered, stored and shown in the
  // one order Shift, Ctrl, Alt.
  writeConfig("[Settings]\r\nGetPosHK=F4\r\nPlayHK=ctrl+SHIFT+F9\r\nStopHK=Alt+Ctrl+F6\r\n");
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  EXPECT_EQ(registered(), (std::map<int, std::string>{{0, "F4"}, {1, "Shift+Ctrl+F9"}, {2, "Ctrl+Alt+F6"}}));
  EXPECT_EQ(config::StoredHotKeyText(services->configDir, config::kPlayHotKey), "Shift+Ctrl+F9");  // the menu's
  form->show();
  const auto shown = [&](HotKeyEdit* box) { return box->findChild<QLineEdit*>()->text(); };
  EXPECT_EQ(shown(form->HotKey2), QStringLiteral("Shift+Ctrl+F9"));
  EXPECT_EQ(shown(form->HotKey3), QStringLiteral("Ctrl+Alt+F6"));
  QTest::keyClick(form->HotKey1, Qt::Key_F10, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(shown(form->HotKey1), QStringLiteral("Shift+Ctrl+Alt+F10"));
  QTest::keyClick(form->HotKey1, Qt::Key_Exclam, Qt::ShiftModifier);
  EXPECT_EQ(shown(form->HotKey1), QStringLiteral("Shift+1"));
  // Modifiers alone leave the value, and its text, once the recording ends.
  QTest::keyClick(form->HotKey1, Qt::Key_Control, Qt::ControlModifier);
  // Waits more than a second so that the recording has ended before the text is read.
  QTest::qWait(1200);
  EXPECT_EQ(shown(form->HotKey1), QStringLiteral("Shift+1"));
  QTest::mouseClick(form->Button2, Qt::LeftButton);
  EXPECT_TRUE(readConfig().contains("GetPosHK=Shift+1\r\nPlayHK=Shift+Ctrl+F9\r\nStopHK=Ctrl+Alt+F6\r\n"))
      << readConfig().toStdString();
}

// Checks the mapping from Qt key combinations to stored shortcuts. Keypad keys get a "Num "
// prefix, both Return and keypad Enter read "Enter", and Backtab reads Shift+Tab. Meta, keys
// without a name and a modifier alone all give the empty text.
TEST(HotKeyEditMapping, QtKeysToShortcutsAndBack) {
  struct Case {
    QKeyCombination qt;
    const char* text;
  };
  const Case cases[] = {
      {QKeyCombination(Qt::Key_F4), "F4"},
      {QKeyCombination(Qt::ControlModifier, Qt::Key_S), "Ctrl+S"},
      {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, Qt::Key_Delete),
       "Shift+Ctrl+Alt+Del"},
      {QKeyCombination(Qt::ShiftModifier, Qt::Key_Exclam), "Shift+1"},
      {QKeyCombination(Qt::ShiftModifier, Qt::Key_Plus), "Shift+="},
      {QKeyCombination(Qt::KeypadModifier, Qt::Key_5), "Num 5"},
      {QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus), "Num +"},
      {QKeyCombination(Qt::Key_Return), "Enter"},
      {QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), "Enter"},
      {QKeyCombination(Qt::ShiftModifier, Qt::Key_Backtab), "Shift+Tab"},
      {QKeyCombination(Qt::Key_PageUp), "PgUp"},
      {QKeyCombination(Qt::Key_Space), "Space"},
      {QKeyCombination(Qt::Key_Backspace), "BkSp"},
      {QKeyCombination(Qt::AltModifier, Qt::Key_BracketLeft), "Alt+["},
      {QKeyCombination(Qt::MetaModifier, Qt::Key_A), ""},
      {QKeyCombination(Qt::Key_VolumeUp), ""},
      {QKeyCombination(Qt::Key_Shift), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToText(ShortCutFromQt(c.qt)), c.text) << c.text;
  }
  // Every named key shows as a Qt key that reads back as itself.
  for (int key = 1; key <= 0xFF; ++key) {
    // Each key code from 1 to 255 is tried with Alt. Codes whose text is empty have no name and
    // are skipped; every named one must survive the trip to Qt and back unchanged.
    const ShortCut sc = config::MakeShortCut(static_cast<platform::KeyCode>(key), config::sc::Alt);
    if (ShortCutToText(sc).empty()) continue;
    EXPECT_EQ(ShortCutFromQt(QtFromShortCut(sc)), sc) << ShortCutToText(sc);
  }
}

// A key pressed in a box of the open dialog reaches the box and nothing else.
TEST_F(SettingsFormTest, WhileTheDialogIsOpenTheHotKeysAreLetGoAndDoNothing) {
  // While the dialog is open, its hot keys are unregistered and a press that was already queued is
  // dropped. Closing the dialog registers the keys again so that real presses work.
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  int plays = 0;
  QObject::connect(hotKeys.get(), &HotKeyManager::playRequested, [&] { ++plays; });
  form->show();
  EXPECT_TRUE(registered().empty());
  // Delivers a Play press by hand, as if it had been raised just before the dialog took the keys
  // away.
  hotKeys->activate(config::kPlayHotKey);  // a press already on its way
  QTest::keyClick(form->HotKey3, Qt::Key_F7);
  QCoreApplication::processEvents();
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(boxText(2), "F7");
  form->reject();
  EXPECT_EQ(registered(), (std::map<int, std::string>{{0, "F4"}, {1, "F5"}, {2, "F6"}}));
  // After the dialog closes, a press of the registered Play key emits playRequested once.
  desk.pressHotKey(config::kPlayHotKey);
  QCoreApplication::processEvents();
  EXPECT_EQ(plays, 1);
}

// The single shots run inside exec's modal loop. Escape in a box cancels the dialog and Return
// after F9 accepts it, so these keys are never recorded.
TEST_F(SettingsFormTest, EscAndEnterKeepTheirRolesInABoxAndKeysEveryProgramNeedsAreRefused) {
  TForm_Setting::ApplyStoredSettings(services->configDir, *hotKeys);
  QTimer::singleShot(0, form.get(), [&] { QTest::keyClick(form->HotKey1, Qt::Key_Escape); });
  EXPECT_EQ(form->exec(), QDialog::Rejected);
  EXPECT_FALSE(configExists());
  EXPECT_EQ(boxText(0), "F4");

  QTimer::singleShot(0, form.get(), [&] {
    QTest::keyClick(form->HotKey2, Qt::Key_F9);
    QTest::keyClick(form->HotKey2, Qt::Key_Return);
  });
  EXPECT_EQ(form->exec(), QDialog::Accepted);
  EXPECT_EQ(config::StoredHotKeyText(services->configDir, config::kPlayHotKey), "F9");

  form->show();
  auto* note = form->findChild<QLabel*>(QStringLiteral("lblHotKeyNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisible());
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* value;
    const char* noted;  // the key the note names, when refused
  };
  // Space and Backspace alone are refused: the box keeps F6 and the note names the refused key.
  // With a modifier the same keys are accepted, and the note stays hidden.
  const Case cases[] = {
      {Qt::Key_Space, Qt::NoModifier, "F6", "Space"},
      {Qt::Key_Backspace, Qt::NoModifier, "F6", "BkSp"},
      {Qt::Key_Space, Qt::ControlModifier, "Ctrl+Space", nullptr},
      {Qt::Key_Escape, Qt::ShiftModifier, "Shift+Esc", nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts from F6 with the note hidden, so a visible note can only come from that
    // case's press.
    form->HotKey3->setShortCut(TextToShortCut("F6"));
    note->hide();
    QTest::keyClick(form->HotKey3, c.key, c.mods);
    EXPECT_EQ(boxText(2), c.value) << c.value;
    EXPECT_EQ(note->isVisible(), c.noted != nullptr) << c.value;
    if (c.noted) {
      EXPECT_TRUE(note->text().contains(QLatin1String(c.noted))) << note->text().toStdString();
    }
  }
  // Tab moves on to the next control and records nothing.
  form->HotKey3->setShortCut(TextToShortCut("F6"));
  // Tab is tried with the focus in the box. Focus must leave the box while its value stays F6.
  form->HotKey3->setFocus();
  ASSERT_EQ(form->focusWidget(), form->HotKey3);
  QTest::keyClick(form->HotKey3, Qt::Key_Tab);
  EXPECT_EQ(boxText(2), "F6");
  EXPECT_NE(form->focusWidget(), form->HotKey3);
  form->reject();
}

}  // namespace
}  // namespace quenvale::ui
