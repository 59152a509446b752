/*
 * Tests the shortcut value: a key code with Shift, Ctrl and Alt flags. It checks the text form
 * used in config.ini and the split into a platform key and modifier mask. Text is always written
 * as Shift+Ctrl+Alt+key, whatever order the flags were combined in. Reading ignores case and
 * surrounding spaces and refuses anything it cannot name.
 */
#include "config/ShortCut.h"

#include <gtest/gtest.h>

namespace quenvale::config {
namespace {

namespace vk = platform::vk;
namespace mod = platform::mod;

// One pair serves both directions: text to value and value to text. A shortCut of 0 marks text
// that must be refused.
struct TextCase {
  ShortCut shortCut;
  const char* text;
};

// Every key family and every modifier combination, written in menu order.
const TextCase kTextCases[] = {
    {MakeShortCut(vk::F1 + 3), "F4"},
    {MakeShortCut(vk::F1), "F1"},
    {MakeShortCut(vk::F1 + 11), "F12"},
    {MakeShortCut(vk::F1 + 23), "F24"},
    {MakeShortCut('A'), "A"},
    {MakeShortCut('Z', sc::Ctrl), "Ctrl+Z"},
    {MakeShortCut('0'), "0"},
    {MakeShortCut('9', sc::Alt), "Alt+9"},
    {MakeShortCut(vk::Enter), "Enter"},
    {MakeShortCut(vk::Space, sc::Ctrl), "Ctrl+Space"},
    {MakeShortCut(vk::PageUp), "PgUp"},
    {MakeShortCut(vk::PageDown), "PgDn"},
    {MakeShortCut(vk::End), "End"},
    {MakeShortCut(vk::Home), "Home"},
    {MakeShortCut(vk::Left), "Left"},
    {MakeShortCut(vk::Up), "Up"},
    {MakeShortCut(vk::Right), "Right"},
    {MakeShortCut(vk::Down), "Down"},
    {MakeShortCut(vk::Insert), "Ins"},
    {MakeShortCut(vk::Delete), "Del"},
    {MakeShortCut(vk::Escape), "Esc"},
    {MakeShortCut(vk::Tab), "Tab"},
    {MakeShortCut(vk::Backspace), "BkSp"},
    {MakeShortCut(vk::Numpad0), "Num 0"},
    {MakeShortCut(vk::Numpad0 + 9), "Num 9"},
    {MakeShortCut(vk::Add, sc::Ctrl), "Ctrl+Num +"},
    {MakeShortCut(vk::Multiply), "Num *"},
    {MakeShortCut(vk::Pause), "Pause"},
    {MakeShortCut(0xBD, sc::Ctrl), "Ctrl+-"},
    {MakeShortCut(0xDC), "\\"},
    {MakeShortCut(vk::F1 + 3, sc::Shift | sc::Ctrl | sc::Alt), "Shift+Ctrl+Alt+F4"},
    {MakeShortCut(vk::F1 + 3, sc::Ctrl | sc::Shift), "Shift+Ctrl+F4"},
    {MakeShortCut(vk::Delete, sc::Alt | sc::Ctrl), "Ctrl+Alt+Del"},
    {MakeShortCut('S', sc::Shift | sc::Alt), "Shift+Alt+S"},
};

// Each case is checked both ways, so text and value must match exactly.
TEST(ShortCutText, WritesAndReadsEveryKeyFamily) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(ShortCutToText(c.shortCut), c.text) << c.text;
    EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
  }
}

TEST(ShortCutText, EveryNamedKeyRoundTrips) {
  // Tries every key code up to 0xFF with Ctrl held. Codes whose text is empty have no name and are
  // skipped; every named one must read back to the same value.
  for (int key = 1; key <= 0xFF; ++key) {
    const auto sc = MakeShortCut(static_cast<platform::KeyCode>(key), sc::Ctrl);
    const std::string text = ShortCutToText(sc);
    if (text.empty()) continue;
    EXPECT_EQ(TextToShortCut(text), sc) << text;
  }
}

TEST(ShortCutText, ReadsLooseSpellingsAndRefusesTheRest) {
  // Refused: text with no key after '+', F numbers outside 1 to 24, unknown key or modifier names,
  // '-' used as the separator, two letters, and "Ctrl++".
  const TextCase cases[] = {
      {MakeShortCut(vk::F1 + 4), "f5"},
      {MakeShortCut('A', sc::Ctrl | sc::Shift), "ctrl+SHIFT+a"},
      {MakeShortCut(vk::F1 + 5, sc::Alt), "  Alt+F6 "},
      {MakeShortCut(vk::PageDown), "pgdn"},
      {0, ""},
      {0, "   "},
      {0, "Ctrl+"},
      {0, "Shift+Ctrl+"},
      {0, "F25"},
      {0, "F0"},
      {0, "Ctrl+Foo"},
      {0, "Ctrl-F4"},
      {0, "AB"},
      {0, "Win+A"},
      {0, "Ctrl++"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << '"' << c.text << '"';
}

TEST(ShortCutText, NoShortcutAndUnnamedKeysWriteNothing) {
  // Zero, modifiers with no key, and a key code without a name all write empty text.
  EXPECT_EQ(ShortCutToText(0), "");
  EXPECT_EQ(ShortCutToText(sc::Ctrl), "");
  EXPECT_EQ(ShortCutToText(MakeShortCut(0xFF, sc::Shift)), "");
}

// ShortCutToHotKey splits the value into key and modifier mask, and HotKeyToShortCut joins them
// back; each case is checked both ways.
TEST(ShortCutToHotKey, SplitsKeyAndModifierFlags) {
  struct Case {
    ShortCut shortCut;
    platform::KeyCombo combo;
  };
  const Case cases[] = {
      {MakeShortCut(vk::F1 + 3), {static_cast<platform::KeyCode>(vk::F1 + 3), mod::None}},
      {MakeShortCut('S', sc::Shift), {'S', mod::Shift}},
      {MakeShortCut('S', sc::Ctrl), {'S', mod::Control}},
      {MakeShortCut('S', sc::Alt), {'S', mod::Alt}},
      {MakeShortCut(vk::Delete, sc::Shift | sc::Ctrl | sc::Alt),
       {vk::Delete, static_cast<platform::Modifiers>(mod::Shift | mod::Control | mod::Alt)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortCutToHotKey(c.shortCut), c.combo) << ShortCutToText(c.shortCut);
    EXPECT_EQ(HotKeyToShortCut(c.combo), c.shortCut) << ShortCutToText(c.shortCut);
  }
  // Pins the mask values Alt 1, Control 2 and Shift 4, an order different from the text's
  // Shift+Ctrl+Alt.
  EXPECT_EQ(mod::Shift, 4);
  EXPECT_EQ(mod::Alt, 1);
  EXPECT_EQ(mod::Control, 2);
  // The empty shortcut gives no valid key combination.
  EXPECT_FALSE(ShortCutToHotKey(0).valid());
}

}  // namespace
}  // namespace quenvale::config
