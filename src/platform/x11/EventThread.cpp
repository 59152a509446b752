/*
 * Runs one thread that owns its own X connection and does two jobs: it runs tasks other threads
 * post, each with a due time, and it hands every X event to the handler. Each pass of the loop
 * takes the due tasks under the mutex, runs them, then reads all pending events. It then sleeps in
 * poll on the X descriptor and an eventfd until the next timed task is due. The destructor, or a
 * lost display, sets stopping_ and drops the queued tasks, which makes a waiting call() fail.
 */
#include "platform/x11/EventThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "model/Error.h"

namespace quenvale::platform::x11 {

EventThread::EventThread(const std::string& displayName, EventHandler handler)
    : connection_(std::make_unique<Connection>(displayName)),
      displayName_(DisplayString(connection_->display())),
      handler_(std::move(handler)) {
  // Non-blocking, so wake() never stalls. Any number of writes add to one counter, and one read
  // clears it.
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw Error("Cannot create an event descriptor for the X event thread");
  thread_ = std::thread([this] { run(); });
}

EventThread::~EventThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  // Joined before the eventfd is closed, because run() may still be polling it.
  thread_.join();
  close(wakeFd_);
}

void EventThread::post(Task task, std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;  // dropping it breaks the promise of a waiting call()
    tasks_.push_back({std::chrono::steady_clock::now() + delay, std::move(task)});
  }
  wake();
}

void EventThread::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

void EventThread::run() {
  Display* d = connection_->display();
  for (;;) {
    std::vector<Task> due;
    int timeoutMs = -1;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      const auto now = std::chrono::steady_clock::now();
      // Stable partition keeps tasks posted together in their order.
      auto it = std::stable_partition(tasks_.begin(), tasks_.end(), [&](const Timed& t) { return t.due <= now; });
      for (auto i = tasks_.begin(); i != it; ++i) due.push_back(std::move(i->task));
      tasks_.erase(tasks_.begin(), it);
      for (const auto& t : tasks_) {
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t.due - now).count();
        // Waiting tasks are all due after now, so the ceiling is at least 1 ms. For example, a
        // task due in 2.3 ms gives a 3 ms timeout. With no waiting task the timeout stays -1 and
        // poll waits until an event or a wake arrives.
        timeoutMs = timeoutMs < 0 ? static_cast<int>(ms) : std::min(timeoutMs, static_cast<int>(ms));
      }
    }
    for (auto& task : due) task(*connection_);
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      handler_(*connection_, event);
    }
    if (!due.empty()) continue;  // a task may have posted more work
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // An interrupted poll just starts the loop again.
    if (poll(fds, 2, timeoutMs) < 0) continue;
    // Reading clears the counter, so the eventfd stops reporting ready.
    if (fds[1].revents & POLLIN) {
      std::uint64_t value;
      [[maybe_unused]] auto n = read(wakeFd_, &value, sizeof value);
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      display_loss::Report();  // the server went away, or closed us
      break;
    }
    // Another connection met the loss: nothing this one could do would reach the server.
    if (display_loss::Happened()) break;
  }
  // From here on post() drops new tasks. Clearing destroys the queued tasks unrun, which breaks
  // their promises, so each waiting call() throws instead of hanging.
  std::lock_guard lock(mutex_);
  stopping_ = true;
  tasks_.clear();
}

}  // namespace quenvale::platform::x11
