#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "model/ScriptLine.h"
#include "platform/StopSignal.h"
#include "run/ActionExecutor.h"

namespace quenvale::run {

// The one seam to the UI thread. The GUI posts `fn` to its event loop and
// blocks until it has run; the CLI and the core tests call it directly. When
// `stop` is requested before `fn` has started, `fn` is dropped and invoke
// returns false, so a UI thread that waits for a stopping run never deadlocks.
class UiBridge {
 public:
  virtual ~UiBridge() = default;
  virtual bool invoke(const std::function<void()>& fn, platform::StopSignal* stop = nullptr) = 0;
};

class DirectUiBridge final : public UiBridge {
 public:
  bool invoke(const std::function<void()>& fn, platform::StopSignal* stop = nullptr) override;
};

// The lines a run plays. Used on the UI thread only, through the bridge.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // False once the script has gone (its tab closed): the run then ends.
  virtual bool available() const = 0;
  // nullptr past the end of the list.
  virtual const model::ScriptLine* lineAt(int index) const = 0;
};

// Lines that nothing edits or closes while they play: the command-line
// player's, and those of tests and benchmarks.
class FixedLines final : public ScriptSource {
 public:
  FixedLines() = default;
  explicit FixedLines(std::vector<model::ScriptLine> lines) : rows(std::move(lines)) {}
  bool available() const override { return true; }
  const model::ScriptLine* lineAt(int index) const override;

  std::vector<model::ScriptLine> rows;
};

enum class RunEnd { Finished, Stopped, Failed, ScriptClosed };

struct RunFailure {
  int line = 0;  // 1-based position of the failing line in the run's script
  std::string reason;
  std::vector<Location> where;  // sub-script lines it passed through
  bool inInterval = false;      // the interval text, not a line, failed
  // "3: sub.ini:2: reason" style text without the script name.
  std::string describe() const;
};

// Told about a run on the UI thread, through the bridge.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void runProgress(const std::string& text) = 0;
  // Always the last call of a run. `failure` is set for RunEnd::Failed only.
  virtual void runEnded(RunEnd end, const RunFailure* failure) = 0;
};

struct RunSettings {
  int firstLine = 0;  // 0-based, inclusive
  int lastLine = 0;
  int repeatCount = 1;  // -1 endless
  // The interval text, read on the UI thread at the end of every pass.
  std::function<std::string()> intervalText = [] { return std::string("100"); };
  // When set, the repeat count is read from it on the UI thread before every
  // pass instead, so a count chosen during the run ends it after that pass.
  std::function<int()> currentRepeatCount = {};
};

inline constexpr std::string_view kProgressFormat = "Hiện tại/Kết thúc: %d/%d";
inline constexpr std::string_view kRunFinished = "Đã chạy xong kịch bản";
std::string ProgressText(int current, int total);

class RunSet;

// Plays a range of lines on its own worker thread: the waits and the lines
// themselves run there; progress, the reading of each line and of the
// interval, and the end of the run go through the bridge. However a run ends
// (finished, stopped, failed), the keys and buttons it left pressed are
// released, once no other run of its RunSet is still going. Destroying a runner
// stops it and never needs the UI thread: a runEnded not yet delivered is
// dropped, and a runner may be destroyed inside its own runEnded. join()
// waits for the whole run, runEnded included.
class ScriptRunner {
 public:
  ScriptRunner(ActionExecutor& executor, UiBridge& bridge, std::shared_ptr<ScriptSource> source,
               RunObserver& observer, RunSettings settings, RunSet* runs = nullptr);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  void start();
  // Any thread; the run performs no further line or wait.
  void requestStop() noexcept;
  void join();
  // The worker is done: runEnded has returned (or was dropped); join() is then quick.
  bool finished() const noexcept;
  platform::StopSignal& stopSignal() noexcept { return stop_; }

 private:
  // The worker's whole run: passes and intervals until one of them ends it, then the end.
  void execute();
  // Pass `number` (from 1): the pause before it, the repeat count, the lines.
  // nullopt: the run goes on.
  std::optional<RunEnd> pass(std::int64_t number);
  // The interval after a pass; nullopt: the run goes on.
  std::optional<RunEnd> interval();
  // Releases what the run held and tells the observer.
  void finish(RunEnd end);
  RunEnd fail(int line, std::string reason, std::vector<Location> where = {});

  ActionExecutor& executor_;
  UiBridge& bridge_;
  std::shared_ptr<ScriptSource> source_;
  RunObserver& observer_;
  RunSettings settings_;
  RunSet* runs_;
  platform::StopSignal stop_;
  int repeatCount_;
  // The line being played, copied from the script when it is reached.
  model::Columns columns_;
  std::optional<RunFailure> failure_;
  // Set when the runner is destroyed: the last call into the UI is dropped.
  platform::StopSignal abandon_;
  std::atomic<bool> finished_{false};
  // The thread running runEnded, while it does; and the worker's flag that
  // tells it the runner was destroyed meanwhile.
  std::atomic<std::thread::id> endingThread_{};
  bool* destroyedWhileEnding_ = nullptr;
  std::thread worker_;
  // Held while worker_ is set, so the worker sees it set.
  std::mutex startLock_;
};

// Every run that is going; Stop ends them all.
class RunSet {
 public:
  void add(ScriptRunner* runner);
  // True when no runner is left in the set.
  bool remove(ScriptRunner* runner);
  void stopAll() noexcept;
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::set<ScriptRunner*> runners_;
};

}  // namespace quenvale::run
