#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/GlobalInput.h"
#include "platform/x11/XConnection.h"

namespace quenvale::platform::x11 {

// The mouse hook through the RECORD extension: the server's own copy of each
// button press, with the pointer position at the press. XInput2 raw events
// carry no position, and asking for the pointer afterwards gives wherever it
// has moved since; events selected on the root are hidden by other clients'
// selections. A recording uses two connections of its own: one blocked in
// the recording on its thread, one to end it.
class RecordMouseHook final : public MouseHook {
 public:
  explicit RecordMouseHook(std::string displayName);
  ~RecordMouseHook() override;
  RecordMouseHook(const RecordMouseHook&) = delete;
  RecordMouseHook& operator=(const RecordMouseHook&) = delete;

  bool available() override;
  bool start(Handler handler) override;
  void stop() override;

 private:
  // What the recording thread hands over: start and end of the data, and presses.
  void intercept(int category, const unsigned char* data, unsigned long bytes);
  void stopLocked();

  const std::string displayName_;
  std::mutex mutex_;  // start and stop
  std::optional<bool> available_;
  std::unique_ptr<Connection> control_;
  std::unique_ptr<Connection> data_;
  unsigned long context_ = 0;
  std::thread thread_;
  Handler handler_;
  unsigned char buttonMap_[256] = {};
  int buttonCount_ = 0;

  // The recording thread tells start() whether the server took it.
  std::mutex startMutex_;
  std::condition_variable startCv_;
  enum class StartState { Waiting, Recording, Failed } startState_ = StartState::Waiting;
};

}  // namespace quenvale::platform::x11
