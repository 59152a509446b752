/*
 * Runs scripts through ScriptRunner and checks the calls it makes, the progress it reports and how
 * it ends. Lines stands in for an editor tab that can change or close mid-run, and Recorder keeps
 * what the observer is told. RunnerRig wires both to the executor, starts a run and joins it. In
 * the expected transcripts each pass waits 5 ms first, then each line waits its delay and runs,
 * then the interval is read and waited, and the run ends with ReleaseAll. Later tests swap in the
 * steady clock and a slow library to check stopping and runs side by side.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <memory>

#include "platform/LocalServices.h"
#include "run/RunRig.h"
#include "run/ScriptRunner.h"

namespace quenvale::run {
namespace {

using testing::Keyword;
using testing::Line;
using testing::Rig;
using testing::ScriptText;
using testing::Transcript;

// The lines of a tab; tests edit or close it while a run goes on.
class Lines final : public ScriptSource {
 public:
  // Scheduled events edit these rows in place while the run reads them.
  std::vector<model::ScriptLine> rows;
  // Cleared to close the tab mid-run, after which the runner ends with ScriptClosed.
  std::atomic<bool> open{true};

  bool available() const override { return open; }
  // Returns null for an index outside the rows, which the runner reports as a failed line.
  const model::ScriptLine* lineAt(int index) const override {
    return index >= 0 && static_cast<std::size_t>(index) < rows.size() ? &rows[static_cast<std::size_t>(index)]
                                                                       : nullptr;
  }
};

// Keeps every progress text, the last end kind and a copy of the failure. ends counts runEnded
// calls, so tests can check it came exactly once.
class Recorder final : public RunObserver {
 public:
  std::vector<std::string> progress;
  int ends = 0;
  RunEnd end = RunEnd::Finished;
  std::optional<RunFailure> failure;

  void runProgress(const std::string& text) override { progress.push_back(text); }
  void runEnded(RunEnd how, const RunFailure* failed) override {
    ++ends;
    end = how;
    if (failed != nullptr) failure = *failed;
  }
};

model::Columns Closing(std::string title, std::string delay = "0") {
  return Keyword("CLOSE WINDOW", std::move(title), "", "", std::move(delay));
}

// The transcript entry the fake desktop records for closing a window of this title.
std::string Closed(const std::string& title) { return "AU3_WinClose \"" + title + "\" \"\""; }

// Every run ends by letting go of what it pressed.
const std::string kRelease = "ReleaseAll";

struct RunnerRig : Rig {
  std::shared_ptr<Lines> lines = std::make_shared<Lines>();
  DirectUiBridge bridge;
  Recorder observer;

  // Numbers rows from 1 in the order they are added.
  void add(const model::Columns& columns) { lines->rows.emplace_back(std::to_string(lines->rows.size() + 1), columns); }

  // Plays lines first..last (0-based) and waits for the end.
  void play(int first, int last, int repeat, std::function<std::string()> interval = [] { return "100"; }) {
    // The runner is joined before play returns, so the transcript and observer are final when the
    // test reads them.
    ScriptRunner runner(executor, bridge, lines, observer, RunSettings{first, last, repeat, std::move(interval)});
    runner.start();
    runner.join();
  }
  void playAll(int repeat = 1) { play(0, static_cast<int>(lines->rows.size()) - 1, repeat); }
};

// Two passes of three lines are played. Each pass waits 5 ms, closes a, b and c, then waits the
// 100 ms interval. A third 5 ms wait comes before the run ends and releases. Progress counts lines
// within the pass and restarts at 1/3.
TEST(Runner, PassesWithTheirPausesAndIntervals) {
  RunnerRig rig;
  for (const char* title : {"a", "b", "c"}) rig.add(Closing(title));
  rig.playAll(2);
  const Transcript pass{"Wait 5", Closed("a"), Closed("b"), Closed("c"), "Wait 100"};
  Transcript expected = pass;
  expected.insert(expected.end(), pass.begin(), pass.end());
  expected.push_back("Wait 5");
  expected.push_back(kRelease);
  EXPECT_EQ(rig.transcript(), expected);
  EXPECT_EQ(rig.observer.progress,
            (std::vector<std::string>{"Hiện tại/Kết thúc: 1/3", "Hiện tại/Kết thúc: 2/3", "Hiện tại/Kết thúc: 3/3",
                                      "Hiện tại/Kết thúc: 1/3", "Hiện tại/Kết thúc: 2/3", "Hiện tại/Kết thúc: 3/3"}));
  EXPECT_EQ(rig.observer.end, RunEnd::Finished);
  EXPECT_EQ(rig.observer.ends, 1);
}

// With zero passes only the opening 5 ms wait and the release happen, and no progress is reported.
TEST(Runner, ZeroPassesEndAtOnce) {
  RunnerRig rig;
  rig.add(Closing("a"));
  rig.playAll(0);
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 5", kRelease}));
  EXPECT_TRUE(rig.observer.progress.empty());
  EXPECT_EQ(rig.observer.end, RunEnd::Finished);
}

TEST(Runner, PlaysTheRangeAndCountsProgressWithinIt) {
  RunnerRig rig;
  for (int i = 1; i <= 8; ++i) rig.add(Closing(std::to_string(i)));
  rig.play(3, 5, 1);
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 5", Closed("4"), Closed("5"), Closed("6"), "Wait 100", "Wait 5", kRelease}));
  EXPECT_EQ(rig.observer.progress.front(), "Hiện tại/Kết thúc: 1/3");
}

TEST(Runner, LineWaitComesBeforeTheLineAndOnlyWhenPositive) {
  RunnerRig rig;
  rig.add(Closing("a", "0"));
  rig.add(Closing("b", "-20"));
  rig.add(Closing("c", "250"));
  rig.playAll();
  EXPECT_EQ(rig.transcript(),
            (Transcript{"Wait 5", Closed("a"), Closed("b"), "Wait 250", Closed("c"), "Wait 100", "Wait 5", kRelease}));
}

// The runner waits the colour line's delay before it as for any line, the executor waits it again
// before reading, and then the 100 ms interval follows.
TEST(Runner, ColourLineWaitsItsDelayTwice) {
  RunnerRig rig;
  rig.add(testing::Pixel("DK", "1, 2/3", "", "", "100"));
  rig.playAll();
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 5", "Wait 100", "Wait 100", R"(ReadPixel 1 2 "")", "Wait 100", "Wait 5",
                                          kRelease}));
}

// Every case appends a "never" line and asks for three passes. The failure must end the run in the
// first pass and report once, with the failing line, reason and sub-script location. Progress must
// be left at the failing line, because progress is reported before a line runs.
TEST(Runner, FailuresEndTheRunWithLineAndReason) {
  struct Case {
    const char* name;
    std::vector<model::Columns> rows;
    int line;
    std::string reason;
    std::vector<Location> where;
  };
  model::Columns shortLine = Closing("x");
  const std::vector<Case> cases{
      {"emptyDelay", {Closing("a"), Closing("b", "")}, 2, "'' is not a valid integer value", {}},
      {"badAction", {Closing("a"), Keyword("WAIT WINDOW", "T", "10s")}, 2, "'10s' is not a valid integer value", {}},
      {"subScript",
       {Closing("a"), Closing("b"), Keyword("RUN SCRIPT", "/sub.ini", "1")},
       3,
       "'' is not a valid integer value",
       {{"/sub.ini", 2}}},
      {"missingSubScript", {Keyword("RUN SCRIPT", "/nonexistent/s.ini", "1")}, 1, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunnerRig rig;
    rig.desk.addFile("/sub.ini", ScriptText({Closing("s1"), Closing("s2", "")}));
    for (const auto& row : c.rows) rig.add(row);
    rig.add(Closing("never"));
    rig.playAll(3);
    EXPECT_EQ(rig.observer.end, RunEnd::Failed);
    EXPECT_EQ(rig.observer.ends, 1);
    ASSERT_TRUE(rig.observer.failure);
    EXPECT_EQ(rig.observer.failure->line, c.line);
    if (!c.reason.empty()) {
      EXPECT_EQ(rig.observer.failure->reason, c.reason);
    }
    EXPECT_EQ(rig.observer.failure->where, c.where);
    EXPECT_EQ(rig.observer.progress.back(), ProgressText(c.line, static_cast<int>(c.rows.size()) + 1));
    const Transcript calls = rig.transcript();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Closed("never")), 0);
    // a is closed only when it comes before the failing line, and only once, since no second pass
    // starts.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), Closed("a")), c.line > 1 ? 1 : 0);
  }
}

TEST(Runner, FailureTextNamesLineAndSubScript) {
  const RunFailure failure{3, "bad", {{"sub.ini", 2}}};
  // describe() writes the line, then each location, then the reason, and a line of 0 leaves out
  // the line prefix.
  EXPECT_EQ(failure.describe(), "3: sub.ini:2: bad");
  EXPECT_EQ((RunFailure{0, "bad", {}}).describe(), "bad");
}

TEST(Runner, ShortOrMissingLinesFail) {
  RunnerRig rig;
  rig.add(Closing("a"));
  // This row has only three columns, fewer than a line needs.
  rig.lines->rows.push_back(model::ScriptLine("2", std::vector<std::string>{"CLOSE WINDOW", "b", ""}));
  rig.playAll();
  ASSERT_TRUE(rig.observer.failure);
  EXPECT_EQ(rig.observer.failure->line, 2);
  EXPECT_EQ(rig.observer.failure->reason, "List index out of bounds (3)");

  // Lines deleted during the run: the range points past the end.
  RunnerRig gone;
  gone.add(Closing("a"));
  gone.play(0, 2, 1);
  ASSERT_TRUE(gone.observer.failure);
  EXPECT_EQ(gone.observer.failure->line, 2);
  EXPECT_EQ(gone.observer.failure->reason, "List index out of bounds (1)");
}

TEST(Runner, ReadsEachLineWhenItIsReached) {
  RunnerRig rig;
  rig.add(Closing("a", "100"));
  rig.add(Closing("b"));
  rig.desk.schedule(50, [&] { rig.lines->rows[1] = model::ScriptLine("2", Closing("edited")); });
  rig.playAll();
  EXPECT_EQ(rig.transcript()[3], Closed("edited"));
}

TEST(Runner, EndsCleanlyWhenItsScriptIsClosed) {
  RunnerRig rig;
  rig.add(Closing("a", "100"));
  rig.add(Closing("b"));
  // The tab closes during a's wait, yet a still runs, so availability is checked before a line is
  // read and not after its wait. The run then ends before b with ScriptClosed and no failure.
  rig.desk.schedule(50, [&] { rig.lines->open = false; });
  rig.playAll();
  EXPECT_EQ(rig.observer.end, RunEnd::ScriptClosed);
  EXPECT_FALSE(rig.observer.failure);
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 5", "Wait 100", Closed("a"), kRelease}));
}

TEST(Runner, ReadsTheIntervalAfreshEveryPass) {
  RunnerRig rig;
  rig.add(Closing("a"));
  // An empty interval means no wait instead of a failure. The interval is read after every pass,
  // the last one included.
  std::deque<std::string> texts{"100", "", "250"};
  rig.play(0, 0, 3, [&] {
    std::string text = texts.front();
    texts.pop_front();
    return text;
  });
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 5", Closed("a"), "Wait 100", "Wait 5", Closed("a"), "Wait 5",
                                          Closed("a"), "Wait 250", "Wait 5", kRelease}));

  RunnerRig bad;
  bad.add(Closing("a"));
  // An unparsable interval fails after the first pass's lines, before any interval wait, and marks
  // the failure as in the interval.
  bad.play(0, 0, 2, [] { return "1s"; });
  EXPECT_EQ(bad.observer.end, RunEnd::Failed);
  EXPECT_EQ(bad.observer.failure->describe(), "'1s' is not a valid integer value");
  EXPECT_TRUE(bad.observer.failure->inInterval);
  EXPECT_EQ(bad.transcript(), (Transcript{"Wait 5", Closed("a"), kRelease}));
}

TEST(Runner, ReadsTheRepeatCountAfreshBeforeEveryPass) {
  RunnerRig rig;
  rig.add(Closing("a"));
  // Endless at the start; a count of 2 chosen during the second pass ends the run after it.
  std::deque<int> counts{-1, -1, 2};
  RunSettings settings{0, 0, -1};
  // Returns the front of the queue and keeps the last value once it is the only one left, so later
  // reads keep giving 2.
  settings.currentRepeatCount = [&] {
    const int count = counts.front();
    if (counts.size() > 1) counts.pop_front();
    return count;
  };
  ScriptRunner runner(rig.executor, rig.bridge, rig.lines, rig.observer, settings);
  runner.start();
  runner.join();
  EXPECT_EQ(rig.observer.end, RunEnd::Finished);
  const Transcript calls = rig.transcript();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Closed("a")), 2);
}

TEST(Runner, EndlessRunGoesOnUntilStop) {
  RunnerRig rig;
  rig.add(Closing("a", "1000"));
  rig.add(Closing("b", "1000"));
  ScriptRunner runner(rig.executor, rig.bridge, rig.lines, rig.observer, RunSettings{0, 1, -1});
  // The run's own stop request, set from a scheduled event as a hot key would.
  rig.desk.schedule(10'400, [&] { runner.requestStop(); });
  runner.start();
  runner.join();
  EXPECT_EQ(rig.observer.end, RunEnd::Stopped);
  EXPECT_EQ(rig.observer.ends, 1);
  // Ten lines a second: passes of 2 s plus 105 ms; the wait of the line then going on is cut short.
  const Transcript calls = rig.transcript();
  // Each pass lasts 5 + 1000 + 1000 + 100 = 2105 ms, so four passes end at 8420. The fifth closes
  // a at 9425 and is stopped in b's wait at 10400, which gives 9 closes while progress last showed
  // 2/2.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Closed("a")) + std::count(calls.begin(), calls.end(), Closed("b")),
            9);
  EXPECT_EQ(rig.desk.elapsedMs(), 10'400u);
  EXPECT_EQ(rig.observer.progress.back(), "Hiện tại/Kết thúc: 2/2");
}

TEST(Runner, StopDuringALongWaitSkipsThatLine) {
  RunnerRig rig;
  rig.add(Closing("a", "10000"));
  ScriptRunner runner(rig.executor, rig.bridge, rig.lines, rig.observer, RunSettings{0, 0, 1});
  rig.desk.schedule(2000, [&] { runner.requestStop(); });
  runner.start();
  runner.join();
  EXPECT_EQ(rig.observer.end, RunEnd::Stopped);
  // The stop cuts the 10 s wait at 2 s and a is never closed, but the release still happens.
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 5", "Wait 10000", kRelease}));
  EXPECT_EQ(rig.desk.elapsedMs(), 2000u);
}

// Real time from here on: runs on the steady clock that Stop must cut short.
struct RealTimeRig : RunnerRig {
  // Takes the third service slot in place of the fake clock, so waits take real time and leave no
  // Wait entries in the desk's transcript.
  platform::SteadyClock clock;
  Services realServices{desk, desk, clock, desk, desk, desk};
  ActionExecutor realExecutor{realServices};
};

TEST(Runner, StopAllEndsEveryRunOnTheRealClock) {
  RealTimeRig rig;
  rig.add(Closing("a", "60000"));
  RunSet runs;
  Recorder first, second;
  // Both runs join the same RunSet, which stopAll ends together and which is empty once both have
  // ended.
  ScriptRunner one(rig.realExecutor, rig.bridge, rig.lines, first, RunSettings{0, 0, -1}, &runs);
  ScriptRunner two(rig.realExecutor, rig.bridge, rig.lines, second, RunSettings{0, 0, -1}, &runs);
  one.start();
  two.start();
  // A run is already in the set when start returns.
  EXPECT_FALSE(runs.empty());
  runs.stopAll();
  one.join();
  two.join();
  EXPECT_EQ(first.end, RunEnd::Stopped);
  EXPECT_EQ(second.end, RunEnd::Stopped);
  EXPECT_TRUE(one.finished());
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(rig.transcript(), Transcript{kRelease});  // once, by the last run to end
}

// What a run holds down never outlives it, however it ends; with runs side
// by side, the last one to end lets go.
TEST(Runner, EveryEndReleasesWhatTheRunPressed) {
  struct Case {
    const char* what;
    std::vector<model::Columns> rows;
    bool stop;
    RunEnd end;
  };
  // Presses Ctrl without letting it go, a held state that the release must undo.
  const model::Columns holdCtrl = testing::Send("{CTRLDOWN}", testing::Capture());
  const std::vector<Case> cases{
      {"finished", {holdCtrl}, false, RunEnd::Finished},
      {"failed", {holdCtrl, Closing("b", "x")}, false, RunEnd::Failed},
      {"stopped", {holdCtrl, Closing("b", "60000")}, true, RunEnd::Stopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunnerRig rig;
    for (const auto& row : c.rows) rig.add(row);
    ScriptRunner runner(rig.executor, rig.bridge, rig.lines, rig.observer,
                        RunSettings{0, static_cast<int>(c.rows.size()) - 1, 1});
    if (c.stop) rig.desk.schedule(1000, [&] { runner.requestStop(); });
    runner.start();
    runner.join();
    EXPECT_EQ(rig.observer.end, c.end);
    EXPECT_EQ(rig.transcript().back(), kRelease);
  }

  // Two runs share one set. The quick one finishing makes no release while the waiting run goes
  // on, and the single release comes once stopAll ends the last run.
  RealTimeRig rig;
  rig.add(Closing("a", "60000"));
  auto quick = std::make_shared<Lines>();
  quick->rows.emplace_back("1", Closing("q"));
  RunSet runs;
  Recorder slow, fast;
  ScriptRunner waiting(rig.realExecutor, rig.bridge, rig.lines, slow, RunSettings{0, 0, -1}, &runs);
  waiting.start();
  {
    ScriptRunner done(rig.realExecutor, rig.bridge, quick, fast, RunSettings{0, 0, 1, [] { return ""; }}, &runs);
    done.start();
    done.join();
  }
  EXPECT_EQ(fast.end, RunEnd::Finished);
  Transcript calls = rig.transcript();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), kRelease), 0);
  runs.stopAll();
  waiting.join();
  calls = rig.transcript();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), kRelease), 1);
}

TEST(Runner, DestroyingARunnerStopsIt) {
  RealTimeRig rig;
  rig.add(Closing("a", "60000"));
  RunSet runs;
  {
    ScriptRunner runner(rig.realExecutor, rig.bridge, rig.lines, rig.observer, RunSettings{0, 0, 1}, &runs);
    runner.start();
  }
  // Leaving the scope without stop or join still ends the run, so the set is empty and one release
  // is recorded.
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(rig.transcript(), Transcript{kRelease});  // once, by the last run to end
}

// The fake desktop's library, but typing takes time and a window wait lasts
// until the calling thread's run is stopped.
class SlowLibrary final : public platform::AutomationLibrary {
 public:
  explicit SlowLibrary(platform::fake::FakeDesktop& desk) : desk_(desk) {}
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<int> waiting{0};

  // inside counts AU3_Send calls in progress and mostInside the highest such count seen. The 1 ms
  // sleep widens the chance of overlap.
  int AU3_Send(const SystemText& keys, int mode) override {
    const int now = ++inside;
    mostInside = std::max(mostInside.load(), now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --inside;
    return desk_.AU3_Send(keys, mode);
  }
  // Blocks on the calling thread's registered stop signal for up to ten minutes, so only a stop
  // ends it early, and returns at once if the thread registered none. waiting counts calls that
  // got as far as blocking.
  int AU3_WinWait(std::string_view, std::string_view, int) override {
    platform::StopSignal* stop = interrupt();
    if (stop == nullptr) return 0;
    ++waiting;
    stop->waitFor(std::chrono::minutes(10));
    return 0;
  }
  // Kept per thread id, so each thread's wait sees the stop signal that the thread itself
  // registered.
  void setInterrupt(platform::StopSignal* stop) override {
    std::lock_guard lock(mutex_);
    interrupts_[std::this_thread::get_id()] = stop;
  }
  int AU3_MouseClick(std::string_view b, int x, int y, int c, int s) override { return desk_.AU3_MouseClick(b, x, y, c, s); }
  int AU3_MouseWheel(std::string_view d, int c) override { return desk_.AU3_MouseWheel(d, c); }
  int AU3_ControlClick(std::string_view t, std::string_view x, std::string_view c, std::string_view b, int n, int px,
                       int py) override {
    return desk_.AU3_ControlClick(t, x, c, b, n, px, py);
  }
  int AU3_ControlSend(std::string_view t, std::string_view x, std::string_view c, const SystemText& k, int m) override {
    return desk_.AU3_ControlSend(t, x, c, k, m);
  }
  int AU3_WinActivate(std::string_view t, std::string_view x) override { return desk_.AU3_WinActivate(t, x); }
  int AU3_WinClose(std::string_view t, std::string_view x) override { return desk_.AU3_WinClose(t, x); }
  int AU3_WinMove(std::string_view t, std::string_view x, int a, int b, int w, int h) override {
    return desk_.AU3_WinMove(t, x, a, b, w, h);
  }
  int AU3_WinSetState(std::string_view t, std::string_view x, int f) override { return desk_.AU3_WinSetState(t, x, f); }
  int AU3_ClipPut(const SystemText& t) override { return desk_.AU3_ClipPut(t); }
  int AU3_Shutdown(int f) override { return desk_.AU3_Shutdown(f); }
  // Does nothing, so this library adds no release to the transcript.
  void releaseAll() override {}

 private:
  platform::StopSignal* interrupt() {
    std::lock_guard lock(mutex_);
    // operator[] gives null for a thread that never registered.
    return interrupts_[std::this_thread::get_id()];
  }
  platform::fake::FakeDesktop& desk_;
  std::mutex mutex_;
  std::map<std::thread::id, platform::StopSignal*> interrupts_;
};

TEST(Runner, ConcurrentRunsActOneAtATimeButWaitSideBySide) {
  RealTimeRig rig;
  SlowLibrary library(rig.desk);
  Services services{library, rig.desk, rig.clock, rig.desk, rig.desk, rig.desk};
  ActionExecutor executor(services);
  auto typing = std::make_shared<Lines>();
  for (int i = 0; i < 20; ++i) typing->rows.emplace_back("1", testing::Send("abc", testing::Capture()));
  auto waiting = std::make_shared<Lines>();
  waiting->rows.emplace_back("1", Keyword("WAIT WINDOW", "never", "600000"));
  RunSet runs;
  Recorder waiter, first, second;
  ScriptRunner waitRun(executor, rig.bridge, waiting, waiter, RunSettings{0, 0, 1}, &runs);
  waitRun.start();
  while (library.waiting == 0) std::this_thread::yield();
  {
    // The wait run is already blocked inside AU3_WinWait when these start, and empty intervals
    // keep the typing runs short.
    ScriptRunner one(executor, rig.bridge, typing, first, RunSettings{0, 19, 1, [] { return ""; }}, &runs);
    ScriptRunner two(executor, rig.bridge, typing, second, RunSettings{0, 19, 1, [] { return ""; }}, &runs);
    one.start();
    two.start();
    one.join();
    two.join();
  }
  EXPECT_EQ(first.end, RunEnd::Finished);
  EXPECT_EQ(second.end, RunEnd::Finished);
  // A most of 1 shows the two runs' sends never overlapped, even though the wait run was blocked
  // in a library call the whole time.
  EXPECT_EQ(library.mostInside, 1);
  // The window wait went on all along, and Stop ends it.
  EXPECT_FALSE(waitRun.finished());
  runs.stopAll();
  waitRun.join();
  EXPECT_EQ(waiter.end, RunEnd::Stopped);
}

// A GUI that drops its runner as soon as the run tells it has ended.
TEST(Runner, MayBeDestroyedInsideItsOwnEnd) {
  struct Dropper final : RunObserver {
    std::unique_ptr<ScriptRunner> runner;
    std::atomic<bool> ended{false};
    void runProgress(const std::string&) override {}
    // Resets the only owner of the runner while the runner is still reporting its end. ended is
    // set afterwards, so the test's wait covers the reset.
    void runEnded(RunEnd, const RunFailure*) override {
      runner.reset();
      ended = true;
    }
  };
  RunnerRig rig;
  rig.add(Closing("a"));
  Dropper dropper;
  dropper.runner = std::make_unique<ScriptRunner>(rig.executor, rig.bridge, rig.lines, dropper, RunSettings{0, 0, 1});
  ScriptRunner* runner = dropper.runner.get();
  runner->start();
  while (!dropper.ended) std::this_thread::yield();
  EXPECT_FALSE(dropper.runner);
  // Index 0 is the pass's opening 5 ms wait.
  EXPECT_EQ(rig.transcript()[1], Closed("a"));
}

TEST(Runner, AnObserverThatThrowsDoesNotTakeTheWorkerDown) {
  struct Throwing final : RunObserver {
    int ends = 0;
    RunEnd end = RunEnd::Finished;
    std::optional<RunFailure> failure;
    // The first progress report, made before line a, throws. Its message becomes the failure
    // reason and a is never closed.
    void runProgress(const std::string&) override { throw Error("no status bar"); }
    void runEnded(RunEnd how, const RunFailure* failed) override {
      ++ends;
      end = how;
      if (failed != nullptr) failure = *failed;
      throw Error("window gone");
    }
  };
  RunnerRig rig;
  rig.add(Closing("a"));
  Throwing observer;
  ScriptRunner runner(rig.executor, rig.bridge, rig.lines, observer, RunSettings{0, 0, 1});
  runner.start();
  runner.join();
  EXPECT_TRUE(runner.finished());
  // runEnded is called exactly once even though it throws, and the release still follows.
  EXPECT_EQ(observer.ends, 1);
  EXPECT_EQ(observer.end, RunEnd::Failed);
  ASSERT_TRUE(observer.failure);
  EXPECT_EQ(observer.failure->reason, "no status bar");
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 5", kRelease}));
}

TEST(Runner, ProgressTextFillsTheFormat) {
  EXPECT_EQ(ProgressText(3, 10), "Hiện tại/Kết thúc: 3/10");
  EXPECT_EQ(kRunFinished, "Đã chạy xong kịch bản");
}

}  // namespace
}  // namespace quenvale::run
