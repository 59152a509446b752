#pragma once

#include "platform/LocalServices.h"

namespace quenvale::platform::x11 {

using platform::LogindPower;

}  // namespace quenvale::platform::x11
