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
      runs_(runs) {}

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

// What one trip to the UI thread brings back for a line.
struct LineRead {
  enum class Outcome { Read, Closed, Failed } outcome = Outcome::Read;
  model::Columns columns;
  std::string reason;
};

}  // namespace

void ScriptRunner::execute() {
  platform::Clock& clock = executor_.services().clock;
  RunEnd end = RunEnd::Finished;
  std::optional<RunFailure> failure;
  const auto fail = [&](int line, std::string reason, std::vector<Location> where = {}) {
    end = RunEnd::Failed;
    failure = RunFailure{line, std::move(reason), std::move(where)};
  };
  const auto failInterval = [&](std::string reason) {
    fail(0, std::move(reason));
    failure->inInterval = true;
  };

  const int first = settings_.firstLine;
  const int last = settings_.lastLine;
  const int total = last - first + 1;
  LineRead read;
  int index = first;
  // One trip per line: progress, then the line's columns, read when reached.
  const std::function<void()> readLine = [this, &read, &index, first, total] {
    if (!source_->available()) {
      read.outcome = LineRead::Outcome::Closed;
      return;
    }
    try {
      observer_.runProgress(ProgressText(index - first + 1, total));
      const model::ScriptLine* line = source_->lineAt(index);
      if (line == nullptr) throw Error(model::ListIndexOutOfBounds(index));
      // Assigned column by column: the record's strings keep their buffers
      // from line to line. A missing column throws its index.
      for (int k = 0; k < model::kColumnCount; ++k) read.columns[static_cast<std::size_t>(k)] = line->column(k);
      read.outcome = LineRead::Outcome::Read;
    } catch (const std::exception& e) {
      read.outcome = LineRead::Outcome::Failed;
      read.reason = e.what();
    }
  };

  int repeatCount = settings_.repeatCount;
  const std::function<void()> readRepeatCount = [this, &repeatCount] {
    try {
      repeatCount = settings_.currentRepeatCount();
    } catch (const std::exception&) {
      // The count stays what it was.
    }
  };
  // 64 bits: an endless run or a repeat count of INT_MAX never wraps it.
  for (std::int64_t pass = 1; end == RunEnd::Finished; ++pass) {
    if (!clock.sleepFor(kPassPauseMs, stop_)) {
      end = RunEnd::Stopped;
      break;
    }
    if (settings_.currentRepeatCount && !bridge_.invoke(readRepeatCount, &stop_)) {
      end = RunEnd::Stopped;
      break;
    }
    if (repeatCount >= 0 && pass > repeatCount) break;

    for (index = first; index <= last; ++index) {
      if (!bridge_.invoke(readLine, &stop_)) {
        end = RunEnd::Stopped;
        break;
      }
      if (read.outcome == LineRead::Outcome::Closed) {
        end = RunEnd::ScriptClosed;
        break;
      }
      const int position = index + 1;
      if (read.outcome == LineRead::Outcome::Failed) {
        fail(position, read.reason);
        break;
      }
      try {
        const int wait = ParseInt(read.columns[model::lvDelay]);
        if (wait > 0 && !clock.sleepFor(wait, stop_)) {
          end = RunEnd::Stopped;
          break;
        }
        executor_.Execute(read.columns, stop_);
      } catch (const LineError& e) {
        fail(position, e.reason(), e.where());
        break;
      } catch (const std::exception& e) {
        fail(position, e.what());
        break;
      }
      if (stop_.requested()) {
        end = RunEnd::Stopped;
        break;
      }
    }
    if (end != RunEnd::Finished) break;

    // The interval is read afresh at the end of every pass, the last included.
    std::string interval;
    std::string intervalError;
    const bool ran = bridge_.invoke(
        [this, &interval, &intervalError] {
          try {
            interval = settings_.intervalText();
          } catch (const std::exception& e) {
            intervalError = e.what();
          }
        },
        &stop_);
    if (!ran) {
      end = RunEnd::Stopped;
      break;
    }
    if (!intervalError.empty()) {
      failInterval(intervalError);
      break;
    }
    if (!interval.empty()) {
      const auto ms = TryParseInt(interval);
      if (!ms) {
        failInterval(InvalidIntegerMessage(interval));
        break;
      }
      if (!clock.sleepFor(*ms, stop_)) {
        end = RunEnd::Stopped;
        break;
      }
    }
  }
  if (end == RunEnd::Finished && stop_.requested()) end = RunEnd::Stopped;

  // Nothing the run held down (a {CTRLDOWN} before a long wait) stays down
  // after it, unless another run still goes on and may hold it itself.
  if (runs_ == nullptr || runs_->remove(this)) {
    try {
      executor_.services().library.releaseAll();
    } catch (const std::exception&) {
      // The run is over all the same.
    }
  }
  const RunFailure* reported = failure ? &*failure : nullptr;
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
