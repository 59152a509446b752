/*
 * Keeps the window's script runs as a list of entries. Each entry pairs a runner with a source
 * that reads lines from one tab's model through a guarded pointer, and the entry itself is the
 * runner's observer. start builds and appends the entry, then starts its runner; progress and end
 * reports go to the callbacks given to setCallbacks. An end only marks the entry and arms a 50 ms
 * timer. On each tick, reap joins and erases the finished runners, and it stops the timer once the
 * list is empty.
 */
#include "ui/main/TabRuns.h"

#include <QPointer>

#include "ui/StoredTexts.h"
#include "ui/main/ScriptModel.h"

namespace quenvale::ui {

namespace {
// QPointer turns null when the model is destroyed, so available and lineAt report the closed tab
// instead of touching freed memory.
class ModelSource final : public run::ScriptSource {
 public:
  explicit ModelSource(ScriptModel* model) : model_(model) {}
  bool available() const override { return !model_.isNull(); }
  const model::ScriptLine* lineAt(int index) const override {
    return model_.isNull() ? nullptr : model_->lineAt(index);
  }
  const ScriptModel* model() const { return model_.data(); }

 private:
  QPointer<ScriptModel> model_;
};
}  // namespace

struct TabRuns::Entry final : run::RunObserver {
  TabRuns* owner = nullptr;
  std::shared_ptr<ModelSource> source;
  std::unique_ptr<run::ScriptRunner> runner;
  bool ended = false;

  ~Entry() override {
    // Stops and joins while the observer still exists.
    runner.reset();
  }
  void runProgress(const std::string& text) override {
    if (owner->progress_) owner->progress_(ShownProgress(text));
  }
  void runEnded(run::RunEnd end, const run::RunFailure* failure) override {
    ended = true;  // no longer active, although its worker is still returning
    if (owner->ended_) owner->ended_(end, failure);
    // The entry is not removed here; the reaper drops it only after its runner reports finished.
    owner->reaper_.start();
  }
};

TabRuns::TabRuns(run::ActionExecutor& executor, run::UiBridge& bridge, QObject* parent)
    : QObject(parent), executor_(executor), bridge_(bridge) {
  reaper_.setInterval(50);
  connect(&reaper_, &QTimer::timeout, this, &TabRuns::reap);
}

TabRuns::~TabRuns() {
  runSet_.stopAll();
  // Each runner is also asked to stop before clearing. Clearing destroys each Entry, whose
  // destructor resets the runner while the observer is still alive.
  for (auto& entry : runs_) entry->runner->requestStop();
  runs_.clear();
}

void TabRuns::setCallbacks(Progress progress, Ended ended) {
  progress_ = std::move(progress);
  ended_ = std::move(ended);
}

void TabRuns::start(ScriptModel* model, run::RunSettings settings) {
  auto entry = std::make_unique<Entry>();
  entry->owner = this;
  entry->source = std::make_shared<ModelSource>(model);
  entry->runner = std::make_unique<run::ScriptRunner>(executor_, bridge_, entry->source, *entry,
                                                      std::move(settings), &runSet_);
  // The pointer is taken before `entry` is moved into the list, since `entry` is empty afterwards.
  run::ScriptRunner* runner = entry->runner.get();
  runs_.push_back(std::move(entry));
  runner->start();
  reaper_.start();
}

void TabRuns::stopAll() noexcept { runSet_.stopAll(); }

void TabRuns::stopRunsOf(const ScriptModel* model) {
  for (auto& entry : runs_) {
    // Runs whose model is already gone are stopped too, because their source can no longer match
    // `model`.
    if (entry->source->model() == model || !entry->source->available()) entry->runner->requestStop();
  }
}

bool TabRuns::anyActive() const {
  for (const auto& entry : runs_) {
    if (!entry->ended && !entry->runner->finished() && !entry->runner->stopSignal().requested()) return true;
  }
  return false;
}

void TabRuns::reap() {
  for (auto it = runs_.begin(); it != runs_.end();) {
    // Unfinished runners stay in the list and are checked again on the next tick.
    if ((*it)->runner->finished()) {
      (*it)->runner->join();
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
  if (runs_.empty()) reaper_.stop();
}

}  // namespace quenvale::ui
