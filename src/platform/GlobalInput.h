#pragma once

#include <functional>
#include <string>

#include "platform/Keys.h"
#include "platform/Types.h"

namespace quenvale::platform {

// System-wide hot keys. The handler runs on the backend's own thread, so a
// stop key reaches a running script even while the window is busy.
class HotKeys {
 public:
  using Handler = std::function<void(int id)>;
  virtual ~HotKeys() = default;
  virtual void setHandler(Handler handler) = 0;
  // False when the combination cannot be had (taken by another program).
  virtual bool registerHotKey(int id, KeyCombo combo) = 0;
  // The same for a key that must work whatever other modifiers are held
  // besides its own (the stop key, while a script holds Shift down).
  virtual bool registerHotKeyAnyModifiers(int id, KeyCombo combo) { return registerHotKey(id, combo); }
  virtual void unregisterHotKey(int id) = 0;
  // Why the desktop gives no global hot keys (its name and what it lacks),
  // or empty when it does.
  virtual std::string hotKeysUnavailable() { return {}; }
};

// A low-level mouse hook: reports left and right button presses anywhere on
// the screen, at the point of the press, on the backend's own thread.
class MouseHook {
 public:
  using Handler = std::function<void(MouseButton button, Point screen)>;
  virtual ~MouseHook() = default;
  // False when the display offers no way to watch the mouse at all.
  virtual bool available() { return true; }
  // Why the desktop gives no such hook (its name and what it lacks), or
  // empty when it does.
  virtual std::string unavailableReason() { return {}; }
  // False when the hook could not be installed. The handler must not wait
  // for the thread that will call stop().
  virtual bool start(Handler handler) = 0;
  // Once it returns, the handler is not called again.
  virtual void stop() = 0;
};

}  // namespace quenvale::platform
