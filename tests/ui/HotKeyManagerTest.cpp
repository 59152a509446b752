/*
 * Tests HotKeyManager against FakeDesktop, which records registered hot keys, can hold a key so
 * that registering it fails (takeHotKey) and can press a key by slot (pressHotKey). Slots 0, 1 and
 * 2 map to capture, play and stop. The tests check the order of registration and each slot's
 * outcome, that the stop slot runs the stop callback on the thread that pressed it before
 * stopRequested arrives through the event loop, and that a slot that did not register ignores
 * presses.
 */
#include "ui/HotKeyManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/fake/FakeDesktop.h"

namespace quenvale::ui {
namespace {

using config::TextToShortCut;
using platform::fake::FakeDesktop;

// Builds the three slots, in order capture, play and stop, from shortcut texts.
HotKeyArray Keys(const char* a, const char* b, const char* c) {
  return {TextToShortCut(a), TextToShortCut(b), TextToShortCut(c)};
}

TEST(HotKeyManager, RegistersIdsInOrderAndKeepsEachOutcome) {
  FakeDesktop desk;
  HotKeyManager manager(desk);
  // Default settings register three keys, with F6 in the stop slot.
  manager.registerHotKeys(config::Settings{});
  EXPECT_EQ(desk.registeredHotKeys().size(), 3u);
  EXPECT_EQ(desk.registeredHotKeys().at(2), config::ShortCutToHotKey(TextToShortCut("F6")));
  EXPECT_TRUE(manager.HotKeysRegistered());

  // HotKeysRegistered follows the last registration; registered() each one.
  desk.takeHotKey(config::ShortCutToHotKey(TextToShortCut("Ctrl+F4")));
  manager.reregisterHotKeys(Keys("Ctrl+F4", "F5", "F6"));
  EXPECT_FALSE(manager.registered(0));
  EXPECT_TRUE(manager.registered(2));
  // Ctrl+F4 failing in slot 0 leaves HotKeysRegistered true; failing in slot 2, as below, makes it
  // false.
  EXPECT_TRUE(manager.HotKeysRegistered());
  manager.reregisterHotKeys(Keys("F4", "F5", "Ctrl+F4"));
  EXPECT_TRUE(manager.registered(0));
  EXPECT_FALSE(manager.HotKeysRegistered());

  // Re-registering lets go of every key it held, also after a failure.
  manager.reregisterHotKeys(Keys("F7", "F8", "F9"));
  // Exactly three keys held means the earlier F5 and the failed slot left nothing behind.
  const auto held = desk.registeredHotKeys();
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held.at(0), config::ShortCutToHotKey(TextToShortCut("F7")));
  EXPECT_EQ(held.at(1), config::ShortCutToHotKey(TextToShortCut("F8")));
}

TEST(HotKeyManager, StopActsOnTheBackendThreadThenReachesTheUiThread) {
  FakeDesktop desk;
  HotKeyManager manager(desk);
  manager.registerHotKeys(config::Settings{});
  std::atomic<bool> stoppedOnBackend{false};
  std::thread::id stopThread;
  manager.setStopNow([&] {
    stopThread = std::this_thread::get_id();
    stoppedOnBackend = true;
  });
  QSignalSpy capture(&manager, &HotKeyManager::captureRequested);
  QSignalSpy play(&manager, &HotKeyManager::playRequested);
  QSignalSpy stop(&manager, &HotKeyManager::stopRequested);

  // The callback runs inside pressHotKey, so it has finished once join returns.
  std::thread backend([&] { desk.pressHotKey(2); });
  backend.join();
  EXPECT_TRUE(stoppedOnBackend);
  EXPECT_NE(stopThread, std::this_thread::get_id());
  // The UI part comes through the event loop.
  EXPECT_EQ(stop.count(), 0);
  EXPECT_TRUE(stop.wait(2000));

  std::thread([&] {
    desk.pressHotKey(0);
    desk.pressHotKey(1);
  }).join();
  // Slots 0 and 1 map to capture and play; stop stays at one.
  EXPECT_TRUE(QTest::qWaitFor([&] { return capture.count() == 1 && play.count() == 1; }, 2000));
  EXPECT_EQ(stop.count(), 1);
}

TEST(HotKeyManager, UnregisteredKeysDoNothing) {
  FakeDesktop desk;
  HotKeyManager manager(desk);
  manager.registerHotKeys(config::Settings{});
  // An empty text leaves the stop slot unregistered, so pressing it neither calls the callback nor
  // registers.
  manager.reregisterHotKeys(Keys("F4", "F5", ""));
  bool stopped = false;
  manager.setStopNow([&] { stopped = true; });
  desk.pressHotKey(2);
  EXPECT_FALSE(stopped);
  EXPECT_FALSE(manager.registered(2));
}

}  // namespace
}  // namespace quenvale::ui
