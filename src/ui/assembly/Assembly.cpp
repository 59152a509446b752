#include "ui/assembly/Assembly.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include <array>
#include <functional>
#include <string>

#include "model/Catalogue.h"
#include "ui/Accessibility.h"
#include "ui/AppServices.h"
#include "ui/HotKeyManager.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"
#include "ui/dialogs/Form_Color.h"
#include "ui/main/ClickSendPanel.h"
#include "ui/main/Form_Main.h"
#include "ui/main/Form_OSK.h"
#include "ui/main/MainTexts.h"
#include "ui/main/PanelActions.h"
#include "ui/tools/Form_AboutMe.h"
#include "ui/tools/Form_ManagerWindows.h"
#include "ui/tools/Form_Recorder.h"
#include "ui/tools/Form_Settings.h"
#include "ui/tools/HotKeyEdit.h"

namespace quenvale::ui {

namespace {

// A window opened modally by a tool command.
void OnCommand(TMain_Form& form, ToolCommand command, QDialog* dialog) {
  QPointer<QDialog> live = dialog;
  form.setToolCommand(command, [live] {
    if (live) live->exec();
  });
}

// The same for a tool the desktop may not serve (Wayland gives no global
// mouse hook, GNOME hides no other program's window): `why` says so, and
// then that is told instead of opening a window that could do nothing.
void OnDesktopCommand(TMain_Form& form, AppServices& services, ToolCommand command, QDialog* dialog,
                      std::function<std::string()> why) {
  QPointer<QDialog> live = dialog;
  form.setToolCommand(command, [live, &form, &services, why = std::move(why)] {
    if (const std::string reason = why(); !reason.empty()) {
      services.prompts.inform(&form, texts::kProgramTitle, QString::fromStdString(reason));
      return;
    }
    if (live) live->exec();
  });
}

// Where the desktop gives no global hot keys (GNOME without Quenvale's Shell
// extension), each key that could not be had still acts while the main window
// has the focus, and the status bar says so and why.
void InstallLocalHotKeys(TMain_Form& form, AppServices& services, HotKeyManager& hotKeys) {
  const std::string why = services.hotKeys.hotKeysUnavailable();
  if (why.empty()) return;
  std::array<QShortcut*, config::kHotKeyCount> shortcuts{};
  for (int id = 0; id < config::kHotKeyCount; ++id) {
    shortcuts[id] = new QShortcut(&form);
    shortcuts[id]->setContext(Qt::WindowShortcut);
    QObject::connect(shortcuts[id], &QShortcut::activated, &hotKeys, [&hotKeys, id] { hotKeys.activate(id); });
  }
  auto follow = [shortcuts, &hotKeys] {
    for (int id = 0; id < config::kHotKeyCount; ++id) {
      const QKeyCombination key = QtFromShortCut(hotKeys.hotKey(id));
      shortcuts[id]->setKey(hotKeys.registered(id) || key == QKeyCombination() ? QKeySequence() : QKeySequence(key));
    }
  };
  follow();
  QObject::connect(&hotKeys, &HotKeyManager::registrationChanged, &form, follow);
  form.setStatusText(0, main_texts::kLocalHotKeys.arg(
                            QString::fromStdString(why),
                            QString::fromStdString(config::ShortCutToText(hotKeys.hotKey(config::kPlayHotKey)))));
}

QDialog* MakeActionDialog(TMain_Form& form, AppServices& services, const PanelAction& action) {
  QDialog* dialog = action.dialog(DialogContext{form.activeScript(), services, form.messageService(), &form});
  form.setActionDialog(action.keyword, dialog);
  return dialog;
}

}  // namespace

Windows AssembleWindows(TMain_Form& form, AppServices& services, const QString& programDir) {
  Windows w;
  w.panel = InstallClickSendPanel(form, services);
  w.dialogs = InstallActionDialogs(form, services);
  w.recorder = InstallRecorder(form, services);
  // The repeat dialog comes here; the main window makes it, as it owns it.
  w.colour = InstallColorDialog(form, services);
  InstallSettingsDialog(form, services, w.panel);
  InstallKeyboard(form, w.panel);
  w.manager = InstallProgramManager(form, services);
  w.about = InstallHelpMenu(form, services, programDir);
  // Tab and the labels follow each window's layout, now that all are made.
  MakeAccessible(&form);
  for (QWidget* window : form.findChildren<QDialog*>()) MakeAccessible(window);
  return w;
}

PanelWiring InstallClickSendPanel(TMain_Form& form, AppServices& services) {
  PanelWiring w;
  w.panel = new ClickSendPanel(services.desktop);
  form.installClickSendPanel(w.panel);
  // The script's model marks the tab.
  QObject::connect(w.panel, &ClickSendPanel::lineAdded, &form,
                   [&form](const model::Columns& columns) { form.activeScript().appendLine(columns); });
  QObject::connect(w.panel, &ClickSendPanel::statusText, &form, &TMain_Form::setStatusText);

  w.hotKeys = new HotKeyManager(services.hotKeys, &form);
  // The stop key ends every run on the backend's thread, before the window
  // catches up with the rest of Stop.
  w.hotKeys->setStopNow([&form] { form.requestStopAll(); });
  QObject::connect(w.hotKeys, &HotKeyManager::captureRequested, w.panel, &ClickSendPanel::captureOnce);
  QObject::connect(w.hotKeys, &HotKeyManager::playRequested, &form, &TMain_Form::btnPlayClick);
  QObject::connect(w.hotKeys, &HotKeyManager::stopRequested, &form, &TMain_Form::btnStopClick);
  // Hot keys end before the window they act on.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, w.hotKeys,
                   &HotKeyManager::detach);
  TForm_Setting::ApplyStoredSettings(services.configDir, *w.hotKeys);
  InstallLocalHotKeys(form, services, *w.hotKeys);
  return w;
}

