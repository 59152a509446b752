#pragma once

// Test windows on the display the tests run on, made with plain Xlib by a
// connection of the test's own, and the events they receive.

#include "model/Utf8.h"
#include "platform/SendKeys.h"
#include "platform/Services.h"
#include "platform/x11/X11Backend.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quenvale::x11test {

using platform::Point;
using platform::Rect;

// Records power actions instead of performing them.
class FakePower : public platform::Power {
 public:
  bool perform(platform::PowerAction action) override {
    std::lock_guard lock(mutex);
    actions.push_back(action);
    return true;
  }
  std::mutex mutex;
  std::vector<platform::PowerAction> actions;
};

class FakeShell : public platform::Shell {
 public:
  void open(const SystemText& target, platform::OpenAs) override { opened.push_back(target.str()); }
  std::vector<std::string> opened;
};

struct Fakes {
  FakePower power;
  FakeShell shell;
};

// One backend for the whole test program, with fake power and shell.
inline Fakes& TheFakes() {
  static Fakes fakes;
  return fakes;
}

inline platform::x11::X11Backend& TheBackend() {
  static std::unique_ptr<platform::x11::X11Backend> backend = [] {
    platform::x11::X11Options options;
    options.power = &TheFakes().power;
    options.shell = &TheFakes().shell;
    return platform::x11::X11Backend::Open(options);
  }();
  return *backend;
}

// The character a key event types, read from the keyboard map as the test
// client last fetched it (eagerly, after every mapping change, as Qt does),
// in the group and with the modifiers the event carries.
class KeyDecoder {
 public:
  explicit KeyDecoder(Display* d) : d_(d) { refresh(); }
  ~KeyDecoder() {
    if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
  }
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;
  void refresh() {
    if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
    xkb_ = XkbGetMap(d_, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
  }
  KeySym keysym(const XKeyEvent& e) const {
    KeySym sym = NoSymbol;
    unsigned consumed = 0;
    if (!xkb_ || !XkbTranslateKeyCode(xkb_, static_cast<KeyCode>(e.keycode), e.state, &consumed, &sym)) return NoSymbol;
    return sym;
  }
  // UTF-8 of what the key types; empty for keys that type nothing.
  std::string text(const XKeyEvent& e) const {
    const KeySym sym = keysym(e);
    char32_t cp = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
    if (sym == XK_Return) cp = U'\n';
    if (cp < 0x20 && cp != U'\n' && cp != U'\t') cp = 0;
    if (cp == 0x7F) cp = 0;
    if (cp == 0) return {};
    std::string out;
    quenvale::utf8::Append(out, cp);
    return out;
  }

 private:
  Display* d_;
  XkbDescPtr xkb_ = nullptr;
};

// Everything of the keyboard map that a typing run may touch, as text, to
// compare before and after.
inline std::string KeyboardMapDump(Display* d) {
  XkbDescPtr x = XkbGetMap(d, XkbAllClientInfoMask | XkbAllServerInfoMask, XkbUseCoreKbd);
  if (!x) return "no XKB";
  std::string out;
  char buf[64];
  for (int k = x->min_key_code; k <= x->max_key_code; ++k) {
    // A key without groups has no width to speak of (a core request leaves it at 2, xkbcomp at 0).
    std::snprintf(buf, sizeof buf, "%d g%d w%d i%x e%x v%x m%x b%d/%d t", k, XkbKeyNumGroups(x, k),
                  XkbKeyNumGroups(x, k) ? XkbKeyGroupsWidth(x, k) : 0, XkbKeyGroupInfo(x, k),
                  x->server->c_explicit[k], x->server->vmodmap[k],
                  x->map->modmap[k], x->server->behaviors[k].type, x->server->behaviors[k].data);
    out += buf;
    for (int g = 0; g < XkbKeyNumGroups(x, k); ++g) out += " " + std::to_string(x->map->key_sym_map[k].kt_index[g]);
    out += " s";
    for (int i = 0; i < XkbKeyNumSyms(x, k); ++i) out += " " + std::to_string(XkbKeySymsPtr(x, k)[i]);
    if (XkbKeyHasActions(x, k)) {
      out += " a";
      const auto* bytes = reinterpret_cast<const unsigned char*>(XkbKeyActionsPtr(x, k));
      for (int i = 0; i < XkbKeyNumActions(x, k) * static_cast<int>(sizeof(XkbAction)); ++i) {
        out += " " + std::to_string(bytes[i]);
      }
    }
    out += "\n";
  }
  XkbFreeKeyboard(x, 0, True);
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(d, &min, &max);
  if (KeySym* core = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per)) {
    for (int i = 0; i < (max - min + 1) * per; ++i) out += std::to_string(core[i]) + " ";
    XFree(core);
  }
  return out;
}

