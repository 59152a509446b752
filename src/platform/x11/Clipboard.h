#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/x11/EventThread.h"

namespace quenvale::platform::x11 {

// Owns the CLIPBOARD selection on a connection and thread of its own and
// hands its text to every client that asks, for as long as the program runs.
class Clipboard {
 public:
  explicit Clipboard(const std::string& displayName);
  ~Clipboard();
  // Takes the clipboard with `text`; an empty text leaves the clipboard empty.
  bool put(std::string_view text);

 private:
  void onEvent(Connection& c, XEvent& event);
  void answer(Connection& c, const XSelectionRequestEvent& request);
  Time serverTime(Connection& c);

  // Touched on the clipboard thread only.
  Window window_ = 0;
  std::string text_;
  bool owned_ = false;
  Time ownedSince_ = CurrentTime;
  std::unique_ptr<EventThread> thread_;
};

}  // namespace quenvale::platform::x11
