/*
 * Maps the platform's virtual-key codes and Unicode characters to X11/xkbcommon key symbols.
 * KeysymOfKey works out digits, letters, numpad digits and function keys from their ranges and
 * looks every other code up in a fixed table. KeysymOfChar maps line breaks, tab, escape and
 * delete to their keys, gives printable ASCII and Latin-1 characters their own value, and puts
 * other characters in the Unicode keysym form.
 */
#include "platform/KeySymbols.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <array>

namespace quenvale::platform {
namespace {

// One table entry: a key code and the symbol it types.
struct KeyMapping {
  platform::KeyCode key;
  std::uint32_t sym;
};

// Searched in order and the first match wins. Shift and LShift both give Shift_L, so the plain
// modifier codes press the left key. Ranges worked out by KeysymOfKey have no entries here.
constexpr std::array kKeyMappings = {
    KeyMapping{vk::Backspace, XKB_KEY_BackSpace},
    KeyMapping{vk::Tab, XKB_KEY_Tab},
    KeyMapping{vk::Clear, XKB_KEY_Clear},
    KeyMapping{vk::Enter, XKB_KEY_Return},
    KeyMapping{vk::Shift, XKB_KEY_Shift_L},
    KeyMapping{vk::Control, XKB_KEY_Control_L},
    KeyMapping{vk::Alt, XKB_KEY_Alt_L},
    KeyMapping{vk::Pause, XKB_KEY_Pause},
    KeyMapping{vk::CapsLock, XKB_KEY_Caps_Lock},
    KeyMapping{vk::Escape, XKB_KEY_Escape},
    KeyMapping{vk::Space, XKB_KEY_space},
    KeyMapping{vk::PageUp, XKB_KEY_Prior},
    KeyMapping{vk::PageDown, XKB_KEY_Next},
    KeyMapping{vk::End, XKB_KEY_End},
    KeyMapping{vk::Home, XKB_KEY_Home},
    KeyMapping{vk::Left, XKB_KEY_Left},
    KeyMapping{vk::Up, XKB_KEY_Up},
    KeyMapping{vk::Right, XKB_KEY_Right},
    KeyMapping{vk::Down, XKB_KEY_Down},
    KeyMapping{vk::PrintScreen, XKB_KEY_Print},
    KeyMapping{vk::Insert, XKB_KEY_Insert},
    KeyMapping{vk::Delete, XKB_KEY_Delete},
    KeyMapping{vk::LWin, XKB_KEY_Super_L},
    KeyMapping{vk::RWin, XKB_KEY_Super_R},
    KeyMapping{vk::Apps, XKB_KEY_Menu},
    KeyMapping{vk::Sleep, XKB_KEY_XF86Sleep},
    KeyMapping{vk::Multiply, XKB_KEY_KP_Multiply},
    KeyMapping{vk::Add, XKB_KEY_KP_Add},
    KeyMapping{vk::Separator, XKB_KEY_KP_Separator},
    KeyMapping{vk::Subtract, XKB_KEY_KP_Subtract},
    KeyMapping{vk::Decimal, XKB_KEY_KP_Decimal},
    KeyMapping{vk::Divide, XKB_KEY_KP_Divide},
    KeyMapping{vk::NumLock, XKB_KEY_Num_Lock},
    KeyMapping{vk::ScrollLock, XKB_KEY_Scroll_Lock},
    KeyMapping{vk::LShift, XKB_KEY_Shift_L},
    KeyMapping{vk::RShift, XKB_KEY_Shift_R},
    KeyMapping{vk::LControl, XKB_KEY_Control_L},
    KeyMapping{vk::RControl, XKB_KEY_Control_R},
    KeyMapping{vk::LAlt, XKB_KEY_Alt_L},
    KeyMapping{vk::RAlt, XKB_KEY_Alt_R},
    KeyMapping{vk::BrowserBack, XKB_KEY_XF86Back},
    KeyMapping{vk::BrowserForward, XKB_KEY_XF86Forward},
    KeyMapping{vk::BrowserRefresh, XKB_KEY_XF86Refresh},
    KeyMapping{vk::BrowserStop, XKB_KEY_XF86Stop},
    KeyMapping{vk::BrowserSearch, XKB_KEY_XF86Search},
    KeyMapping{vk::BrowserFavorites, XKB_KEY_XF86Favorites},
    KeyMapping{vk::BrowserHome, XKB_KEY_XF86HomePage},
    KeyMapping{vk::VolumeMute, XKB_KEY_XF86AudioMute},
    KeyMapping{vk::VolumeDown, XKB_KEY_XF86AudioLowerVolume},
    KeyMapping{vk::VolumeUp, XKB_KEY_XF86AudioRaiseVolume},
    KeyMapping{vk::MediaNext, XKB_KEY_XF86AudioNext},
    KeyMapping{vk::MediaPrev, XKB_KEY_XF86AudioPrev},
    KeyMapping{vk::MediaStop, XKB_KEY_XF86AudioStop},
    KeyMapping{vk::MediaPlayPause, XKB_KEY_XF86AudioPlay},
    KeyMapping{vk::LaunchMail, XKB_KEY_XF86Mail},
    KeyMapping{vk::LaunchMedia, XKB_KEY_XF86AudioMedia},
    KeyMapping{vk::LaunchApp1, XKB_KEY_XF86MyComputer},
    KeyMapping{vk::LaunchApp2, XKB_KEY_XF86Calculator},
};

}  // namespace

std::uint32_t KeysymOfKey(KeyCode key) noexcept {
  // The keysym of a digit equals its ASCII code: '7' (0x37) gives 0x37.
  if (key >= '0' && key <= '9') return key;
  // Letter codes are upper-case ASCII, but the symbol is the lower-case letter: 'C' gives
  // XKB_KEY_c. The symbol names the key, not the shifted letter.
  if (key >= 'A' && key <= 'Z') return key - 'A' + XKB_KEY_a;
  // Numpad codes 0x60 to 0x69 run in the same order as KP_0 to KP_9: vk::Numpad0 + 3 gives
  // XKB_KEY_KP_3.
  if (key >= vk::Numpad0 && key <= vk::Numpad0 + 9) return XKB_KEY_KP_0 + (key - vk::Numpad0);
  // F1 to F24 (0x70 to 0x87) are consecutive on both sides: 0x7B (F12) gives XKB_KEY_F12.
  if (key >= vk::F1 && key <= vk::F24) return XKB_KEY_F1 + (key - vk::F1);
  for (const auto& m : kKeyMappings) {
    if (m.key == key) return m.sym;
  }
  // Any code in no range and not in the table has no symbol.
  return 0;
}

std::uint32_t KeysymOfChar(char32_t cp) noexcept {
  switch (cp) {
    // Control characters that have a key of their own are typed with that key.
    case U'\b': return XKB_KEY_BackSpace;
    case U'\t': return XKB_KEY_Tab;
    case U'\n':
    // CR and LF both type Return, so a line break gives a single Return whichever way it is
    // written.
    case U'\r': return XKB_KEY_Return;
    case 0x1B: return XKB_KEY_Escape;
    case 0x7F: return XKB_KEY_Delete;
    default: break;
  }
  // For printable ASCII and Latin-1 (0xA0 to 0xFF), the keysym equals the code point.
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  // The remaining C0 controls and values beyond Unicode cannot be typed.
  if (cp < 0x20 || cp > 0x10FFFF) return 0;
  // Every other character uses the Unicode keysym form, 0x01000000 ORed with the code point:
  // U+0111 gives 0x01000111.
  return 0x01000000 | cp;
}

}  // namespace quenvale::platform
