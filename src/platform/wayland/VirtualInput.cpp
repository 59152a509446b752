#include "platform/wayland/VirtualInput.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <thread>

#include "model/Error.h"
#include "platform/StopSignal.h"
#include "platform/wayland/Keymap.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace quenvale::platform::wayland {
namespace {

using std::chrono::milliseconds;

// How long clients get to take up a keyboard or pointer that the seat did
// not have before ours (they ask for it when the seat tells them).
constexpr milliseconds kNewDeviceSettle{200};

// Keys go out in batches, each written at once and ended by a round trip,
// at most one batch per kBatchInterval. libwayland-server drops a client
// whose socket is full (foot, GTK and Qt programs all die of it), and a
// client stops reading for a while now and then: to draw, or to compile a
// keymap we just uploaded (foot takes ~0.5 s after our keyboard appears on a
// loaded machine). The compositor passes a batch on in one write, so the
// socket (208 KiB counted with the kernel's overhead per write) holds some
// 180 KB of key events, against some 230 writes of one key each; at this
// pace a client may stop reading for about 1.5 s while we type
// (bench/wayland_typing.sh measures it with foot stopped by SIGSTOP).
constexpr std::size_t kBatchBytes = 3000;  // requests on the wire; the events come to a little more
constexpr milliseconds kBatchInterval{30};
// Clicks and wheel notches the same way, a few frames a batch.
constexpr int kPointerBatch = 16;

// Wire sizes of the requests: a header of 8 bytes and 4 per argument.
constexpr std::size_t kKeyBytes = 8 + 3 * 4;
constexpr std::size_t kModifiersBytes = 8 + 4 * 4;

std::uint32_t Now() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// The compositor maps the keymap from a file: a sealed memory file of its text.
int KeymapFile(const std::string& text) {
  const int fd = ::memfd_create("quenvale-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) throw Error("Cannot make a keymap file: " + std::string(std::strerror(errno)));
  std::size_t done = 0;
  while (done < text.size() + 1) {
    const ssize_t n = ::write(fd, text.c_str() + done, text.size() + 1 - done);
    if (n <= 0) {
      ::close(fd);
      throw Error("Cannot write a keymap file");
    }
    done += static_cast<std::size_t>(n);
  }
  ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

void SleepUntil(std::chrono::steady_clock::time_point t) {
  if (std::chrono::steady_clock::now() < t) std::this_thread::sleep_until(t);
}

}  // namespace

// --- Pace

bool Pace::next(StopSignal* stop) {
  const auto now = std::chrono::steady_clock::now();
  const auto turn = last_ + interval_;
  if (turn <= now) {
    last_ = now;
    return true;
  }
  last_ = turn;
  if (stop != nullptr) return stop->waitUntil(turn);
  SleepUntil(turn);
  return true;
}

// --- VirtualKeyboard

VirtualKeyboard::VirtualKeyboard(Connection& c) : c_(c), pace_(kBatchInterval) {
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context_ == nullptr) throw Error("Cannot start xkbcommon");
  keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(c.virtualKeyboards, c.seat);
  readyAt_ = std::chrono::steady_clock::now() +
             ((c.seatCapabilitiesAtStart & WL_SEAT_CAPABILITY_KEYBOARD) ? milliseconds(0) : kNewDeviceSettle);
  restoreUserKeymap();
  c.roundtrip();
}

VirtualKeyboard::~VirtualKeyboard() {
  releaseAll();
  restoreUserKeymap();
  zwp_virtual_keyboard_v1_destroy(keyboard_);
  c_.roundtrip();
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  user_.reset();
  xkb_context_unref(context_);
}

void VirtualKeyboard::Compiled::reset() {
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  if (fd >= 0) ::close(fd);
  keymap = nullptr;
  fd = -1;
  text.clear();
}

void VirtualKeyboard::compile(const std::string& text, Compiled& into) {
  xkb_keymap* keymap = xkb_keymap_new_from_string(context_, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) throw Error("Cannot compile a keymap for typing");
  int fd = -1;
  try {
    fd = KeymapFile(text);
  } catch (...) {
    xkb_keymap_unref(keymap);
    throw;
  }
  into.reset();
  into.text = text;
  into.keymap = keymap;
  into.fd = fd;
}

void VirtualKeyboard::use(const Compiled& keymap) {
  // The compositor gets a copy of the descriptor: the file stays ours for the next time.
  zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap.fd,
                                 static_cast<std::uint32_t>(keymap.text.size() + 1));
  if (state_ != nullptr) xkb_state_unref(state_);
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
  keymap_ = xkb_keymap_ref(keymap.keymap);
  state_ = xkb_state_new(keymap_);
  // Keys still held down (a {CTRLDOWN} of an earlier line) stay down.
  for (std::uint32_t code : held_) xkb_state_update_key(state_, code, XKB_KEY_DOWN);
  // The modifiers again, for the new keymap.
  for (auto& m : sentMods_) m = ~0u;
  sendModifiers();
}

