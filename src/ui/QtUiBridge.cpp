#include "ui/QtUiBridge.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace quenvale::ui {

namespace {
thread_local platform::StopSignal* tlsCallerStop = nullptr;

enum class State { Pending, Running, Done, Dropped };

struct PendingCall {
  std::atomic<State> state{State::Pending};
  std::mutex mutex;
  std::condition_variable cv;
  const std::function<void()>* fn = nullptr;
  std::exception_ptr error;
};

// How often a waiting worker looks at its stop request.
constexpr auto kStopPoll = std::chrono::milliseconds(1);
// Most calls (a line's progress and columns) take a few microseconds on the
// UI thread: watching for the answer that long saves the worker a sleep and a
// wake-up per line, which is most of a line's cost.
constexpr auto kSpin = std::chrono::microseconds(150);

inline void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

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
        State expected = State::Pending;
        // A call its worker gave up on is not run.
        if (!call->state.compare_exchange_strong(expected, State::Running)) return;
        try {
          (*call->fn)();
        } catch (...) {
          call->error = std::current_exception();
        }
        {
          std::lock_guard lock(call->mutex);
          call->state.store(State::Done, std::memory_order_release);
        }
        call->cv.notify_all();
      },
      Qt::QueuedConnection);

  const auto spinUntil = std::chrono::steady_clock::now() + kSpin;
  while (call->state.load(std::memory_order_acquire) != State::Done &&
         std::chrono::steady_clock::now() < spinUntil) {
    CpuRelax();
  }

  std::unique_lock lock(call->mutex);
  while (call->state.load(std::memory_order_acquire) != State::Done) {
    if (stop && stop->requested()) {
      State expected = State::Pending;
      if (call->state.compare_exchange_strong(expected, State::Dropped)) return false;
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
