#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/x11/EventThread.h"
#include "platform/x11/X11Backend.h"

namespace quenvale::platform::x11 {

// The atoms of the selection protocol.
struct SelectionAtoms {
  Atom clipboard, targets, timestamp, utf8String, textPlainUtf8, text, multiple, atomPair, manager, saveTargets, stamp;
};

// Owns the CLIPBOARD selection on a connection and thread of its own and
// hands its text to every client that asks, for as long as the program runs;
// at the end the clipboard manager (ICCCM SAVE_TARGETS) gets a copy, when one
// runs.
class Clipboard {
 public:
  explicit Clipboard(const std::string& displayName);
  ~Clipboard();
  // Takes the clipboard with `text`; an empty text leaves the clipboard empty.
  bool put(std::string_view text);
  // Makes the text still held outlive the program: the clipboard manager
  // gets it; when none takes it and `inBackground` is set, a background
  // process (forked, so call it when no other thread is busy with X) keeps
  // serving it until another program takes the clipboard.
  ClipboardKept keepAfterExit(bool inBackground);

 private:
  void onEvent(Connection& c, XEvent& event);
  bool handToManager(Connection& c);
  bool serveInBackground(Connection& c);

  std::string displayName_;
  // Touched on the clipboard thread only.
  Window window_ = 0;
  SelectionAtoms atoms_{};
  std::string text_;
  bool owned_ = false;
  Time ownedSince_ = CurrentTime;
  std::unique_ptr<EventThread> thread_;
};

}  // namespace quenvale::platform::x11
