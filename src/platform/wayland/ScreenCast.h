#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/Types.h"

#include <mutex>
#include <optional>
#include <vector>

namespace quenvale::platform {
class StopSignal;
}

namespace quenvale::platform::wayland {

// The frames of one of mutter's screen-cast streams, read through the
// user's PipeWire (shared-memory buffers, BGRx or BGRA). The newest frame is
// kept; a read wants one that mutter recorded after the read began, and asks
// mutter for one when the screen is still (mutter records only what it
// paints). Safe from any thread.
class ScreenCast {
 public:
  // Connects to PipeWire and to the stream's node. Throws Error naming GNOME
  // and PipeWire when it cannot.
  explicit ScreenCast(std::uint32_t node);
  ~ScreenCast();
  ScreenCast(const ScreenCast&) = delete;
  ScreenCast& operator=(const ScreenCast&) = delete;

  // `part` (screen points inside `monitor`, the stream's monitor) from a
  // frame recorded after this call, scaled from the frame's own pixels;
  // nullopt as soon as `stop` is requested. Throws Error, naming the reason,
  // when no such frame comes within `limit`.
  std::optional<Image> read(Rect monitor, Rect part, std::chrono::milliseconds limit, StopSignal* stop = nullptr);

  struct State;  // PipeWire's objects, in ScreenCast.cpp

 private:
  std::unique_ptr<State> s_;
};

class MutterSession;

// GNOME's screen as the frames of the session's monitor streams, each
// stream's PipeWire connection opened with the first read. Safe from any
// thread.
class GnomeScreen {
 public:
  explicit GnomeScreen(MutterSession& session) : session_(session) {}

  // One pixel; off every monitor, or `stop` requested meanwhile:
  // kInvalidColour. Throws Error naming the reason when the screen cannot be
  // read.
  Colour pixel(Point p, StopSignal* stop);
  // A screen rectangle, black off the monitors; nullopt when it is empty, on
  // no monitor or `stop` was requested. Throws like pixel().
  std::optional<Image> grab(Rect screen, StopSignal* stop);

 private:
  struct Monitor {
    Rect rect;
    std::unique_ptr<ScreenCast> cast;
  };
  std::vector<Monitor>& monitors();  // lock held

  MutterSession& session_;
  std::mutex mutex_;
  std::vector<Monitor> monitors_;
  bool opened_ = false;
};

}  // namespace quenvale::platform::wayland
