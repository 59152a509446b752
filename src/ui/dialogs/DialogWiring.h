#pragma once

namespace quenvale::ui {

struct AppServices;
class TMain_Form;
class TForm_CloseWinow;
class TForm_WaitWindow;
class TForm_MoveWindow;
class TForm_ActivateWindow;
class TForm_IFWindowExist;
class TForm_OpenFile;
class TForm_CopyFile;
class TForm_DelFile;
class TForm_IFFileExist;
class TForm_AddText2ClipBoard;
class TForm_ShowMsg;
class TForm_OpenSite;
class TForm_ShutDown;
class TForm_RunScript;

// The action dialogs, each created once and owned by the main window.
struct ActionDialogs {
  TForm_CloseWinow* closeWindow = nullptr;
  TForm_WaitWindow* waitWindow = nullptr;
  TForm_MoveWindow* moveWindow = nullptr;
  TForm_ActivateWindow* activateWindow = nullptr;
  TForm_IFWindowExist* ifWindowExist = nullptr;
  TForm_OpenFile* openFile = nullptr;
  TForm_CopyFile* copyFile = nullptr;
  TForm_DelFile* delFile = nullptr;
  TForm_IFFileExist* ifFileExist = nullptr;
  TForm_AddText2ClipBoard* addText2Clip = nullptr;
  TForm_ShowMsg* showMsg = nullptr;
  TForm_OpenSite* openSite = nullptr;
  TForm_ShutDown* shutDown = nullptr;
  TForm_RunScript* runScript = nullptr;
};

// Creates the action dialogs in their start-up order and joins them to the
// action panel's items (add mode) and to the edit command (edit mode, by the
// line's keyword). The two clipboard items that need no dialog append their
// line at once.
ActionDialogs InstallActionDialogs(TMain_Form& form, AppServices& services);

}  // namespace quenvale::ui
