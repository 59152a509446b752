#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/DesktopBackend.h"
#include "platform/Services.h"

namespace quenvale::platform::wayland {

class Connection;

struct WaylandOptions {
  // Replace the real power actions and shell open (tests).
  Power* power = nullptr;
  Shell* shell = nullptr;
};

// The desktop on a Wayland compositor. On wlroots compositors: keys and
// pointer through the virtual-keyboard and virtual-pointer protocols,
// windows through foreign-toplevel, pixels through screencopy, and with
// sway's IPC the window positions, moves and global hot keys. What the
// compositor lacks fails with a message naming it and the facility.
class WaylandBackend : public DesktopBackend {
 public:
  // Throws Error when no compositor answers at $WAYLAND_DISPLAY.
  static std::unique_ptr<WaylandBackend> Open(const WaylandOptions& options = {});

  // The compositor going away, as X11 reports its display going away.
  void setDisplayLostHandler(std::function<void()> handler) override;
  bool displayLost() override;
  std::string lostMessage() const override;

 protected:
  virtual Connection& connection() const = 0;
};

}  // namespace quenvale::platform::wayland
