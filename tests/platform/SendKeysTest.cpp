/*
 * Tests the send-keys notation: ParseSendKeys turns text into KeyStroke values, ParseRawKeys types
 * text as it stands, Presses expands repeat counts into single presses, and KeyFromSendName looks
 * up key names. Most notation is covered by a parameter table of text and expected strokes, with
 * separate tests for repeat caps, flood input and stopping. PrintTo lets googletest show a
 * stroke's fields when a comparison fails.
 */
#include "platform/SendKeys.h"

#include "platform/StopSignal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quenvale::platform {

// The kind names are looked up by the kind's integer value, so they must follow the order of
// KeyStroke::Kind.
void PrintTo(const KeyStroke& s, std::ostream* os) {
  static const char* kinds[] = {"Tap", "Down", "Up", "Char", "SetLock"};
  *os << kinds[static_cast<int>(s.kind)] << "(key=0x" << std::hex << s.key << " cp=U+" << static_cast<unsigned>(s.codePoint)
      << " mods=" << static_cast<int>(s.modifiers) << " lock=" << static_cast<int>(s.lock) << std::dec
      << " x" << s.repeat << ")";
}

namespace {

using K = KeyStroke::Kind;
using L = KeyStroke::LockState;

// Field order is kind, key, code point, modifiers and lock state; Toggle fills the lock field of
// strokes that are not SetLock.
KeyStroke Tap(KeyCode key, Modifiers m = mod::None) { return {K::Tap, key, 0, m, L::Toggle}; }
KeyStroke Down(KeyCode key, Modifiers m = mod::None) { return {K::Down, key, 0, m, L::Toggle}; }
KeyStroke Up(KeyCode key) { return {K::Up, key, 0, mod::None, L::Toggle}; }
KeyStroke Char(char32_t cp, Modifiers m = mod::None) { return {K::Char, 0, cp, m, L::Toggle}; }
KeyStroke Lock(KeyCode key, L state) { return {K::SetLock, key, 0, mod::None, state}; }
// Replaces the stroke's repeat count; the other helpers keep its default single press.
KeyStroke Times(int repeat, KeyStroke s) {
  s.repeat = repeat;
  return s;
}

constexpr KeyCode A = vk::KeyA;
// Casts an ASCII capital or digit to the KeyCode of that key, as in key('Z').
constexpr KeyCode key(char c) { return static_cast<KeyCode>(c); }

struct Case {
  const char* keys;
  std::vector<KeyStroke> expected;
};

class ParseSendKeysTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseSendKeysTest, GivesTheStrokes) {
  EXPECT_EQ(ParseSendKeys(GetParam().keys), GetParam().expected) << "keys: " << GetParam().keys;
}

