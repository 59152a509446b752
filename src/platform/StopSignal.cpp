/*
 * Sets the stop flag while holding the mutex that waiters hold, so a waiter between its check and
 * its sleep cannot miss the notification.
 */
#include "platform/StopSignal.h"

namespace quenvale::platform {

void StopSignal::request() noexcept {
  {
    std::lock_guard lock(mutex_);
    requested_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

bool StopSignal::waitUntil(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return !cv_.wait_until(lock, deadline, [this] { return requested_.load(std::memory_order_acquire); });
}

}  // namespace quenvale::platform
