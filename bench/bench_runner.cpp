// Figures of the script runner:
//   per-line overhead of a 100,000-line zero-wait script against the fake
//   desktop, through a cross-thread bridge that stands in for the GUI's event
//   loop; accuracy of line waits of 1, 10 and 100 ms (overshoot); time from
//   Stop to the end of a run during a long line wait and a colour wait.
// Targets: < 20 us per line; overshoot < 1 ms median, < 2 ms p99; Stop < 5 ms.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "model/Catalogue.h"
#include "platform/LocalServices.h"
#include "platform/StopSignal.h"
#include "platform/fake/FakeDesktop.h"
#include "run/ActionExecutor.h"
#include "run/ScriptRunner.h"

namespace {

using namespace quenvale;
using Steady = std::chrono::steady_clock;

double Micros(Steady::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The UI thread of the GUI: one thread runs posted calls in order; invoke
// blocks until its call has run, and gives up when the run is stopped first.
class QueueBridge final : public run::UiBridge {
 public:
  // Members are built in declaration order and thread_ is declared last, so the mutex, both
  // condition variables, the queue and quit_ all exist before loop() starts on the new thread.
  QueueBridge() : thread_([this] { loop(); }) {}
  // quit_ is set under the lock so that the wait predicate in loop() cannot miss it; loop()
  // returns at its next check, before any call that is still queued.
  ~QueueBridge() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // The Call lives on this thread's stack and the queue holds only its address, so invoke may
  // return only once the UI thread is finished with it: when done is set, or when the call is
  // taken out of the queue before loop() has started it. The result is true only if fn ran.
  bool invoke(const std::function<void()>& fn, platform::StopSignal* stop) override {
    Call call{&fn, stop};
    std::unique_lock lock(mutex_);
    queue_.push_back(&call);
    lock.unlock();
    wake_.notify_one();
    lock.lock();
    // A stop request wakes nobody here, so look again every millisecond.
    while (!call.done) {
      // started is the guard: once loop() has popped the call it may be running fn with the lock
      // released, and returning here would destroy the Call while the UI thread still uses it.
      if (stop != nullptr && stop->requested() && !call.started) {
        std::erase(queue_, &call);
        return false;
      }
      // A stop is therefore noticed within about a millisecond, plus the time to get the lock
      // back.
      done_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return call.ran;
  }

 private:
  // Every field is read and written only while mutex_ is held; done is set last, after ran.
  struct Call {
    const std::function<void()>* fn;
    platform::StopSignal* stop;
    bool started = false;
    bool ran = false;
    bool done = false;
  };

  // Calls run one at a time in the order they were queued. The stop is checked again when a call
  // is taken, so a call whose run was stopped while it waited is skipped, and it reports false
  // even if invoke had not yet seen the stop.
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      Call* call = queue_.front();
      queue_.pop_front();
      call->started = true;
      if (call->stop == nullptr || !call->stop->requested()) {
        // The lock is released while fn runs, so other threads can keep queueing calls and the
        // waiting invoke can keep checking its stop.
        lock.unlock();
        (*call->fn)();
        lock.lock();
        call->ran = true;
      }
      call->done = true;
      // notify_all is used because several invokers may wait on done_, each for its own call; it
      // is sent after unlocking so that they do not wake straight into a held mutex.
      lock.unlock();
      done_.notify_all();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Call*> queue_;
  bool quit_ = false;
  std::thread thread_;
};

// runEnded can come from another thread. It stamps the time when it is called, so latencies are
// measured up to the observer's notice, not up to join(). waitEnd clears ended_, so the same watch
// can wait for a later run.
class EndWatch final : public run::RunObserver {
 public:
  void runProgress(const std::string&) override {}
  void runEnded(run::RunEnd, const run::RunFailure* failure) override {
    std::lock_guard lock(mutex_);
    endedAt_ = Steady::now();
    failed_ = failure != nullptr;
    ended_ = true;
    cv_.notify_all();
  }
  Steady::time_point waitEnd() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return ended_; });
    ended_ = false;
    return endedAt_;
  }
  bool failed() const { return failed_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ended_ = false;
  bool failed_ = false;
  Steady::time_point endedAt_;
};

// The arguments are not in Columns order: an empty string is put between title and cls. The
// caption is always "1", and note is empty unless given.
model::ScriptLine Row(std::string keyboard, std::string x, std::string y, std::string button, std::string delay,
                      std::string title, std::string cls, std::string filter, std::string note = "") {
  return model::ScriptLine("1", model::Columns{keyboard, x, y, button, delay, title, "", cls, filter, note});
}

// The sort works on a copy, and the index is p times (n minus 1), rounded. With 7 values and p =
// 0.5 it is 3, the middle one; with 1,000 values and p = 0.99 it is 989.51, which truncates to
// 989.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// Each round builds a fresh desktop, executor, bridge and runner, so nothing carries over between
// rounds. The time runs from start() to runEnded, which leaves out join() and teardown, and is
// divided by the row count.
template <typename Bridge>
std::vector<double> TimeLines(const std::shared_ptr<run::FixedLines>& lines, int rounds) {
  const int count = static_cast<int>(lines->rows.size());
  std::vector<double> perLine;
  for (int round = 0; round < rounds; ++round) {
    platform::fake::FakeDesktop desk;
    desk.setKeepTranscript(false);
    run::Services services{desk, desk, desk, desk, desk, desk};
    run::ActionExecutor executor(services);
    Bridge bridge;
    EndWatch watch;
    run::ScriptRunner runner(executor, bridge, lines, watch, run::RunSettings{0, count - 1, 1, [] { return ""; }});
    const auto start = Steady::now();
    runner.start();
    const auto end = watch.waitEnd();
    runner.join();
    perLine.push_back(Micros(end - start) / count);
  }
  return perLine;
}

void PerLineOverhead() {
  constexpr int kLines = 100'000;
  auto lines = std::make_shared<run::FixedLines>();
  const std::string capture(model::kCaptureModeMarker);
  for (int i = 0; i < kLines; ++i) {
    // The four kinds of line follow each other in turn, 25,000 of each.
    switch (i % 4) {
      case 0: lines->rows.push_back(Row("", "350", "200", "Chuột Trái", "0", capture, "", "Click")); break;
      case 1: lines->rows.push_back(Row("abc{ENTER}", "", "", "Bàn phím", "0", "Notes", "Edit|1", "Send")); break;
      case 2: lines->rows.push_back(Row("CLOSE WINDOW", "Calculator", "", "", "0", "", "", "Window")); break;
      default: lines->rows.push_back(Row("PUT CLIPBOARD", "text", "", "", "0", "", "", "Window")); break;
    }
  }
  const std::vector<double> perLine = TimeLines<QueueBridge>(lines, 7);
  // The direct bridge runs the same script without the hop to another thread, so the difference
  // between the two medians is the cost of the hop.
  const std::vector<double> direct = TimeLines<run::DirectUiBridge>(lines, 7);
  std::printf("per-line overhead (100,000 zero-wait lines, fake desktop, cross-thread bridge): median %.2f us, "
              "best %.2f us, worst %.2f us per line (target < 20 us)\n",
              Percentile(perLine, 0.5), *std::min_element(perLine.begin(), perLine.end()),
              *std::max_element(perLine.begin(), perLine.end()));
  std::printf("  the same without the thread hop (direct bridge): median %.2f us per line\n",
              Percentile(direct, 0.5));
  // The bare round trip to the stand-in UI thread, for comparison.
  QueueBridge bridge;
  platform::StopSignal stop;
  const std::function<void()> nothing = [] {};
  std::vector<double> hop;
  for (int round = 0; round < 7; ++round) {
    const auto start = Steady::now();
    // The stop is never requested, so every invoke runs the empty function; the total is averaged
    // over 100,000 calls.
    for (int i = 0; i < kLines; ++i) bridge.invoke(nothing, &stop);
    hop.push_back(Micros(Steady::now() - start) / kLines);
  }
  std::printf("  an empty round trip through the bridge alone: median %.2f us\n", Percentile(hop, 0.5));
}

// The steady clock, timing every wait it takes.
class TimingClock final : public platform::Clock {
 public:
  std::uint32_t tickCount() override { return real_.tickCount(); }
  // Only waits of exactly measured_ ms are recorded, as the elapsed microseconds minus the
  // request: a 10 ms wait that took 10,400 us records 400.
  bool sleepFor(int ms, platform::StopSignal& stop) override {
    const auto start = Steady::now();
    const bool ok = real_.sleepFor(ms, stop);
    if (ms == measured_) overshoot_.push_back(Micros(Steady::now() - start) - ms * 1000.0);
    return ok;
  }
  // measured_ starts at -1, so nothing is recorded before this is called; earlier samples are
  // dropped.
  void measure(int ms) {
    measured_ = ms;
    overshoot_.clear();
  }
  const std::vector<double>& overshoot() const { return overshoot_; }

