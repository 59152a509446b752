#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
  bool registerHotKeyAnyModifiers(int id, KeyCombo combo) override;
  void unregisterHotKey(int id) override;

  // Runs `task` on the input thread after `delay` (housekeeping of the backend).
  void post(EventThread::Task task, std::chrono::milliseconds delay);
  // Runs `task` on the input thread and waits for it.
  void run(const EventThread::Task& task);
  // The descriptor of the input thread's connection.
  int connectionNumber() const noexcept { return thread_->connectionNumber(); }

  // Keeps `watch` up to date from now on, following the root's
  // _NET_SUPPORTING_WM_CHECK and the life of the window it names.
  void watchWindowManager(WindowManagerWatch& watch);

 private:
  struct Grab {
    ::KeyCode code = 0;
    unsigned modifiers = 0;
    bool anyOthers = false;          // fires whatever other modifiers are held
    std::vector<unsigned> combos;    // the modifier states grabbed
  };
  bool grabKey(int id, KeyCombo combo, bool anyOthers);
  void refreshWindowManager(Connection& c);
  struct Masks {
    unsigned alt = Mod1Mask, win = Mod4Mask, numLock = Mod2Mask;
  };
  void onEvent(Connection& c, XEvent& event);
  Masks masks(Connection& c);
  void ungrab(Connection& c, int id);

  // Touched on the input thread only.
  std::map<int, Grab> grabs_;
  WindowManagerWatch* wmWatch_ = nullptr;
  Window wmCheck_ = 0;
  unsigned numLockMask_ = Mod2Mask;

  std::mutex handlerMutex_;
  HotKeys::Handler hotKeyHandler_;

  std::unique_ptr<EventThread> thread_;
};

}  // namespace quenvale::platform::x11
