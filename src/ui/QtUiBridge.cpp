#include "ui/QtUiBridge.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace quenvale::ui {

namespace {
thread_local platform::StopSignal* tlsCallerStop = nullptr;

struct PendingCall {
  enum class State { Pending, Running, Done, Dropped };
  std::mutex mutex;
  std::condition_variable cv;
  State state = State::Pending;
  const std::function<void()>* fn = nullptr;
  std::exception_ptr error;
};

// How often a waiting worker looks at its stop request.
constexpr auto kStopPoll = std::chrono::milliseconds(1);
}  // namespace

QtUiBridge::QtUiBridge(QObject* parent) : QObject(parent) {}

platform::StopSignal* QtUiBridge::callerStop() noexcept { return tlsCallerStop; }

bool QtUiBridge::invoke(const std::function<void()>& fn, platform::StopSignal* stop) {
  if (stop && stop->requested()) return false;
  if (QThread::currentThread() == thread()) {
    fn();
    return true;
  }
  if (stop) tlsCallerStop = stop;

  auto call = std::make_shared<PendingCall>();
  call->fn = &fn;
  QMetaObject::invokeMethod(
      this,
      [call] {
        {
          std::lock_guard lock(call->mutex);
          if (call->state != PendingCall::State::Pending) return;
          call->state = PendingCall::State::Running;
        }
        std::exception_ptr error;
        try {
          (*call->fn)();
        } catch (...) {
          error = std::current_exception();
        }
        {
          std::lock_guard lock(call->mutex);
          call->error = error;
          call->state = PendingCall::State::Done;
        }
        call->cv.notify_all();
      },
      Qt::QueuedConnection);

  std::unique_lock lock(call->mutex);
  while (call->state != PendingCall::State::Done) {
    if (stop && stop->requested() && call->state == PendingCall::State::Pending) {
      call->state = PendingCall::State::Dropped;
      return false;
    }
    if (stop) {
      call->cv.wait_for(lock, kStopPoll);
    } else {
      call->cv.wait(lock);
    }
  }
  if (call->error) std::rethrow_exception(call->error);
  return true;
}

}  // namespace quenvale::ui
