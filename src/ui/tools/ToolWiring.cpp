/*
 * Puts the recorder and the program manager behind their tool commands on the main form. Each
 * dialog is created once and held by a QPointer. Each command lambda first asks a service whether
 * the feature can work on this desktop; if the service gives a non-empty reason, that reason is
 * shown in a message and nothing opens, otherwise the dialog runs modally. The lambdas hold
 * `services` and `form` by reference, so both must outlive the commands.
 */
#include "ui/tools/ToolWiring.h"

#include <QPointer>

#include "ui/Prompts.h"
#include "ui/Texts.h"
#include "ui/main/Form_Main.h"
#include "ui/tools/Form_ManagerWindows.h"
#include "ui/tools/Form_Recorder.h"

namespace quenvale::ui {

TForm_Record* InstallRecorder(TMain_Form& form, AppServices& services) {
  QPointer<TForm_Record> recorder = new TForm_Record(services, form);
  form.setToolCommand(ToolCommand::Recorder, [recorder, &services, &form] {
    // A desktop that gives no mouse hook says so before the recorder opens.
    if (const std::string why = services.mouseHook.unavailableReason(); !why.empty()) {
      services.prompts.inform(&form, texts::kProgramTitle, QString::fromStdString(why));
      return;
    }
    // The QPointer turns null if the dialog has been destroyed, so the command then does nothing
    // instead of touching a dangling object.
    if (recorder) recorder->exec();
  });
  return recorder;
}

TForm_ManagerWindow* InstallProgramManager(TMain_Form& form, AppServices& services) {
  QPointer<TForm_ManagerWindow> manager = new TForm_ManagerWindow(services, &form);
  form.setToolCommand(ToolCommand::ProgramManager, [manager, &services, &form] {
    if (const std::string why = services.desktop.hidingUnavailable(); !why.empty()) {
      services.prompts.inform(&form, texts::kProgramTitle, QString::fromStdString(why));
      return;
    }
    if (manager) manager->exec();
  });
  return manager;
}

}  // namespace quenvale::ui