void VirtualKeyboard::upload(const std::string& text) {
  Compiled send;
  compile(text, send);
  use(send);
  send.reset();
  // The round trip puts the keymap before any key that follows, at the
  // compositor and so at the client.
  c_.roundtrip();
  queued_ = 0;
}

void VirtualKeyboard::sendModifiers() {
  const std::uint32_t mods[4] = {
      xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED), xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED), xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE)};
  if (std::memcmp(mods, sentMods_, sizeof mods) == 0) return;
  std::memcpy(sentMods_, mods, sizeof mods);
  zwp_virtual_keyboard_v1_modifiers(keyboard_, mods[0], mods[1], mods[2], mods[3]);
  queued_ += kModifiersBytes;
}

void VirtualKeyboard::key(std::uint32_t code, bool down) {
  if (down) {
    held_.insert(code);
  } else {
    held_.erase(code);
  }
  zwp_virtual_keyboard_v1_key(keyboard_, Now(), code - 8,
                              down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  queued_ += kKeyBytes;
  xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
  sendModifiers();
}

void VirtualKeyboard::release() {
  if (state_ == nullptr) return;
  const std::set<std::uint32_t> held = held_;
  for (auto it = held.rbegin(); it != held.rend(); ++it) key(*it, false);
  c_.flush();
}

void VirtualKeyboard::releaseAll() {
  release();
  c_.roundtrip();
}

void VirtualKeyboard::restoreUserKeymap() {
  if (userKeymapUp_) return;
  const std::string& seat = c_.userKeymap;
  if (user_.keymap == nullptr || (!seat.empty() && seat != user_.text)) {
    std::string text = seat;
    if (text.empty()) {
      // No keyboard of the user's on the seat: the one the environment names, as the compositor's default.
      if (xkb_keymap* keymap = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
        if (char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)) {
          text = s;
          std::free(s);
        }
        xkb_keymap_unref(keymap);
      }
    }
    if (text.empty()) return;
    compile(text, user_);
  }
  use(user_);
  c_.flush();
  userKeymapUp_ = true;
}

void VirtualKeyboard::waitForClients() { SleepUntil(readyAt_); }

bool VirtualKeyboard::type(const std::vector<KeyStroke>& strokes, StopSignal* stop) {
  if (strokes.empty()) return true;
  const KeymapPlan plan = PlanKeymaps(strokes);
  waitForClients();
  bool stopped = false;
  // However the Send ends, nothing stays held that it pressed and the user's
  // keymap is back. A Stop or a failure lets go of every key at once. The
  // keymap goes once the compositor has passed the last keys on (the Qt
  // window lost a Delete that came in one go with the keymap change, 2 runs
  // of 3), compiled already, and is not waited for: what follows on this
  // connection comes after it anyway.
  struct Finish {
    VirtualKeyboard& k;
    bool& stopped;
    int exceptions = std::uncaught_exceptions();
    ~Finish() {
      auto held = k.c_.lock();
      try {
        if (stopped || std::uncaught_exceptions() > exceptions) k.release();
        k.c_.roundtrip();
        k.restoreUserKeymap();
        k.queued_ = 0;
      } catch (...) {
      }
    }
  } finish{*this, stopped};

  static constexpr std::pair<Modifiers, std::uint32_t> kOrder[] = {
      {mod::Control, fixed::Control}, {mod::Alt, fixed::Alt}, {mod::Shift, fixed::Shift}, {mod::Win, fixed::Super}};
  // Presses the modifiers not yet down, or lets go of them, in reverse order.
  auto modifiers = [&](Modifiers which, bool down) {
    if (down) {
      for (const auto& [flag, code] : kOrder) {
        if ((which & flag) && !held_.count(code)) key(code, true);
      }
    } else {
      for (auto it = std::rbegin(kOrder); it != std::rend(kOrder); ++it) {
        if (which & it->first) key(it->second, false);
      }
    }
  };
  auto tap = [&](std::uint32_t code, Modifiers which) {
    modifiers(which, true);
    key(code, true);
    key(code, false);
    modifiers(which, false);
  };

  std::size_t current = plan.keymaps.size();
  std::map<std::uint32_t, std::uint32_t> downBySym;  // the key each {KEY down} went down on
  for (Presses press(strokes); press.next();) {
    if (stop != nullptr && stop->requested()) {
      stopped = true;
      break;
    }
    const std::size_t i = press.stroke();
    {
      auto held = c_.lock();
      const auto& step = plan.steps[i];
      if (step.keymap != current) {
        current = step.keymap;
        upload(plan.keymaps[current].text());
        userKeymapUp_ = false;
      }
      const KeyStroke& s = strokes[i];
      const Modifiers withShift = s.modifiers | (step.place.shift ? mod::Shift : Modifiers{0});
      switch (s.kind) {
        case KeyStroke::Kind::Tap:
        case KeyStroke::Kind::Char: tap(step.place.code, withShift); break;
        case KeyStroke::Kind::Down:
          modifiers(s.modifiers, true);
          key(step.place.code, true);
          downBySym[s.key] = step.place.code;
          modifiers(s.modifiers, false);
          break;
        case KeyStroke::Kind::Up: {
          const auto it = downBySym.find(s.key);
          key(it != downBySym.end() ? it->second : step.place.code, false);
          break;
        }
        case KeyStroke::Kind::SetLock: {
          const char* name = s.key == vk::CapsLock ? XKB_MOD_NAME_CAPS : s.key == vk::NumLock ? XKB_MOD_NAME_NUM : nullptr;
          if (name != nullptr && s.lock != KeyStroke::LockState::Toggle) {
            const bool on = xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_LOCKED) > 0;
            if (on == (s.lock == KeyStroke::LockState::On)) break;
          }
          tap(step.place.code, 0);
          break;
        }
      }
    }
    // Not holding the connection while waiting for the next batch.
    if (queued_ >= kBatchBytes && !endBatch(stop)) {
      stopped = true;
      break;
    }
  }
  return !stopped;
}

