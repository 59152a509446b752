// One tick of the colour picker's magnifier on the real X11 backend: copy the
// source rectangle around the pointer, draw it magnified into the view, read
// the pixel under the pointer and fill the fields. The timer fires every
// 100 ms, so a tick must stay well under 5 ms. Also the copy alone, and a
// full-screen copy for comparison.
//   scripts/with-display.sh build/bench/bench_ui_x11_picker

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QSlider>

#include "platform/x11/X11Backend.h"
#include "ui/Prompts.h"
#include "ui/ActiveScript.h"
#include "ui/dialogs/Form_Color.h"

using namespace quenvale;

namespace {

class NoScript final : public ui::ActiveScript {
 public:
  int lineCount() const override { return 0; }
  const model::ScriptLine* lineAt(int) const override { return nullptr; }
  void appendLine(const model::Columns&) override {}
  void rewriteLine(int, const model::Columns&) override {}
  void markModified() override {}
  bool editMode() const override { return false; }
  int editedIndex() const override { return -1; }
};

platform::x11::X11Backend& Backend() {
  static auto backend = platform::x11::X11Backend::Open();
  return *backend;
}

void BM_PickerTick(benchmark::State& state) {
  NoScript script;
  ui::WidgetPrompts prompts;
  ui::TForm_Color dialog(script, prompts, Backend().desktop());
  dialog.picker->TrackBar1->setValue(static_cast<int>(state.range(0)));
  dialog.picker->cbLaymamau->setChecked(state.range(1) != 0);
  dialog.show();
  QCursor::setPos(400, 300);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    dialog.Timer1Timer();
    benchmark::DoNotOptimize(dialog.picker->Image1->image().constBits());
  }
  state.SetLabel("x" + std::to_string(2 * state.range(0)) + (state.range(1) ? ", window colours" : ""));
}
BENCHMARK(BM_PickerTick)->Args({1, 0})->Args({3, 0})->Args({5, 0})->Args({1, 1})->Unit(benchmark::kMicrosecond);

void BM_GrabScreen(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  platform::Desktop& desktop = Backend().desktop();
  for (auto _ : state) benchmark::DoNotOptimize(desktop.grabScreen({300, 200, 300 + w, 200 + h}));
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_GrabScreen)->Args({82, 88})->Args({16, 18})->Args({1280, 1024})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
