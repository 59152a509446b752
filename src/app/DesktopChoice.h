#pragma once

// The desktop both programs act on, chosen at start-up: a Wayland
// compositor when WAYLAND_DISPLAY is set (QUENVALE_BACKEND=x11 keeps X11),
// X11 otherwise.

#include <cstdlib>
#include <memory>
#include <string_view>

#include "model/Error.h"
#include "platform/DesktopBackend.h"
#ifdef QUENVALE_HAVE_X11
#include "platform/x11/X11Backend.h"
#endif
#ifdef QUENVALE_HAVE_WAYLAND
#include "platform/wayland/WaylandBackend.h"
#endif

namespace quenvale::app {

inline bool WantsWayland() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* choice = std::getenv("QUENVALE_BACKEND");
  const std::string_view chosen = choice != nullptr ? choice : "";
  if (chosen == "x11") return false;
  if (chosen == "wayland") return true;
  return wayland != nullptr && *wayland != '\0';
}

// Throws Error when the desktop cannot be opened.
inline std::unique_ptr<platform::DesktopBackend> OpenDesktopBackend() {
  if (WantsWayland()) {
#ifdef QUENVALE_HAVE_WAYLAND
    return platform::wayland::WaylandBackend::Open();
#else
    throw Error("this build has no Wayland backend; QUENVALE_BACKEND=x11 uses X11 (XWayland)");
#endif
  }
#ifdef QUENVALE_HAVE_X11
  return platform::x11::X11Backend::Open();
#else
  throw Error("this build has no X11 backend");
#endif
}

// The window program shows its windows on the desktop the backend acts on:
// Qt's own choice stands when QT_QPA_PLATFORM is set.
inline void ChooseQtPlatform(const platform::DesktopBackend& backend) {
  const char* set = std::getenv("QT_QPA_PLATFORM");
  if (set != nullptr && *set != '\0') return;
  ::setenv("QT_QPA_PLATFORM", backend.desktopName() == "X11" ? "xcb" : "wayland", 1);
}

}  // namespace quenvale::app
