#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quenvale::platform {

// A stop request that any thread may set and that ends every wait on it at once.
class StopSignal {
 public:
  void request() noexcept;
  bool requested() const noexcept { return requested_.load(std::memory_order_acquire); }

  // Waits until `deadline` (steady clock). Returns true when the time came,
  // false when stop was requested first.
  bool waitUntil(std::chrono::steady_clock::time_point deadline);
  bool waitFor(std::chrono::milliseconds duration) {
    return waitUntil(std::chrono::steady_clock::now() + duration);
  }

 private:
  std::atomic<bool> requested_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace quenvale::platform
