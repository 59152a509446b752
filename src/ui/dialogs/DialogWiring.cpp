/*
 * Creates the five window-action dialogs, each with the main window as its Qt parent and as the
 * ActiveScript it edits. All five are created before any is joined, in the order of the
 * ActionDialogs fields. One opener per dialog is then registered under both its panel button name
 * and its script keyword, so the panel and the edit command open the same instance.
 */
#include "ui/dialogs/DialogWiring.h"

#include <QPointer>

#include "model/Catalogue.h"
#include "ui/AppServices.h"
#include "ui/Common.h"
#include "ui/dialogs/Form_ActivateWindows.h"
#include "ui/dialogs/Form_CloseWindows.h"
#include "ui/dialogs/Form_IFWindowsExist.h"
#include "ui/dialogs/Form_MoveWindows.h"
#include "ui/dialogs/Form_WaitWindows.h"
#include "ui/main/Form_Main.h"

namespace quenvale::ui {

namespace {

// The panel item opens the dialog in add mode (the window clears the edit
// mode first); the edit command opens it for lines of its keyword.
void Join(TMain_Form& form, QDialog* dialog, const char* panelButton, std::string_view keyword) {
  // The guarded pointer turns an opener called after its dialog is destroyed into a no-op.
  QPointer<QDialog> live = dialog;
  auto open = [live] {
    // This runs the dialog modally. Whether it adds or edits comes from the ActiveScript edit-mode
    // pair, not from this call.
    if (live) live->exec();
  };
  form.setPanelAction(QString::fromLatin1(panelButton), open);
  form.setLineDialog(ToQString(keyword), open);
}

}  // namespace

ActionDialogs InstallActionDialogs(TMain_Form& form, AppServices& services) {
  ActionDialogs d;
  // The form is passed both as the script interface and as the Qt parent that owns and deletes the
  // dialog.
  d.closeWindow = new TForm_CloseWinow(form, services.prompts, services.desktop, &form);
  d.waitWindow = new TForm_WaitWindow(form, services.prompts, services.desktop, &form);
  d.moveWindow = new TForm_MoveWindow(form, services.prompts, services.desktop, &form);
  d.activateWindow = new TForm_ActivateWindow(form, services.prompts, services.desktop, &form);
  d.ifWindowExist = new TForm_IFWindowExist(form, services.prompts, services.desktop, &form);

  // Each dialog is reachable both by its panel button name and by its line keyword, through the
  // same opener.
  Join(form, d.closeWindow, "btnCloseWindow", model::kCloseWindow);
  Join(form, d.waitWindow, "btnWaitWindow", model::kWaitWindow);
  Join(form, d.moveWindow, "btnMoveWindow", model::kMoveWindow);
  Join(form, d.activateWindow, "btnActivateWindow", model::kActivateWindow);
  Join(form, d.ifWindowExist, "btnIfWindowExist", model::kIfExistWindow);
  return d;
}

}  // namespace quenvale::ui
