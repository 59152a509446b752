// The desktop on GNOME (mutter): keys, buttons and the wheel through its
// remote-desktop service, absolute points through the screen-cast streams
// paired with it. mutter types a key symbol only when the active keyboard
// map holds it: a stretch of text with other characters goes through the
// clipboard and is pasted, the user's clipboard given back afterwards.
// Windows and global hot keys come from Quenvale's Shell extension when it
// runs; without it they fail saying so.

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/Error.h"
#include "model/Text.h"
#include "model/Utf8.h"
#include "platform/KeySymbols.h"
#include "platform/LocalServices.h"
#include "platform/SendKeys.h"
#include "platform/StopSignal.h"
#include "platform/ThreadInterrupts.h"
#include "platform/wayland/Backends.h"
#include "platform/wayland/MutterSession.h"
#include "platform/wayland/ShellExtension.h"
#include "platform/wayland/ScreenCast.h"
#include "platform/wayland/VirtualInput.h"

namespace quenvale::platform::wayland {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Calls go out in batches with a sync between them, at most one batch per
// interval: mutter passes keys on to a program much as sway does, and drops
// a program whose socket it filled (see VirtualInput.cpp).
constexpr int kBatchEvents = 64;
constexpr milliseconds kBatchInterval{30};
// How long programs get to take up a keyboard or pointer the seat had not.
constexpr milliseconds kNewDeviceSettle{200};
// How long a program gets to ask for the clipboard after a paste key, and
// to put what it read in place before the next key.
constexpr milliseconds kPasteAnswer{600};
constexpr milliseconds kPasteSettle{100};
// Characters handed to GNOME Shell's input method at once (a Wayland
// message holds at most 4 KiB; a Stop is seen between them).
constexpr std::size_t kCommitChars = 200;
// How long a window gets to take the focus, and after how long it is asked again.
constexpr milliseconds kActivateLimit{2000};
constexpr milliseconds kActivateAgain{250};

// The keys that paste, tried in this order: terminals take Ctrl+Shift+V
// (and Shift+Insert pastes the primary selection there); GTK and Qt
// programs ignore it and take Shift+Insert.
struct PasteKey {
  const char* name;
  std::vector<std::uint32_t> syms;  // held in order, the last one tapped
};
const PasteKey kPasteKeys[] = {
    {"Ctrl+Shift+V", {XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_V}},
    {"Shift+Insert", {XKB_KEY_Shift_L, XKB_KEY_Insert}},
};

// The key symbols a keymap holds in its first layout, at any level.
std::set<std::uint32_t> SymbolsOf(const std::string& text) {
  std::set<std::uint32_t> out;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return out;
  xkb_keymap* keymap = text.empty() ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                    : xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                 XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap != nullptr) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
      const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, 0);
      for (xkb_level_index_t level = 0; level < levels; ++level) {
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
        for (int i = 0; i < n; ++i) out.insert(syms[i]);
      }
    }
    xkb_keymap_unref(keymap);
  }
  xkb_context_unref(context);
  return out;
}

// The character a stroke types in a text field, when it is just one: a
// character with no modifier, or a letter or digit key of the Send's
// notation ("a", "A" as Shift+A), which then joins a pasted stretch
// instead of cutting it in two.
std::optional<char32_t> CharacterOf(const KeyStroke& s) {
  if (s.kind == KeyStroke::Kind::Char) return s.modifiers == mod::None ? std::optional<char32_t>(s.codePoint) : std::nullopt;
  if (s.kind != KeyStroke::Kind::Tap) return std::nullopt;
  if (s.key >= 'A' && s.key <= 'Z' && (s.modifiers == mod::None || s.modifiers == mod::Shift)) {
    return static_cast<char32_t>(s.modifiers == mod::Shift ? s.key : s.key - 'A' + 'a');
  }
  if (s.key >= '0' && s.key <= '9' && s.modifiers == mod::None) return static_cast<char32_t>(s.key);
  return std::nullopt;
}

