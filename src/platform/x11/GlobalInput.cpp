#include "platform/x11/GlobalInput.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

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

void GlobalInput::ungrab(Connection& c, int id) {
  const auto it = grabs_.find(id);
  if (it == grabs_.end()) return;
  const Grab grab = std::move(it->second);
  grabs_.erase(it);
  // A state another hot key grabbed on the same key stays grabbed for it.
  std::set<unsigned> shared;
  for (const auto& [other, g] : grabs_) {
    if (g.code == grab.code) shared.insert(g.combos.begin(), g.combos.end());
  }
  ErrorTrap trap(c.display());
  for (unsigned state : grab.combos) {
    if (!shared.count(state)) XUngrabKey(c.display(), grab.code, state, c.root());
  }
}

bool GlobalInput::registerHotKey(int id, KeyCombo combo) { return grabKey(id, combo, false); }

bool GlobalInput::registerHotKeyAnyModifiers(int id, KeyCombo combo) { return grabKey(id, combo, true); }

bool GlobalInput::grabKey(int id, KeyCombo combo, bool anyOthers) {
  try {
    return thread_->call([this, id, combo, anyOthers](Connection& c) {
      ungrab(c, id);
      const KeySym sym = KeysymOfKey(combo.key);
      const ::KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(c.display(), sym);
      if (code == 0) return false;
      const Masks m = masks(c);
      numLockMask_ = m.numLock;
      Grab grab{code, 0, anyOthers, {}};
      if (combo.modifiers & mod::Alt) grab.modifiers |= m.alt;
      if (combo.modifiers & mod::Control) grab.modifiers |= ControlMask;
      if (combo.modifiers & mod::Shift) grab.modifiers |= ShiftMask;
      if (combo.modifiers & mod::Win) grab.modifiers |= m.win;
      // The key must work whatever the state of Caps Lock and Num Lock; the
      // stop key whatever else is held too.
      const unsigned locks = LockMask | numLockMask_;
      const unsigned free = (anyOthers ? 0xFFu : locks) & ~grab.modifiers;
      std::vector<unsigned long> serials;
      std::vector<unsigned long> failed;
      {
        ErrorTrap trap(c.display());
        for (unsigned extra = free;; extra = (extra - 1) & free) {
          serials.push_back(NextRequest(c.display()));
          grab.combos.push_back(grab.modifiers | extra);
          XGrabKey(c.display(), code, grab.modifiers | extra, c.root(), False, GrabModeAsync, GrabModeAsync);
          if (extra == 0) break;
        }
        trap.failed();
        failed = trap.failedSerials();
      }
      // BadAccess: another client holds the state. Only the key with its own
      // modifiers (and any lock) must be had; other states are a bonus.
      bool taken = false;
      std::vector<unsigned> held;
      for (std::size_t i = 0; i < serials.size(); ++i) {
        const bool lost = std::find(failed.begin(), failed.end(), serials[i]) != failed.end();
        if (!lost) {
          held.push_back(grab.combos[i]);
        } else if (((grab.combos[i] & ~grab.modifiers) & ~locks) == 0) {
          taken = true;
        }
      }
      grab.combos = std::move(held);
      grabs_[id] = std::move(grab);
      if (taken) {
        ungrab(c, id);
        return false;
      }
      return true;
    });
  } catch (const std::exception&) {
    return false;  // the input thread is gone with the server
  }
}

void GlobalInput::unregisterHotKey(int id) {
  try {
    thread_->call([this, id](Connection& c) { ungrab(c, id); });
  } catch (const std::exception&) {
  }
}

void GlobalInput::watchWindowManager(WindowManagerWatch& watch) {
  try {
    thread_->call([this, &watch](Connection& c) {
      wmWatch_ = &watch;
      XSelectInput(c.display(), c.root(), PropertyChangeMask);
      refreshWindowManager(c);
    });
  } catch (const std::exception&) {
  }
}

void GlobalInput::refreshWindowManager(Connection& c) {
  if (wmWatch_ == nullptr) return;
  Display* d = c.display();
  const auto check = GetWindowList(d, c.root(), c.atoms().netSupportingWmCheck);
  wmCheck_ = check.empty() ? 0 : check.front();
  if (wmCheck_ != 0) {
    // Its end tells that the manager has gone, even when it leaves the property behind.
    ErrorTrap trap(d);
    XSelectInput(d, wmCheck_, StructureNotifyMask);
  }
  wmWatch_->set(c.queryWindowManager());
}

void GlobalInput::onEvent(Connection& c, XEvent& event) {
  if (event.type == KeyPress) {
    constexpr unsigned kModifierBits = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    const unsigned state = event.xkey.state & kModifierBits & ~numLockMask_;
    // A key grabbed with exactly these modifiers first, then one that takes any others too.
    std::optional<int> hit;
    for (const auto& [id, grab] : grabs_) {
      if (grab.code == event.xkey.keycode && !grab.anyOthers && grab.modifiers == state) hit = id;
    }
    for (const auto& [id, grab] : grabs_) {
      if (!hit && grab.code == event.xkey.keycode && grab.anyOthers && (state & grab.modifiers) == grab.modifiers) {
        hit = id;
      }
    }
    if (hit) {
      HotKeys::Handler handler;
      {
        std::lock_guard lock(handlerMutex_);
        handler = hotKeyHandler_;
      }
      if (handler) handler(*hit);
    }
    return;
  }
  if ((event.type == PropertyNotify && event.xproperty.window == c.root() &&
       event.xproperty.atom == c.atoms().netSupportingWmCheck) ||
      (event.type == DestroyNotify && wmCheck_ != 0 && event.xdestroywindow.window == wmCheck_)) {
    refreshWindowManager(c);
    return;
  }
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
}

}  // namespace quenvale::platform::x11
