#pragma once

#include <string>
#include <vector>

#include "platform/Services.h"

namespace quenvale::platform::x11 {

// Starts a program with an argument vector (never a shell) and does not wait
// for it; false when it cannot be started.
bool SpawnDetached(const std::vector<std::string>& argv);

// Opens files and addresses with xdg-open.
class XdgShell : public Shell {
 public:
  bool open(const std::string& target) override;
};

// Power actions through systemd-logind.
class LogindPower : public Power {
 public:
  bool perform(PowerAction action) override;
};

}  // namespace quenvale::platform::x11
