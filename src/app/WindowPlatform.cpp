/*
 * Decides whether Qt receives a -platform argument matching the chosen desktop, and whether to
 * warn that the window runs through XWayland.
 */
#include "app/WindowPlatform.h"

namespace quenvale::app {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

WindowPlatform ChooseWindowPlatform(const CommandLine& line,
                                    const std::function<const char*(const char*)>& environment,
                                    DesktopKind desktop) {
  WindowPlatform chosen;
  // The user's choice stands, made either way Qt takes it.
  const char* asked = environment("QT_QPA_PLATFORM");
  // A -platform option or a non-empty QT_QPA_PLATFORM counts as a choice; then nothing is added.
  const bool userChose = !line.platform.empty() || IsSet(asked);
  const std::string ours = desktop == DesktopKind::Wayland ? "wayland" : "xcb";
  if (!userChose) chosen.qtArguments = {"-platform", ours};
  // The command line wins over the environment, which wins over the desktop's platform; for
  // example, QT_QPA_PLATFORM=xcb on a Wayland desktop gives "xcb".
  const std::string platform = !line.platform.empty() ? line.platform : IsSet(asked) ? asked : ours;
  // The notice is given only when WAYLAND_DISPLAY is set and non-empty.
  if (platform == "xcb" && IsSet(environment("WAYLAND_DISPLAY"))) {
    chosen.notice = desktop == DesktopKind::X11
                        ? "quenvale: the window runs through XWayland, on the X display the automation drives "
                          "(QT_QPA_PLATFORM chooses otherwise)"
                        : "quenvale: the window runs through XWayland while the automation drives the Wayland "
                          "desktop (QUENVALE_BACKEND=x11 makes both X11)";
  }
  return chosen;
}

}  // namespace quenvale::app
