// The small text helpers every layer leans on: the integer parser, UTF-8
// validation and cutting, JSON strings.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/Error.h"
#include "model/Integer.h"
#include "model/Json.h"
#include "model/Utf8.h"

namespace quenvale {
namespace {

TEST(IntegerTest, ParsesOnlyPlainDecimal32BitNumbers) {
  // Only an optional sign followed by ASCII digits is accepted, with any number of leading zeros,
  // within the int32 range. Whitespace, prefixes, separators, exponents, non-ASCII digits and an
  // embedded NUL all give nullopt.
  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"007", 7},
      {"-0", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"00000000000000002147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"--1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"$10", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"1,000", std::nullopt},
      {"١٢", std::nullopt},  // digits of another script
      {std::string("1\0", 2), std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(TryParseInt(text), value) << '"' << text << '"';
}

TEST(IntegerTest, FailureNamesTheText) {
  EXPECT_EQ(ParseInt("-15"), -15);
  // ParseInt returns the value or throws an Error that quotes the text, even when the text is
  // empty.
  for (const std::string text : {"abc", "", "10 000"}) {
    try {
      ParseInt(text);
      ADD_FAILURE() << text;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST(Utf8Test, AcceptsOnlyWellFormedText) {
  const std::string ascii(37, 'a');  // long runs take the fast path
  // Overlong forms, surrogates, values above U+10FFFF, impossible lead bytes and truncated or
  // broken sequences are all rejected. The last three cases put bytes between or after 37-byte
  // ASCII runs.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {ascii, true},
      {"Chế độ chiếm chuột", true},
      {"\xC2\x80", true},           // U+0080
      {"\xEF\xBF\xBF", true},       // U+FFFF
      {"\xF0\x9F\x98\x80", true},   // an emoji
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong, two bytes
      {"\xC1\xBF", false},          // overlong, two bytes
      {"\xE0\x9F\xBF", false},      // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", false},  // overlong, four bytes
      {"\xED\xA0\x80", false},      // high surrogate
      {"\xED\xBF\xBF", false},      // low surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},  // no such lead byte
      {"\xFF", false},
      {"\x80", false},          // continuation without a lead
      {"\xE1\xBA", false},      // truncated
      {"\xF0\x9F\x98", false},  // truncated
      {"\xE1\x41\x80", false},  // continuation missing
      {ascii + "\xFF" + ascii, false},
      {ascii + "\xC3", false},
      {ascii + "ộ" + ascii, true},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(utf8::IsValid(text), valid) << testing::PrintToString(text);
}

TEST(Utf8Test, CountsAndCutsWholeCodePoints) {
  const std::string marker = "Chế độ chiếm chuột";
  // Counting and cutting work in code points, not bytes: "Chế" is three code points but more
  // bytes, and a limit past the end returns the whole text.
  EXPECT_EQ(utf8::CodePointCount(marker), 18u);
  EXPECT_EQ(utf8::Truncate(marker, 3), "Chế");
  EXPECT_EQ(utf8::Truncate(marker, 5), "Chế đ");
  EXPECT_EQ(utf8::Truncate(marker, 18), marker);
  EXPECT_EQ(utf8::Truncate(marker, 100), marker);
  EXPECT_EQ(utf8::Truncate(marker, 0), "");
}

TEST(Utf8Test, EncodesAndDecodesCodePoints) {
  // Append then Next must round trip each edge of the one- to four-byte forms, NUL included, and
  // Next must stop exactly at the end.
  for (const char32_t cp : {U'\0', U'A', U'\x7F', U'\x80', U'ộ', U'\xFFFF', U'\x1F600', U'\x10FFFF'}) {
    std::string text;
    utf8::Append(text, cp);
    EXPECT_TRUE(utf8::IsValid(text));
    std::size_t pos = 0;
    EXPECT_EQ(utf8::Next(text, pos), cp);
    EXPECT_EQ(pos, text.size());
  }
  std::string replaced;
  // A surrogate and a value one past U+10FFFF are appended as U+FFFD. Next on an overlong pair
  // also gives U+FFFD but advances by one byte only.
  utf8::Append(replaced, 0xD800);
  utf8::Append(replaced, 0x110000);
  EXPECT_EQ(replaced, "\xEF\xBF\xBD\xEF\xBF\xBD");
  std::size_t pos = 0;
  EXPECT_EQ(utf8::Next("\xC0\xAF", pos), U'\xFFFD');
  EXPECT_EQ(pos, 1u);
}

TEST(JsonTest, EscapesWhatJsonRequires) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", R"("")"},
      {"Calculator", R"("Calculator")"},
      {"Chế độ chiếm chuột", "\"Chế độ chiếm chuột\""},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\Scripts", R"("C:\\Scripts")"},
      {"a\r\nb\tc", R"("a\r\nb\tc")"},
      {"\b\f", R"("\b\f")"},
      {std::string("\0\x01\x1F", 3), R"("\u0000\u0001\u001f")"},
      {"\x7F/</>", "\"\x7F/</>\""},
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {"a\xFF"
       "b\xE1\xBA",
       R"("a\ufffdb\ufffd\ufffd")"},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(model::JsonString(text), json) << testing::PrintToString(text);
}

}  // namespace
}  // namespace quenvale
