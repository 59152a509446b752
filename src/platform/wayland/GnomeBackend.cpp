// The desktop on GNOME (mutter): keys, buttons and the wheel through its
// remote-desktop service, absolute points through the screen-cast streams
// paired with it. mutter types a key symbol only when the active keyboard
// map holds it: a stretch of text with other characters goes through the
// clipboard and is pasted, the user's clipboard given back afterwards.

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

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
  }

  ~GnomeBackend() override {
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

  int AU3_ControlClick(std::string_view, std::string_view, std::string_view, std::string_view, int, int,
                       int) override {
    throw Error(noWindows("click in a window"));
  }
  int AU3_ControlSend(std::string_view, std::string_view, std::string_view, const SystemText&, int) override {
    throw Error(noWindows("send keys to a window"));
  }
  int AU3_WinActivate(std::string_view, std::string_view) override { throw Error(noWindows("activate windows")); }
  int AU3_WinClose(std::string_view, std::string_view) override { throw Error(noWindows("close windows")); }
  int AU3_WinWait(std::string_view, std::string_view, int) override { throw Error(noWindows("wait for windows")); }
  int AU3_WinMove(std::string_view, std::string_view, int, int, int, int) override {
    throw Error(noWindows("move windows"));
  }
  int AU3_WinSetState(std::string_view, std::string_view, int) override {
    throw Error(noWindows("change a window's state"));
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

  // --- Desktop: GNOME shows no program the others' windows.
  WindowId findWindowByTitle(std::string_view) override { throw Error(noWindows("find windows")); }
  std::vector<WindowInfo> topLevelWindows() override { return {}; }
  WindowId windowAt(Point) override { return kNoWindow; }
  WindowId topLevelOf(WindowId window) override { return window; }
  std::optional<std::string> className(WindowId) override { return std::nullopt; }
  std::vector<WindowId> descendants(WindowId) override { return {}; }
  std::optional<Rect> outerRect(WindowId) override { return std::nullopt; }
  std::optional<Rect> clientRect(WindowId) override { return std::nullopt; }
  std::string title(WindowId) override { return {}; }
  bool setTitle(WindowId, std::string_view) override { return false; }
  std::string hidingUnavailable() override { return noWindows("hide other programs' windows"); }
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

  // --- HotKeys
  void setHandler(HotKeys::Handler) override {}
  bool registerHotKey(int, KeyCombo) override { return false; }
  void unregisterHotKey(int) override {}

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

  static std::string noWindows(const char* what) {
    return std::string("GNOME: cannot ") + what +
           ": GNOME 43 shows other programs' windows only to Shell extensions, and Quenvale brings none";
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
    Typing(GnomeBackend& b, StopSignal* stop) : b_(b), stop_(stop), symbols_(SymbolsOf(b.keymapText())) {}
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
        for (bool in = true; in && plain(scan.stroke()); in = scan.next()) {
          const char32_t cp = *CharacterOf(strokes[scan.stroke()]);
          utf8::Append(text, cp);
          if (!symbols_.count(KeysymOfChar(cp))) paste = true;
          ++presses;
        }
        if (paste && !this->paste(text)) return false;
        for (std::size_t i = 0; i < presses && more; ++i) {
          if (!paste) {
            if (stopped()) return false;
            tap(KeysymOfChar(*CharacterOf(strokes[press.stroke()])), mod::None);
            if (!sent()) return false;
          }
          more = press.next();
        }
      }
      return b_.session_.sync();
    }

   private:
    bool stopped() {
      if (stop_ != nullptr && stop_->requested()) stopped_ = true;
      return stopped_;
    }

    bool sent() {
      if (++queued_ < kBatchEvents) return true;
      queued_ = 0;
      b_.session_.sync();
      if (!b_.keyPace_.next(stop_)) stopped_ = true;
      return !stopped_;
    }

    void key(std::uint32_t sym, bool down) {
      std::lock_guard lock(b_.keysMutex_);
      b_.session_.keysym(sym, down);
      if (down) {
        b_.heldKeys_.push_back(sym);
      } else if (const auto it = std::find(b_.heldKeys_.rbegin(), b_.heldKeys_.rend(), sym);
                 it != b_.heldKeys_.rend()) {
        b_.heldKeys_.erase(std::next(it).base());
      }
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
        s.sync();
        // The modifiers stay down until the program has read: where the
        // Shell passes keys through an input method (IBus), the key reaches
        // the program only when the method answers, with the modifiers as
        // they are then.
        const bool read = s.waitForReads(before, kPasteAnswer);
        for (auto it = std::next(k.syms.rbegin()); it != k.syms.rend(); ++it) key(*it, false);
        s.sync();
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