// "" when two dumps agree, else the first line where they differ.
inline std::string MapDifference(const std::string& before, const std::string& after) {
  std::size_t a = 0, b = 0;
  while (a < before.size() || b < after.size()) {
    const std::size_t ae = std::min(before.find('\n', a), before.size());
    const std::size_t be = std::min(after.find('\n', b), after.size());
    const std::string x = before.substr(a, ae - a), y = after.substr(b, be - b);
    if (x != y) return "was [" + x.substr(0, 200) + "] now [" + y.substr(0, 200) + "]";
    a = ae + 1;
    b = be + 1;
  }
  return {};
}

inline bool AnyKeyDown(Display* d) {
  char keys[32];
  XQueryKeymap(d, keys);
  for (char k : keys) {
    if (k != 0) return true;
  }
  return false;
}

// The number of characters of a UTF-8 text.
inline std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

struct WindowSpec {
  std::string title;
  std::string className;  // empty: no WM_CLASS
  Rect rect{100, 100, 300, 250};
  unsigned long background = 0xFFFFFF;
  // Lists _NET_WM_PING, answered while the test reads events (as toolkits do).
  bool answersPings = false;
  // The masks the answer goes to the root with: GTK's and Chromium's by
  // default, Qt's StructureNotifyMask | SubstructureRedirectMask; 0 for none.
  long pongMask = SubstructureNotifyMask | SubstructureRedirectMask;
  // Lists WM_TAKE_FOCUS and answers it by setting the focus with its time:
  // at once, only once the next event comes (Java leaves the answer unsent
  // until it wakes up again), or never.
  enum class TakesFocus { No, AtOnce, OnNextEvent, Never } takesFocus = TakesFocus::No;
};

constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                            FocusChangeMask | PropertyChangeMask | ExposureMask;

