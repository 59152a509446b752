/*
 * Tests the main window with the click/send panel, settings dialog, hot keys and on-screen
 * keyboard joined as at program start. start() builds the form, installs the panel, then hands the
 * PanelWiring it returns to the settings and keyboard installers. Calling start() again after
 * writing config.ini stands for a restart that reads the stored values. Hot keys are read back
 * from and pressed through the fake desktop by id: 0 capture, 1 play, 2 stop.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "UiFixture.h"
#include "config/Settings.h"
#include "ui/main/Form_OSK.h"
#include "ui/main/ClickSendPanel.h"
#include "ui/HotKeyManager.h"
#include "ui/assembly/Assembly.h"
#include "ui/tools/Form_Settings.h"
#include "ui/tools/HotKeyEdit.h"
#include "ui/main/Form_Repeats.h"

namespace quenvale::ui::testing {
namespace {

using platform::Rect;
using platform::fake::FakeWindow;

// The main window as the program starts it: panel, hot keys, settings and keyboard joined.
class Wired : public UiFixture {
 protected:
  // The style applies to the whole application, so it is reset before starting and again after
  // teardown, since one test loads "Fusion".
  void SetUp() override {
    TForm_Setting::ApplyStyle(QStringLiteral("Windows"));
    start();
  }
  void TearDown() override {
    UiFixture::TearDown();
    TForm_Setting::ApplyStyle(QStringLiteral("Windows"));
  }
  // The panel is installed first because its wiring is what the settings dialog and keyboard are
  // joined to.
  void start() {
    makeForm();
    wiring = InstallClickSendPanel(*form, *services);
    InstallSettingsDialog(*form, *services, wiring);
    InstallKeyboard(*form, wiring);
  }
  void writeConfig(const QByteArray& text) {
    QFile f(path(QStringLiteral("config.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // Gives an empty string for an id with no registered key; otherwise the stored key is turned
  // into shortcut text such as "Ctrl+F4".
  std::string registeredKey(int id) const {
    const auto keys = desk.registeredHotKeys();
    const auto it = keys.find(id);
    return it == keys.end() ? std::string() : config::ShortCutToText(config::HotKeyToShortCut(it->second));
  }
  // The tests send this event before reading the play and stop menu texts, which carry the current
  // hot keys.
  void activateWindow() {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form.get(), &activate);
  }
  // Runs `during` while `dialog` is shown modally by `open`.
  template <typename Open, typename During>
  void whileModal(QDialog* dialog, Open open, During during) {
    // The zero-delay timer fires once the modal loop is running. It runs the checks, then rejects
    // the dialog if it is still open, so that open() can return.
    QTimer::singleShot(0, dialog, [dialog, during] {
      during();
      if (dialog->isVisible()) dialog->reject();
    });
    open();
  }

  PanelWiring wiring;
};

TEST_F(Wired, PanelAddsNumberedLinesAndMarksTheTab) {
  ASSERT_EQ(form->findChild<ClickSendPanel*>(), wiring.panel);
  ClickSendPanel& p = *wiring.panel;
  // With click type 0 and empty coordinates nothing is added; status panel 0 shows the message and
  // the tab stays unmarked.
  p.cbbTypeClick->setCurrentIndex(0);
  p.Button2->click();
  EXPECT_EQ(doc().model()->lineCount(), 0);
  EXPECT_EQ(form->statusPanel(0)->text(), QStringLiteral("Tọa độ không được trống !!!"));
  EXPECT_FALSE(doc(0).modified());

  // "10, 20" splits into X "10" and Y "20", and two presses add lines captioned "1" and "2".
  p.edtCoords->setText(QStringLiteral("10, 20"));
  p.edtTitleWindow->setText(QStringLiteral("Notepad"));
  p.Button2->click();
  p.Button2->click();
  ASSERT_EQ(captions(), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(doc(0).modified());
  const model::ScriptLine& line = doc().model()->lines()[0];
  EXPECT_EQ(line.column(model::lvX), "10");
  EXPECT_EQ(line.column(model::lvY), "20");
  EXPECT_EQ(line.column(model::lvFilter), "Click");
}

TEST_F(Wired, CaptureKeyTakesOnePointAndFillsTheStatusPanels) {
  const auto top = desk.addWindow(FakeWindow{"Target", "TTarget", Rect{0, 0, 200, 200}});
  desk.addChild(top, FakeWindow{"", "Edit", Rect{10, 10, 60, 30}});
  const auto edit2 = desk.addChild(top, FakeWindow{"", "Edit", Rect{10, 40, 60, 60}});
  // The cursor (20,45) falls in the second Edit, whose top-left is (10,40), so the coordinates are
  // (20-10, 45-40) = "10, 5". The GetPos timer then stops after this one point.
  desk.setCursor({20, 45});
  desk.pressHotKey(config::kGetPosHotKey);
  ASSERT_TRUE(waitFor([&] { return wiring.panel->edtCoords->text() == QStringLiteral("10, 5"); }));
  EXPECT_TRUE(waitFor([&] { return !wiring.panel->GetPos->isActive(); }));
  EXPECT_EQ(form->statusPanel(1)->text().toStdString(),
            "pHandle: " + HandleText(top) + " - cHandle: " + HandleText(edit2));
  EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral("ClassName: Edit|2"));
  EXPECT_EQ(wiring.panel->edtTitleWindow->text(), QStringLiteral("Target"));
}

TEST_F(Wired, PlayAndStopKeysDriveRunsFromAnotherThread) {
  // An endless repeat with minimize off keeps the run going until Stop.
  doc().model()->appendLine(Line("1", "k", "Click", {{model::lvDelay, "5"}}));
  form->repeatForm()->chk1->setChecked(true);  // endless
  form->repeatForm()->btn1Click();
  wiring.settings->CheckBox1->setChecked(false);

  // Both keys are pressed from another thread that is joined at once, as a global hot key would
  // arrive.
  std::thread([&] { desk.pressHotKey(config::kPlayHotKey); }).join();
  ASSERT_TRUE(waitFor([&] { return form->runActive() && form->btnStop->isEnabled(); }));
  std::thread([&] { desk.pressHotKey(config::kStopHotKey); }).join();
  // The run is told at once, on the key's thread; the button follows on the UI thread.
  EXPECT_TRUE(waitFor([&] { return !form->runActive(); }));
  EXPECT_TRUE(waitFor([&] { return !form->btnStop->isEnabled(); }));
}

TEST_F(Wired, DefaultsWithoutConfigAndStoredValuesAfterARestart) {
  // Without config.ini the keys are F4, F5 and F6, minimize is on and clear is off.
  EXPECT_EQ(registeredKey(0), "F4");
  EXPECT_EQ(registeredKey(1), "F5");
  EXPECT_EQ(registeredKey(2), "F6");
  activateWindow();
  EXPECT_EQ(form->mniPlay->text(), QStringLiteral("Chạy kịch bản\tF5"));
  EXPECT_EQ(form->mniStop->text(), QStringLiteral("Dừng kịch bản\tF6"));
  EXPECT_TRUE(form->options().minimize());
  EXPECT_FALSE(form->options().clear());

  writeConfig("[Settings]\r\nGetPosHK=Ctrl+F4\r\nPlayHK=F9\r\nStopHK=F8\r\nMinimize=False\r\nActivate=True\r\n"
              "Clear=True\r\nTheme=Fusion\r\n");
  start();
  EXPECT_EQ(registeredKey(0), "Ctrl+F4");
  EXPECT_EQ(registeredKey(1), "F9");
  EXPECT_EQ(registeredKey(2), "F8");
  EXPECT_EQ(TForm_Setting::ActiveStyleName(), QStringLiteral("Fusion"));
  EXPECT_FALSE(form->options().minimize());
  EXPECT_TRUE(form->options().activate());
  EXPECT_TRUE(form->options().clear());
  activateWindow();
  EXPECT_EQ(form->mniPlay->text(), QStringLiteral("Chạy kịch bản\tF9"));
  EXPECT_EQ(form->mniStop->text(), QStringLiteral("Dừng kịch bản\tF8"));
}

TEST_F(Wired, SettingsDialogOpensFromTheToolBarAndItsBoxesAreTheLiveOptions) {
  bool shown = false;
  // The box is the live option: unchecking CheckBox1 turns minimize off and checking CheckBox3
  // turns clear on, even though closing without saving writes no config.ini.
  whileModal(
      wiring.settings, [&] { form->btnSetting->click(); },
      [&] {
        shown = wiring.settings->isVisible();
        wiring.settings->CheckBox1->setChecked(false);
        wiring.settings->CheckBox3->setChecked(true);
      });
  EXPECT_TRUE(shown);
  // Closed with the close box: nothing stored, the options act at once.
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("config.ini"))));
  EXPECT_FALSE(form->options().minimize());
  EXPECT_TRUE(form->options().clear());

  // Saving F8 for Stop moves the grab and the menu text.
  whileModal(
      wiring.settings, [&] { form->mniSetting->trigger(); },
      [&] {
        // F8 typed into HotKey3 and saved with Button2 moves the stop key to id 2 and into the
        // Stop menu text.
        QTest::keyClick(wiring.settings->HotKey3, Qt::Key_F8);
        wiring.settings->Button2->click();
      });
  EXPECT_EQ(registeredKey(2), "F8");
  activateWindow();
  EXPECT_EQ(form->mniStop->text(), QStringLiteral("Dừng kịch bản\tF8"));
}

TEST_F(Wired, KeyboardButtonOpensTheKeyboardOnTheKeysField) {
  wiring.panel->edtKeyBoard->setText(QStringLiteral("x"));
  whileModal(
      wiring.keyboard, [&] { wiring.panel->btnOpenOSK->click(); },
      [&] {
        // Button49 is the ENTER key; OK appends its "{ENTER}" to the panel's existing "x".
        wiring.keyboard->keyButton(QStringLiteral("Button49"))->click();  // ENTER
        wiring.keyboard->sButton2->click();
      });
  EXPECT_EQ(wiring.panel->edtKeyBoard->text(), QStringLiteral("x{ENTER}"));
}

}  // namespace
}  // namespace quenvale::ui::testing
