#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DesktopChoice.h"

namespace quenvale::app {

// The Qt platform the window runs on. It must show the desktop that the
// automation drives (ChooseDesktop): while that is X11, the window is an X11
// client too (through XWayland in a Wayland session), or capture, the colour
// picker and the window list would look at another desktop than the
// window's; while it is Wayland, the window is a Wayland client.
struct WindowPlatform {
  std::vector<std::string> qtArguments;  // added to Qt's command line
  std::string notice;                    // said once on standard error; may be empty
};

// `environment` reads a variable (null when unset); `desktop` is what
// ChooseDesktop picked from it.
WindowPlatform ChooseWindowPlatform(const CommandLine& line,
                                    const std::function<const char*(const char*)>& environment,
                                    DesktopKind desktop);

}  // namespace quenvale::app