bool VirtualKeyboard::endBatch(StopSignal* stop) {
  // A Stop does not wait for the compositor to take the batch.
  if (!c_.roundtrip(stop)) return false;
  queued_ = 0;
  return pace_.next(stop);
}

// --- VirtualPointer

VirtualPointer::VirtualPointer(Connection& c) : c_(c), pace_(kBatchInterval) {
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c.virtualPointers, c.seat);
  readyAt_ = std::chrono::steady_clock::now() +
             ((c.seatCapabilitiesAtStart & WL_SEAT_CAPABILITY_POINTER) ? milliseconds(0) : kNewDeviceSettle);
  const Rect box = c.layout();
  at_ = {box.left + box.width() / 2, box.top + box.height() / 2};
  c.roundtrip();
}

VirtualPointer::~VirtualPointer() {
  releaseAll();
  zwlr_virtual_pointer_v1_destroy(pointer_);
  c_.roundtrip();
}

void VirtualPointer::waitForClients() { SleepUntil(readyAt_); }

void VirtualPointer::moveTo(Point p) {
  waitForClients();
  const Rect box = c_.layout();
  if (box.width() <= 0 || box.height() <= 0) return;
  // Off the layout is held to its edge.
  p.x = std::clamp(p.x, box.left, box.right - 1);
  p.y = std::clamp(p.y, box.top, box.bottom - 1);
  at_ = p;
  zwlr_virtual_pointer_v1_motion_absolute(pointer_, Now(), static_cast<std::uint32_t>(p.x - box.left),
                                          static_cast<std::uint32_t>(p.y - box.top),
                                          static_cast<std::uint32_t>(box.width()),
                                          static_cast<std::uint32_t>(box.height()));
  zwlr_virtual_pointer_v1_frame(pointer_);
  c_.roundtrip();
}

bool VirtualPointer::sent(StopSignal* stop) {
  if (++queued_ < kPointerBatch) return true;
  c_.roundtrip();
  queued_ = 0;
  return pace_.next(stop);
}

void VirtualPointer::click(std::uint32_t button, int clicks, StopSignal* stop) {
  waitForClients();
  for (int i = 0; i < clicks; ++i) {
    if (stop != nullptr && stop->requested()) break;
    held_.insert(button);
    zwlr_virtual_pointer_v1_button(pointer_, Now(), button, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer_);
    zwlr_virtual_pointer_v1_button(pointer_, Now(), button, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_);
    held_.erase(button);
    if (!sent(stop)) break;
  }
  c_.roundtrip();
  queued_ = 0;
}

void VirtualPointer::wheel(int notches, StopSignal* stop) {
  waitForClients();
  const int step = notches < 0 ? -1 : 1;
  for (int i = 0; i != notches; i += step) {
    if (stop != nullptr && stop->requested()) break;
    zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
    zwlr_virtual_pointer_v1_axis_discrete(pointer_, Now(), WL_POINTER_AXIS_VERTICAL_SCROLL, wl_fixed_from_int(15 * step),
                                          step);
    zwlr_virtual_pointer_v1_frame(pointer_);
    if (!sent(stop)) break;
  }
  c_.roundtrip();
  queued_ = 0;
}

void VirtualPointer::releaseAll() {
  for (std::uint32_t button : held_) {
    zwlr_virtual_pointer_v1_button(pointer_, Now(), button, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer_);
  }
  held_.clear();
  c_.roundtrip();
}

}  // namespace quenvale::platform::wayland
