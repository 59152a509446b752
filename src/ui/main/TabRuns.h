#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <list>
#include <memory>

#include "run/ScriptRunner.h"

namespace quenvale::ui {

class ScriptModel;

// The runs of the window. Each run plays the lines of one tab's model; when
// the tab goes, its run ends. Finished runners are reaped on the UI thread
// after their worker has left every bridge call.
class TabRuns final : public QObject {
  Q_OBJECT
 public:
  using Progress = std::function<void(const QString& text)>;
  using Ended = std::function<void(run::RunEnd end, const run::RunFailure* failure)>;

  TabRuns(run::ActionExecutor& executor, run::UiBridge& bridge, QObject* parent = nullptr);
  ~TabRuns() override;

  void setCallbacks(Progress progress, Ended ended);
  void start(ScriptModel* model, run::RunSettings settings);
  // Any thread.
  void stopAll() noexcept;
  void stopRunsOf(const ScriptModel* model);
  // A run that has neither ended nor been told to stop.
  bool anyActive() const;
  std::size_t count() const noexcept { return runs_.size(); }
  // Joins the runners whose worker has ended.
  void reap();

 private:
  struct Entry;
  run::ActionExecutor& executor_;
  run::UiBridge& bridge_;
  run::RunSet runSet_;
  std::list<std::unique_ptr<Entry>> runs_;
  QTimer reaper_;
  Progress progress_;
  Ended ended_;
};

}  // namespace quenvale::ui
