#pragma once

#include "platform/AutomationLibrary.h"
#include "platform/InputMethod.h"
#include "platform/Services.h"
#include "platform/ThreadInterrupts.h"
#include "platform/x11/Clipboard.h"
#include "platform/x11/Keyboard.h"
#include "platform/x11/XConnection.h"
#include "platform/x11/XimWatch.h"

namespace quenvale::platform::x11 {

// The automation library on X11: XTest for the mouse and the keys, EWMH for
// the windows.
class Automation : public AutomationLibrary {
 public:
  Automation(ConnectionPool& pool, HeldInput& held, SpareKeys& spares, Clipboard& clipboard, Power& power,
             InputMethods& inputMethods);

  int AU3_MouseClick(std::string_view button, int x, int y, int clicks, int speed) override;
  int AU3_MouseWheel(std::string_view direction, int clicks) override;
  int AU3_Send(const SystemText& keys, int mode) override;
  int AU3_ControlClick(std::string_view title, std::string_view text, std::string_view control,
                       std::string_view button, int clicks, int x, int y) override;
  int AU3_ControlSend(std::string_view title, std::string_view text, std::string_view control, const SystemText& keys,
                      int mode) override;
  int AU3_WinActivate(std::string_view title, std::string_view text) override;
  int AU3_WinClose(std::string_view title, std::string_view text) override;
  int AU3_WinWait(std::string_view title, std::string_view text, int timeoutMs) override;
  int AU3_WinMove(std::string_view title, std::string_view text, int x, int y, int width, int height) override;
  int AU3_WinSetState(std::string_view title, std::string_view text, int flags) override;
  int AU3_ClipPut(const SystemText& text) override;
  int AU3_Shutdown(int flags) override;

  void setInterrupt(StopSignal* stop) override { interrupts_.set(stop); }
  void releaseAll() override;

  // The value that leaves a coordinate at its default (the pointer's, or the control's centre).
  static constexpr int kDefault = -2147483647;

 private:
  bool typeKeys(Connection& c, std::string_view keys, int mode);
  void moveTo(Connection& c, Point p);
  void click(Connection& c, unsigned button, int clicks);

  ConnectionPool& pool_;
  HeldInput& held_;
  SpareKeys& spares_;
  Clipboard& clipboard_;
  Power& power_;
  InputMethods& inputMethods_;
  XimWatch ximWatch_;  // used under the action lock, by one Send at a time
  ThreadInterrupts interrupts_;
};

}  // namespace quenvale::platform::x11
