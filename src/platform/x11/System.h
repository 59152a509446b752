#pragma once

#include "platform/Services.h"

namespace quenvale::platform::x11 {

// Power actions through systemd-logind.
class LogindPower : public Power {
 public:
  bool perform(PowerAction action) override;
};

}  // namespace quenvale::platform::x11
