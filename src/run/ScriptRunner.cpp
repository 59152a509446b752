#include "run/ScriptRunner.h"

#include <cstdint>
#include <exception>
#include <optional>

#include "model/Integer.h"

namespace quenvale::run {

bool DirectUiBridge::invoke(const std::function<void()>& fn, platform::StopSignal* stop) {
  if (stop != nullptr && stop->requested()) return false;
  fn();
  return true;
}

const model::ScriptLine* FixedLines::lineAt(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < rows.size() ? &rows[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

std::string ProgressText(int current, int total) {
  // kProgressFormat with its two %d filled in.
  std::string text(kProgressFormat.substr(0, kProgressFormat.find("%d")));
  text += std::to_string(current);
  text += '/';
  text += std::to_string(total);
  return text;
}

std::string RunFailure::describe() const {
  std::string text;
  if (line > 0) text = std::to_string(line) + ": ";
  return text + DescribeFailure(where, reason);
}

ScriptRunner::ScriptRunner(ActionExecutor& executor, UiBridge& bridge, std::shared_ptr<ScriptSource> source,
                           RunObserver& observer, RunSettings settings, RunSet* runs)
    : executor_(executor),
      bridge_(bridge),
      source_(std::move(source)),
      observer_(observer),
      settings_(std::move(settings)),
      runs_(runs),
      repeatCount_(settings_.repeatCount) {}

ScriptRunner::~ScriptRunner() {
  stop_.request();
  abandon_.request();
  if (worker_.joinable()) {
    if (endingThread_.load() == std::this_thread::get_id()) {
      // Destroyed inside runEnded: the worker waits for that call to return,
      // and once told, touches nothing of the runner afterwards.
      *destroyedWhileEnding_ = true;
      worker_.detach();
    } else {
      join();
    }
  }
  if (runs_ != nullptr) runs_->remove(this);
}

void ScriptRunner::start() {
  if (worker_.joinable()) return;
  if (runs_ != nullptr) runs_->add(this);
  std::lock_guard lock(startLock_);
  worker_ = std::thread([this] {
    { std::lock_guard started(startLock_); }
    execute();
  });
}

void ScriptRunner::requestStop() noexcept { stop_.request(); }

void ScriptRunner::join() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool ScriptRunner::finished() const noexcept { return finished_.load(std::memory_order_acquire); }

namespace {
constexpr int kPassPauseMs = 5;
}  // namespace

void ScriptRunner::execute() {
  std::optional<RunEnd> end;
  // 64 bits: an endless run or a repeat count of INT_MAX never wraps it.
  for (std::int64_t number = 1; !end; ++number) {
    end = pass(number);
    if (!end) end = interval();
  }
  if (*end == RunEnd::Finished && stop_.requested()) end = RunEnd::Stopped;
  finish(*end);
}

RunEnd ScriptRunner::fail(int line, std::string reason, std::vector<Location> where) {
  failure_ = RunFailure{line, std::move(reason), std::move(where)};
  return RunEnd::Failed;
}

std::optional<RunEnd> ScriptRunner::pass(std::int64_t number) {
  platform::Clock& clock = executor_.services().clock;
  if (!clock.sleepFor(kPassPauseMs, stop_)) return RunEnd::Stopped;
  if (settings_.currentRepeatCount) {
    const bool read = bridge_.invoke(
        [this] {
          try {
            repeatCount_ = settings_.currentRepeatCount();
          } catch (const std::exception&) {
            // The count stays what it was.
          }
        },
        &stop_);
    if (!read) return RunEnd::Stopped;
  }
  if (repeatCount_ >= 0 && number > repeatCount_) return RunEnd::Finished;

  const int first = settings_.firstLine;
  const int last = settings_.lastLine;
  const int total = last - first + 1;
  // What one trip to the UI thread brings back for a line.
  enum class Read { Line, Closed, Failed } outcome = Read::Line;
  std::string reason;
  int index = first;
  // One trip per line: progress, then the line's columns, read when reached.
  const std::function<void()> readLine = [&] {
    if (!source_->available()) {
      outcome = Read::Closed;
      return;
    }
    try {
      observer_.runProgress(ProgressText(index - first + 1, total));
      const model::ScriptLine* line = source_->lineAt(index);
      if (line == nullptr) throw Error(model::ListIndexOutOfBounds(index));
      // Assigned column by column: the record's strings keep their buffers
      // from line to line. A missing column throws its index.
      for (int k = 0; k < model::kColumnCount; ++k) columns_[static_cast<std::size_t>(k)] = line->column(k);
      outcome = Read::Line;
    } catch (const std::exception& e) {
      outcome = Read::Failed;
      reason = e.what();
    }
  };
  for (index = first; index <= last; ++index) {
    if (!bridge_.invoke(readLine, &stop_)) return RunEnd::Stopped;
    if (outcome == Read::Closed) return RunEnd::ScriptClosed;
    const int position = index + 1;
    if (outcome == Read::Failed) return fail(position, reason);
    try {
      const int wait = ParseInt(columns_[model::lvDelay]);
      if (wait > 0 && !clock.sleepFor(wait, stop_)) return RunEnd::Stopped;
      executor_.Execute(columns_, stop_);
    } catch (const LineError& e) {
      return fail(position, e.reason(), e.where());
    } catch (const std::exception& e) {
      return fail(position, e.what());
    }
    if (stop_.requested()) return RunEnd::Stopped;
  }
  return std::nullopt;
}

std::optional<RunEnd> ScriptRunner::interval() {
  // Read afresh at the end of every pass, the last included.
  std::string text;
  std::string error;
  const bool read = bridge_.invoke(
      [this, &text, &error] {
        try {
          text = settings_.intervalText();
        } catch (const std::exception& e) {
          error = e.what();
        }
      },
      &stop_);
  if (!read) return RunEnd::Stopped;
  std::optional<RunEnd> failed;
  if (!error.empty()) {
    failed = fail(0, std::move(error));
  } else if (!text.empty()) {
    const auto ms = TryParseInt(text);
    if (!ms) {
      failed = fail(0, InvalidIntegerMessage(text));
    } else if (!executor_.services().clock.sleepFor(*ms, stop_)) {
      return RunEnd::Stopped;
    }
  }
  if (failed) failure_->inInterval = true;
  return failed;
}

void ScriptRunner::finish(RunEnd end) {
  // Nothing the run held down (a {CTRLDOWN} before a long wait) stays down
  // after it, unless another run still goes on and may hold it itself.
  if (runs_ == nullptr || runs_->remove(this)) {
    try {
      executor_.services().library.releaseAll();
    } catch (const std::exception&) {
      // The run is over all the same.
    }
  }
  const RunFailure* reported = failure_ ? &*failure_ : nullptr;
  bool destroyed = false;
  destroyedWhileEnding_ = &destroyed;
  bridge_.invoke(
      [this, end, reported, &destroyed] {
        endingThread_.store(std::this_thread::get_id());
        try {
          observer_.runEnded(end, reported);
        } catch (...) {
          // The run is over all the same; an exception must not end the worker's thread.
        }
        if (!destroyed) endingThread_.store(std::thread::id());
      },
      &abandon_);
  if (!destroyed) finished_.store(true, std::memory_order_release);
}

void RunSet::add(ScriptRunner* runner) {
  std::lock_guard lock(mutex_);
  runners_.insert(runner);
}

bool RunSet::remove(ScriptRunner* runner) {
  std::lock_guard lock(mutex_);
  runners_.erase(runner);
  return runners_.empty();
}

void RunSet::stopAll() noexcept {
  std::lock_guard lock(mutex_);
  for (ScriptRunner* runner : runners_) runner->requestStop();
}

bool RunSet::empty() const {
  std::lock_guard lock(mutex_);
  return runners_.empty();
}

}  // namespace quenvale::run
