#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/StopSignal.h"
#include "platform/wayland/Connection.h"
#include "platform/wayland/WaylandBackend.h"

namespace quenvale::platform::wayland {

// "Not given" for a position or size of the automation library.
inline constexpr int kDefault = -2147483647;

// The backend for wlroots compositors (and any other offering no more).
std::unique_ptr<WaylandBackend> OpenWlroots(std::unique_ptr<Connection> c, const WaylandOptions& options);
// The backend for GNOME: its remote-desktop service for keys and pointer.
std::unique_ptr<WaylandBackend> OpenGnome(std::unique_ptr<Connection> c, const WaylandOptions& options);

bool IsGnome(const Connection& c);
// The desktop as messages name it.
std::string DesktopNameOf(const Connection& c, bool sway);
// A button name of the automation library as a linux/input-event-codes.h code.
std::optional<std::uint32_t> ButtonOf(std::string_view name);
// A wheel direction of the automation library: -1 up, 1 down, 0 not one.
int WheelSign(std::string_view direction);
// Asks `found` every 15 ms until it is true (1), `timeoutMs` has passed or
// `stop` (may be null) is requested (0): a WinWait.
int WaitUntil(StopSignal* stop, int timeoutMs, const std::function<bool()>& found);

}  // namespace quenvale::platform::wayland