// Some traces. "^{NOSUCHKEY}a" drops the unknown name along with its Control, so a is plain.
// "{F0}{F25}{F01}" yield nothing. In "x{ENTER" the unclosed brace is typed, and the capitals that
// follow become Shift taps. In the {ASC} group, 65 gives A and 7841 gives ạ, while 0, x, 1114112
// (beyond U+10FFFF) and 55296 (a surrogate) give nothing, and 13 gives Enter.
INSTANTIATE_TEST_SUITE_P(
    Notation, ParseSendKeysTest,
    ::testing::Values(
        // Letters and digits are keys; capitals add Shift; other characters are typed as themselves.
        Case{"aZ9", {Tap(A), Tap(key('Z'), mod::Shift), Tap(key('9'))}},
        Case{"a b.", {Tap(A), Char(U' '), Tap(key('B')), Char(U'.')}},
        // Modifier prefixes hold for the next key only, and combine.
        Case{"^v", {Tap(key('V'), mod::Control)}},
        Case{"!a#r+x", {Tap(A, mod::Alt), Tap(key('R'), mod::Win), Tap(key('X'), mod::Shift)}},
        Case{"^+s", {Tap(key('S'), mod::Control | mod::Shift)}},
        Case{"^S", {Tap(key('S'), mod::Control | mod::Shift)}},
        Case{"^{ENTER}a", {Tap(vk::Enter, mod::Control), Tap(A)}},
        Case{"^.", {Char(U'.', mod::Control)}},
        Case{"+", {}},  // a prefix with nothing after it types nothing
        Case{"^{NOSUCHKEY}a", {Tap(A)}},
        // Named keys, any case.
        Case{"{ENTER}{enter}{Tab}{ESC}{escape}{BS}{backspace}{DEL}{delete}{INS}{insert}",
             {Tap(vk::Enter), Tap(vk::Enter), Tap(vk::Tab), Tap(vk::Escape), Tap(vk::Escape), Tap(vk::Backspace),
              Tap(vk::Backspace), Tap(vk::Delete), Tap(vk::Delete), Tap(vk::Insert), Tap(vk::Insert)}},
        Case{"{UP}{DOWN}{LEFT}{RIGHT}{HOME}{END}{PGUP}{PGDN}{SPACE}",
             {Tap(vk::Up), Tap(vk::Down), Tap(vk::Left), Tap(vk::Right), Tap(vk::Home), Tap(vk::End), Tap(vk::PageUp),
              Tap(vk::PageDown), Tap(vk::Space)}},
        Case{"{F1}{f12}{F24}{F0}{F25}{F01}", {Tap(vk::F1), Tap(vk::F1 + 11), Tap(vk::F24)}},
        Case{"{LWIN}{RWIN}{LSHIFT}{RSHIFT}{LCTRL}{RCTRL}{LALT}{RALT}{APPSKEY}",
             {Tap(vk::LWin), Tap(vk::RWin), Tap(vk::LShift), Tap(vk::RShift), Tap(vk::LControl), Tap(vk::RControl),
              Tap(vk::LAlt), Tap(vk::RAlt), Tap(vk::Apps)}},
        Case{"{CAPSLOCK}{NUMLOCK}{SCROLLLOCK}{PRINTSCREEN}{PAUSE}{BREAK}",
             {Tap(vk::CapsLock), Tap(vk::NumLock), Tap(vk::ScrollLock), Tap(vk::PrintScreen), Tap(vk::Pause),
              Tap(vk::Pause)}},
        Case{"{NUMPAD0}{numpad9}{NUMPADMULT}{NUMPADADD}{NUMPADSUB}{NUMPADDIV}{NUMPADDOT}{NUMPADENTER}",
             {Tap(vk::Numpad0), Tap(vk::Numpad0 + 9), Tap(vk::Multiply), Tap(vk::Add), Tap(vk::Subtract),
              Tap(vk::Divide), Tap(vk::Decimal), Tap(vk::Enter)}},
        Case{"{BROWSER_BACK}{BROWSER_FORWARD}{BROWSER_REFRESH}{BROWSER_STOP}{BROWSER_SEARCH}{BROWSER_FAVORITES}"
             "{BROWSER_HOME}",
             {Tap(vk::BrowserBack), Tap(vk::BrowserForward), Tap(vk::BrowserRefresh), Tap(vk::BrowserStop),
              Tap(vk::BrowserSearch), Tap(vk::BrowserFavorites), Tap(vk::BrowserHome)}},
        Case{"{VOLUME_MUTE}{VOLUME_DOWN}{VOLUME_UP}{MEDIA_NEXT}{MEDIA_PREV}{MEDIA_STOP}{MEDIA_PLAY_PAUSE}"
             "{LAUNCH_MAIL}{LAUNCH_MEDIA}{LAUNCH_APP1}{LAUNCH_APP2}",
             {Tap(vk::VolumeMute), Tap(vk::VolumeDown), Tap(vk::VolumeUp), Tap(vk::MediaNext), Tap(vk::MediaPrev),
              Tap(vk::MediaStop), Tap(vk::MediaPlayPause), Tap(vk::LaunchMail), Tap(vk::LaunchMedia),
              Tap(vk::LaunchApp1), Tap(vk::LaunchApp2)}},
        // Repeats; a count of zero types nothing; anything else after the name is one press.
        Case{"{TAB 3}", {Times(3, Tap(vk::Tab))}},
        Case{"{a 2}{é 2}", {Times(2, Tap(A)), Times(2, Char(U'é'))}},
        Case{"{ENTER 0}{ENTER x}", {Tap(vk::Enter)}},
        Case{"+{TAB 2}", {Times(2, Tap(vk::Tab, mod::Shift))}},
        // Down and up, also the hold names.
        Case{"{SHIFT down}a{shift UP}", {Down(vk::Shift), Tap(A), Up(vk::Shift)}},
        Case{"{a down}{a up}", {Down(A), Up(A)}},
        Case{"{ALTDOWN}{TAB}{ALTUP}{CTRLDOWN}{CTRLUP}{SHIFTDOWN}{SHIFTUP}{LWINDOWN}{LWINUP}{RWINDOWN}{RWINUP}",
             {Down(vk::Alt), Tap(vk::Tab), Up(vk::Alt), Down(vk::Control), Up(vk::Control), Down(vk::Shift),
              Up(vk::Shift), Down(vk::LWin), Up(vk::LWin), Down(vk::RWin), Up(vk::RWin)}},
        Case{"{é down}", {}},
        // Lock keys brought to a state.
        Case{"{CAPSLOCK on}{capslock OFF}{CapsLock toggle}",
             {Lock(vk::CapsLock, L::On), Lock(vk::CapsLock, L::Off), Lock(vk::CapsLock, L::Toggle)}},
        Case{"{NUMLOCK on}{ScrollLock toggle}{SCROLLLOCK off}",
             {Lock(vk::NumLock, L::On), Lock(vk::ScrollLock, L::Toggle), Lock(vk::ScrollLock, L::Off)}},
        Case{"{ENTER on}", {Tap(vk::Enter)}},
        // Literal escapes.
        Case{"{^}{!}{+}{#}{{}{}}", {Char(U'^'), Char(U'!'), Char(U'+'), Char(U'#'), Char(U'{'), Char(U'}')}},
        Case{"^{+}", {Char(U'+', mod::Control)}},
        Case{"{{ 3}", {Times(3, Char(U'{'))}},
        // A brace that opens no group is typed as itself; nothing after it is lost.
        Case{"{{ENTER}}", {Char(U'{'), Tap(vk::Enter), Char(U'}')}},
        Case{"a{b{TAB}", {Tap(A), Char(U'{'), Tap(key('B')), Tap(vk::Tab)}},
        Case{"{{{}}", {Char(U'{'), Char(U'{'), Char(U'}')}},
        // {ASC n} types the character with that code.
        Case{"{ASC 65}{asc 7841}{ASC 0}{ASC x}{ASC 1114112}{ASC 55296}{ASC 13}",
             {Char(U'A'), Char(U'ạ'), Tap(vk::Enter)}},
        // Unknown names and malformed braces.
        Case{"{NOPE}a{}", {Tap(A), Char(U'{'), Char(U'}')}},
        Case{"x{ENTER", {Tap(key('X')), Char(U'{'), Tap(key('E'), mod::Shift), Tap(key('N'), mod::Shift),
                          Tap(key('T'), mod::Shift), Tap(key('E'), mod::Shift), Tap(key('R'), mod::Shift)}},
        // Line breaks and tabs in the text.
        Case{"a\r\nb\nc\td", {Tap(A), Tap(vk::Enter), Tap(key('B')), Tap(vk::Enter), Tap(key('C')), Tap(vk::Tab),
                               Tap(key('D'))}},
        // Vietnamese text arrives as itself: only ASCII letters become keys.
        Case{"Xin chào thế giới",
             {Tap(key('X'), mod::Shift), Tap(key('I')), Tap(key('N')), Char(U' '), Tap(key('C')), Tap(key('H')),
              Char(U'à'), Tap(key('O')), Char(U' '), Tap(key('T')), Tap(key('H')), Char(U'ế'), Char(U' '),
              Tap(key('G')), Tap(key('I')), Char(U'ớ'), Tap(key('I'))}},
        Case{"😀", {Char(U'😀')}},
        // Invalid UTF-8 becomes the replacement character, never a crash.
        Case{"\xff", {Char(U'\uFFFD')}}));

