// The Quenvale window program: reads its command line, opens the desktop
// backend, hands its files to a window already running on the display or
// else opens the main window and the dialogs, then runs the event loop.
//   quenvale [--config-dir DIR] [--new-instance] [FILE...]     each FILE opens in a tab of its own

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <QFileInfo>
#include <QIcon>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/WindowPlatform.h"
#include "config/ConfigFolder.h"
#include "config/Language.h"
#include "config/Settings.h"
#include "model/Version.h"
#include "platform/LocalServices.h"
#include "platform/TerminationSignals.h"
#include "ui/AppServices.h"
#include "ui/Common.h"
#include "ui/Language.h"
#include "ui/Prompts.h"
#include "ui/assembly/Assembly.h"
#include "ui/main/Form_Main.h"

#include "app/OpenDesktop.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: quenvale [OPTION]... [FILE]...\n"
    "Build, edit and play macro scripts of mouse, keyboard, window and file actions.\n"
    "Each FILE, a Quenvale script, opens in a tab of its own. When Quenvale already runs on\n"
    "this display, its window opens the files instead and comes to the front.\n"
    "\n"
    "      --config-dir DIR  keep config.ini and HideAndShow.ini in DIR ('.': the current\n"
    "                        directory; default: $XDG_CONFIG_HOME/quenvale, else\n"
    "                        ~/.config/quenvale)\n"
    "      --new-instance    open a window of its own even when Quenvale already runs\n"
    "  -h, --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "The standard options of Qt (-display DISPLAY, -style STYLE, ...) work as well. With\n"
    "WAYLAND_DISPLAY set the window and the automation use that Wayland desktop\n"
    "(QUENVALE_BACKEND=x11 keeps X11, through XWayland), unless QT_QPA_PLATFORM or -platform\n"
    "says otherwise.\n"
    "\n"
    "Exit status:\n"
    " 0  the window was closed, or the running window took the files\n"
    " 1  the X display or the Wayland desktop could not be opened, or it went away\n"
    "    (unsaved scripts are kept as on a signal)\n"
    " 2  a mistake on the command line\n"
    " 128+N  ended by signal N (SIGHUP, SIGINT, SIGQUIT or SIGTERM): runs stopped, held keys\n"
    "        released, nothing asked\n"
    "\n"
    "See quenvale(1), quenvale-play(1) and the user guide (\"Trợ giúp\" > \"Hướng dẫn sử dụng \").\n";

// What the program does when something ends it with exit() while the window
// is up (Qt does when its connection breaks); empty otherwise.
std::function<void()> gAtExit;

// What the program does when Qt's Wayland platform says its connection
// broke, just before it ends the process; empty otherwise.
std::function<void()> gQtLostWayland;
QtMessageHandler gQtMessages = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt 6's words; ours say it once the scripts are kept.
  if (gQtLostWayland && text.startsWith(QLatin1String("The Wayland connection "))) {
    gQtLostWayland();
    return;
  }
  if (gQtMessages != nullptr) gQtMessages(type, context, text);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quenvale: %s\nTry 'quenvale --help' for more information.\n", message.c_str());
  return 2;
}

// Qt's command line: the program's name, the Qt options given, the platform chosen.
struct QtArguments {
  std::vector<std::string> storage;
  std::vector<char*> pointers;
  int argc = 0;
  QtArguments(const char* program, const std::vector<std::string>& options, const std::vector<std::string>& extra) {
    storage.emplace_back(program);
    storage.insert(storage.end(), options.begin(), options.end());
    storage.insert(storage.end(), extra.begin(), extra.end());
    for (std::string& s : storage) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(storage.size());
  }
};

}  // namespace

