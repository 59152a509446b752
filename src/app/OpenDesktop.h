#pragma once

// Opens the backend of the desktop ChooseDesktop picks, in both programs.

#include <cstdlib>
#include <memory>

#include "app/DesktopChoice.h"
#include "model/Error.h"
#include "platform/DesktopBackend.h"
#ifdef QUENVALE_HAVE_X11
#include "platform/x11/X11Backend.h"
#endif
#ifdef QUENVALE_HAVE_WAYLAND
#include "platform/wayland/WaylandBackend.h"
#endif

namespace quenvale::app {

// Throws Error when the desktop cannot be opened.
inline std::unique_ptr<platform::DesktopBackend> OpenDesktopBackend(DesktopKind kind) {
  if (kind == DesktopKind::Wayland) {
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

}  // namespace quenvale::app
