#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/GlobalInput.h"
#include "platform/x11/EventThread.h"

namespace quenvale::platform::x11 {

// Global hot keys (key grabs on the root), served by a thread with its own
// connection that also runs the backend's housekeeping.
class GlobalInput : public HotKeys {
 public:
  explicit GlobalInput(const std::string& displayName);
  ~GlobalInput() override;

  void setHandler(HotKeys::Handler handler) override;
  bool registerHotKey(int id, KeyCombo combo) override;
  void unregisterHotKey(int id) override;

  // Runs `task` on the input thread after `delay` (housekeeping of the backend).
  void post(EventThread::Task task, std::chrono::milliseconds delay);
  // Runs `task` on the input thread and waits for it.
  void run(const EventThread::Task& task);

 private:
  struct Grab {
    ::KeyCode code = 0;
    unsigned modifiers = 0;
  };
  struct Masks {
    unsigned alt = Mod1Mask, win = Mod4Mask, numLock = Mod2Mask;
  };
  void onEvent(Connection& c, XEvent& event);
  Masks masks(Connection& c);
  void ungrab(Connection& c, const Grab& grab);

  // Touched on the input thread only.
  std::map<int, Grab> grabs_;
  unsigned numLockMask_ = Mod2Mask;

  std::mutex handlerMutex_;
  HotKeys::Handler hotKeyHandler_;

  std::unique_ptr<EventThread> thread_;
};

}  // namespace quenvale::platform::x11
