#pragma once

#include <map>
#include <mutex>
#include <thread>

namespace quenvale::platform {

class StopSignal;

// The stop signal that long library calls of each thread honour. Runs going
// on side by side each set their own; one run's line must neither clear nor
// borrow another's.
class ThreadInterrupts {
 public:
  // Sets (or, with nullptr, clears) the calling thread's signal.
  void set(StopSignal* stop) {
    std::lock_guard lock(mutex_);
    if (stop == nullptr) {
      stops_.erase(std::this_thread::get_id());
    } else {
      stops_[std::this_thread::get_id()] = stop;
    }
  }
  // The calling thread's signal, or nullptr.
  StopSignal* current() const {
    std::lock_guard lock(mutex_);
    const auto it = stops_.find(std::this_thread::get_id());
    return it == stops_.end() ? nullptr : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::thread::id, StopSignal*> stops_;
};

}  // namespace quenvale::platform
