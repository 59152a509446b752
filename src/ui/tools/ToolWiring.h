#pragma once

namespace quenvale::ui {

struct AppServices;
class TForm_ManagerWindow;
class TForm_Record;
class TMain_Form;

// The recorder on the tool button "Recorder" and Ctrl+R, opened modally.
// A child of the main window, created once.
TForm_Record* InstallRecorder(TMain_Form& form, AppServices& services);

// The program manager on Ctrl+M, opened modally. Created once: it reads
// HideAndShow.ini from `services.configDir` as it is now.
TForm_ManagerWindow* InstallProgramManager(TMain_Form& form, AppServices& services);

}  // namespace quenvale::ui
