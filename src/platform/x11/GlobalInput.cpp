#include "platform/x11/GlobalInput.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <array>

#include "platform/x11/Keyboard.h"

namespace quenvale::platform::x11 {
namespace {

// The modifier bit that `sym` belongs to, or 0.
unsigned MaskOf(Display* d, XModifierKeymap* map, KeySym sym) {
  const ::KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return 0;
  for (int index = 0; index < 8; ++index) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[index * map->max_keypermod + k] == code) return 1u << index;
    }
  }
  return 0;
}

}  // namespace

GlobalInput::GlobalInput(const std::string& displayName) {
  thread_ = std::make_unique<EventThread>(displayName, [this](Connection& c, XEvent& e) { onEvent(c, e); });
}

GlobalInput::~GlobalInput() { thread_.reset(); }

void GlobalInput::post(EventThread::Task task, std::chrono::milliseconds delay) {
  thread_->post(std::move(task), delay);
}

void GlobalInput::run(const EventThread::Task& task) {
  try {
    thread_->call([&task](Connection& c) { task(c); });
  } catch (const std::exception&) {
  }
}

void GlobalInput::setHandler(HotKeys::Handler handler) {
  std::lock_guard lock(handlerMutex_);
  hotKeyHandler_ = std::move(handler);
}

GlobalInput::Masks GlobalInput::masks(Connection& c) {
  Masks m;
  XModifierKeymap* map = XGetModifierMapping(c.display());
  if (map == nullptr) return m;
  if (unsigned alt = MaskOf(c.display(), map, XK_Alt_L)) m.alt = alt;
  if (unsigned win = MaskOf(c.display(), map, XK_Super_L)) m.win = win;
  m.numLock = MaskOf(c.display(), map, XK_Num_Lock);
  XFreeModifiermap(map);
  return m;
}

void GlobalInput::ungrab(Connection& c, const Grab& grab) {
  const unsigned locks[] = {0u, LockMask, numLockMask_, LockMask | numLockMask_};
  ErrorTrap trap(c.display());
  for (unsigned extra : locks) XUngrabKey(c.display(), grab.code, grab.modifiers | extra, c.root());
}

bool GlobalInput::registerHotKey(int id, KeyCombo combo) {
  try {
    return thread_->call([this, id, combo](Connection& c) {
      if (auto old = grabs_.find(id); old != grabs_.end()) {
        ungrab(c, old->second);
        grabs_.erase(old);
      }
      const KeySym sym = KeysymOfKey(combo.key);
      const ::KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(c.display(), sym);
      if (code == 0) return false;
      const Masks m = masks(c);
      numLockMask_ = m.numLock;
      Grab grab{code, 0};
      if (combo.modifiers & mod::Alt) grab.modifiers |= m.alt;
      if (combo.modifiers & mod::Control) grab.modifiers |= ControlMask;
      if (combo.modifiers & mod::Shift) grab.modifiers |= ShiftMask;
      if (combo.modifiers & mod::Win) grab.modifiers |= m.win;
      // The key must work whatever the state of Caps Lock and Num Lock.
      const unsigned locks[] = {0u, LockMask, numLockMask_, LockMask | numLockMask_};
      bool taken = false;
      {
        ErrorTrap trap(c.display());
        for (unsigned extra : locks) {
          XGrabKey(c.display(), code, grab.modifiers | extra, c.root(), False, GrabModeAsync, GrabModeAsync);
        }
        taken = trap.failed();  // BadAccess: another client holds the combination
      }
      if (taken) {
        ungrab(c, grab);
        return false;
      }
      grabs_[id] = grab;
      return true;
    });
  } catch (const std::exception&) {
    return false;  // the input thread is gone with the server
  }
}

void GlobalInput::unregisterHotKey(int id) {
  try {
    thread_->call([this, id](Connection& c) {
      if (auto it = grabs_.find(id); it != grabs_.end()) {
        ungrab(c, it->second);
        grabs_.erase(it);
      }
    });
  } catch (const std::exception&) {
  }
}

bool GlobalInput::start(MouseHook::Handler handler) {
  {
    std::lock_guard lock(handlerMutex_);
    mouseHandler_ = std::move(handler);
  }
  try {
    return thread_->call([this](Connection& c) {
      Display* d = c.display();
      if (xiOpcode_ < 0) {
        int event = 0, error = 0;
        if (!XQueryExtension(d, "XInputExtension", &xiOpcode_, &event, &error)) return false;
        int major = 2, minor = 2;
        if (XIQueryVersion(d, &major, &minor) != Success) {
          xiOpcode_ = -1;
          return false;
        }
      }
      buttonCount_ = XGetPointerMapping(d, buttonMap_, static_cast<int>(sizeof buttonMap_));
      unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
      XISetMask(bits, XI_RawButtonPress);
      XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
      ErrorTrap trap(d);
      XISelectEvents(d, c.root(), &mask, 1);
      hooking_ = !trap.failed();
      return hooking_;
    });
  } catch (const std::exception&) {
    return false;
  }
}

void GlobalInput::stop() {
  try {
    thread_->call([this](Connection& c) {
      if (!hooking_) return;
      unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
      XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
      ErrorTrap trap(c.display());
      XISelectEvents(c.display(), c.root(), &mask, 1);
      hooking_ = false;
    });
  } catch (const std::exception&) {
  }
  std::lock_guard lock(handlerMutex_);
  mouseHandler_ = nullptr;
}

void GlobalInput::onEvent(Connection& c, XEvent& event) {
  Display* d = c.display();
  if (event.type == KeyPress) {
    constexpr unsigned kModifierBits = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    const unsigned state = event.xkey.state & kModifierBits & ~numLockMask_;
    for (const auto& [id, grab] : grabs_) {
      if (grab.code == event.xkey.keycode && grab.modifiers == state) {
        HotKeys::Handler handler;
        {
          std::lock_guard lock(handlerMutex_);
          handler = hotKeyHandler_;
        }
        if (handler) handler(id);
        break;
      }
    }
    return;
  }
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.type != GenericEvent || event.xcookie.extension != xiOpcode_ || !hooking_) return;
  if (!XGetEventData(d, &event.xcookie)) return;
  int button = 0;
  if (event.xcookie.evtype == XI_RawButtonPress) {
    const auto* raw = static_cast<XIRawEvent*>(event.xcookie.data);
    button = raw->detail;
    // Raw events carry the physical button; the pointer mapping makes it logical.
    if (button >= 1 && button <= buttonCount_) button = buttonMap_[button - 1];
  }
  XFreeEventData(d, &event.xcookie);
  if (button != Button1 && button != Button3) return;  // middle button and wheel are not reported
  MouseHook::Handler handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = mouseHandler_;
  }
  if (!handler) return;
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  XQueryPointer(d, c.root(), &root, &child, &x, &y, &wx, &wy, &mask);
  handler(button == Button1 ? MouseButton::Left : MouseButton::Right, Point{x, y});
}

}  // namespace quenvale::platform::x11
