#include "platform/x11/System.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace quenvale::platform::x11 {

bool SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: the opened program outlives us and ignores our terminal's signals.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return false;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

bool XdgShell::open(const std::string& target) { return SpawnDetached({"xdg-open", target}); }

bool LogindPower::perform(PowerAction action) {
  switch (action) {
    case PowerAction::ShutDown: return SpawnDetached({"systemctl", "poweroff"});
    case PowerAction::Restart: return SpawnDetached({"systemctl", "reboot"});
    case PowerAction::Sleep: return SpawnDetached({"systemctl", "suspend"});
    case PowerAction::LogOff: {
      const char* session = std::getenv("XDG_SESSION_ID");
      if (session == nullptr || *session == '\0') return false;
      return SpawnDetached({"loginctl", "terminate-session", session});
    }
  }
  return false;
}

}  // namespace quenvale::platform::x11
