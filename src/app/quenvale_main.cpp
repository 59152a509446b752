// The Quenvale window program: opens the desktop backend, then the main
// window and the dialogs, then runs the event loop.

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/LocalServices.h"
#include "ui/AppServices.h"
#include "ui/Prompts.h"
#include "ui/main/Form_Main.h"
#include "ui/main/PanelWiring.h"
#include "ui/tools/ToolWiring.h"

#ifdef QUENVALE_HAVE_X11
#include "platform/x11/X11Backend.h"
#endif

int main(int argc, char** argv) {
#ifndef QUENVALE_HAVE_X11
  (void)argc;
  (void)argv;
  std::fputs("quenvale: this build has no desktop backend (the X11 backend was not built)\n", stderr);
  return 1;
#else
  using namespace quenvale;
  // A closed descriptor 1 or 2 must not be taken by the X connection.
  platform::OpenStandardDescriptors();
  // The desktop comes first: without it no window is made.
  std::unique_ptr<platform::x11::X11Backend> backend;
  try {
    backend = platform::x11::X11Backend::Open();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quenvale: cannot open the X display: %s\n", e.what());
    std::fputs("quenvale: start it inside an X session (DISPLAY set), or use scripts/run.sh\n", stderr);
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quenvale"));

  platform::SteadyClock clock;
  platform::PosixFileSystem files;
  ui::WidgetPrompts prompts;
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  const std::string configDir = ec ? std::string(".") : current.string();

  ui::AppServices services{backend->automation(), backend->desktop(), backend->hotKeys(), backend->mouseHook(),
                           clock,                 files,              backend->shell(),   prompts,
                           configDir};

  ui::TMain_Form mainForm(services);
  ui::PanelWiring panelWiring = ui::InstallClickSendPanel(mainForm, services);
  // The dialogs and tool windows are created here, once, in their fixed
  // order, as they come: action dialogs, recorder, repeat (owned by the main
  // window), colours, settings, on-screen keyboard, program manager, about.
  ui::InstallRecorder(mainForm, services);
  ui::InstallSettingsDialog(mainForm, services, panelWiring);
  ui::InstallKeyboard(mainForm, panelWiring);
  ui::InstallProgramManager(mainForm, services);
  mainForm.show();
  return QApplication::exec();
#endif
}
