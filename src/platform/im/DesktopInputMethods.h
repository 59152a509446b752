#pragma once

#include <memory>
#include <string>

#include "platform/InputMethod.h"

namespace quenvale::platform::im {

// IBus and fcitx5 as the user runs them, reached through their own D-Bus
// interfaces: IBus on its own bus (IBUS_ADDRESS, or the address file it
// keeps for the display), fcitx5 on the session bus. A method that is not
// running costs a file lookup and, while a session bus runs, one short call.
//
// Direct input: IBus gets the engine "xkb:us::eng" (no keyboard layout is
// changed: that is its panel's doing, not the engine's); fcitx5 has the
// focused input context deactivated (its group's first method, a keyboard
// layout). Engines named "xkb:..." and fcitx5 "keyboard-..." methods are
// taken as direct input already and left alone.
//
// `display` is the X display the keys go to (empty: $DISPLAY); IBus, like
// its own clients, prefers $WAYLAND_DISPLAY when that is set.
std::unique_ptr<InputMethods> OpenDesktopInputMethods(const std::string& display);

// The file where IBus keeps its address for `display`, as IBus computes it.
std::string IBusAddressFile(const std::string& display);

}  // namespace quenvale::platform::im
