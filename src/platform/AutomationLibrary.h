#pragma once

#include <string_view>

#include "model/SystemText.h"

namespace quenvale::platform {

class StopSignal;

// The automation library the runner acts through. Titles match a window whose
// title starts with the given text (case-sensitive, first in Z order);
// `text` (the window-text filter) is accepted and ignored. Controls are named
// by class and 1-based instance ("Edit2"); an empty control is the window
// itself. Results follow the library's custom: 1 for success, 0 for failure.
// Keys and the clipboard's text are SystemText: one holding a NUL fails the
// call before anything is typed or put. (Titles and controls are compared
// whole, in memory: a NUL in them only finds a window whose title holds it.)
class AutomationLibrary {
 public:
  virtual ~AutomationLibrary() = default;

  virtual int AU3_MouseClick(std::string_view button, int x, int y, int clicks, int speed) = 0;
  // Turns the wheel `clicks` notches at the pointer.
  virtual int AU3_MouseWheel(std::string_view direction, int clicks) = 0;
  virtual int AU3_Send(const SystemText& keys, int mode) = 0;
  virtual int AU3_ControlClick(std::string_view title, std::string_view text, std::string_view control,
                               std::string_view button, int clicks, int x, int y) = 0;
  virtual int AU3_ControlSend(std::string_view title, std::string_view text, std::string_view control,
                              const SystemText& keys, int mode) = 0;
  virtual int AU3_WinActivate(std::string_view title, std::string_view text) = 0;
  virtual int AU3_WinClose(std::string_view title, std::string_view text) = 0;
  // Polls until the window exists (1) or `timeoutMs` has passed (0).
  virtual int AU3_WinWait(std::string_view title, std::string_view text, int timeoutMs) = 0;
  virtual int AU3_WinMove(std::string_view title, std::string_view text, int x, int y, int width, int height) = 0;
  // flags: 0 hide, 1/4/5/9 show, 2/6 minimise, 3 maximise.
  virtual int AU3_WinSetState(std::string_view title, std::string_view text, int flags) = 0;
  virtual int AU3_ClipPut(const SystemText& text) = 0;
  // flags: 0 log off, 1 shut down, 2 restart, 64 sleep.
  virtual int AU3_Shutdown(int flags) = 0;

  // While set, the long calls (window waits, typing) of the calling thread end
  // early once it is requested. Each thread has its own; nullptr clears it.
  virtual void setInterrupt(StopSignal* stop) = 0;
  // Releases every key and button this library holds pressed.
  virtual void releaseAll() = 0;
};

}  // namespace quenvale::platform
