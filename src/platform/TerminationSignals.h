#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace quenvale::platform {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT, taken by a thread of its own and handed
// to a callback, so that the program can stop, release what it holds and exit
// on its own path. Make it before any other thread starts: it blocks these
// signals in the calling thread, and the threads started later inherit that.
// The thread is woken to end through a descriptor of its own, which no signal
// from outside can imitate.
class TerminationSignals {
 public:
  TerminationSignals();
  // Stops watching. The signals stay blocked: one that comes later waits,
  // and the program ends on its own path.
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Calls `onSignal` with each signal's number, on the watching thread.
  void watch(std::function<void(int)> onSignal);
  void stopWatching();
  // The last signal taken, 0 when none.
  int caught() const noexcept { return caught_.load(); }

 private:
  int signalFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
  std::atomic<int> caught_{0};
};

}  // namespace quenvale::platform
