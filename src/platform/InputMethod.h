#pragma once

#include <functional>
#include <memory>

namespace quenvale::platform {

class StopSignal;

// The input methods of the desktop (IBus, fcitx5) as typing sees them. Keys
// typed through a method that composes (Vietnamese Telex and VNI: "dd" makes
// "đ") are rewritten on their way to the program, so a typing run has such a
// method take keys as they are for its length, and puts it back afterwards.
class InputMethods {
 public:
  virtual ~InputMethods() = default;
  // Types a key of no effect behind every key typed so far and gives its X
  // key code (0: none was typed).
  using Fence = std::function<unsigned()>;
  // Switches every running method that would compose keys to direct input
  // and confirms it before returning. False when nothing needed switching.
  // Throws Error, having put back what it changed, when a method that
  // composes cannot be switched. `fence`, when given, is typed before a
  // method is switched, and the method is switched only once it has been
  // handed the fence: keys the user typed just before still go to it as it
  // was, however long the program takes over them.
  virtual bool direct(const Fence& fence) = 0;
  // Puts back, as they were (engine, on or off), the methods that direct()
  // switched; nothing when none was. Safe to call again and from any thread.
  virtual void restore() noexcept = 0;
  // While switched: waits until every switched method has passed on the
  // keys typed so far, `lastKey` (the X key code) being the last let go,
  // so that a key taken back or a method switched back cannot change them.
  // Bounded; false when `stop` ended the wait.
  virtual bool drain(unsigned lastKey, StopSignal* stop) = 0;
  // While switched: true when a switched method serves the focused program
  // through XIM inside its own process (fcitx5 does), where drain() sees no
  // key pass; the caller then watches the program's XIM traffic itself.
  virtual bool servesThroughXim() = 0;
};

// No input method to mind (tests, dry runs).
class NoInputMethods : public InputMethods {
 public:
  bool direct(const Fence&) override { return false; }
  void restore() noexcept override {}
  bool drain(unsigned, StopSignal*) override { return true; }
  bool servesThroughXim() override { return false; }
};

// direct() for the length of a scope; restore() however the scope ends.
class DirectInput {
 public:
  explicit DirectInput(InputMethods& methods, const InputMethods::Fence& fence = {})
      : methods_(methods), switched_(methods.direct(fence)) {}
  ~DirectInput() {
    if (switched_) methods_.restore();
  }
  DirectInput(const DirectInput&) = delete;
  DirectInput& operator=(const DirectInput&) = delete;
  bool switched() const noexcept { return switched_; }

 private:
  InputMethods& methods_;
  bool switched_;
};

}  // namespace quenvale::platform
