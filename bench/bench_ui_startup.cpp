// How long the main window takes from its creation until it is on screen,
// with no update check and with a version endpoint that accepts the
// connection and never answers (a local server). The check must not slow
// start-up: both figures should be alike.
//   bench_ui_startup [ROUNDS]   (offscreen unless QT_QPA_PLATFORM says otherwise)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/fake/FakeDesktop.h"
#include "ui/AppServices.h"
#include "ui/Prompts.h"
#include "ui/UpdateCheck.h"
#include "ui/main/Form_Main.h"

using namespace quenvale;

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds from creating the window until it is exposed.
double StartOnce(const QString& configDir, bool expectCheck) {
  platform::fake::FakeDesktop desk;
  ui::WidgetPrompts prompts;
  ui::AppServices services{desk, desk, desk, desk, desk, desk, desk, prompts, configDir.toStdString()};
  QElapsedTimer timer;
  timer.start();
  ui::TMain_Form form(services);
  form.show();
  QElapsedTimer limit;
  limit.start();
  while (!(form.windowHandle() && form.windowHandle()->isExposed()) && limit.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  const auto* check = form.findChild<ui::VersionRequest*>(QStringLiteral("VersionRequest"));
  if ((check != nullptr) != expectCheck || (check && check->isDone())) {
    std::fputs("the update check is not in the expected state\n", stderr);
    std::exit(1);
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

  // Accepts every connection, reads, never answers.
  QTcpServer silent;
  silent.listen(QHostAddress::LocalHost, 0);
  std::vector<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* socket = silent.nextPendingConnection()) held.push_back(socket);
  });

  QTemporaryDir none;
  QTemporaryDir hanging;
  QFile config(hanging.filePath(QStringLiteral("config.ini")));
  config.open(QIODevice::WriteOnly);
  config.write(QStringLiteral("[Settings]\nVersionURL=http://127.0.0.1:%1/version.php\n")
                   .arg(silent.serverPort())
                   .toUtf8());
  config.close();

  StartOnce(none.path(), false);  // warm-up: fonts, styles, plugins
  StartOnce(hanging.path(), true);
  std::vector<double> without, with;
  for (int i = 0; i < rounds; ++i) {
    without.push_back(StartOnce(none.path(), false));
    with.push_back(StartOnce(hanging.path(), true));
  }
  std::printf("window shown, no update check:               median %.1f ms, worst %.1f ms (%d rounds)\n",
              Median(without), *std::max_element(without.begin(), without.end()), rounds);
  std::printf("window shown, endpoint that never answers:   median %.1f ms, worst %.1f ms (%d rounds)\n",
              Median(with), *std::max_element(with.begin(), with.end()), rounds);
  std::printf("the check gives up after %d ms in the background\n", ui::VersionRequest::kTimeoutMs);
  return 0;
}
