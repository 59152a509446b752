/*
 * Checks QtUiBridge::invoke from a worker thread. The callable runs on the thread that processes
 * Qt events, and an Error it throws comes back out of invoke. A call still waiting when its
 * StopSignal is requested returns false and never runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "model/Error.h"
#include "platform/StopSignal.h"
#include "ui/QtUiBridge.h"

namespace quenvale::ui {
namespace {

TEST(QtUiBridge, RunsCallsOnTheUiThreadAndRethrowsTheirErrors) {
  QtUiBridge bridge;
  std::thread::id ranOn;
  std::atomic<int> state{0};
  std::thread worker([&] {
    platform::StopSignal stop;
    EXPECT_TRUE(bridge.invoke([&] { ranOn = std::this_thread::get_id(); }, &stop));
    EXPECT_THROW(bridge.invoke([] { throw Error("bad line"); }, &stop), Error);
    state = 1;
  });
  while (state == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtUiBridge, APendingCallIsDroppedWhenItsRunStops) {
  QtUiBridge bridge;
  platform::StopSignal stop;
  std::atomic<int> result{-1};
  bool ran = false;
  std::thread worker([&] { result = bridge.invoke([&] { ran = true; }, &stop) ? 1 : 0; });
  // The UI thread does not serve the call; it stops the run and waits for the worker.
  QTest::qSleep(20);
  stop.request();
  worker.join();
  EXPECT_EQ(result, 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quenvale::ui
