#pragma once

// The desktop both programs act on, chosen at start-up: a Wayland
// compositor when WAYLAND_DISPLAY is set (QUENVALE_BACKEND=x11 keeps X11,
// =wayland forces Wayland), X11 otherwise. The window's Qt platform follows
// this choice (WindowPlatform.h).

#include <cstdlib>
#include <functional>
#include <string_view>

namespace quenvale::app {

enum class DesktopKind { X11, Wayland };

// `environment` reads a variable (null when unset).
inline DesktopKind ChooseDesktop(const std::function<const char*(const char*)>& environment) {
  const char* choice = environment("QUENVALE_BACKEND");
  const std::string_view chosen = choice != nullptr ? choice : "";
  if (chosen == "x11") return DesktopKind::X11;
  if (chosen == "wayland") return DesktopKind::Wayland;
  const char* wayland = environment("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0' ? DesktopKind::Wayland : DesktopKind::X11;
}

inline const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

}  // namespace quenvale::app
