#pragma once

#include <QObject>

#include "run/ScriptRunner.h"

namespace quenvale::ui {

// Runs calls of a run's worker on the thread this object lives on (the UI
// thread) and blocks the worker until the call has run. A call that has not
// started when its stop is requested is dropped, so the UI thread may stop a
// run and wait for its worker without deadlock. Exceptions thrown by the call
// are rethrown on the calling thread.
class QtUiBridge final : public QObject, public run::UiBridge {
  Q_OBJECT
 public:
  explicit QtUiBridge(QObject* parent = nullptr);
  bool invoke(const std::function<void()>& fn, platform::StopSignal* stop = nullptr) override;

  // The stop of the run whose worker is the calling thread, as its last
  // bridge call named it; nullptr on other threads.
  static platform::StopSignal* callerStop() noexcept;
};

}  // namespace quenvale::ui
