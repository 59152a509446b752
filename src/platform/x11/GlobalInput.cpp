/*
 * Provides global hot keys by grabbing key combinations on the root window, through an EventThread
 * with its own connection. Registration and removal run on that thread through call(), so grabs_
 * and numLockMask_ are only touched there. Each combination is grabbed in four forms, so it fires
 * whatever the state of Caps Lock and Num Lock. onEvent matches key presses against the grabs with
 * the lock bits masked out. If the thread is gone with the server, each public call returns false
 * or does nothing.
 */
#include "platform/x11/GlobalInput.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>

#include "platform/x11/Keyboard.h"

namespace quenvale::platform::x11 {
namespace {

// The modifier bit that `sym` belongs to, or 0.
unsigned MaskOf(Display* d, XModifierKeymap* map, KeySym sym) {
  // The code is 0 when no key of the current map gives the symbol.
  const ::KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return 0;
  // The map has eight modifier rows of max_keypermod codes each, and row i is bit 1 << i. For
  // example, a code found in row 3 gives 8, which is Mod1Mask.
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

// Joins the input thread while grabs_ and the handler still exist.
GlobalInput::~GlobalInput() { thread_.reset(); }

void GlobalInput::post(EventThread::Task task, std::chrono::milliseconds delay) {
  thread_->post(std::move(task), delay);
}

void GlobalInput::run(const EventThread::Task& task) {
  try {
    // Capturing by reference is enough, because call() waits until the task has run or been
    // dropped.
    thread_->call([&task](Connection& c) { task(c); });
  } catch (const std::exception&) {
  }
}

void GlobalInput::setHandler(HotKeys::Handler handler) {
  std::lock_guard lock(handlerMutex_);
  hotKeyHandler_ = std::move(handler);
}

// If Alt or Super has no modifier bit, the defaults Mod1 and Mod4 are kept. Num Lock gets 0 when
// it is not mapped.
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
  // Errors from combinations that were never grabbed are absorbed here.
  ErrorTrap trap(c.display());
  for (unsigned extra : locks) XUngrabKey(c.display(), grab.code, grab.modifiers | extra, c.root());
}

bool GlobalInput::registerHotKey(int id, KeyCombo combo) {
  try {
    return thread_->call([this, id, combo](Connection& c) {
      // Registering an id again first releases its old grab.
      if (auto old = grabs_.find(id); old != grabs_.end()) {
        ungrab(c, old->second);
        grabs_.erase(old);
      }
      const KeySym sym = KeysymOfKey(combo.key);
      const ::KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(c.display(), sym);
      if (code == 0) return false;
      const Masks m = masks(c);
      // This one mask serves every grab, the ungrab in ungrab() and the state filter in onEvent.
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
        // Removes whatever forms of the combination did succeed before the failure.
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

void GlobalInput::onEvent(Connection& /*c*/, XEvent& event) {
  if (event.type == KeyPress) {
    constexpr unsigned kModifierBits = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    // kModifierBits leaves out LockMask and the button bits, and the Num Lock bit is cleared too.
    // For example, Ctrl+Alt pressed with Num Lock on gives Control|Mod1|Mod2, which becomes
    // Control|Mod1 and matches that grab.
    const unsigned state = event.xkey.state & kModifierBits & ~numLockMask_;
    for (const auto& [id, grab] : grabs_) {
      if (grab.code == event.xkey.keycode && grab.modifiers == state) {
        HotKeys::Handler handler;
        {
          std::lock_guard lock(handlerMutex_);
          // The handler is copied under the lock and called outside it, so setHandler on another
          // thread never waits on a running handler. The handler runs on the input thread.
          handler = hotKeyHandler_;
        }
        if (handler) handler(id);
        // Only one handler call happens per press.
        break;
      }
    }
    return;
  }
  if (event.type == MappingNotify) {
    // Updates Xlib's keycode tables, which later XKeysymToKeycode lookups in registerHotKey rely
    // on.
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
}

}  // namespace quenvale::platform::x11
