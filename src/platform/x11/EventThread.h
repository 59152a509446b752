#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/Error.h"
#include "platform/x11/XConnection.h"

namespace quenvale::platform::x11 {

// A thread with an X connection of its own that hands every event to a
// handler and runs tasks other threads give it (grabs, selections, timers).
class EventThread {
 public:
  using EventHandler = std::function<void(Connection&, XEvent&)>;
  using Task = std::function<void(Connection&)>;

  // Throws Error when the display cannot be opened.
  EventThread(const std::string& displayName, EventHandler handler);
  ~EventThread();
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;

  // Runs `task` on the thread after `delay` and returns at once.
  void post(Task task, std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  // Runs `fn` on the thread and returns its result. Throws Error when the
  // thread has ended (the X server went away) before it ran `fn`.
  template <class Fn>
  auto call(Fn fn) -> decltype(fn(std::declval<Connection&>())) {
    using Result = decltype(fn(std::declval<Connection&>()));
    if (std::this_thread::get_id() == thread_.get_id()) return fn(*connection_);
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    // The task holds the only reference: a task dropped unrun breaks the
    // promise, and the wait below ends instead of lasting for ever.
    post([promise = std::move(promise), fn = std::move(fn)](Connection& c) mutable {
      try {
        if constexpr (std::is_void_v<Result>) {
          fn(c);
          promise->set_value();
        } else {
          promise->set_value(fn(c));
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    try {
      return future.get();
    } catch (const std::future_error&) {
      throw Error(LostDisplayMessage(displayName_));
    }
  }

  // The descriptor of the thread's connection (to look for a hang-up).
  int connectionNumber() const noexcept { return ConnectionNumber(connection_->display()); }

 private:
  struct Timed {
    std::chrono::steady_clock::time_point due;
    Task task;
  };
  void run();
  void wake();

  std::unique_ptr<Connection> connection_;
  std::string displayName_;
  EventHandler handler_;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::vector<Timed> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quenvale::platform::x11