// The test's own connection, its windows and what they receive.
class TestClient {
 public:
  // Clients share a connection per `slot` for the whole program: a new
  // connection would reuse the window ids of a closed one, and a window
  // manager still busy forgetting the old windows mixes them up.
  explicit TestClient(int slot = 0) : d_(SharedDisplay(slot)), decoder_(d_) {
    wmProtocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
    wmDelete_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    wmState_ = XInternAtom(d_, "WM_STATE", False);
    netWmPing_ = XInternAtom(d_, "_NET_WM_PING", False);
    wmTakeFocus_ = XInternAtom(d_, "WM_TAKE_FOCUS", False);
    // Like the toolkits, learn of keyboard map changes through XKB.
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(d_, &opcode, &xkbEvent_, &error, &major, &minor)) {
      XkbSelectEvents(d_, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                      XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    }
  }
  ~TestClient() {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) XDestroyWindow(d_, *it);
    XSync(d_, False);
    while (XPending(d_) > 0) {
      XEvent e;
      XNextEvent(d_, &e);
    }
  }
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  Display* display() const { return d_; }
  Window root() const { return DefaultRootWindow(d_); }

  // A top-level window at a fixed place (the window manager is asked to keep it there).
  Window createTopLevel(const WindowSpec& spec) {
    Window w = create(root(), spec);
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | USSize | PSize;
    hints.x = spec.rect.left;
    hints.y = spec.rect.top;
    hints.width = spec.rect.width();
    hints.height = spec.rect.height();
    XSetWMNormalHints(d_, w, &hints);
    std::vector<Atom> protocols{wmDelete_};
    if (spec.answersPings) protocols.push_back(netWmPing_);
    if (spec.takesFocus != WindowSpec::TakesFocus::No) protocols.push_back(wmTakeFocus_);
    XSetWMProtocols(d_, w, protocols.data(), static_cast<int>(protocols.size()));
    pongMasks_[w] = spec.pongMask;
    takesFocus_[w] = spec.takesFocus;
    return w;
  }

  // Destroys a window this client made before the client ends.
  void destroy(Window w) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
    XDestroyWindow(d_, w);
    XSync(d_, False);
  }

  // A child window; its rectangle is relative to the parent.
  Window createChild(Window parent, const WindowSpec& spec) { return create(parent, spec); }

  // Maps a top-level window and waits until it is shown and has the focus.
  void showAndFocus(Window w) {
    // A window manager that is still starting up may miss the first request: ask again.
    bool mapped = false;
    for (int attempt = 0; attempt < 5 && !mapped; ++attempt) {
      if (attempt > 0) XUnmapWindow(d_, w);
      XMapWindow(d_, w);
      XSync(d_, False);
      mapped = waitFor([&](const XEvent& e) { return e.type == MapNotify && e.xmap.window == w; },
                       std::chrono::milliseconds(2000))
                   .has_value();
    }
    ASSERT_TRUE(mapped);
    ASSERT_TRUE(waitFor([&](const XEvent& e) { return e.type == Expose && e.xexpose.window == w; }));
    if (hasWindowManager()) {
      // The window manager gives new windows the focus, or is asked to.
      if (!poll([&] { return activeWindow() == w; }, std::chrono::milliseconds(300))) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2;
        XSendEvent(d_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
      }
      ASSERT_TRUE(poll([&] { return activeWindow() == w; }));
    } else {
      XSetInputFocus(d_, w, RevertToParent, CurrentTime);
    }
    ASSERT_TRUE(poll([&] { return hasFocus(w); }));
    // The window manager may move it once more (frame, placement): points
    // are taken from where it stays.
    Point last = origin(w);
    for (int steady = 0, i = 0; steady < 3 && i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      const Point now = origin(w);
      steady = now.x == last.x && now.y == last.y ? steady + 1 : 0;
      last = now;
    }
  }

  bool hasWindowManager() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d_, root(), XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False, XA_WINDOW, &type,
                       &format, &count, &after, &data);
    const bool found = data != nullptr && count == 1;
    if (data) XFree(data);
    return found;
  }

  Window activeWindow() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d_, root(), XInternAtom(d_, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW, &type,
                       &format, &count, &after, &data);
    Window active = (data != nullptr && count == 1) ? *reinterpret_cast<Window*>(data) : 0;
    if (data) XFree(data);
    return active;
  }

  bool hasFocus(Window w) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    return focus == w;
  }

  // Waits (up to a few seconds) for an event matching `match`, taking it out of the queue.
  std::optional<XEvent> waitFor(const std::function<bool(const XEvent&)>& match,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (auto it = received_.begin(); it != received_.end(); ++it) {
        if (match(*it)) {
          XEvent e = *it;
          received_.erase(it);
          return e;
        }
      }
      if (!readOne(deadline)) return std::nullopt;
    }
  }

  // Every event that has arrived so far, after a round trip.
  std::deque<XEvent>& pending() {
    XSync(d_, False);
    while (XPending(d_) > 0) take();
    return received_;
  }

  void forget() { pending().clear(); }

  // The characters typed into `w` until `count` key presses that type something arrived.
  std::string typedInto(Window w, std::size_t characters,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    std::string text;
    std::size_t got = 0;
    while (got < characters) {
      auto e = waitFor([&](const XEvent& ev) { return ev.type == KeyPress && ev.xkey.window == w; }, limit);
      if (!e) break;
      const std::string piece = decoder_.text(e->xkey);
      if (piece.empty()) continue;
      text += piece;
      ++got;
    }
    return text;
  }

  const KeyDecoder& decoder() const { return decoder_; }
  // When a ping last came and was last answered (the epoch when none was).
  std::chrono::steady_clock::time_point lastPing() const { return lastPing_; }
  std::chrono::steady_clock::time_point lastPong() const { return lastPong_; }

  template <class Done>
  bool poll(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      XSync(d_, False);
      while (XPending(d_) > 0) take();
      ::poll(nullptr, 0, 5);
    }
    return true;
  }

  Atom wmProtocols() const { return wmProtocols_; }
  Atom wmDelete() const { return wmDelete_; }

  bool isMapped(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
  }

  Point pointer() {
    Window r = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d_, root(), &r, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
  }

  // Client-area origin of a window in root coordinates.
  Point origin(Window w) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d_, w, root(), 0, 0, &x, &y, &child);
    return {x, y};
  }

 private:
  static Display* SharedDisplay(int slot) {
    static Display* displays[2] = {XOpenDisplay(nullptr), XOpenDisplay(nullptr)};
    return displays[slot];
  }

  Window create(Window parent, const WindowSpec& spec) {
    Window w = XCreateSimpleWindow(d_, parent, spec.rect.left, spec.rect.top,
                                   static_cast<unsigned>(spec.rect.width()), static_cast<unsigned>(spec.rect.height()),
                                   0, 0, spec.background);
    XSelectInput(d_, w, kEventMask);
    if (!spec.title.empty()) {
      XChangeProperty(d_, w, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(spec.title.data()),
                      static_cast<int>(spec.title.size()));
      XStoreName(d_, w, spec.title.c_str());
    }
    if (!spec.className.empty()) {
      std::string name = spec.className;
      XClassHint hint{name.data(), name.data()};
      XSetClassHint(d_, w, &hint);
    }
    windows_.push_back(w);
    return w;
  }

  void take() {
    XEvent e;
    XNextEvent(d_, &e);
    if (heldFocus_) {
      XSetInputFocus(d_, heldFocus_->first, RevertToParent, heldFocus_->second);
      XFlush(d_);
      heldFocus_.reset();
    }
    if (e.type == ClientMessage && e.xclient.message_type == wmProtocols_ &&
        static_cast<Atom>(e.xclient.data.l[0]) == wmTakeFocus_ && e.xclient.window != root()) {
      const Window w = e.xclient.window;
      const Time time = static_cast<Time>(e.xclient.data.l[1]);
      switch (takesFocus_[w]) {
        case WindowSpec::TakesFocus::AtOnce:
          XSetInputFocus(d_, w, RevertToParent, time);
          XFlush(d_);
          break;
        case WindowSpec::TakesFocus::OnNextEvent: heldFocus_.emplace(w, time); break;
        default: break;
      }
      return;
    }
    if (e.type == MappingNotify) {
      XRefreshKeyboardMapping(&e.xmapping);
      decoder_.refresh();
    } else if (xkbEvent_ >= 0 && e.type == xkbEvent_) {
      decoder_.refresh();
    } else if (e.type == ClientMessage && e.xclient.message_type == wmProtocols_ &&
               static_cast<Atom>(e.xclient.data.l[0]) == netWmPing_ && e.xclient.window != root()) {
      lastPing_ = std::chrono::steady_clock::now();
      const auto mask = pongMasks_.find(e.xclient.window);
      if (mask != pongMasks_.end() && mask->second == 0) return;
      XEvent pong = e;
      pong.xclient.window = root();
      XSendEvent(d_, root(), False,
                 mask != pongMasks_.end() ? mask->second : SubstructureNotifyMask | SubstructureRedirectMask, &pong);
      XFlush(d_);
      lastPong_ = std::chrono::steady_clock::now();
      return;
    }
    received_.push_back(e);
  }

  bool readOne(std::chrono::steady_clock::time_point deadline) {
    while (XPending(d_) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(d_), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
    take();
    return true;
  }

  Display* d_;
  KeyDecoder decoder_;
  Atom wmProtocols_, wmDelete_, wmState_, netWmPing_, wmTakeFocus_;
  std::map<Window, WindowSpec::TakesFocus> takesFocus_;
  std::optional<std::pair<Window, Time>> heldFocus_;  // an answer left unsent
  int xkbEvent_ = -1;
  std::vector<Window> windows_;
  std::deque<XEvent> received_;
  std::map<Window, long> pongMasks_;
  std::chrono::steady_clock::time_point lastPing_{}, lastPong_{};
};

// Types on another thread while this one reads what `w` receives and answers
// pings, as a program does: the Send ends only once the program has read it.
struct Typed {
  std::string text;
  int result = -1;
};
inline Typed TypeInto(TestClient& client, platform::AutomationLibrary& lib, Window w, const std::string& keys, int mode,
                      std::size_t characters) {
  auto send = std::async(std::launch::async, [&] { return lib.AU3_Send(keys, mode); });
  Typed typed;
  typed.text = client.typedInto(w, characters);
  client.poll([&] { return send.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              std::chrono::seconds(10));
  typed.result = send.get();
  return typed;
}

}  // namespace quenvale::x11test
