/*
 * Carries out power actions by starting systemctl or loginctl detached; each action succeeds only
 * when StartDetached returns 0, and logging off ends only the session named by XDG_SESSION_ID.
 */
#include "platform/x11/System.h"

#include <cstdlib>

#include "platform/LocalServices.h"

namespace quenvale::platform::x11 {

bool LogindPower::perform(PowerAction action) {
  switch (action) {
    case PowerAction::ShutDown: return StartDetached({"systemctl", "poweroff"}) == 0;
    case PowerAction::Restart: return StartDetached({"systemctl", "reboot"}) == 0;
    case PowerAction::Sleep: return StartDetached({"systemctl", "suspend"}) == 0;
    case PowerAction::LogOff: {
      const char* session = std::getenv("XDG_SESSION_ID");
      // Without a session id there is no session to terminate, so log-off fails.
      if (session == nullptr || *session == '\0') return false;
      return StartDetached({"loginctl", "terminate-session", session}) == 0;
    }
  }
  return false;
}

}  // namespace quenvale::platform::x11