// A key combination as the Shell's accelerators write it.
std::optional<std::string> Accelerator(KeyCombo combo, Modifiers extra) {
  char name[64];
  const std::uint32_t sym = KeysymOfKey(combo.key);
  if (sym == 0 || xkb_keysym_get_name(sym, name, sizeof name) <= 0) return std::nullopt;
  const Modifiers m = combo.modifiers | extra;
  std::string out;
  if (m & mod::Shift) out += "<Shift>";
  if (m & mod::Control) out += "<Control>";
  if (m & mod::Alt) out += "<Alt>";
  if (m & mod::Win) out += "<Super>";
  return out + name;
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool IsModifier(std::uint32_t sym) {
  return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || sym == XKB_KEY_ISO_Level3_Shift ||
         sym == XKB_KEY_Mode_switch;
}

std::string ModifierNames(Modifiers m) {
  std::string out;
  if (m & mod::Control) out += "Ctrl+";
  if (m & mod::Alt) out += "Alt+";
  if (m & mod::Shift) out += "Shift+";
  if (m & mod::Win) out += "Super+";
  return out;
}

class GnomeBackend final : public WaylandBackend,
                           public AutomationLibrary,
                           public Desktop,
                           public HotKeys,
                           public MouseHook {
 public:
  GnomeBackend(std::unique_ptr<Connection> c, const WaylandOptions& options)
      : c_(std::move(c)),
        power_(options.power ? options.power : &ownPower_),
        shell_(options.shell ? options.shell : &ownShell_),
        session_(Monitors(*c_)),
        keyPace_(kBatchInterval),
        pointerPace_(kBatchInterval) {
    const Rect box = c_->layout();
    at_ = {box.left + box.width() / 2, box.top + box.height() / 2};
    // mutter makes its keyboard with the first key: on a seat that had none,
    // programs take it up only a moment later.
    if (!(c_->seatCapabilitiesAtStart & WL_SEAT_CAPABILITY_KEYBOARD)) {
      session_.keysym(XKB_KEY_Shift_L, true);
      session_.keysym(XKB_KEY_Shift_L, false);
      session_.sync();
      std::this_thread::sleep_for(kNewDeviceSettle);
    }
    pointerReady_ = (c_->seatCapabilitiesAtStart & WL_SEAT_CAPABILITY_POINTER) != 0;
    extension_.setHandler([this](std::uint32_t action) { onAccelerator(action); });
  }

  ~GnomeBackend() override {
    extension_.setHandler(nullptr);
    try {
      releaseAll();
    } catch (const std::exception&) {
    }
  }

  // --- DesktopBackend
  AutomationLibrary& automation() override { return *this; }
  Desktop& desktop() override { return *this; }
  HotKeys& hotKeys() override { return *this; }
  MouseHook& mouseHook() override { return *this; }
  Shell& shell() override { return *shell_; }
  Power& power() override { return *power_; }
  std::string desktopName() const override { return "GNOME"; }
  Connection& connection() const override { return *c_; }
  // mutter keeps a copy of the clipboard's text when its owner goes.
  void keepClipboardAtExit(bool) override {}

  // --- AutomationLibrary
  int AU3_MouseClick(std::string_view button, int x, int y, int clicks, int) override {
    const auto b = ButtonOf(button);
    if (!b) return 0;
    std::lock_guard lock(pointerMutex_);
    if (x != kDefault || y != kDefault) {
      Point to = at_;
      if (x != kDefault) to.x = x;
      if (y != kDefault) to.y = y;
      moveTo(to);
    }
    StopSignal* stop = interrupts_.current();
    for (int i = 0; i < clicks; ++i) {
      if (stop != nullptr && stop->requested()) break;
      heldButtons_.insert(*b);
      session_.button(*b, true);
      session_.button(*b, false);
      heldButtons_.erase(*b);
      if (!pointerSent(stop)) break;
    }
    session_.sync();
    return 1;
  }

  int AU3_MouseWheel(std::string_view direction, int clicks) override {
    const int sign = WheelSign(direction);
    if (sign == 0) return 0;
    std::lock_guard lock(pointerMutex_);
    StopSignal* stop = interrupts_.current();
    for (int i = 0; i < clicks; ++i) {
      if (stop != nullptr && stop->requested()) break;
      session_.wheel(sign);
      if (!pointerSent(stop)) break;
    }
    session_.sync();
    return 1;
  }

  int AU3_Send(const SystemText& keys, int mode) override { return type(keys, mode) ? 1 : 0; }

  int AU3_ControlClick(std::string_view title, std::string_view, std::string_view control, std::string_view button,
                       int clicks, int x, int y) override {
    const auto b = ButtonOf(button);
    if (!b) return 0;
    if (!control.empty()) throw Error(noControls(title, control, "click in"));
    if (!activate(title, "click in windows")) return 0;
    const auto w = window(title, false, "click in windows");
    if (!w) return 0;
    const Rect& r = w->client;
    return AU3_MouseClick(button, r.left + (x == kDefault ? r.width() / 2 : x),
                          r.top + (y == kDefault ? r.height() / 2 : y), clicks, 0);
  }
  int AU3_ControlSend(std::string_view title, std::string_view, std::string_view control, const SystemText& keys,
                      int mode) override {
    if (!control.empty()) throw Error(noControls(title, control, "send keys to"));
    if (!activate(title, "send keys to windows")) return 0;
    return type(keys, mode) ? 1 : 0;
  }
  int AU3_WinActivate(std::string_view title, std::string_view) override {
    return activate(title, "activate windows") ? 1 : 0;
  }
  int AU3_WinClose(std::string_view title, std::string_view) override {
    const auto w = window(title, false, "close windows");
    return w && extension_.close(w->id) ? 1 : 0;
  }
  int AU3_WinWait(std::string_view title, std::string_view, int timeoutMs) override {
    return WaitUntil(interrupts_.current(), timeoutMs,
                     [&] { return window(title, false, "wait for windows").has_value(); });
  }
  int AU3_WinMove(std::string_view title, std::string_view, int x, int y, int width, int height) override {
    const auto w = window(title, false, "move windows");
    const auto size = [](int v) { return v == kDefault ? -1 : v; };
    return w && extension_.moveResize(w->id, x, y, size(width), size(height)) ? 1 : 0;
  }
  int AU3_WinSetState(std::string_view title, std::string_view, int flags) override {
    if (flags == 0) throw Error(hidingUnavailable());
    const auto w = window(title, false, "change a window's state");
    if (!w) return 0;
    switch (flags) {
      case 2:
      case 6:
      case 7: return extension_.setState(w->id, "minimize") ? 1 : 0;
      case 3: return extension_.setState(w->id, "maximize") ? 1 : 0;
      case 1:
      case 9: return extension_.setState(w->id, "restore") && activate(title, "activate windows") ? 1 : 0;
      case 4:
      case 5:
      case 8:
        if (!extension_.setState(w->id, "unminimize")) return 0;
        return flags != 5 || activate(title, "activate windows") ? 1 : 0;
      default: return 0;
    }
  }

  int AU3_ClipPut(const SystemText& text) override {
    session_.offer(MutterSession::Text(text.str()));
    return 1;
  }

  int AU3_Shutdown(int flags) override {
    return ShutdownByFlags(*power_, flags);
  }

  void setInterrupt(StopSignal* stop) override { interrupts_.set(stop); }

  void releaseAll() override {
    {
      std::lock_guard lock(keysMutex_);
      for (auto it = heldKeys_.rbegin(); it != heldKeys_.rend(); ++it) session_.keysym(*it, false);
      heldKeys_.clear();
    }
    {
      std::lock_guard lock(pointerMutex_);
      for (std::uint32_t b : heldButtons_) session_.button(b, false);
      heldButtons_.clear();
    }
    session_.sync();
  }

  // --- Desktop: through the Shell extension; without it GNOME shows no program the others' windows.
  WindowId findWindowByTitle(std::string_view title) override {
    const auto w = window(title, true, "find windows");
    return w ? w->id : kNoWindow;
  }
  std::vector<WindowInfo> topLevelWindows() override {
    std::vector<WindowInfo> out;
    for (const auto& w : windows()) out.push_back({w.id, w.title, true});
    return out;
  }
  WindowId windowAt(Point p) override {
    for (const auto& w : windows()) {
      if (!w.minimized && w.frame.contains(p)) return w.id;
    }
    return kNoWindow;
  }
  WindowId topLevelOf(WindowId window) override { return window; }
  std::optional<std::string> className(WindowId id) override {
    const auto w = byId(id);
    return w ? std::optional<std::string>(w->className) : std::nullopt;
  }
  // Wayland programs show no child windows to others.
  std::vector<WindowId> descendants(WindowId) override { return {}; }
  std::optional<Rect> outerRect(WindowId id) override {
    const auto w = byId(id);
    return w ? std::optional<Rect>(w->frame) : std::nullopt;
  }
  std::optional<Rect> clientRect(WindowId id) override {
    const auto w = byId(id);
    return w ? std::optional<Rect>(w->client) : std::nullopt;
  }
  std::string title(WindowId id) override {
    const auto w = byId(id);
    return w ? w->title : std::string();
  }
  bool setTitle(WindowId, std::string_view) override { return false; }
  std::string hidingUnavailable() override {
    return "GNOME: cannot hide other programs' windows: GNOME lets only its Shell do that, and Quenvale's Shell "
           "extension does not";
  }
  bool hideWindow(WindowId) override { return false; }
  bool showWindow(WindowId) override { return false; }

  Colour readPixel(Point point, WindowId relativeTo) override {
    if (relativeTo != kNoWindow) {
      const auto outer = outerRect(relativeTo);
      if (!outer) return kInvalidColour;
      point = {outer->left + point.x, outer->top + point.y};
      if (!outer->contains(point)) return kInvalidColour;
    }
    return screen_.pixel(point, interrupts_.current());
  }
  std::optional<Image> grabScreen(Rect screen) override { return screen_.grab(screen, interrupts_.current()); }

  // Wayland tells no program where the pointer is: the last point ours went to.
  Point cursorPos() override {
    std::lock_guard lock(pointerMutex_);
    return at_;
  }

  // --- HotKeys: accelerators grabbed by the Shell extension.
  void setHandler(HotKeys::Handler handler) override {
    std::lock_guard lock(hotKeyMutex_);
    handler_ = std::move(handler);
  }
  bool registerHotKey(int id, KeyCombo combo) override { return grab(id, combo, false); }
  bool registerHotKeyAnyModifiers(int id, KeyCombo combo) override { return grab(id, combo, true); }
  void unregisterHotKey(int id) override {
    std::vector<std::uint32_t> actions;
    {
      std::lock_guard lock(hotKeyMutex_);
      const auto it = hotKeys_.find(id);
      if (it == hotKeys_.end()) return;
      actions = std::move(it->second);
      hotKeys_.erase(it);
    }
    for (std::uint32_t action : actions) extension_.ungrab(action);
  }
  std::string hotKeysUnavailable() override {
    if (extension_.present()) return {};
    return "GNOME: no global hot keys: GNOME 43 gives them only to Shell extensions; " + enableExtension();
  }

  // --- MouseHook
  bool available() override { return false; }
  std::string unavailableReason() override {
    return "GNOME: no global mouse hook: Wayland gives no program the clicks meant for other windows";
  }
  bool start(MouseHook::Handler) override { return false; }
  void stop() override {}

 private:
  static std::vector<MutterSession::Monitor> Monitors(const Connection& c) {
    std::vector<MutterSession::Monitor> out;
    for (const auto& o : c.outputs) {
      if (!o.connector.empty()) out.push_back({o.connector});
    }
    // Without the outputs' names (wl_output before version 4): mutter's primary monitor.
    if (out.empty()) out.push_back({""});
    return out;
  }

  static std::string enableExtension() {
    return std::string("enable Quenvale's: gnome-extensions enable ") + ShellExtension::kUuid +
           " (log out and in first when Quenvale was installed during this session)";
  }

  static std::string noWindows(const char* what) {
    return std::string("GNOME: cannot ") + what +
           ": GNOME 43 shows other programs' windows only to Shell extensions; " + enableExtension();
  }

  static std::string noControls(std::string_view title, std::string_view control, const char* what) {
    return "Cannot " + std::string(what) + " " + Quoted(title) + " (control " + Quoted(control) +
           "): GNOME shows no program the controls inside another program's window";
  }

  // Every window, topmost first; none without the extension.
  std::vector<ShellExtension::Window> windows() {
    if (!extension_.present()) return {};
    return extension_.windows();
  }

  std::optional<ShellExtension::Window> byId(WindowId id) {
    for (auto& w : windows()) {
      if (w.id == id) return std::move(w);
    }
    return std::nullopt;
  }

  // The topmost window whose title starts with `title` (or is it, when
  // exact); fails naming the extension when it does not run.
  std::optional<ShellExtension::Window> window(std::string_view title, bool exact, const char* what) {
    if (!extension_.present()) throw Error(noWindows(what));
    for (auto& w : extension_.windows()) {
      if (exact ? w.title == title : std::string_view(w.title).starts_with(title)) return std::move(w);
    }
    return std::nullopt;
  }

  // Activates the window and waits until it has the focus, asking again
  // while it has not: a window shown meanwhile takes the focus.
  bool activate(std::string_view title, const char* what) {
    auto w = window(title, false, what);
    if (!w) return false;
    if (w->focused) return true;
    StopSignal* stop = interrupts_.current();
    const auto deadline = Clock::now() + kActivateLimit;
    while (Clock::now() < deadline && !(stop != nullptr && stop->requested())) {
      if (!extension_.activate(w->id)) return false;
      const auto again = Clock::now() + kActivateAgain;
      while (Clock::now() < again) {
        const auto now = byId(w->id);
        if (!now) return false;
        if (now->focused) return true;
        std::this_thread::sleep_for(milliseconds(5));
      }
    }
    return false;
  }

  bool grab(int id, KeyCombo combo, bool anyModifiers) {
    unregisterHotKey(id);
    const auto accelerator = Accelerator(combo, mod::None);
    if (!accelerator) return false;
    const std::uint32_t action = extension_.grab(*accelerator);
    if (action == 0) return false;
    std::vector<std::uint32_t> actions{action};
    if (anyModifiers) {
      // The same key with every other set of modifiers held; one the Shell keeps for itself is left out.
      const Modifiers all = mod::Shift | mod::Control | mod::Alt | mod::Win;
      for (Modifiers extra = 1; extra <= all; ++extra) {
        if ((extra & combo.modifiers) != 0 || (extra & ~all) != 0) continue;
        if (const std::uint32_t a = extension_.grab(*Accelerator(combo, extra)); a != 0) actions.push_back(a);
      }
    }
    std::lock_guard lock(hotKeyMutex_);
    hotKeys_[id] = std::move(actions);
    return true;
  }

  void onAccelerator(std::uint32_t action) {
    HotKeys::Handler handler;
    int id = -1;
    {
      std::lock_guard lock(hotKeyMutex_);
      for (const auto& [key, actions] : hotKeys_) {
        if (std::find(actions.begin(), actions.end(), action) != actions.end()) id = key;
      }
      if (id >= 0) handler = handler_;
    }
    if (handler) handler(id);
  }

  void moveTo(Point p) {
    if (!session_.moveTo(p)) {
      const std::string why = !session_.streamsUnavailable().empty()
                                  ? session_.streamsUnavailable()
                                  : std::string("GNOME: no screen shows that point");
      throw Error("Cannot move the mouse to " + std::to_string(p.x) + ", " + std::to_string(p.y) + ": " + why);
    }
    at_ = p;
    if (!pointerReady_) {
      // mutter makes its pointer with the first motion: programs take it up a moment later.
      session_.sync();
      std::this_thread::sleep_for(kNewDeviceSettle);
      pointerReady_ = true;
    }
  }

  bool pointerSent(StopSignal* stop) {
    if (++pointerQueued_ < kBatchEvents / 4) return true;
    pointerQueued_ = 0;
    session_.sync();
    return pointerPace_.next(stop);
  }

  // --- Typing

  // One Send's typing: keys by their symbols, and what the keymap lacks pasted.
  class Typing {
   public:
    Typing(GnomeBackend& b, StopSignal* stop)
        : b_(b), stop_(stop), symbols_(SymbolsOf(b.keymapText())), shell_(b.extension_.present()) {}
    ~Typing() {
      try {
        if (stopped_) releaseHeld();
        // The user's clipboard back as it was.
        if (saved_) b_.session_.offer(saved_->empty() ? MutterSession::Text("") : *saved_);
        b_.session_.sync();
      } catch (...) {
      }
    }

    bool type(const std::vector<KeyStroke>& strokes) {
      auto plain = [&](std::size_t i) { return CharacterOf(strokes[i]).has_value(); };
      Presses press(strokes);
      bool more = press.next();
      while (more) {
        if (stopped()) return false;
        if (!plain(press.stroke())) {
          stroke(strokes[press.stroke()]);
          if (!sent()) return false;
          more = press.next();
          continue;
        }
        // A stretch of plain characters: typed when the keymap holds every one, else pasted whole.
        std::string text;
        bool paste = false;
        std::size_t presses = 0;
        Presses scan(press);
        for (bool in = true; in && plain(scan.stroke()) && !(shell_ && presses == kCommitChars); in = scan.next()) {
          const char32_t cp = *CharacterOf(strokes[scan.stroke()]);
          utf8::Append(text, cp);
          if (!symbols_.count(KeysymOfChar(cp))) paste = true;
          ++presses;
        }
        // A key held down ({SHIFTDOWN}) is for the keys that follow: they go as keys.
        const bool committed = shell_ && nothingHeld() && commit(text);
        if (!committed && paste && !this->paste(text)) return false;
        for (std::size_t i = 0; i < presses && more; ++i) {
          if (!paste && !committed) {
            if (stopped()) return false;
            tap(KeysymOfChar(*CharacterOf(strokes[press.stroke()])), mod::None);
            if (!sent()) return false;
          }
          more = press.next();
        }
      }
      return synced();
    }

   private:
    bool stopped() {
      if (stop_ != nullptr && stop_->requested()) stopped_ = true;
      return stopped_;
    }

    bool sent() {
      if (++queued_ < kBatchEvents) return true;
      queued_ = 0;
      synced();
      if (!b_.keyPace_.next(stop_)) stopped_ = true;
      return !stopped_;
    }

    // mutter has taken the keys; under GNOME Shell they have also passed
    // its input method, so that the Shell does not fall behind and a window
    // activated next gets none of them.
    bool synced() {
      const bool ok = b_.session_.sync();
      if (ok && shell_) shell_ = b_.extension_.flush();
      return ok;
    }

    void key(std::uint32_t sym, bool down) {
      // Under GNOME Shell a key reaches the program only once IBus has
      // answered, with the modifiers as they are then: a modifier changes
      // once the keys before it have passed.
      if (shell_ && IsModifier(sym)) synced();
      std::lock_guard lock(b_.keysMutex_);
      b_.session_.keysym(sym, down);
      if (down) {
        b_.heldKeys_.push_back(sym);
      } else if (const auto it = std::find(b_.heldKeys_.rbegin(), b_.heldKeys_.rend(), sym);
                 it != b_.heldKeys_.rend()) {
        b_.heldKeys_.erase(std::next(it).base());
      }
    }

    bool nothingHeld() {
      std::lock_guard lock(b_.keysMutex_);
      return b_.heldKeys_.empty();
    }

    void releaseHeld() {
      std::lock_guard lock(b_.keysMutex_);
      for (auto it = b_.heldKeys_.rbegin(); it != b_.heldKeys_.rend(); ++it) b_.session_.keysym(*it, false);
      b_.heldKeys_.clear();
    }

    static constexpr std::pair<Modifiers, std::uint32_t> kModifiers[] = {{mod::Control, XKB_KEY_Control_L},
                                                                         {mod::Alt, XKB_KEY_Alt_L},
                                                                         {mod::Shift, XKB_KEY_Shift_L},
                                                                         {mod::Win, XKB_KEY_Super_L}};

    void modifiers(Modifiers which, bool down) {
      if (down) {
        for (const auto& [flag, sym] : kModifiers) {
          if (which & flag) key(sym, true);
        }
      } else {
        for (auto it = std::rbegin(kModifiers); it != std::rend(kModifiers); ++it) {
          if (which & it->first) key(it->second, false);
        }
      }
    }

    void tap(std::uint32_t sym, Modifiers which) {
      modifiers(which, true);
      key(sym, true);
      key(sym, false);
      modifiers(which, false);
    }

    // A key the keymap must hold, as a symbol.
    std::uint32_t symbolOf(const KeyStroke& s) {
      const std::uint32_t sym = s.kind == KeyStroke::Kind::Char ? KeysymOfChar(s.codePoint) : KeysymOfKey(s.key);
      if (sym != 0 && symbols_.count(sym)) return sym;
      std::string what;
      if (s.kind == KeyStroke::Kind::Char) {
        utf8::Append(what, s.codePoint);
        what = "type \"" + what + "\"" + (s.modifiers != mod::None ? " with " + ModifierNames(s.modifiers) : "");
      } else {
        char name[64] = "";
        if (sym != 0) xkb_keysym_get_name(sym, name, sizeof name);
        what = "press the key " + (name[0] != '\0' ? std::string(name) : std::to_string(s.key));
      }
      throw Error("GNOME: cannot " + what + ": the keyboard map has no key for it, and GNOME types only what it holds");
    }

    void stroke(const KeyStroke& s) {
      switch (s.kind) {
        case KeyStroke::Kind::Tap:
        case KeyStroke::Kind::Char: tap(symbolOf(s), s.modifiers); break;
        case KeyStroke::Kind::Down: {
          const std::uint32_t sym = symbolOf(s);
          modifiers(s.modifiers, true);
          key(sym, true);
          modifiers(s.modifiers, false);
          break;
        }
        case KeyStroke::Kind::Up: key(symbolOf(s), false); break;
        case KeyStroke::Kind::SetLock: {
          const std::uint32_t sym = symbolOf(s);
          if (s.lock != KeyStroke::LockState::Toggle && (s.key == vk::CapsLock || s.key == vk::NumLock)) {
            const bool on = s.key == vk::CapsLock ? b_.session_.capsLock() : b_.session_.numLock();
            if (on == (s.lock == KeyStroke::LockState::On)) break;
          }
          tap(sym, mod::None);
          break;
        }
      }
    }

    // Puts `text` into the focused field through GNOME Shell's input method
    // (the extension's), when one that takes text from it has the focus:
    // exact whatever the keymap and the user's input method (Unikey's Telex
    // never sees it), and no clipboard. False: typed otherwise.
    bool commit(const std::string& text) {
      if (!b_.session_.sync()) return false;
      try {
        if (!b_.extension_.commitText(text)) return false;
      } catch (const Error&) {
        shell_ = false;  // an extension older than this call
        return false;
      }
      if (!b_.keyPace_.next(stop_)) stopped_ = true;
      return true;
    }

    // Puts `text` on the clipboard and presses a key that pastes it, until
    // the program in front reads it.
    bool paste(const std::string& text) {
      MutterSession& s = b_.session_;
      s.sync();
      if (!saved_) saved_ = s.clipboard();
      s.offer(MutterSession::Text(text));
      for (std::size_t i = 0; i < std::size(kPasteKeys); ++i) {
        const PasteKey& k = kPasteKeys[(first_ + i) % std::size(kPasteKeys)];
        if (stopped()) return false;
        const std::size_t before = s.reads();
        for (std::uint32_t sym : k.syms) key(sym, true);
        key(k.syms.back(), false);
        synced();
        // The modifiers stay down until the program has read: where the
        // Shell passes keys through an input method (IBus), the key reaches
        // the program only when the method answers, with the modifiers as
        // they are then.
        const bool read = s.waitForReads(before, kPasteAnswer);
        for (auto it = std::next(k.syms.rbegin()); it != k.syms.rend(); ++it) key(*it, false);
        synced();
        if (read) {
          // The same program takes the same key for the rest of the Send.
          first_ = (first_ + i) % std::size(kPasteKeys);
          if (stop_ == nullptr) {
            std::this_thread::sleep_for(kPasteSettle);
          } else if (!stop_->waitFor(kPasteSettle)) {
            stopped_ = true;
          }
          return !stopped_;
        }
      }
      throw Error("GNOME: cannot type \"" + Abbreviated(text) +
                  "\": the keyboard map lacks some of it, and the program in front took nothing from the "
                  "clipboard (Ctrl+Shift+V, Shift+Insert)");
    }

    static std::string Abbreviated(const std::string& text) {
      if (text.size() <= 40) return text;
      std::size_t cut = 40;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      return text.substr(0, cut) + "…";
    }

    GnomeBackend& b_;
    StopSignal* stop_;
    std::set<std::uint32_t> symbols_;
    bool shell_;  // Quenvale's Shell extension answers
    bool stopped_ = false;
    int queued_ = 0;
    std::optional<std::vector<MutterSession::Content>> saved_;
    std::size_t first_ = 0;
  };

  std::string keymapText() {
    auto held = c_->lock();
    return c_->userKeymap;
  }

  bool type(std::string_view keys, int mode) {
    StopSignal* stop = interrupts_.current();
    const auto strokes = mode == 0 ? ParseSendKeys(keys, stop) : ParseRawKeys(keys, stop);
    if (stop != nullptr && stop->requested()) return false;
    std::lock_guard session(typing_);
    Typing typing(*this, stop);
    return typing.type(strokes);
  }

  std::unique_ptr<Connection> c_;
  LogindPower ownPower_;
  DesktopShell ownShell_;
  Power* power_;
  Shell* shell_;
  MutterSession session_;
  ShellExtension extension_;
  std::mutex hotKeyMutex_;
  HotKeys::Handler handler_;
  std::map<int, std::vector<std::uint32_t>> hotKeys_;
  GnomeScreen screen_{session_};
  ThreadInterrupts interrupts_;
  std::mutex typing_;
  std::mutex keysMutex_;
  std::vector<std::uint32_t> heldKeys_;
  std::mutex pointerMutex_;
  std::set<std::uint32_t> heldButtons_;
  Point at_;
  bool pointerReady_ = false;
  int pointerQueued_ = 0;
  Pace keyPace_;
  Pace pointerPace_;
};

}  // namespace

std::unique_ptr<WaylandBackend> OpenGnome(std::unique_ptr<Connection> c, const WaylandOptions& options) {
  return std::make_unique<GnomeBackend>(std::move(c), options);
}

}  // namespace quenvale::platform::wayland
