#pragma once

namespace quenvale::ui {

struct AppServices;
class TMain_Form;
class TForm_CloseWinow;
class TForm_WaitWindow;
class TForm_MoveWindow;
class TForm_ActivateWindow;
class TForm_IFWindowExist;

// The action dialogs, each created once and owned by the main window.
struct ActionDialogs {
  TForm_CloseWinow* closeWindow = nullptr;
  TForm_WaitWindow* waitWindow = nullptr;
  TForm_MoveWindow* moveWindow = nullptr;
  TForm_ActivateWindow* activateWindow = nullptr;
  TForm_IFWindowExist* ifWindowExist = nullptr;
};

// Creates the action dialogs in their start-up order and joins them to the
// action panel's items (add mode) and to the edit command (edit mode, by the
// line's keyword).
ActionDialogs InstallActionDialogs(TMain_Form& form, AppServices& services);

}  // namespace quenvale::ui
