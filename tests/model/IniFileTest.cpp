/*
 * Tests IniFile against a settings file with comments, odd spacing, quotes, a blank inside a
 * section name and a duplicate key. Lookups ignore case and the blanks around names. Edits rewrite
 * only the lines they touch, so every other byte, including line endings, serializes unchanged.
 * New keys and sections are appended in fixed places with CRLF endings. Load and WriteIniValue are
 * exercised on a real file in a TempDir, including a byte order mark, file mode and failing paths.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/Error.h"
#include "model/IniFile.h"
#include "support/Files.h"

namespace quenvale {
namespace {

using quenvale::test::ReadBytes;
using quenvale::test::TempDir;
using quenvale::test::WriteBytes;
using Entries = std::vector<std::pair<std::string, std::string>>;

// A settings file as another program might have left it: comments, odd
// spacing, quotes, a section name with a blank, a duplicate key.
const std::string kConfig =
    "; Quenvale\r\n"
    "[Settings]\r\n"
    "GetPosHK=F4\r\n"
    "  PlayHK  =  Ctrl+F5  \r\n"
    "StopHK\t=\tF6\r\n"
    "Theme=\"Windows\"\r\n"
    "# not a key=value\r\n"
    "Minimize=True\r\n"
    "minimize=False\r\n"
    "\r\n"
    "[ File Recent ]\r\n"
    "0=C:\\Scripts\\a.ini\r\n"
    "1=/home/an/kịch bản.ini\r\n"
    "\r\n";

// A value of nullopt means the lookup must find no such key.
struct LookupCase {
  std::string section, key;
  std::optional<std::string> value;
};

TEST(IniFileTest, LooksUpNamesWithoutRegardToCaseOrBlanks) {
  const IniFile ini = IniFile::Parse(kConfig);
  // Section names are trimmed but not squeezed: "[ File Recent ]" is found as "File Recent", not
  // as "FileRecent".
  const std::vector<LookupCase> cases = {
      {"Settings", "GetPosHK", "F4"},
      {"SETTINGS", "getposhk", "F4"},
      {" settings ", " PlayHK ", "Ctrl+F5"},
      {"Settings", "StopHK", "F6"},
      {"Settings", "Theme", "Windows"},
      {"Settings", "Minimize", "True"},  // the first of two wins
      {"File Recent", "0", "C:\\Scripts\\a.ini"},
      {"file recent", "1", "/home/an/kịch bản.ini"},
      {"FileRecent", "0", std::nullopt},
      {"Settings", "Clear", std::nullopt},
      {"Settings", "# not a key", std::nullopt},
      {"Missing", "GetPosHK", std::nullopt},
      {"Settings", "0", std::nullopt},  // keys belong to their section
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(ini.Get(c.section, c.key), c.value) << "[" << c.section << "] " << c.key;
  }
  EXPECT_TRUE(ini.HasSection("FILE RECENT"));
  EXPECT_FALSE(ini.HasSection("Hide"));
  // Sections are listed in file order and under their trimmed names.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"Settings", "File Recent"}));
  EXPECT_EQ(ini.GetString("Settings", "Clear", "False"), "False");
  EXPECT_EQ(ini.Entries("file recent"), (Entries{{"0", "C:\\Scripts\\a.ini"}, {"1", "/home/an/kịch bản.ini"}}));
  // Settings has six key lines but five entries: Minimize and minimize count as one key, and the
  // '#' line counts as none.
  EXPECT_EQ(ini.Entries("Settings").size(), 5u);
}

TEST(IniFileTest, ReadsValuesInMatchingQuotesWithoutThem) {
  // Quotes come off only when the first and last characters form a matching pair: a lone quote or
  // mismatched quotes stay, and quotes inside the value are kept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"a b\"", "a b"}, {"'a b'", "a b"}, {"\" padded \"", " padded "}, {"\"\"", ""},         {"\"a", "\"a"},
      {"\"a'", "\"a'"},   {"\"", "\""},     {"a \"b\"", "a \"b\""},       {"\"a\"b\"", "a\"b"},
  };
  for (const auto& [stored, value] : cases) {
    EXPECT_EQ(IniFile::Parse("[S]\nk=" + stored + "\n").Get("S", "k"), value) << stored;
  }
}

TEST(IniFileTest, UnchangedFileSerializesByteForByte) {
  // Covers LF, lone CR and CRLF endings, a line before any section, a blank line before a comment,
  // a last line with no ending, and empty text.
  for (const std::string& text : {kConfig, std::string("[S]\na=1\n\n; c\n"), std::string("[S]\ra=1\r[T]\rb=2"),
                                  std::string("x\n[S]\r\na = 1\n\r\n"), std::string("")}) {
    EXPECT_EQ(IniFile::Parse(text).Serialize(), text);
  }
}

TEST(IniFileTest, ReadsAByteOrderMarkAndWritesNone) {
  const IniFile ini = IniFile::Parse("\xEF\xBB\xBF[Settings]\r\nTheme=Dark\r\n");
  EXPECT_EQ(ini.Get("Settings", "Theme"), "Dark");
  EXPECT_EQ(ini.Serialize(), "[Settings]\r\nTheme=Dark\r\n");
  // Marks written twice by an editor: none survives, so a second save reads back the same.
  const IniFile twice = IniFile::Parse("\xEF\xBB\xBF\xEF\xBB\xBF[S]\na=1\n");
  EXPECT_EQ(twice.Serialize(), "[S]\na=1\n");
  EXPECT_EQ(twice.Get("S", "a"), "1");
}

TEST(IniFileTest, WritingOneKeyLeavesEverythingElse) {
  IniFile ini = IniFile::Parse(kConfig);
  ini.Set("settings", "PLAYHK", "F9");
  std::string expected = kConfig;
  // 22 is the length of "  PlayHK  =  Ctrl+F5  "; the rewritten line loses its spacing but keeps
  // its CRLF ending.
  expected.replace(expected.find("  PlayHK  =  Ctrl+F5  "), 22, "PlayHK=F9");
  EXPECT_EQ(ini.Serialize(), expected);
  EXPECT_EQ(ini.Get("Settings", "PlayHK"), "F9");
}

TEST(IniFileTest, NewKeyGoesAtTheEndOfItsSection) {
  IniFile ini = IniFile::Parse(kConfig);
  ini.Set("Settings", "Clear", "True");
  ini.Set("File Recent", "2", "/tmp/b.ini");
  std::string expected = kConfig;
  const auto after = [&](std::string_view text) { return expected.find(text) + text.size(); };
  // A new key goes after the section's last key line, including the duplicate, and before the
  // blank line that ends the section.
  expected.insert(after("minimize=False\r\n"), "Clear=True\r\n");
  expected.insert(after("kịch bản.ini\r\n"), "2=/tmp/b.ini\r\n");
  EXPECT_EQ(ini.Serialize(), expected);
}

TEST(IniFileTest, NewSectionGoesAtTheEnd) {
  // A new section comes after one blank line. A last line with no ending first gets CRLF, and a
  // file that already ends in a blank line gets no extra one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "[Hide]\r\n1=Máy tính\r\n"},
      {"[S]\nk=v\n", "[S]\nk=v\n\r\n[Hide]\r\n1=Máy tính\r\n"},
      {"[S]\nk=v", "[S]\nk=v\r\n\r\n[Hide]\r\n1=Máy tính\r\n"},
      {"[S]\nk=v\n\n", "[S]\nk=v\n\n[Hide]\r\n1=Máy tính\r\n"},
  };
  for (const auto& [before, after] : cases) {
    IniFile ini = IniFile::Parse(before);
    ini.Set("Hide", "1", "Máy tính");
    EXPECT_EQ(ini.Serialize(), after);
  }
}

TEST(IniFileTest, ValuesCannotBreakIntoNewLines) {
  IniFile ini;
  ini.Set("Hide", "1", "title\r\n[Settings]\r\nTheme=Evil");
  EXPECT_FALSE(IniFile::Parse(ini.Serialize()).HasSection("Settings"));
  // CR and LF each become a blank, so "\r\n" turns into two blanks and the injected header stays
  // inside the value.
  EXPECT_EQ(IniFile::Parse(ini.Serialize()).Get("Hide", "1"), "title  [Settings]  Theme=Evil");
}

TEST(IniFileTest, RemovesKeysAndSections) {
  IniFile ini = IniFile::Parse(kConfig);
  // One removal takes both copies, which is why the next call finds nothing and returns false.
  EXPECT_TRUE(ini.RemoveKey("SETTINGS", "minimize"));  // both copies
  EXPECT_EQ(ini.Get("Settings", "Minimize"), std::nullopt);
  EXPECT_FALSE(ini.RemoveKey("Settings", "Minimize"));
  EXPECT_TRUE(ini.RemoveSection("file recent"));
  EXPECT_FALSE(ini.HasSection("File Recent"));
  EXPECT_FALSE(ini.RemoveSection("File Recent"));
  // The Minimize lines and the whole File Recent section are gone, leaving one blank line at the
  // end.
  EXPECT_EQ(
      ini.Serialize(),
      "; Quenvale\r\n[Settings]\r\nGetPosHK=F4\r\n  PlayHK  =  Ctrl+F5  \r\nStopHK\t=\tF6\r\nTheme=\"Windows\"\r\n"
      "# not a key=value\r\n\r\n");
}

TEST(IniFileTest, SavesAtomicallyAndLoadsBack) {
  TempDir dir;
  const std::string path = dir.file("config.ini");
  // A file that does not exist loads as an empty IniFile instead of throwing.
  EXPECT_FALSE(IniFile::Load(path).HasSection("Settings"));  // a missing file is empty
  WriteIniValue(path, "File Recent", "0", "/home/an/a.ini");
  WriteIniValue(path, "Settings", "Theme", "Windows");
  WriteIniValue(path, "File Recent", "1", "/home/an/b.ini");
  // A new file gets CRLF endings, with sections in the order they were first written.
  EXPECT_EQ(ReadBytes(path),
            "[File Recent]\r\n0=/home/an/a.ini\r\n1=/home/an/b.ini\r\n\r\n[Settings]\r\nTheme=Windows\r\n");

  // Starting from a byte order mark and mode 0600, the rewrite drops the mark and keeps the mode.
  WriteBytes(path, "\xEF\xBB\xBF" + kConfig);
  ::chmod(path.c_str(), 0600);
  WriteIniValue(path, "Settings", "GetPosHK", "F2");
  std::string expected = kConfig;
  // 11 is the length of "GetPosHK=F4".
  expected.replace(expected.find("GetPosHK=F4"), 11, "GetPosHK=F2");
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(quenvale::test::Mode(path), 0600u);

  // Loading a directory, or writing into a folder that does not exist, fails with Error.
  EXPECT_THROW(IniFile::Load(dir.path()), Error);
  EXPECT_THROW(WriteIniValue(dir.file("no/config.ini"), "S", "k", "v"), Error);
}

}  // namespace
}  // namespace quenvale
