/*
 * Lists every button of the action panel in one static table, built on first use and returned by
 * reference. Each row gives the section, the object name, the caption, the keyword of the line it
 * adds, and a factory for its dialog. The small factories differ only in which services they pass
 * to the dialog's constructor: prompts alone, prompts and the desktop, the message service, or the
 * shell. ActionForKeyword searches the same table, so adding a row both adds a button and makes
 * lines of that keyword editable through its dialog.
 */
#include "ui/main/PanelActions.h"

#include "model/Catalogue.h"
#include "ui/AppServices.h"
#include "ui/dialogs/Form_ActivateWindows.h"
#include "ui/dialogs/Form_AddText2Clip.h"
#include "ui/dialogs/Form_CloseWindows.h"
#include "ui/dialogs/Form_Color.h"
#include "ui/dialogs/Form_CopyFiles.h"
#include "ui/dialogs/Form_DelFiles.h"
#include "ui/dialogs/Form_IFFilesExist.h"
#include "ui/dialogs/Form_IFWindowsExist.h"
#include "ui/dialogs/Form_MoveWindows.h"
#include "ui/dialogs/Form_OpenFiles.h"
#include "ui/dialogs/Form_OpenSites.h"
#include "ui/dialogs/Form_RunScripts.h"
#include "ui/dialogs/Form_ShowMsgBox.h"
#include "ui/dialogs/Form_ShutD.h"
#include "ui/dialogs/Form_WaitWindows.h"
#include "ui/main/MainTexts.h"

namespace quenvale::ui {

namespace {

namespace T = main_texts;
using S = PanelSection;

// A dialog made from the script and prompts, and the desktop when it names one.
template <class Dialog>
QDialog* Make(const DialogContext& c) {
  // The dialog gets the active script, the prompts and the parent, and nothing else; the caller
  // owns the returned dialog.
  return new Dialog(c.script, c.services.prompts, c.parent);
}
template <class Dialog>
QDialog* MakeOnDesktop(const DialogContext& c) {
  // Like Make, but also passes the desktop service, for the dialogs that deal with windows and the
  // colour picker.
  return new Dialog(c.script, c.services.prompts, c.services.desktop, c.parent);
}
QDialog* MakeShowMsg(const DialogContext& c) {
  // Only the message dialog gets DialogContext::messages.
  return new TForm_ShowMsg(c.script, c.services.prompts, c.messages, c.parent);
}
QDialog* MakeOpenSite(const DialogContext& c) {
  // Only the web-site dialog gets the shell service.
  return new TForm_OpenSite(c.script, c.services.prompts, c.services.shell, c.parent);
}

}  // namespace

const std::vector<PanelAction>& PanelActions() {
  // A function-local static is built once, on the first call; C++ makes that first construction
  // thread-safe. Later calls return the same vector.
  static const std::vector<PanelAction> actions = {
      {S::Window, "btnCloseWindow", &T::kPanelCloseWindow, model::kCloseWindow, MakeOnDesktop<TForm_CloseWinow>},
      {S::Window, "btnWaitWindow", &T::kPanelWaitWindow, model::kWaitWindow, MakeOnDesktop<TForm_WaitWindow>},
      {S::Window, "btnMoveWindow", &T::kPanelMoveWindow, model::kMoveWindow, MakeOnDesktop<TForm_MoveWindow>},
      {S::Window, "btnActivateWindow", &T::kPanelActivateWindow, model::kActivateWindow,
       MakeOnDesktop<TForm_ActivateWindow>},
      {S::Window, "btnIfWindowExist", &T::kPanelIfWindowExist, model::kIfExistWindow,
       MakeOnDesktop<TForm_IFWindowExist>},
      {S::File, "btnOpenFile", &T::kPanelOpenFile, model::kOpenFile, Make<TForm_OpenFile>},
      {S::File, "btnCopyFile", &T::kPanelCopyFile, model::kCopyFile, Make<TForm_CopyFile>},
      {S::File, "btnDelFile", &T::kPanelDelFile, model::kDeleteFile, Make<TForm_DelFile>},
      {S::File, "btnIfFileExist", &T::kPanelIfFileExist, model::kIfExistFile, Make<TForm_IFFileExist>},
      {S::Clipboard, "btnClearClipboard", &T::kPanelClearClipboard, model::kClearClipboard, nullptr},
      {S::Clipboard, "btnPasteClipboard", &T::kPanelPasteClipboard, model::kPasteFromClipboard, nullptr},
      {S::Clipboard, "btnAddText2Clip", &T::kPanelAddText2Clip, model::kPutClipboard, Make<TForm_AddText2ClipBoard>},
      {S::Other, "btnRunScript", &T::kPanelRunScript, model::kRunScript, Make<TForm_RunScript>},
      {S::Other, "btnColor", &T::kPanelColor, model::kColorPixel, MakeOnDesktop<TForm_Color>, true},
      {S::Other, "btnShowMsg", &T::kPanelShowMsg, model::kShowMessage, MakeShowMsg},
      {S::Other, "btnOpenSite", &T::kPanelOpenSite, model::kOpenSite, MakeOpenSite},
      {S::Other, "btnShutDown", &T::kPanelShutDown, model::kShutDown, Make<TForm_ShutDown>},
  };
  // Callers can keep the returned reference and pointers into the vector, since it is never
  // rebuilt.
  return actions;
}

// A linear search in panel order; the first row with a matching keyword and a dialog wins.
const PanelAction* ActionForKeyword(std::string_view keyword) {
  for (const PanelAction& action : PanelActions()) {
    // The clear and paste clipboard rows have no dialog, so their keywords return nullptr, just
    // like an unknown keyword.
    if (action.keyword == keyword && action.dialog) return &action;
  }
  return nullptr;
}

}  // namespace quenvale::ui
