#pragma once

namespace quenvale::ui {

struct AppServices;
class ClickSendPanel;
class HotKeyManager;
class TForm_OSK;
class TForm_Setting;
class TMain_Form;

// The click-and-send panel, the global hot keys, the settings dialog and the
// on-screen keyboard, joined to the main window. Every object is a child of
// the main window and lives as long as it.
struct PanelWiring {
  ClickSendPanel* panel = nullptr;
  HotKeyManager* hotKeys = nullptr;
  TForm_Setting* settings = nullptr;
  TForm_OSK* keyboard = nullptr;
};

// Part of creating the main window: the panel in its section, the style and
// the hot keys from config.ini (or "Windows" and F4, F5, F6).
PanelWiring InstallClickSendPanel(TMain_Form& form, AppServices& services);
// Later in the start-up order: the settings dialog on "Cài đặt", its check
// boxes as the run options, read from config.ini.
void InstallSettingsDialog(TMain_Form& form, AppServices& services, PanelWiring& wiring);
// The keyboard on the panel's keyboard button.
void InstallKeyboard(TMain_Form& form, PanelWiring& wiring);

}  // namespace quenvale::ui
