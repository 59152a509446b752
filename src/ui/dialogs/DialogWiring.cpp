#include "ui/dialogs/DialogWiring.h"

#include <QPointer>

#include "model/Catalogue.h"
#include "ui/AppServices.h"
#include "ui/Common.h"
#include "ui/dialogs/ActionDialog.h"
#include "ui/dialogs/Form_ActivateWindows.h"
#include "ui/dialogs/Form_AddText2Clip.h"
#include "ui/dialogs/Form_CloseWindows.h"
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
#include "ui/main/Form_Main.h"

namespace quenvale::ui {

namespace {

// The panel item opens the dialog in add mode (the window clears the edit
// mode first); the edit command opens it for lines of its keyword.
void Join(TMain_Form& form, QDialog* dialog, const char* panelButton, std::string_view keyword) {
  QPointer<QDialog> live = dialog;
  auto open = [live] {
    if (live) live->exec();
  };
  form.setPanelAction(QString::fromLatin1(panelButton), open);
  form.setLineDialog(ToQString(keyword), open);
}

// A clipboard line without a dialog: appended at once, and the tab is marked
// like after any other new line, so closing asks before it is lost.
void JoinDirect(TMain_Form& form, const char* panelButton, std::string_view keyword) {
  auto append = [&form, keyword] {
    model::Columns c = WindowLine(keyword);
    c[model::lvDelay] = std::string(model::kClipboardLineWait);
    form.appendScriptLine(c);
    form.MarkTabModified();
  };
  form.setPanelAction(QString::fromLatin1(panelButton), append, false);
}

}  // namespace

ActionDialogs InstallActionDialogs(TMain_Form& form, AppServices& services) {
  ActionDialogs d;
  d.closeWindow = new TForm_CloseWinow(form, services.prompts, services.desktop, &form);
  d.waitWindow = new TForm_WaitWindow(form, services.prompts, services.desktop, &form);
  d.moveWindow = new TForm_MoveWindow(form, services.prompts, services.desktop, &form);
  d.activateWindow = new TForm_ActivateWindow(form, services.prompts, services.desktop, &form);
  d.ifWindowExist = new TForm_IFWindowExist(form, services.prompts, services.desktop, &form);
  d.openFile = new TForm_OpenFile(form, services.prompts, &form);
  d.copyFile = new TForm_CopyFile(form, services.prompts, &form);
  d.delFile = new TForm_DelFile(form, services.prompts, &form);
  d.ifFileExist = new TForm_IFFileExist(form, services.prompts, &form);
  d.addText2Clip = new TForm_AddText2ClipBoard(form, services.prompts, &form);
  d.showMsg = new TForm_ShowMsg(form, services.prompts, form.messageService(), &form);
  d.openSite = new TForm_OpenSite(form, services.prompts, services.shell, &form);
  d.shutDown = new TForm_ShutDown(form, services.prompts, &form);
  d.runScript = new TForm_RunScript(form, services.prompts, &form);

  Join(form, d.closeWindow, "btnCloseWindow", model::kCloseWindow);
  Join(form, d.waitWindow, "btnWaitWindow", model::kWaitWindow);
  Join(form, d.moveWindow, "btnMoveWindow", model::kMoveWindow);
  Join(form, d.activateWindow, "btnActivateWindow", model::kActivateWindow);
  Join(form, d.ifWindowExist, "btnIfWindowExist", model::kIfExistWindow);
  Join(form, d.openFile, "btnOpenFile", model::kOpenFile);
  Join(form, d.copyFile, "btnCopyFile", model::kCopyFile);
  Join(form, d.delFile, "btnDelFile", model::kDeleteFile);
  Join(form, d.ifFileExist, "btnIfFileExist", model::kIfExistFile);
  JoinDirect(form, "btnClearClipboard", model::kClearClipboard);
  JoinDirect(form, "btnPasteClipboard", model::kPasteFromClipboard);
  Join(form, d.addText2Clip, "btnAddText2Clip", model::kPutClipboard);
  Join(form, d.showMsg, "btnShowMsg", model::kShowMessage);
  Join(form, d.openSite, "btnOpenSite", model::kOpenSite);
  Join(form, d.shutDown, "btnShutDown", model::kShutDown);
  Join(form, d.runScript, "btnRunScript", model::kRunScript);
  return d;
}

}  // namespace quenvale::ui
