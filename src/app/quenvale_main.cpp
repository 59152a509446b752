// The Quenvale window program: opens the desktop backend, then the main
// window and the dialogs, then runs the event loop.
//   quenvale [--config-dir DIR] [FILE...]     each FILE opens in a tab of its own

#include <QApplication>
#include <QMetaObject>
#include <QFileInfo>
#include <QIcon>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigFolder.h"
#include "model/Version.h"
#include "platform/LocalServices.h"
#include "platform/TerminationSignals.h"
#include "ui/AppServices.h"
#include "ui/Prompts.h"
#include "ui/dialogs/DialogWiring.h"
#include "ui/main/Form_Main.h"
#include "ui/main/PanelWiring.h"
#include "ui/tools/Form_AboutMe.h"
#include "ui/tools/ToolWiring.h"

#include "DesktopChoice.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: quenvale [OPTION]... [FILE]...\n"
    "Build, edit and play macro scripts of mouse, keyboard, window and file actions.\n"
    "Each FILE, a Quenvale script, opens in a tab of its own.\n"
    "\n"
    "      --config-dir DIR  keep config.ini and HideAndShow.ini in DIR ('.': the current\n"
    "                        directory; default: $XDG_CONFIG_HOME/quenvale, else\n"
    "                        ~/.config/quenvale)\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "The standard options of Qt (-display DISPLAY, -style STYLE, ...) work as well.\n"
    "\n"
    "Exit status:\n"
    " 0  the window was closed\n"
    " 1  the X display could not be opened\n"
    " 2  a mistake on the command line\n"
    " 128+N  ended by signal N (SIGHUP, SIGINT, SIGQUIT or SIGTERM): runs stopped, held keys\n"
    "        released, nothing asked\n"
    "\n"
    "See quenvale(1), quenvale-play(1) and the user guide (\"Trợ giúp\" > \"Hướng dẫn sử dụng \").\n";

// The options of quenvale; Qt's own are gone once QApplication has read them.
struct Arguments {
  bool help = false;
  bool version = false;
  std::string configDir;  // empty: the default folder
  std::vector<std::string> files;
  std::string error;  // a usage error
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments a;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.empty() || arg.front() != '-' || arg == "-") {
      a.files.emplace_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "--config-dir" || arg.starts_with("--config-dir=")) {
      if (arg != "--config-dir") {
        a.configDir = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < argc) {
        a.configDir = argv[++i];
      }
      if (a.configDir.empty() && a.error.empty()) a.error = "option '--config-dir' requires a folder";
    } else {
      if (a.error.empty()) a.error = "unrecognized option '" + std::string(arg) + "'";
    }
  }
  return a;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quenvale: %s\nTry 'quenvale --help' for more information.\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version need no display; Qt's options are not known yet,
  // so only those two are looked at here.
  {
    const Arguments early = ParseArguments(argc, argv);
    if (early.help) {
      std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
      return 0;
    }
    if (early.version) {
      std::printf("quenvale (Quenvale) %.*s\n", static_cast<int>(quenvale::kVersion.size()),
                  quenvale::kVersion.data());
      return 0;
    }
  }
#if !defined(QUENVALE_HAVE_X11) && !defined(QUENVALE_HAVE_WAYLAND)
  std::fputs("quenvale: this build has no desktop backend (neither X11 nor Wayland was built)\n", stderr);
  return 1;
#else
  using namespace quenvale;
  // A closed descriptor 1 or 2 must not be taken by the X connection.
  platform::OpenStandardDescriptors();
  // A closed reader of our output must not end the program with keys held.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGUSR1, SIG_IGN);
  std::signal(SIGUSR2, SIG_IGN);
  // Before the backend's threads start, so that none of them takes the
  // termination signals: they come to one watching thread instead.
  platform::TerminationSignals terminationSignals;
  // The desktop comes first: without it no window is made.
  std::unique_ptr<platform::DesktopBackend> backend;
  try {
    backend = app::OpenDesktopBackend();
  } catch (const std::exception& e) {
    if (app::WantsWayland()) {
      std::fprintf(stderr, "quenvale: cannot open the Wayland desktop: %s\n", e.what());
    } else {
      std::fprintf(stderr, "quenvale: cannot open the X display: %s\n", e.what());
      std::fputs("quenvale: start it inside an X session (DISPLAY set), or use scripts/run.sh\n", stderr);
    }
    return 1;
  }
  app::ChooseQtPlatform(*backend);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quenvale"));
  QApplication::setApplicationVersion(QString::fromUtf8(kVersion.data(), static_cast<qsizetype>(kVersion.size())));
  QApplication::setDesktopFileName(QStringLiteral(QUENVALE_APP_ID));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quenvale/quenvale.svg")));
  const Arguments arguments = ParseArguments(argc, argv);
  if (!arguments.error.empty()) return UsageError(arguments.error);

  platform::SteadyClock clock;
  platform::PosixFileSystem files;
  ui::WidgetPrompts prompts;
  const std::string configDir = config::ConfigFolder(arguments.configDir);

  ui::AppServices services{backend->automation(), backend->desktop(), backend->hotKeys(), backend->mouseHook(),
                           clock,                 files,              backend->shell(),   prompts,
                           configDir};

  ui::TMain_Form mainForm(services);
  ui::PanelWiring panelWiring = ui::InstallClickSendPanel(mainForm, services);
  // The dialogs and tool windows are created here, once, in their fixed
  // order, as they come: action dialogs, recorder, repeat (owned by the main
  // window), colours, settings, on-screen keyboard, program manager, about.
  ui::InstallActionDialogs(mainForm, services);
  ui::InstallRecorder(mainForm, services);
  ui::InstallColorDialog(mainForm, services);
  ui::InstallSettingsDialog(mainForm, services, panelWiring);
  ui::InstallKeyboard(mainForm, panelWiring);
  ui::InstallProgramManager(mainForm, services);
  ui::InstallHelpMenu(mainForm, services);
  mainForm.show();
  // Files named on the command line open as dropped files do.
  QStringList paths;
  for (const std::string& file : arguments.files) {
    paths << QFileInfo(QString::fromLocal8Bit(file.c_str())).absoluteFilePath();
  }
  if (!paths.isEmpty()) mainForm.dropFiles(paths);

  // A termination signal stops every run at once and leaves every event
  // loop, open questions included, once modified scripts are copied to the
  // "unsaved" folder; the backend then releases held keys and gives back
  // lent keys as the program ends. A second signal, should the
  // window be stuck, ends the program outright.
  std::atomic<bool> ending{false};
  terminationSignals.watch([&mainForm, &ending, unsaved = configDir + "/unsaved"](int signal) {
    if (ending.exchange(true)) ::_exit(128 + signal);
    mainForm.requestStopAll();
    QMetaObject::invokeMethod(
        qApp,
        [&mainForm, signal, unsaved] {
          // Modified scripts are not asked about; they are kept instead.
          for (const QString& line : mainForm.keepUnsavedCopies(unsaved)) {
            std::fprintf(stderr, "quenvale: %s\n", line.toLocal8Bit().constData());
          }
          QCoreApplication::exit(128 + signal);
        },
        Qt::QueuedConnection);
  });
  const int status = QApplication::exec();
  terminationSignals.stopWatching();  // no signal reaches the window once it is going
  return status;
#endif
}