int main(int argc, char** argv) {
  // All of the command line is read first: help, version and usage errors
  // need no display.
  const quenvale::app::CommandLine line = quenvale::app::ParseCommandLine(argc, argv);
  if (!line.error.empty()) return UsageError(line.error);
  if (line.help) {
    std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("quenvale (Quenvale) %.*s\n", static_cast<int>(quenvale::kVersion.size()),
                quenvale::kVersion.data());
    std::fwrite(quenvale::kCopyright.data(), 1, quenvale::kCopyright.size(), stdout);
    return 0;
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
  // Qt's -display names the display of the automation too.
  if (!line.display.empty()) ::setenv("DISPLAY", line.display.c_str(), 1);
  // Before the backend's threads start, so that none of them takes the
  // termination signals: they come to one watching thread instead.
  platform::TerminationSignals terminationSignals;
  // The desktop comes first: without it no window is made.
  const app::DesktopKind desktop = app::ChooseDesktop(app::ProcessEnvironment);
  std::unique_ptr<platform::DesktopBackend> backend;
  try {
    backend = app::OpenDesktopBackend(desktop);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quenvale: %s\n", e.what());
    if (desktop == app::DesktopKind::Wayland) {
      std::fputs("quenvale: WAYLAND_DISPLAY names the Wayland desktop (QUENVALE_BACKEND=x11 uses X11)\n", stderr);
    } else {
      std::fputs("quenvale: start it in a graphical session, where DISPLAY names the X display "
                 "(or use -display DISPLAY)\n",
                 stderr);
    }
    return 1;
  }

  const app::WindowPlatform platformChoice = app::ChooseWindowPlatform(line, app::ProcessEnvironment, desktop);
  QtArguments qtArguments(argv[0], line.qtOptions, platformChoice.qtArguments);
  QApplication application(qtArguments.argc, qtArguments.pointers.data());
  gQtMessages = qInstallMessageHandler(OnQtMessage);
  // Qt's X11 platform replaced our Xlib handlers for the whole process:
  // theirs end the program from any thread when a connection breaks.
#ifdef QUENVALE_HAVE_X11
  if (desktop == app::DesktopKind::X11) platform::x11::ReclaimErrorHandlers();
#endif
  QApplication::setApplicationName(QStringLiteral("Quenvale"));
  QApplication::setApplicationVersion(QString::fromUtf8(kVersion.data(), static_cast<qsizetype>(kVersion.size())));
  QApplication::setDesktopFileName(QStringLiteral(QUENVALE_APP_ID));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quenvale/quenvale.svg")));
  // Before any window: what the user chose for the look, from Qt's first style.
  ui::SetStartStyleChoice(ui::UserStyleChoice(ui::HasStyleOption(line.qtOptions)));

  // Relative names are taken from where this start was made.
  QStringList paths;
  for (const std::string& file : line.files) {
    paths << QFileInfo(QString::fromLocal8Bit(file.c_str())).absoluteFilePath();
  }
  std::unique_ptr<app::InstanceServer> instance;
  if (!line.newInstance) {
    // One window per desktop it drives: a window under XWayland that
    // drives the compositor shares that compositor's key.
    const QString key = desktop == app::DesktopKind::Wayland
                            ? app::WaylandInstanceKey(qEnvironmentVariable("WAYLAND_DISPLAY"),
                                                      qEnvironmentVariable("XDG_RUNTIME_DIR"))
                            : app::InstanceKey(qEnvironmentVariable("DISPLAY"));
    app::InstanceClaim claim = app::ClaimInstance(app::InstanceFolder(), key, paths);
    if (claim.role == app::InstanceRole::HandedOver) return 0;
    if (claim.role == app::InstanceRole::Alone) {
      std::fprintf(stderr, "quenvale: %s; this window runs on its own\n", claim.problem.toLocal8Bit().constData());
    }
    instance = std::move(claim.server);
  }
  if (!platformChoice.notice.empty()) std::fprintf(stderr, "%s\n", platformChoice.notice.c_str());

  platform::SteadyClock clock;
  platform::PosixFileSystem files;
  const std::string configDir = config::ConfigFolder(line.configDir);
  // The language is chosen once, before any window is made: a change in
  // "Cài đặt" takes effect at the next start.
  const std::optional<config::Settings> stored = config::ReadSettings(configDir);
  const QString language = ui::ToQString(config::ChooseLanguage(stored ? stored->language : std::string(), [](const char* name) {
    return static_cast<const char*>(std::getenv(name));
  }));
  if (!ui::InstallTranslators(application, language)) {
    std::fprintf(stderr, "quenvale: no catalogue for the language '%s'; the texts stay Vietnamese\n",
                 language.toLocal8Bit().constData());
  }
  ui::WidgetPrompts prompts;

  ui::AppServices services{backend->automation(), backend->desktop(), backend->hotKeys(), backend->mouseHook(),
                           clock,                 files,              backend->shell(),   prompts,
                           configDir};

  ui::TMain_Form mainForm(services);
  // The dialogs and tool windows are created here, once, in their fixed order.
  ui::AssembleWindows(mainForm, services);
  mainForm.show();
  // Files named on the command line open as dropped files do; so do those
  // of a later start, and the window comes to the front for it.
  if (!paths.isEmpty()) mainForm.dropFiles(paths);
  if (instance) {
    QObject::connect(instance.get(), &app::InstanceServer::filesArrived, &mainForm, [&mainForm](const QStringList& more) {
      mainForm.setWindowState(mainForm.windowState() & ~Qt::WindowMinimized);
      mainForm.show();
      mainForm.raise();
      mainForm.activateWindow();
      if (!more.isEmpty()) mainForm.dropFiles(more);
    });
  }

  // Each script with unsaved changes is kept as it stands, once, instead of
  // being asked about (on the window's thread). Another thread that asks
  // for it can wait until it is done.
  std::atomic<bool> kept{false};
  std::mutex keeping;
  std::condition_variable keptAll;
  bool keptDone = false;
  const auto keepUnsaved = [&mainForm, &kept, &keeping, &keptAll, &keptDone, unsaved = configDir + "/unsaved"] {
    if (kept.exchange(true)) return;
    for (const QString& said : mainForm.keepUnsavedCopies(unsaved)) {
      std::fprintf(stderr, "quenvale: %s\n", said.toLocal8Bit().constData());
    }
    {
      std::lock_guard lock(keeping);
      keptDone = true;
    }
    keptAll.notify_all();
  };

  // A termination signal stops every run at once and leaves every event
  // loop, open questions included, once modified scripts are copied to the
  // "unsaved" folder; the backend then releases held keys and gives back
  // lent keys as the program ends. A second signal, should the
  // window be stuck, ends the program outright.
  std::atomic<bool> ending{false};
  terminationSignals.watch([&mainForm, &ending, keepUnsaved](int signal) {
    if (ending.exchange(true)) ::_exit(128 + signal);
    mainForm.requestStopAll();
    QMetaObject::invokeMethod(
        qApp,
        [keepUnsaved, signal] {
          keepUnsaved();
          QCoreApplication::exit(128 + signal);
        },
        Qt::QueuedConnection);
  });

  // A display that goes away ends the program the same way, with status 1.
  // Qt may see it first and end the program itself: then the same is done
  // on the way out, before Qt's own objects go.
  const std::string lost = backend->lostMessage();
  std::atomic<bool> lostSaid{false};
  const auto endAfterLoss = [keepUnsaved, lost, &lostSaid] {
    if (!lostSaid.exchange(true)) std::fprintf(stderr, "quenvale: %s\n", lost.c_str());
    keepUnsaved();
  };
  backend->setDisplayLostHandler([&mainForm, endAfterLoss] {
    mainForm.requestStopAll();
    QMetaObject::invokeMethod(
        qApp,
        [endAfterLoss] {
          endAfterLoss();
          QCoreApplication::exit(1);
        },
        Qt::QueuedConnection);
  });
  gAtExit = [&mainForm, &backend, &kept, endAfterLoss] {
    if (kept.load() || QThread::currentThread() != qApp->thread() || !backend->displayLost()) return;
    mainForm.requestStopAll();
    endAfterLoss();
  };
  // Qt's Wayland platform ends the process from the thread that saw the
  // compositor go, without exit handlers: the scripts are kept first, on the
  // window's thread, which that thread waits for (not for ever: the window's
  // thread may be stuck on Qt's side).
  gQtLostWayland = [&mainForm, endAfterLoss, &keeping, &keptAll, &keptDone] {
    mainForm.requestStopAll();
    if (QThread::currentThread() == qApp->thread()) {
      endAfterLoss();
      return;
    }
    QMetaObject::invokeMethod(qApp, [endAfterLoss] { endAfterLoss(); }, Qt::QueuedConnection);
    std::unique_lock lock(keeping);
    keptAll.wait_for(lock, std::chrono::seconds(5), [&keptDone] { return keptDone; });
  };
  std::atexit([] {
    if (gAtExit) gAtExit();
  });

  const int status = QApplication::exec();
  gAtExit = nullptr;
  gQtLostWayland = nullptr;
  backend->setDisplayLostHandler(nullptr);
  terminationSignals.stopWatching();  // no signal reaches the window once it is going
  return status;
#endif
}
