/*
 * Checks that a TerminationSignals watcher passes SIGINT, SIGTERM, SIGHUP and SIGQUIT, sent by the
 * process to itself, to its callback in the order sent. It also checks that after stopWatching a
 * further signal stays pending instead of ending the process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/TerminationSignals.h"

namespace quenvale::platform {
namespace {

TEST(TerminationSignals, EachSignalReachesTheCallbackUntilWatchingStops) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<int> seen;
  TerminationSignals signals;
  signals.watch([&](int signal) {
    std::lock_guard lock(mutex);
    seen.push_back(signal);
    arrived.notify_all();
  });
  const std::vector<int> sent = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGINT};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(::kill(::getpid(), sent[i]), 0);
    std::unique_lock lock(mutex);
    // Each signal is sent only after the previous one was seen, so seen keeps the order of sent.
    // The five seconds bound the wait for a signal that never comes.
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return seen.size() == i + 1; }));
  }
  EXPECT_EQ(seen, sent);
  EXPECT_EQ(signals.caught(), SIGINT);
  signals.stopWatching();
  // Later ones wait, blocked, instead of ending the process.
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_TRUE(sigismember(&pending, SIGTERM));
}

}  // namespace
}  // namespace quenvale::platform
