/*
 * Turns send-keys text into a list of KeyStroke records, which Presses then walks one press at a
 * time. ParseSendKeys reads the notation: ^ ! + # set modifiers for the next stroke, a brace group
 * such as {ENTER 3}, {SHIFT down}, {CAPSLOCK on} or {ASC 233} names keys, and every other
 * character is typed. ParseRawKeys types each character as it stands. Both feed one Parser, which
 * holds the pending modifiers: the next stroke takes them, and so does a dropped item, which
 * clears them. A long text checks the stop signal every 4096 steps and, once it is set, returns
 * the strokes parsed so far.
 */
#include "platform/SendKeys.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/Text.h"
#include "model/Utf8.h"
#include "platform/StopSignal.h"

namespace quenvale::platform {
namespace {

// A brace group repeats at most this often; a stray {a 999999999} must not
// exhaust memory or keep the keyboard busy for hours.
constexpr int kMaxRepeat = 10000;

// A long text is parsed in a moment, but not a moment a stop should wait for.
constexpr std::size_t kStopCheckEvery = 4096;

// Counts each call and looks at the signal only on every 4096th. A null signal never stops the
// parse.
bool Stopped(const StopSignal* stop, std::size_t& steps) noexcept {
  return ++steps % kStopCheckEvery == 0 && stop != nullptr && stop->requested();
}

// A key name of the brace notation and the key code it stands for.
struct NamedKey {
  std::string_view name;
  KeyCode key;
};

// Names as the notation writes them; several keys have more than one name.
constexpr std::array kNamedKeys = {
    NamedKey{"ENTER", vk::Enter},
    NamedKey{"NUMPADENTER", vk::Enter},
    NamedKey{"TAB", vk::Tab},
    NamedKey{"ESC", vk::Escape},
    NamedKey{"ESCAPE", vk::Escape},
    NamedKey{"BS", vk::Backspace},
    NamedKey{"BACKSPACE", vk::Backspace},
    NamedKey{"DEL", vk::Delete},
    NamedKey{"DELETE", vk::Delete},
    NamedKey{"INS", vk::Insert},
    NamedKey{"INSERT", vk::Insert},
    NamedKey{"UP", vk::Up},
    NamedKey{"DOWN", vk::Down},
    NamedKey{"LEFT", vk::Left},
    NamedKey{"RIGHT", vk::Right},
    NamedKey{"HOME", vk::Home},
    NamedKey{"END", vk::End},
    NamedKey{"PGUP", vk::PageUp},
    NamedKey{"PGDN", vk::PageDown},
    NamedKey{"SPACE", vk::Space},
    NamedKey{"LWIN", vk::LWin},
    NamedKey{"RWIN", vk::RWin},
    NamedKey{"SHIFT", vk::Shift},
    NamedKey{"LSHIFT", vk::LShift},
    NamedKey{"RSHIFT", vk::RShift},
    NamedKey{"CTRL", vk::Control},
    NamedKey{"LCTRL", vk::LControl},
    NamedKey{"RCTRL", vk::RControl},
    NamedKey{"ALT", vk::Alt},
    NamedKey{"LALT", vk::LAlt},
    NamedKey{"RALT", vk::RAlt},
    NamedKey{"APPSKEY", vk::Apps},
    NamedKey{"CAPSLOCK", vk::CapsLock},
    NamedKey{"NUMLOCK", vk::NumLock},
    NamedKey{"SCROLLLOCK", vk::ScrollLock},
    NamedKey{"PRINTSCREEN", vk::PrintScreen},
    NamedKey{"PAUSE", vk::Pause},
    NamedKey{"BREAK", vk::Pause},
    NamedKey{"SLEEP", vk::Sleep},
    NamedKey{"NUMPADMULT", vk::Multiply},
    NamedKey{"NUMPADADD", vk::Add},
    NamedKey{"NUMPADSUB", vk::Subtract},
    NamedKey{"NUMPADDIV", vk::Divide},
    NamedKey{"NUMPADDOT", vk::Decimal},
    NamedKey{"BROWSER_BACK", vk::BrowserBack},
    NamedKey{"BROWSER_FORWARD", vk::BrowserForward},
    NamedKey{"BROWSER_REFRESH", vk::BrowserRefresh},
    NamedKey{"BROWSER_STOP", vk::BrowserStop},
    NamedKey{"BROWSER_SEARCH", vk::BrowserSearch},
    NamedKey{"BROWSER_FAVORITES", vk::BrowserFavorites},
    NamedKey{"BROWSER_HOME", vk::BrowserHome},
    NamedKey{"VOLUME_MUTE", vk::VolumeMute},
    NamedKey{"VOLUME_DOWN", vk::VolumeDown},
    NamedKey{"VOLUME_UP", vk::VolumeUp},
    NamedKey{"MEDIA_NEXT", vk::MediaNext},
    NamedKey{"MEDIA_PREV", vk::MediaPrev},
    NamedKey{"MEDIA_STOP", vk::MediaStop},
    NamedKey{"MEDIA_PLAY_PAUSE", vk::MediaPlayPause},
    NamedKey{"LAUNCH_MAIL", vk::LaunchMail},
    NamedKey{"LAUNCH_MEDIA", vk::LaunchMedia},
    NamedKey{"LAUNCH_APP1", vk::LaunchApp1},
    NamedKey{"LAUNCH_APP2", vk::LaunchApp2},
};

// Hold-style names: {SHIFTDOWN} is {SHIFT down}.
struct HoldName {
  std::string_view name;
  KeyCode key;
  KeyStroke::Kind kind;
};
// Compared ignoring ASCII case, and only when nothing follows the name. These strokes carry no
// modifiers, and any pending ones are dropped.
constexpr std::array kHoldNames = {
    HoldName{"SHIFTDOWN", vk::Shift, KeyStroke::Kind::Down},   HoldName{"SHIFTUP", vk::Shift, KeyStroke::Kind::Up},
    HoldName{"CTRLDOWN", vk::Control, KeyStroke::Kind::Down},  HoldName{"CTRLUP", vk::Control, KeyStroke::Kind::Up},
    HoldName{"ALTDOWN", vk::Alt, KeyStroke::Kind::Down},       HoldName{"ALTUP", vk::Alt, KeyStroke::Kind::Up},
    HoldName{"LWINDOWN", vk::LWin, KeyStroke::Kind::Down},     HoldName{"LWINUP", vk::LWin, KeyStroke::Kind::Up},
    HoldName{"RWINDOWN", vk::RWin, KeyStroke::Kind::Down},     HoldName{"RWINUP", vk::RWin, KeyStroke::Kind::Up},
};


// Non-negative decimal number, saturating far above any useful value.
std::optional<std::int64_t> ParseCount(std::string_view text) noexcept {
  // At most 18 digits, so value * 10 cannot overflow int64 (10^18 is below its maximum). A longer
  // text, such as 19 nines, is no count at all, and a group carrying it gives a single press.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Only spaces are trimmed; a tab stays part of the text.
std::string_view Trim(std::string_view text) noexcept {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A brace holds no other opening brace, but for "{{}" (and "{{ n}"): so in
// "{{ENTER}}" the first brace is typed as itself and "{ENTER}" is a key.
bool IsGroup(std::string_view inner) noexcept {
  // "ENTER" is a group. So are "{" (from "{{}") and "{ 3" (from "{{ 3}"). "{ENTER" is not, because
  // its brace is followed by a letter, so the outer brace is typed as a character.
  const std::size_t brace = inner.find('{');
  if (brace == std::string_view::npos) return true;
  return brace == 0 && inner.find('{', 1) == std::string_view::npos && (inner.size() == 1 || inner[1] == ' ');
}

// Builds strokes into the caller's vector. The modifiers set by ^ ! + # wait in modifiers_ until
// the next stroke, or the next item that types nothing, takes and clears them.
class Parser {
 public:
  // The vector must outlive the parser, which appends to it.
  explicit Parser(std::vector<KeyStroke>& out) : out_(out) {}

  // A character outside braces (or a one-character brace group).
  void character(char32_t cp, bool notation, int repeat = 1) {
    KeyStroke stroke;
    // CR and LF become an Enter tap and a tab a Tab tap, in raw text as well as in notation.
    if (cp == U'\r' || cp == U'\n') {
      stroke.kind = KeyStroke::Kind::Tap;
      stroke.key = vk::Enter;
    } else if (cp == U'\t') {
      stroke.kind = KeyStroke::Kind::Tap;
      stroke.key = vk::Tab;
    } else if (notation && cp < 0x80 && IsAsciiAlnum(static_cast<char>(cp))) {
      const char c = static_cast<char>(cp);
      stroke.kind = KeyStroke::Kind::Tap;
      stroke.key = static_cast<KeyCode>(AsciiUpper(c));
      if (c >= 'A' && c <= 'Z') stroke.modifiers = mod::Shift;
    } else if (cp < 0x20 || cp == 0x7F) {
      // The modifiers are dropped too, so "^\x01b" types a plain 'b'.
      modifiers_ = mod::None;  // other control characters type nothing
      return;
    } else {
      stroke.kind = KeyStroke::Kind::Char;
      stroke.codePoint = cp;
    }
    stroke.modifiers |= modifiers_;
    modifiers_ = mod::None;
    emit(stroke, repeat);
  }

  // Modifiers add up with OR: "^+a" taps 'A' with Control and Shift, and "^^a" is the same as
  // "^a".
  void modifier(Modifiers m) { modifiers_ |= m; }

  // The inside of {...}.
  void group(std::string_view inner) {
    // The first character always belongs to the name, so "{ }" is a space and "{}}" a brace.
    std::size_t nameEnd = inner.find(' ', FirstCharLength(inner));
    // The name ends at the first space after its first character. "{ENTER 3}" gives name "ENTER"
    // and argument "3". "{ }" gives name " " and no argument.
    const std::string_view name = inner.substr(0, nameEnd);
    const std::string_view argument = nameEnd == std::string_view::npos ? std::string_view{} : Trim(inner.substr(nameEnd));

    std::size_t pos = 0;
    const char32_t first = utf8::Next(name, pos);
    // True when the name is exactly one UTF-8 character, such as "a" or "é".
    const bool singleChar = !name.empty() && pos == name.size();

    if (EqualsIgnoreAsciiCase(name, "ASC")) {
      ascii(argument);
      return;
    }
    for (const auto& hold : kHoldNames) {
      if (argument.empty() && EqualsIgnoreAsciiCase(name, hold.name)) {
        KeyStroke stroke;
        stroke.kind = hold.kind;
        stroke.key = hold.key;
        modifiers_ = mod::None;
        out_.push_back(stroke);
        return;
      }
    }

    // A one-character name is never looked up by name, so "{F}" is the letter key F and not a
    // named key.
    KeyCode key = singleChar ? 0 : KeyFromSendName(name);
    if (singleChar && first < 0x80 && IsAsciiAlnum(static_cast<char>(first))) {
      key = static_cast<KeyCode>(AsciiUpper(static_cast<char>(first)));
    }

    // Only a key can be held: {a down} presses key 'A', but {é down} types nothing. A Down stroke
    // takes the pending modifiers; an Up stroke drops them.
    if (EqualsIgnoreAsciiCase(argument, "down") || EqualsIgnoreAsciiCase(argument, "up")) {
      if (key == 0) {
        modifiers_ = mod::None;  // a held character has no key to hold
        return;
      }
      KeyStroke stroke;
      stroke.kind = EqualsIgnoreAsciiCase(argument, "down") ? KeyStroke::Kind::Down : KeyStroke::Kind::Up;
      stroke.key = key;
      if (stroke.kind == KeyStroke::Kind::Down) stroke.modifiers = modifiers_;
      modifiers_ = mod::None;
      out_.push_back(stroke);
      return;
    }
    // A lock key with on, off or toggle sets its state. Any other argument falls through, so
    // {CAPSLOCK 2} taps it twice.
    if (key == vk::CapsLock || key == vk::NumLock || key == vk::ScrollLock) {
      std::optional<KeyStroke::LockState> lock;
      if (EqualsIgnoreAsciiCase(argument, "on")) lock = KeyStroke::LockState::On;
      if (EqualsIgnoreAsciiCase(argument, "off")) lock = KeyStroke::LockState::Off;
      if (EqualsIgnoreAsciiCase(argument, "toggle")) lock = KeyStroke::LockState::Toggle;
      if (lock) {
        KeyStroke stroke;
        stroke.kind = KeyStroke::Kind::SetLock;
        stroke.key = key;
        stroke.lock = *lock;
        modifiers_ = mod::None;
        out_.push_back(stroke);
        return;
      }
    }

    // Counts are capped at kMaxRepeat: {ENTER 50000} taps 10000 times. {ENTER 0} taps nothing,
    // because emit skips it.
    int repeat = 1;
    if (!argument.empty()) {
      // Anything but a count after the name leaves a single press.
      if (auto count = ParseCount(argument)) repeat = static_cast<int>(std::min<std::int64_t>(*count, kMaxRepeat));
    }
    // A character that is not a key, such as {é 2}, is typed as a character with the count,
    // outside the notation.
    if (singleChar && key == 0) {
      character(first, false, repeat);
      return;
    }
    if (key == 0) {
      modifiers_ = mod::None;  // unknown names type nothing
      return;
    }
    KeyStroke stroke;
    stroke.kind = KeyStroke::Kind::Tap;
    stroke.key = key;
    // {A} taps key 'A' with Shift, just as 'A' outside braces does.
    if (singleChar && first >= 'A' && first <= 'Z') stroke.modifiers = mod::Shift;
    stroke.modifiers |= modifiers_;
    modifiers_ = mod::None;
    emit(stroke, repeat);
  }

 private:
  static bool IsAsciiAlnum(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }

  static std::size_t FirstCharLength(std::string_view text) noexcept {
    std::size_t pos = 0;
    if (!text.empty()) utf8::Next(text, pos);
    return pos;
  }

  // {ASC n}: the character with code n, typed as itself.
  void ascii(std::string_view argument) {
    const auto code = ParseCount(argument);
    // Only code points 1 to 0x10FFFF outside the surrogate range are accepted. Anything else, such
    // as {ASC x} or {ASC 55296}, types nothing.
    if (!code || *code <= 0 || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) {
      modifiers_ = mod::None;
      return;
    }
    const auto cp = static_cast<char32_t>(*code);
    KeyStroke stroke;
    stroke.kind = KeyStroke::Kind::Char;
    stroke.codePoint = cp;
    stroke.modifiers = modifiers_;
    modifiers_ = mod::None;
    // Control characters other than CR, LF and tab are dropped after their modifiers are cleared.
    // {ASC 13} and {ASC 10} tap Enter, and {ASC 9} taps Tab.
    if (cp < 0x20 || cp == 0x7F) {
      if (cp != U'\r' && cp != U'\n' && cp != U'\t') return;
      stroke.kind = KeyStroke::Kind::Tap;
      stroke.key = cp == U'\t' ? vk::Tab : vk::Enter;
      stroke.codePoint = 0;
    }
    out_.push_back(stroke);
  }

  // Callers have already cleared the modifiers, so a zero repeat still uses them up.
  void emit(KeyStroke stroke, int repeat) {
    if (repeat <= 0) return;
    stroke.repeat = repeat;
    out_.push_back(stroke);
  }

  std::vector<KeyStroke>& out_;
  Modifiers modifiers_ = mod::None;
};

}  // namespace

KeyCode KeyFromSendName(std::string_view name) noexcept {
  for (const auto& named : kNamedKeys) {
    if (EqualsIgnoreAsciiCase(name, named.name)) return named.key;
  }
  // Accepts F1 to F24 without a leading zero. "F12" gives vk::F1 + 11 (0x7B). "F05", "F0" and
  // "F25" give 0.
  if (name.size() >= 2 && name.size() <= 3 && AsciiUpper(name[0]) == 'F') {
    if (auto n = ParseCount(name.substr(1)); n && *n >= 1 && *n <= 24 && name[1] != '0') {
      return static_cast<KeyCode>(vk::F1 + *n - 1);
    }
  }
  constexpr std::string_view kNumpad = "NUMPAD";
  // "NUMPAD0" to "NUMPAD9" give 0x60 plus the digit: "numpad7" gives 0x67.
  if (name.size() == kNumpad.size() + 1 && EqualsIgnoreAsciiCase(name.substr(0, kNumpad.size()), kNumpad)) {
    const char digit = name.back();
    if (digit >= '0' && digit <= '9') return static_cast<KeyCode>(vk::Numpad0 + (digit - '0'));
  }
  return 0;
}

std::vector<KeyStroke> ParseSendKeys(std::string_view keys, const StopSignal* stop) {
  std::vector<KeyStroke> out;
  Parser parser(out);
  std::size_t pos = 0;
  std::size_t steps = 0;
  // The first '}' at or after the last brace looked at: each brace searches on
  // from there, so a flood of unclosed braces is read once, not once a brace.
  std::size_t close = 0;
  while (pos < keys.size() && !Stopped(stop, steps)) {
    const char c = keys[pos];
    switch (c) {
      // Each sign adds to the modifiers of the next stroke and types nothing itself.
      case '^': parser.modifier(mod::Control); ++pos; continue;
      case '!': parser.modifier(mod::Alt); ++pos; continue;
      case '+': parser.modifier(mod::Shift); ++pos; continue;
      case '#': parser.modifier(mod::Win); ++pos; continue;
      case '\r':
        // CR LF is one line break.
        if (pos + 1 < keys.size() && keys[pos + 1] == '\n') ++pos;
        break;
      case '{': {
        // "{}}" names the closing brace itself; otherwise the group ends at the first '}'.
        const std::size_t from = (pos + 1 < keys.size() && keys[pos + 1] == '}') ? pos + 2 : pos + 1;
        // Searches again only once close lies before this brace. Once it is npos, no '}' is left
        // anywhere after it, and every later brace is typed as itself. In "{{ENTER}}" both braces
        // use the same '}' at 7: the first brace opens no group and is typed, the second makes
        // {ENTER}, and the last '}' is typed.
        if (close != std::string_view::npos && close < from) close = keys.find('}', from);
        if (close != std::string_view::npos && IsGroup(keys.substr(pos + 1, close - pos - 1))) {
          parser.group(keys.substr(pos + 1, close - pos - 1));
          pos = close + 1;
          continue;
        }
        break;  // an unclosed brace, or one that opens no group, is typed as itself
      }
      default: break;
    }
    // Reads one whole UTF-8 character and moves pos past it.
    parser.character(utf8::Next(keys, pos), true);
  }
  return out;
}

// Braces and the signs ^ ! + # are typed as they stand; only CR LF pairs collapse into one Enter.
std::vector<KeyStroke> ParseRawKeys(std::string_view keys, const StopSignal* stop) {
  std::vector<KeyStroke> out;
  Parser parser(out);
  std::size_t pos = 0;
  std::size_t steps = 0;
  while (pos < keys.size() && !Stopped(stop, steps)) {
    if (keys[pos] == '\r' && pos + 1 < keys.size() && keys[pos + 1] == '\n') ++pos;
    parser.character(utf8::Next(keys, pos), false);
  }
  return out;
}

bool Presses::next() noexcept {
  // Before the first press count_ is 0, so the current stroke is not advanced. Strokes with
  // repeats 2 and 1 give: stroke 0 twice (done_ 0, then 1), stroke 1 once, then false.
  if (count_ != 0 && stroke_ < strokes_.size()) {
    if (++done_ < strokes_[stroke_].repeat) {
      ++count_;
      return true;
    }
    ++stroke_;
  }
  done_ = 0;
  while (stroke_ < strokes_.size() && strokes_[stroke_].repeat <= 0) ++stroke_;
  if (stroke_ == strokes_.size()) return false;
  ++count_;
  return true;
}

}  // namespace quenvale::platform
