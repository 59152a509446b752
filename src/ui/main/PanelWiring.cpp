/*
 * Creates the objects around the main window and connects them to it, in three steps that must be
 * called in order. InstallClickSendPanel makes the panel and the hot-key manager and returns them
 * in a PanelWiring. InstallSettingsDialog and InstallKeyboard then dereference the hotKeys and
 * panel pointers filled by that first step.
 */
#include "ui/main/PanelWiring.h"

#include <QCoreApplication>
#include <QPointer>

#include "ui/AppServices.h"
#include "ui/dialogs/Form_OSK.h"
#include "ui/main/ClickSendPanel.h"
#include "ui/main/Form_Main.h"
#include "ui/main/HotKeyManager.h"
#include "ui/tools/Form_Settings.h"

namespace quenvale::ui {

// The panel is created without a parent; installClickSendPanel is what places it in the form.
PanelWiring InstallClickSendPanel(TMain_Form& form, AppServices& services) {
  PanelWiring w;
  w.panel = new ClickSendPanel(services.desktop);
  form.installClickSendPanel(w.panel);
  // The script's model marks the tab.
  QObject::connect(w.panel, &ClickSendPanel::lineAdded, &form, &TMain_Form::appendScriptLine);
  QObject::connect(w.panel, &ClickSendPanel::statusText, &form, &TMain_Form::setStatusText);

  // The form is the manager's parent, so the stop callback below, which captures the form by
  // reference, cannot outlive it.
  w.hotKeys = new HotKeyManager(services.hotKeys, &form);
  // The stop key ends every run on the backend's thread, before the window
  // catches up with the rest of Stop.
  w.hotKeys->setStopNow([&form] { form.requestStopAll(); });
  // The capture hot key goes to the panel. Play and stop call the same slots as the tool buttons.
  QObject::connect(w.hotKeys, &HotKeyManager::captureRequested, w.panel, &ClickSendPanel::captureOnce);
  QObject::connect(w.hotKeys, &HotKeyManager::playRequested, &form, &TMain_Form::btnPlayClick);
  QObject::connect(w.hotKeys, &HotKeyManager::stopRequested, &form, &TMain_Form::btnStopClick);
  // Hot keys end before the window they act on.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, w.hotKeys,
                   &HotKeyManager::detach);
  // Runs after every connection is made, so stored keys are applied to a fully wired manager.
  TForm_Setting::ApplyStoredSettings(services.configDir, *w.hotKeys);
  return w;
}

void InstallSettingsDialog(TMain_Form& form, AppServices& services, PanelWiring& wiring) {
  auto* settings = new TForm_Setting(services, *wiring.hotKeys, &form);
  wiring.settings = settings;
  settings->LoadOptions();
  // A guarded pointer: once the dialog is destroyed, the options below read false and the Settings
  // command does nothing.
  QPointer<TForm_Setting> live = settings;
  MainOptions options;
  // Each option is read at the moment it is asked for, so a change in the dialog takes effect on
  // the next run.
  options.minimize = [live] { return live && live->minimize(); };
  options.activate = [live] { return live && live->activate(); };
  options.clear = [live] { return live && live->clear(); };
  form.setOptions(std::move(options));
  // Opens the dialog modally each time the Settings command fires.
  form.setToolCommand(ToolCommand::Settings, [live] {
    if (live) live->exec();
  });
}

void InstallKeyboard(TMain_Form& form, PanelWiring& wiring) {
  // Needs wiring.panel from InstallClickSendPanel; with a null panel the next line would
  // dereference null.
  wiring.keyboard = new TForm_OSK(&form);
  wiring.panel->setKeyboard(wiring.keyboard);
}

}  // namespace quenvale::ui
