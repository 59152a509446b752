// Per-line overhead of a run through the window's own bridge: a 100,000-line
// zero-wait script against the fake desktop, the worker handing every line's
// progress and read to a Qt event loop (offscreen) and waiting for it.
// Target: < 20 us per line.

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/Catalogue.h"
#include "platform/fake/FakeDesktop.h"
#include "run/ActionExecutor.h"
#include "run/ScriptRunner.h"
#include "ui/QtUiBridge.h"

namespace {

using namespace quenvale;
using Steady = std::chrono::steady_clock;

// Shows progress the way the window does: into a label-like string.
class Observer final : public run::RunObserver {
 public:
  std::string status;
  bool ended = false;
  void runProgress(const std::string& text) override { status = text; }
  void runEnded(run::RunEnd, const run::RunFailure*) override {
    ended = true;
    QCoreApplication::quit();
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  constexpr int kLines = 100'000;
  auto lines = std::make_shared<run::FixedLines>();
  const std::string capture(model::kCaptureModeMarker);
  for (int i = 0; i < kLines; ++i) {
    model::Columns c;
    c[model::lvDelay] = "0";
    if (i % 2 == 0) {
      c[model::lvX] = "350";
      c[model::lvY] = "200";
      c[model::lvButton] = std::string(model::kClickLeft);
      c[model::lvTitle] = capture;
      c[model::lvFilter] = std::string(model::kCategoryClick);
    } else {
      c[model::lvKeyBoard] = std::string(model::kPutClipboard);
      c[model::lvX] = "text";
      c[model::lvFilter] = std::string(model::kCategoryWindow);
    }
    lines->rows.emplace_back(std::to_string(i + 1), c);
  }

  std::vector<double> perLine;
  for (int round = 0; round < 5; ++round) {
    platform::fake::FakeDesktop desk;
    desk.setKeepTranscript(false);
    run::Services services{desk, desk, desk, desk, desk, desk};
    run::ActionExecutor executor(services);
    ui::QtUiBridge bridge;
    Observer observer;
    run::ScriptRunner runner(executor, bridge, lines, observer,
                             run::RunSettings{0, kLines - 1, 1, [] { return std::string(); }});
    const auto start = Steady::now();
    QTimer::singleShot(0, [&runner] { runner.start(); });
    QApplication::exec();
    const auto elapsed = Steady::now() - start;
    runner.join();
    perLine.push_back(std::chrono::duration<double, std::micro>(elapsed).count() / kLines);
  }
  std::sort(perLine.begin(), perLine.end());
  std::printf("per-line overhead through the Qt bridge (100,000 zero-wait lines, fake desktop): median %.2f us, "
              "best %.2f us, worst %.2f us (target < 20 us)\n",
              perLine[perLine.size() / 2], perLine.front(), perLine.back());
  return 0;
}
