/*
 * Turns SIGINT, SIGTERM, SIGHUP and SIGQUIT into reads on a signalfd that one watching thread
 * polls together with an eventfd. stopWatching writes to the eventfd to end that thread. The
 * destructor joins the thread before closing both descriptors, so the thread never polls a closed
 * descriptor.
 */
#include "platform/TerminationSignals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "model/Error.h"

namespace quenvale::platform {

TerminationSignals::TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
  // The signals must be blocked, or they would run their default action instead of queuing for the
  // signalfd.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (signalFd_ < 0 || wakeFd_ < 0) {
    if (signalFd_ >= 0) ::close(signalFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    throw Error("Cannot watch for signals");
  }
}

TerminationSignals::~TerminationSignals() {
  stopWatching();
  ::close(signalFd_);
  ::close(wakeFd_);
}

void TerminationSignals::watch(std::function<void(int)> onSignal) {
  thread_ = std::thread([this, onSignal = std::move(onSignal)] {
    for (;;) {
      pollfd fds[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      // A wake-up from stopWatching ends the thread even when signals are pending at the same
      // time.
      if (fds[1].revents != 0) return;
      signalfd_siginfo info{};
      // Drains every queued signal. The descriptor is non-blocking, so the loop ends as soon as
      // none is left.
      while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int signal = static_cast<int>(info.ssi_signo);
        caught_.store(signal);
        onSignal(signal);
      }
    }
  });
}

void TerminationSignals::stopWatching() {
  if (!thread_.joinable()) return;
  const std::uint64_t one = 1;
  // Retries a write cut short by a signal, so the join below cannot wait forever.
  while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
}

}  // namespace quenvale::platform