// Counts above 10000 are capped at 10000, and a count too long to be read as a number gives one
// press.
TEST(ParseSendKeys, CapsVeryLongRepeats) {
  EXPECT_EQ(ParseSendKeys("{a 999999999999}"), (std::vector<KeyStroke>{Times(10000, Tap(A))}));
  EXPECT_EQ(ParseSendKeys("{a 99999999999999999999999}"), (std::vector<KeyStroke>{Tap(A)}));
}

// Each of the 5000 groups stays one stroke with a count of 10000, rather than 50 million entries.
// F13 is F1 + 12.
TEST(ParseSendKeys, RepeatsStayCountsSoStrokesNeverOutnumberTheText) {
  std::string flood;
  for (int i = 0; i < 5000; ++i) flood += "{F13 10000}";
  const auto strokes = ParseSendKeys(flood);
  ASSERT_EQ(strokes.size(), 5000u);
  EXPECT_EQ(strokes.front(), Times(10000, Tap(vk::F1 + 12)));
  EXPECT_EQ(strokes.back(), strokes.front());
}

// With stop already requested, both parsers stop well short of the million braces.
TEST(ParseSendKeys, EndsEarlyOnceStopIsRequested) {
  StopSignal stop;
  stop.request();
  const std::string braces(1'000'000, '{');
  EXPECT_LT(ParseSendKeys(braces, &stop).size(), 10'000u);
  EXPECT_LT(ParseRawKeys(braces, &stop).size(), 10'000u);
  // Unstopped, every brace is typed.
  EXPECT_EQ(ParseSendKeys(braces).size(), braces.size());
}

// next moves to the following press and skips strokes with a count of zero; stroke gives the index
// of the current stroke, and count gives the number of presses so far. For counts {2, 0, 1, 3} the
// walk is 0, 0, 2, 3, 3, 3.
TEST(Presses, WalksEveryRepeatOfEveryStrokeInOrder) {
  struct Walk {
    std::vector<int> repeats;
    std::vector<std::size_t> strokes;  // the stroke of each press
  };
  for (const Walk& c : {Walk{{}, {}}, Walk{{1}, {0}}, Walk{{3}, {0, 0, 0}}, Walk{{2, 0, 1, 3}, {0, 0, 2, 3, 3, 3}},
                        Walk{{0, 0}, {}}, Walk{{0, 2}, {1, 1}}}) {
    std::vector<KeyStroke> strokes;
    for (int r : c.repeats) strokes.push_back(Times(r, Tap(A)));
    std::vector<std::size_t> walked;
    Presses press(strokes);
    while (press.next()) {
      walked.push_back(press.stroke());
      EXPECT_EQ(press.count(), walked.size());
    }
    EXPECT_EQ(walked, c.strokes) << ::testing::PrintToString(c.repeats);
    EXPECT_FALSE(press.next());  // and stays at the end
  }
}

// No notation is read: letters come out as characters, not key taps, and "\r\n" still becomes a
// single Enter.
TEST(ParseRawKeys, TypesEveryCharacterAsItself) {
  EXPECT_EQ(ParseRawKeys("^a{ENTER}\r\n"),
            (std::vector<KeyStroke>{Char(U'^'), Char(U'a'), Char(U'{'), Char(U'E'), Char(U'N'), Char(U'T'), Char(U'E'),
                                    Char(U'R'), Char(U'}'), Tap(vk::Enter)}));
  EXPECT_EQ(ParseRawKeys("ế"), (std::vector<KeyStroke>{Char(U'ế')}));
}

// Matching ignores case and must cover the whole name, so "ENTERX" and "F" give 0, as does an
// empty name.
TEST(KeyFromSendName, FindsNamesWithoutRegardToCase) {
  EXPECT_EQ(KeyFromSendName("pgdn"), vk::PageDown);
  EXPECT_EQ(KeyFromSendName("F7"), vk::F1 + 6);
  EXPECT_EQ(KeyFromSendName("Numpad5"), vk::Numpad0 + 5);
  EXPECT_EQ(KeyFromSendName(""), 0);
  EXPECT_EQ(KeyFromSendName("F"), 0);
  EXPECT_EQ(KeyFromSendName("ENTERX"), 0);
}

}  // namespace
}  // namespace quenvale::platform
