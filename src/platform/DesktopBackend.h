#pragma once

#include <functional>
#include <string>

#include "platform/AutomationLibrary.h"
#include "platform/Desktop.h"
#include "platform/GlobalInput.h"
#include "platform/Services.h"

namespace quenvale::platform {

// Every service of the platform layer on one desktop (X11, a wlroots
// compositor, GNOME). The programs pick one at start-up.
class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  virtual AutomationLibrary& automation() = 0;
  virtual Desktop& desktop() = 0;
  virtual HotKeys& hotKeys() = 0;
  virtual MouseHook& mouseHook() = 0;
  virtual Shell& shell() = 0;
  virtual Power& power() = 0;
  // The desktop as messages name it ("X11", "sway", "GNOME").
  virtual std::string desktopName() const = 0;
  // Lets the text "PUT CLIPBOARD" left outlive the program where the desktop
  // allows it. Called at exit, once no other thread uses the backend.
  virtual void keepClipboardAtExit(bool inBackground) = 0;

  // Called once, on the thread that noticed, when the connection to the
  // desktop is lost; at once when that has happened already. The handler may
  // only set flags and wake threads; an empty one clears it. A backend that
  // cannot tell never calls it.
  virtual void setDisplayLostHandler(std::function<void()>) {}
  virtual bool displayLost() { return false; }
  // What the user is told then.
  virtual std::string lostMessage() const { return "Lost the connection to the desktop"; }
};

}  // namespace quenvale::platform
