#include "app/WindowPlatform.h"

namespace quenvale::app {
namespace {

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

WindowPlatform ChooseWindowPlatform(const CommandLine& line,
                                    const std::function<const char*(const char*)>& environment) {
  WindowPlatform chosen;
  // The user's choice stands, made either way Qt takes it.
  const char* asked = environment("QT_QPA_PLATFORM");
  const bool userChose = !line.platform.empty() || IsSet(asked);
  if (!userChose) chosen.qtArguments = {"-platform", "xcb"};
  const std::string platform = !line.platform.empty() ? line.platform : IsSet(asked) ? asked : "xcb";
  if (platform == "xcb" && IsSet(environment("WAYLAND_DISPLAY"))) {
    chosen.notice =
        "quenvale: the window runs through XWayland, on the X display the automation drives "
        "(QT_QPA_PLATFORM chooses otherwise)";
  }
  return chosen;
}

}  // namespace quenvale::app