 private:
  platform::SteadyClock real_;
  int measured_ = -1;
  std::vector<double> overshoot_;
};

void WaitAccuracy() {
  // Each size asks for 1 s, 3 s and 4 s of waiting in all. The TimingClock goes in the third
  // Services slot, in place of the desktop.
  for (const auto [ms, count] : {std::pair{1, 1000}, std::pair{10, 300}, std::pair{100, 40}}) {
    auto lines = std::make_shared<run::FixedLines>();
    for (int i = 0; i < count; ++i) {
      lines->rows.push_back(Row("CLOSE WINDOW", "Calculator", "", "", std::to_string(ms), "", "", "Window"));
    }
    platform::fake::FakeDesktop desk;
    desk.setKeepTranscript(false);
    TimingClock clock;
    clock.measure(ms);
    run::Services services{desk, desk, clock, desk, desk, desk};
    run::ActionExecutor executor(services);
    QueueBridge bridge;
    EndWatch watch;
    run::ScriptRunner runner(executor, bridge, lines, watch, run::RunSettings{0, count - 1, 1, [] { return ""; }});
    runner.start();
    watch.waitEnd();
    runner.join();
    const auto& o = clock.overshoot();
    std::printf("line wait %3d ms (%4zu waits): overshoot median %.3f ms, p99 %.3f ms, max %.3f ms "
                "(target < 1 ms median, < 2 ms p99)\n",
                ms, o.size(), Percentile(o, 0.5) / 1000, Percentile(o, 0.99) / 1000,
                *std::max_element(o.begin(), o.end()) / 1000);
  }
}

// One executor and one bridge serve all 30 rounds; each round gets a new runner and watch. The
// latency is taken from just before requestStop to the moment runEnded is called.
void StopLatency() {
  struct Case {
    const char* name;
    model::ScriptLine line;
  };
  const std::vector<Case> cases{
      {"a 60 s line wait", Row("CLOSE WINDOW", "Calculator", "", "", "60000", "", "", "Window")},
      {"a 60 s colour wait", Row("COLOR PIXEL", "5, 5/255", "", "60000", "0", "", "WAIT", "Window")},
  };
  for (const auto& c : cases) {
    auto lines = std::make_shared<run::FixedLines>();
    lines->rows.push_back(c.line);
    platform::fake::FakeDesktop desk;
    platform::SteadyClock clock;
    run::Services services{desk, desk, clock, desk, desk, desk};
    run::ActionExecutor executor(services);
    QueueBridge bridge;
    std::vector<double> latency;
    for (int round = 0; round < 30; ++round) {
      EndWatch watch;
      run::ScriptRunner runner(executor, bridge, lines, watch, run::RunSettings{0, 0, -1});
      runner.start();
      // round % 7 spreads the stop over 30 to 36 ms after start, so stops land at different
      // moments of the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(30 + round % 7));
      const auto stopAt = Steady::now();
      runner.requestStop();
      const auto endedAt = watch.waitEnd();
      runner.join();
      latency.push_back(Micros(endedAt - stopAt) / 1000);
    }
    std::printf("Stop to end of run during %s (30 stops, end seen on the UI thread): median %.3f ms, "
                "max %.3f ms (target < 5 ms)\n",
                c.name, Percentile(latency, 0.5), *std::max_element(latency.begin(), latency.end()));
  }
}

}  // namespace

int main() {
  PerLineOverhead();
  WaitAccuracy();
  StopLatency();
  return 0;
}
