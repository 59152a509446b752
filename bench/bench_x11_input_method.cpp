// What minding the input method adds to each Send: switching the running
// IBus or fcitx5 to direct input and back, or finding that none runs.
//
//   build/bench/bench_x11_input_method                      # no input method
//   scripts/with-display.sh scripts/input-method.sh run ibus unikey telex -- build/bench/bench_x11_input_method
//   scripts/with-display.sh scripts/input-method.sh run fcitx5 unikey telex -- build/bench/bench_x11_input_method
//
// With fcitx5 a window must have its focus for it to be on: the fcitx5 case
// starts xterm (which it serves through XIM) and waits for it.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/im/DesktopInputMethods.h"

extern char** environ;

namespace {

using namespace quenvale::platform;

// One Send's worth: direct input before the first key, back after the last.
void BM_DirectAndBack(benchmark::State& state) {
  auto methods = im::OpenDesktopInputMethods("");
  std::size_t switched = 0;
  for (auto _ : state) {
    const bool any = methods->direct({});
    if (any) ++switched;
    methods->restore();
    benchmark::DoNotOptimize(any);
  }
  state.counters["switched"] = benchmark::Counter(static_cast<double>(switched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DirectAndBack)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A window for fcitx5 to be on in (its state follows the focused program).
pid_t StartTerminal() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || std::getenv("XMODIFIERS") == nullptr) return 0;
  char program[] = "xterm";
  char* argv[] = {program, nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
  std::this_thread::sleep_for(std::chrono::seconds(2));
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const pid_t terminal = StartTerminal();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (terminal > 0) {
    ::kill(terminal, SIGTERM);
    ::waitpid(terminal, nullptr, 0);
  }
  return 0;
}
