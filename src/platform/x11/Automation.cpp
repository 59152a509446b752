#include "platform/x11/Automation.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/SendKeys.h"
#include "model/Text.h"
#include "platform/StopSignal.h"
#include "platform/x11/WindowOps.h"

namespace quenvale::platform::x11 {
namespace {

using std::chrono::milliseconds;

std::optional<unsigned> ButtonOf(std::string_view name) {
  if (name.empty() || EqualsIgnoreAsciiCase(name, "left") || EqualsIgnoreAsciiCase(name, "main") || EqualsIgnoreAsciiCase(name, "primary")) {
    return Button1;
  }
  if (EqualsIgnoreAsciiCase(name, "right") || EqualsIgnoreAsciiCase(name, "menu") || EqualsIgnoreAsciiCase(name, "secondary")) return Button3;
  if (EqualsIgnoreAsciiCase(name, "middle")) return Button2;
  return std::nullopt;
}

// Waits until the pointer's window at `p` is `target` or inside it: the
// window manager raises an activated window asynchronously.
bool Reaches(Connection& c, Point p, Window target) {
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(500);
  for (;;) {
    if (IsDescendantOrSelf(c, DeepestAt(c, p), target)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
}

// The window and the control that a control call names, and the focus on it.
struct Target {
  Window top = 0;
  Window control = 0;
  Rect rect;
};

std::optional<Target> FindTarget(Connection& c, std::string_view title, std::string_view control) {
  Target t;
  t.top = FindTopLevel(c, title, true);
  if (t.top == 0) return std::nullopt;
  t.control = FindControl(c, t.top, control);
  if (t.control == 0) return std::nullopt;
  auto rect = ClientRect(c, t.control);
  if (!rect) return std::nullopt;
  t.rect = *rect;
  return t;
}

// Activates the window and, for keys, gives the control the focus (a click
// focuses it the program's own way).
void Focus(Connection& c, const Target& t, StopSignal* stop, bool focusControl) {
  if (ActiveWindow(c) != t.top) Activate(c, t.top, stop);
  if (focusControl && t.control != t.top) {
    ErrorTrap trap(c.display());
    XSetInputFocus(c.display(), t.control, RevertToParent, CurrentTime);
  }
}

}  // namespace

Automation::Automation(ConnectionPool& pool, HeldInput& held, SpareKeys& spares, Clipboard& clipboard, Power& power,
                       InputMethods& inputMethods)
    : pool_(pool),
      held_(held),
      spares_(spares),
      clipboard_(clipboard),
      power_(power),
      inputMethods_(inputMethods),
      ximWatch_(pool.displayName()) {}

// The wire carries 16-bit coordinates: a point off the screen would wrap
// round onto it, so it is held to the screen's edge first.
void Automation::moveTo(Connection& c, Point p) {
  p = c.clampToScreen(p);
  XTestFakeMotionEvent(c.display(), -1, p.x, p.y, CurrentTime);
}

void Automation::click(Connection& c, unsigned button, int clicks) {
  Display* d = c.display();
  StopSignal* stop = interrupts_.current();
  // A window manager that grabs the button holds the pointer until it has
  // replayed the press; a press sent before that is lost. Go on once the
  // server shows the button up again.
  const unsigned mask = button >= Button1 && button <= Button5 ? Button1Mask << (button - Button1) : 0u;
  const bool pace = clicks > 0 && mask != 0 && c.hasWindowManager();
  for (int i = 0; i < clicks; ++i) {
    if (stop != nullptr && stop->requested()) break;
    held_.pressButton(d, button);
    held_.releaseButton(d, button);
    if (!pace) continue;
    // Long enough for a window manager still busy with a keyboard-map
    // change (its key grabs made again): going on earlier moves the pointer
    // under a press not yet replayed, and the click lands elsewhere.
    const auto deadline = std::chrono::steady_clock::now() + milliseconds(2000);
    for (;;) {
      Window root = 0, child = 0;
      int rx = 0, ry = 0, wx = 0, wy = 0;
      unsigned state = 0;
      XQueryPointer(d, c.root(), &root, &child, &rx, &ry, &wx, &wy, &state);
      if (!(state & mask) || std::chrono::steady_clock::now() >= deadline) break;
      if (stop != nullptr && stop->requested()) break;
      // Leave the server and the window manager the processor between
      // queries: the replay waited for is theirs to make.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  XSync(d, False);
}

int Automation::AU3_MouseClick(std::string_view button, int x, int y, int clicks, int /*speed*/) {
  const auto b = ButtonOf(button);
  if (!b) return 0;
  Connection& c = pool_.current();
  if (x != kDefault || y != kDefault) {
    Point p{x, y};
    if (x == kDefault || y == kDefault) {
      const Point at = PointerPosition(c);
      if (x == kDefault) p.x = at.x;
      if (y == kDefault) p.y = at.y;
    }
    moveTo(c, p);
  }
  click(c, *b, clicks);
  return 1;
}

int Automation::AU3_MouseWheel(std::string_view direction, int clicks) {
  unsigned button = 0;
  if (EqualsIgnoreAsciiCase(direction, "up")) button = Button4;
  if (EqualsIgnoreAsciiCase(direction, "down")) button = Button5;
  if (button == 0) return 0;
  click(pool_.current(), button, clicks);
  return 1;
}

bool Automation::typeKeys(Connection& c, std::string_view keys, int mode) {
  StopSignal* stop = interrupts_.current();
  const auto strokes = mode == 0 ? ParseSendKeys(keys, stop) : ParseRawKeys(keys, stop);
  if (stop != nullptr && stop->requested()) return false;
  Typist typist(c, held_, spares_);
  // An input method would compose the keys ("dd" into "đ"): direct input
  // for the line, and back only once the program has read the last key.
  // Keys the user typed just before still go to the method as it was (a
  // program just started, GTK 4's, can be a while at its first ones).
  DirectInput direct(inputMethods_, [&typist] { return typist.fence(); });
  if (direct.switched()) typist.passesThrough(&inputMethods_);
  // A method that serves the program through XIM in its own process shows
  // the keys passing only in what it sends the program.
  struct EndWatch {
    XimWatch* watch = nullptr;
    ~EndWatch() {
      if (watch != nullptr) watch->stop();
    }
  } xim;
  if (direct.switched() && inputMethods_.servesThroughXim()) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(c.display(), &focus, &revert);
    if (focus != None && focus != PointerRoot && ximWatch_.start(focus)) {
      xim.watch = &ximWatch_;
      typist.watchesXim(&ximWatch_);
    }
  }
  return typist.type(strokes, stop);
}

int Automation::AU3_Send(const SystemText& keys, int mode) {
  return typeKeys(pool_.current(), keys, mode) ? 1 : 0;
}

int Automation::AU3_ControlClick(std::string_view title, std::string_view /*text*/, std::string_view control,
                                 std::string_view button, int clicks, int x, int y) {
  const auto b = ButtonOf(button);
  if (!b) return 0;
  Connection& c = pool_.current();
  const auto target = FindTarget(c, title, control);
  if (!target) return 0;
  const Point point{AddClamped(target->rect.left, x == kDefault ? target->rect.width() / 2 : x),
                    AddClamped(target->rect.top, y == kDefault ? target->rect.height() / 2 : y)};
  Focus(c, *target, interrupts_.current(), false);
  const Point back = PointerPosition(c);
  const Point at = c.clampToScreen(point);
  moveTo(c, at);
  // Many programs ignore sent events: the click must really happen, on the control itself.
  const bool reached = Reaches(c, at, target->control);
  if (reached) click(c, *b, clicks);
  moveTo(c, back);
  XSync(c.display(), False);
  return reached ? 1 : 0;
}

int Automation::AU3_ControlSend(std::string_view title, std::string_view /*text*/, std::string_view control,
                                const SystemText& keys, int mode) {
  Connection& c = pool_.current();
  const auto target = FindTarget(c, title, control);
  if (!target) return 0;
  Focus(c, *target, interrupts_.current(), true);
  // Keys go to the window under the pointer when it lies inside the focus window.
  const Point back = PointerPosition(c);
  const Point centre = c.clampToScreen(
      {target->rect.left + target->rect.width() / 2, target->rect.top + target->rect.height() / 2});
  moveTo(c, centre);
  if (!Reaches(c, centre, target->control)) {
    moveTo(c, back);
    XSync(c.display(), False);
    return 0;
  }
  bool finished = false;
  try {
    finished = typeKeys(c, keys, mode);
  } catch (...) {
    moveTo(c, back);
    XSync(c.display(), False);
    throw;
  }
  moveTo(c, back);
  XSync(c.display(), False);
  return finished ? 1 : 0;
}

int Automation::AU3_WinActivate(std::string_view title, std::string_view /*text*/) {
  Connection& c = pool_.current();
  const Window w = FindTopLevel(c, title, true);
  return w != 0 && Activate(c, w, interrupts_.current()) ? 1 : 0;
}

int Automation::AU3_WinClose(std::string_view title, std::string_view /*text*/) {
  Connection& c = pool_.current();
  const Window w = FindTopLevel(c, title, true);
  return w != 0 && Close(c, w) ? 1 : 0;
}

int Automation::AU3_WinWait(std::string_view title, std::string_view /*text*/, int timeoutMs) {
  Connection& c = pool_.current();
  StopSignal* stop = interrupts_.current();
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (FindTopLevel(c, title, true) != 0) return 1;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return 0;
    const auto step = std::min<std::chrono::steady_clock::duration>(milliseconds(15), deadline - now);
    if (stop != nullptr) {
      if (!stop->waitFor(std::chrono::duration_cast<milliseconds>(step) + milliseconds(1))) return 0;
    } else {
      std::this_thread::sleep_for(step);
    }
  }
}

int Automation::AU3_WinMove(std::string_view title, std::string_view /*text*/, int x, int y, int width, int height) {
  Connection& c = pool_.current();
  const Window w = FindTopLevel(c, title, true);
  return w != 0 && MoveResize(c, w, x, y, width, height) ? 1 : 0;
}

int Automation::AU3_WinSetState(std::string_view title, std::string_view /*text*/, int flags) {
  Connection& c = pool_.current();
  const Window w = FindTopLevel(c, title, true);
  if (w == 0) return 0;
  switch (flags) {
    case 0: return Hide(c, w) ? 1 : 0;
    case 1:
    case 9:
      SetMaximised(c, w, false);
      return Show(c, w, true) ? 1 : 0;
    case 3: return Show(c, w, true) && SetMaximised(c, w, true) ? 1 : 0;
    case 5: return Show(c, w, true) ? 1 : 0;
    case 4:
    case 8: return Show(c, w, false) ? 1 : 0;
    case 2:
    case 6:
    case 7: return Minimise(c, w) ? 1 : 0;
    default: return 0;
  }
}

int Automation::AU3_ClipPut(const SystemText& text) {
  try {
    return clipboard_.put(text) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

int Automation::AU3_Shutdown(int flags) {
  return ShutdownByFlags(power_, flags);
}

void Automation::releaseAll() {
  held_.releaseAll(pool_.current().display());
  inputMethods_.restore();
}

}  // namespace quenvale::platform::x11
