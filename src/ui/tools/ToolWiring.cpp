#include "ui/tools/ToolWiring.h"

#include <QPointer>

#include "ui/main/Form_Main.h"
#include "ui/tools/Form_ManagerWindows.h"
#include "ui/tools/Form_Recorder.h"

namespace quenvale::ui {

TForm_Record* InstallRecorder(TMain_Form& form, AppServices& services) {
  QPointer<TForm_Record> recorder = new TForm_Record(services, form);
  form.setToolCommand(ToolCommand::Recorder, [recorder] {
    if (recorder) recorder->exec();
  });
  return recorder;
}

TForm_ManagerWindow* InstallProgramManager(TMain_Form& form, AppServices& services) {
  QPointer<TForm_ManagerWindow> manager = new TForm_ManagerWindow(services, &form);
  form.setToolCommand(ToolCommand::ProgramManager, [manager] {
    if (manager) manager->exec();
  });
  return manager;
}

}  // namespace quenvale::ui