ActionDialogs InstallActionDialogs(TMain_Form& form, AppServices& services) {
  ActionDialogs d;
  for (const PanelAction& action : PanelActions()) {
    if (action.dialog && action.keyword != model::kColorPixel) d.all.push_back(MakeActionDialog(form, services, action));
  }
  return d;
}

TForm_Record* InstallRecorder(TMain_Form& form, AppServices& services) {
  auto* recorder = new TForm_Record(services, form, &form);
  OnDesktopCommand(form, services, ToolCommand::Recorder, recorder,
                   [&services] { return services.mouseHook.unavailableReason(); });
  return recorder;
}

TForm_Color* InstallColorDialog(TMain_Form& form, AppServices& services) {
  const PanelAction* action = ActionForKeyword(model::kColorPixel);
  return static_cast<TForm_Color*>(MakeActionDialog(form, services, *action));
}

void InstallSettingsDialog(TMain_Form& form, AppServices& services, PanelWiring& wiring) {
  auto* settings = new TForm_Setting(services, *wiring.hotKeys, &form);
  wiring.settings = settings;
  settings->LoadOptions();
  QPointer<TForm_Setting> live = settings;
  MainOptions options;
  options.minimize = [live] { return live && live->minimize(); };
  options.activate = [live] { return live && live->activate(); };
  options.clear = [live] { return live && live->clear(); };
  form.setOptions(std::move(options));
  OnCommand(form, ToolCommand::Settings, settings);
}

void InstallKeyboard(TMain_Form& form, PanelWiring& wiring) {
  wiring.keyboard = new TForm_OSK(&form);
  wiring.panel->setKeyboard(wiring.keyboard);
}

TForm_ManagerWindow* InstallProgramManager(TMain_Form& form, AppServices& services) {
  auto* manager = new TForm_ManagerWindow(services, &form);
  OnDesktopCommand(form, services, ToolCommand::ProgramManager, manager,
                   [&services] { return services.desktop.hidingUnavailable(); });
  return manager;
}

TForm_AboutMe* InstallHelpMenu(TMain_Form& form, AppServices& services, const QString& programDir) {
  auto* about = new TForm_AboutMe(services, &form);
  OnCommand(form, ToolCommand::About, about);
  form.setToolCommand(ToolCommand::Manual,
                      [&form, &services, programDir] { OpenUserGuide(services, &form, programDir); });
  return about;
}

}  // namespace quenvale::ui
