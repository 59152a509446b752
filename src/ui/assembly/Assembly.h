#pragma once

#include <QDialog>
#include <QString>
#include <vector>

namespace quenvale::ui {

struct AppServices;
class ClickSendPanel;
class HotKeyManager;
class TForm_AboutMe;
class TForm_Color;
class TForm_ManagerWindow;
class TForm_OSK;
class TForm_Record;
class TForm_Setting;
class TMain_Form;

// The action dialogs of the panel's table, each made once, children of the
// main window.
struct ActionDialogs {
  std::vector<QDialog*> all;

  template <class Dialog>
  Dialog* get() const {
    for (QDialog* dialog : all) {
      if (auto* found = qobject_cast<Dialog*>(dialog)) return found;
    }
    return nullptr;
  }
};

// The click-and-send panel and what it is joined with.
struct PanelWiring {
  ClickSendPanel* panel = nullptr;
  HotKeyManager* hotKeys = nullptr;
  TForm_Setting* settings = nullptr;
  TForm_OSK* keyboard = nullptr;
};

// Every window of the program but the main one, made once in the start-up
// order and joined to the main window, whose children they are.
struct Windows {
  PanelWiring panel;
  ActionDialogs dialogs;
  TForm_Record* recorder = nullptr;
  TForm_Color* colour = nullptr;
  TForm_ManagerWindow* manager = nullptr;
  TForm_AboutMe* about = nullptr;
};

// The whole program around `form`, in the start-up order: the panel and the
// hot keys (part of the main window's making), the action dialogs, the
// recorder, the colour dialog, the settings dialog, the on-screen keyboard,
// the program manager and the help menu. `programDir` is where the user
// guide is looked for (empty: beside the running program).
Windows AssembleWindows(TMain_Form& form, AppServices& services, const QString& programDir = {});

// Each step of AssembleWindows, for tests that want one window.
// The panel in its section, the style and the hot keys from config.ini (or
// "Windows" and F4, F5, F6).
PanelWiring InstallClickSendPanel(TMain_Form& form, AppServices& services);
// Every dialog of the panel's table but the colour one, in the table's order,
// on its button (add mode) and on the edit command of its lines.
ActionDialogs InstallActionDialogs(TMain_Form& form, AppServices& services);
// The recorder on "Recorder" and Ctrl+R, opened modally.
TForm_Record* InstallRecorder(TMain_Form& form, AppServices& services);
// The pixel colour dialog on "Mã màu" and on COLOR PIXEL lines; the main
// window steps aside while it is open, so the windows behind can be picked.
TForm_Color* InstallColorDialog(TMain_Form& form, AppServices& services);
// The settings dialog on "Cài đặt", its check boxes as the run options,
// read from config.ini.
void InstallSettingsDialog(TMain_Form& form, AppServices& services, PanelWiring& wiring);
// The keyboard on the panel's keyboard button.
void InstallKeyboard(TMain_Form& form, PanelWiring& wiring);
// The program manager on Ctrl+M, opened modally. It reads HideAndShow.ini
// from `services.configDir` as it is now.
TForm_ManagerWindow* InstallProgramManager(TMain_Form& form, AppServices& services);
// "Thông tin" and "Hướng dẫn sử dụng ".
TForm_AboutMe* InstallHelpMenu(TMain_Form& form, AppServices& services, const QString& programDir = {});

}  // namespace quenvale::ui
