/*
 * Checks the script file layer end to end. ParseScriptLine and ReadScriptLine turn one text line
 * cut at "</>" into a ScriptLine of a caption plus columns, and ParseScriptText and
 * ParseEveryTextLine apply that to each text line. FormatScriptFile writes the fixed layout back,
 * with a byte order mark in front and CRLF line ends. EncodeField and DecodeField let line breaks
 * and separators inside a field survive that round trip. The on-disk fixture then drives
 * LoadScriptFile and WriteScriptFile through real files in a temporary directory, checking the
 * error texts, the size and file-type limits, and that a failed save leaves the old file with no
 * extra entry in the folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/AtomicFile.h"
#include "model/Error.h"
#include "model/ScriptFile.h"
#include "support/Files.h"
#include "support/ModelPrinters.h"

namespace quenvale::model {
namespace {

using quenvale::test::ReadBytes;
using quenvale::test::TempDir;
using quenvale::test::WriteBytes;
using Strings = std::vector<std::string>;

// FormatScriptFile puts this prefix before every output, even an empty script. Loading accepts
// files with or without it, and ParseEveryTextLineTest strips its three bytes before counting text
// lines.
const std::string kBom = "\xEF\xBB\xBF";

// Three lines as the editor makes them: a window line, a capture-mode click
// and a send line with a Vietnamese note.
std::vector<ScriptLine> SampleLines() {
  // Every line has exactly ten columns, the number FormatScriptFile writes, so these lines format
  // to kSampleText and parse back to themselves.
  return {
      ScriptLine("3", Columns{"CLOSE WINDOW", "Calculator", "", "", "1", "", "", "", "Window", ""}),
      ScriptLine("1", Columns{"", "350", "200", "Chuột Trái", "1000", "Chế độ chiếm chuột", "", "", "Click", ""}),
      ScriptLine("7", Columns{"^a{DEL}", "", "", "Bàn phím", "500", "Sổ tay", "", "Edit|2", "Send", "xoá hết"}),
  };
}

// The exact bytes FormatScriptFile gives for SampleLines, without the leading mark. Each line is
// the caption, then each field followed by "</>", then CRLF, so an empty column shows as two
// separators back to back.
const std::string kSampleText =
    "3</>CLOSE WINDOW</>Calculator</></></>1</></></></>Window</></>\r\n"
    "1</></>350</>200</>Chuột Trái</>1000</>Chế độ chiếm chuột</></></>Click</></>\r\n"
    "7</>^a{DEL}</></></>Bàn phím</>500</>Sổ tay</></>Edit|2</>Send</>xoá hết</>\r\n";

// One ParseScriptLine case: the input text and the line it should give, or nullopt when the text
// is not a script line at all.
struct LineCase {
  std::string name;
  std::string text;
  std::optional<ScriptLine> expected;
};

TEST(ParseScriptLineTest, GivesTheLineItHolds) {
  // A text with no complete "</>" is not a line, as the last four cases show, while one separator
  // is enough. Whatever comes before the first separator is the caption, kept as is even when
  // blank or number-like. A trailing separator closes the last column instead of opening an empty
  // one.
  const std::vector<LineCase> cases = {
      LineCase{"CloseWindow", "3</>CLOSE WINDOW</>Calculator</></></>1</></></></>Window</></>",
               ScriptLine("3", Strings{"CLOSE WINDOW", "Calculator", "", "", "1", "", "", "", "Window", ""})},
      LineCase{
          "CaptureClick", "1</></>350</>200</>Chuột Trái</>1000</>Chế độ chiếm chuột</></></>Click</></>",
          ScriptLine("1", Strings{"", "350", "200", "Chuột Trái", "1000", "Chế độ chiếm chuột", "", "", "Click", ""})},
      LineCase{"NoTrailingSeparator", "7</>SHOW MESSAGE</>hi", ScriptLine("7", Strings{"SHOW MESSAGE", "hi"})},
      LineCase{"StartsWithSeparator", "</>CLOSE WINDOW</></></></></></></></></></>",
               ScriptLine("", Strings{"CLOSE WINDOW", "", "", "", "", "", "", "", "", ""})},
      LineCase{"OneEmptyColumn", "2</></>", ScriptLine("2", Strings{""})},
      LineCase{"OnlySeparator", "</>", ScriptLine("", Strings{})},
      LineCase{"CaptionKeptAsText", " 0x1F </>a</>", ScriptLine(" 0x1F ", Strings{"a"})},
      LineCase{"ExtraColumnsKept", "9</>a</>b</>c</>d</>e</>f</>g</>h</>i</>j</>k</>l</>",
               ScriptLine("9", Strings{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"})},
      LineCase{"PartialSeparatorIsText", "4</>a</</>b<//>c</>", ScriptLine("4", Strings{"a</", "b<//>c"})},
      LineCase{"EncodedField", "5</>PUT CLIPBOARD</><%>a%0D%0Ab%3C/>c%25</>",
               ScriptLine("5", Strings{"PUT CLIPBOARD", "a\r\nb</>c%"})},
      LineCase{"Empty", "", std::nullopt},
      LineCase{"Blanks", "   \t", std::nullopt},
      LineCase{"StrayText", "Kịch bản 1", std::nullopt},
      LineCase{"AlmostSeparator", "a<//>b</ >", std::nullopt}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseScriptLine(c.text), c.expected);
    // The preset "kept" line shows that ReadScriptLine appends exactly when ParseScriptLine gives
    // a line, and otherwise leaves the vector as it was without clearing it.
    std::vector<ScriptLine> lines{ScriptLine("0", Strings{"kept"})};
    ReadScriptLine(lines, c.text);
    ASSERT_EQ(lines.size(), c.expected ? 2u : 1u);
    if (c.expected) {
      EXPECT_EQ(lines.back(), *c.expected);
    }
  }
}

// Only one empty final piece is dropped. "a</></>" keeps one empty piece, and "</></>" gives two.
TEST(SplitFieldsTest, KeepsEmptyPiecesAndDropsOnlyAnEmptyTail) {
  EXPECT_EQ(SplitFields(""), Strings{});
  EXPECT_EQ(SplitFields("abc"), Strings{"abc"});
  EXPECT_EQ(SplitFields("a</></>b"), (Strings{"a", "", "b"}));
  EXPECT_EQ(SplitFields("a</></>"), (Strings{"a", ""}));
  EXPECT_EQ(SplitFields("</></>"), (Strings{"", ""}));
}

// How sub-scripts read a file: one line per text line, as SplitFields cuts it.
TEST(ParseEveryTextLineTest, KeepsEveryTextLineCutAsSplitFieldsCutsIt) {
  // The inputs are a marked file, mixed line ends with blank and stray lines, a lone line end, and
  // text with no separator. Unlike ParseScriptText, none of these lines may be skipped.
  for (const std::string& text : {kBom + kSampleText, std::string("a</>b\n\nstray text\r\n</>\r<%>x%0Ay</>\n"),
                                 std::string("\n"), std::string("only text")}) {
    const std::vector<ScriptLine> lines = ParseEveryTextLine(text);
    const auto textLines = SplitTextLines(std::string_view(text).substr(text.starts_with(kBom) ? 3 : 0));
    ASSERT_EQ(lines.size(), textLines.size()) << text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Strings fields = lines[i].allColumns();
      // The caption goes back in front so the line compares with SplitFields, whose first piece is
      // the caption.
      fields.insert(fields.begin(), std::string(lines[i].caption()));
      const Strings expected = SplitFields(textLines[i]);
      // A blank text line has no pieces and must still give a default ScriptLine, which keeps its
      // place in the list.
      if (expected.empty()) {
        EXPECT_EQ(lines[i], ScriptLine());
      } else {
        EXPECT_EQ(fields, expected) << textLines[i];
      }
    }
  }
}

// CR, LF and CRLF each end a line. "\r\r\n" ends two lines with one empty between them, and so
// does "\n\r", since LF then CR is not one pair. A final line end adds no empty line, so "\n"
// gives exactly one empty line.
TEST(SplitTextLinesTest, AcceptsEveryLineEnd) {
  using Views = std::vector<std::string_view>;
  EXPECT_EQ(SplitTextLines(""), Views{});
  EXPECT_EQ(SplitTextLines("a"), Views{"a"});
  EXPECT_EQ(SplitTextLines("a\r\nb\r\n"), (Views{"a", "b"}));
  EXPECT_EQ(SplitTextLines("a\nb\n"), (Views{"a", "b"}));
  EXPECT_EQ(SplitTextLines("a\rb\r"), (Views{"a", "b"}));
  EXPECT_EQ(SplitTextLines("a\r\r\nb"), (Views{"a", "", "b"}));
  EXPECT_EQ(SplitTextLines("a\n\rb"), (Views{"a", "", "b"}));
  EXPECT_EQ(SplitTextLines("\n"), Views{""});
  EXPECT_EQ(SplitTextLines("\r\n\r\n"), (Views{"", ""}));
}

TEST(ParseScriptTextTest, EveryLineEndGivesTheSameLines) {
  const std::vector<ScriptLine> expected = SampleLines();
  for (const std::string eol : {"\r\n", "\n", "\r"}) {
    std::string text;
    for (std::string_view line : SplitTextLines(kSampleText)) text += std::string(line) + eol;
    EXPECT_EQ(ParseScriptText(text), expected) << "line end " << testing::PrintToString(eol);
    text.resize(text.size() - eol.size());  // no line end after the last line
    EXPECT_EQ(ParseScriptText(text), expected) << "line end " << testing::PrintToString(eol);
  }
}

TEST(ParseScriptTextTest, BlankAndStrayLinesAddNothing) {
  // Blank lines, a line of spaces and a line with no separator sit among the real lines, and
  // ParseScriptText must drop them all.
  const std::string text =
      "\r\n3</>CLOSE WINDOW</>Calculator</></></>1</></></></>Window</></>\r\n\r\n   \r\nnote to self\r\n"
      "1</></>350</>200</>Chuột Trái</>1000</>Chế độ chiếm chuột</></></>Click</></>\n\n"
      "7</>^a{DEL}</></></>Bàn phím</>500</>Sổ tay</></>Edit|2</>Send</>xoá hết</>\r\n";
  EXPECT_EQ(ParseScriptText(text), SampleLines());
}

TEST(FormatScriptFileTest, WritesTheLayoutByteForByte) {
  EXPECT_EQ(FormatScriptFile(SampleLines()), kBom + kSampleText);
}

TEST(FormatScriptFileTest, EmptyScriptIsOnlyTheByteOrderMark) { EXPECT_EQ(FormatScriptFile({}), kBom); }

// Columns past the tenth are dropped on write, so "extra" and "more" do not appear.
TEST(FormatScriptFileTest, WritesTenColumnsOfALongerLine) {
  const ScriptLine line("9", Strings{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "extra", "more"});
  EXPECT_EQ(FormatScriptFile({line}), kBom + "9</>a</>b</>c</>d</>e</>f</>g</>h</>i</>j</>\r\n");
}

TEST(FormatScriptFileTest, ShortLineFailsWithItsFirstMissingColumn) {
  // Counts 0, 2 and 9 each leave at least one of the ten columns missing. The error names the
  // first missing index, which equals the count, and the short line sits in the middle of the
  // script.
  for (std::size_t count : {0u, 2u, 9u}) {
    std::vector<ScriptLine> lines = SampleLines();
    lines.insert(lines.begin() + 1, ScriptLine("8", Strings(count, "x")));
    try {
      FormatScriptFile(lines);
      ADD_FAILURE() << "no error for " << count << " columns";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(count) + ")");
    }
  }
}

// Texts that must read back whole: line breaks, the separator, the marker of
// an encoded field and percent signs in every combination that matters.
const std::vector<std::string> kAwkwardTexts = {
    "dòng 1\r\ndòng 2",
    "a\nb",
    "a\rb",
    "\r\n",
    "ends with a break\n",
    "x</>y",
    "</>",
    "</></>",
    "<%>",
    "<%>plain",
    "<%>%0A",
    "100%\nsure",
    "a<\nb",
    "<\n/>",
    "tab\there\nand </> %3C",
};

TEST(FieldEncodingTest, AwkwardTextsSurviveFormatAndParse) {
  for (const std::string& text : kAwkwardTexts) {
    const std::string stored = EncodeField(text);
    // An encoded field holds no raw CR, LF or separator, so it cannot split a line or a field when
    // written.
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("</>"), std::string::npos) << stored;
    EXPECT_EQ(DecodeField(stored), text);
    // In every position of a line, the caption included.
    for (std::size_t at = 0; at <= 10; ++at) {
      // Ten columns let FormatScriptFile accept the line. At 0 the text goes into the caption, and
      // at 1 to 10 it goes into column at - 1.
      ScriptLine line("1", Strings(10, "v"));
      if (at == 0) {
        line.setCaption(text);
      } else {
        line.setColumn(static_cast<int>(at) - 1, text);
      }
      // Two copies of the line also check that an encoded field does not run into the next line.
      EXPECT_EQ(ParseScriptText(FormatScriptFile({line, line})), (std::vector<ScriptLine>{line, line}))
          << testing::PrintToString(text) << " at field " << at;
    }
  }
}

TEST(FieldEncodingTest, OrdinaryTextsAreStoredAsTheyAre) {
  // These texts only look like escapes, such as "%0A" without the lead or "<%>" not at the very
  // start. They are stored unchanged, so the lead counts only at position 0 and plain texts stay
  // byte for byte the same.
  for (const std::string text : {"", "100%", "%0A", "a<b", "</", "/>", "<%", " <%>", "a<%>b", "x < y > z", "Chuột Trái",
                                 "C:\\Scripts\\a.ini", "\t"}) {
    EXPECT_EQ(EncodeField(text), text);
    EXPECT_EQ(DecodeField(text), text);
  }
}

// After the "<%>" lead, a "%" that is not followed by two hex digits is kept literally, and hex
// digits may be either case.
TEST(FieldEncodingTest, DecodingKeepsMalformedEscapes) {
  EXPECT_EQ(DecodeField("<%>%zz%4%"), "%zz%4%");
  EXPECT_EQ(DecodeField("<%>%0a%0D"), "\n\r");
  EXPECT_EQ(DecodeField("<%>"), "");
}

// Each test gets its own temporary directory. The script name holds non-ASCII letters and a space,
// so every error message is checked with such a path.
class ScriptFileOnDiskTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("kịch bản.ini");
};

TEST_F(ScriptFileOnDiskTest, SaveAndReloadGivesTheSameLines) {
  std::vector<ScriptLine> lines = SampleLines();
  // Fields with CRLF, LF and the separator force encoding, and the check below shows that the
  // lines before them are still written in the plain layout.
  lines.push_back(
      ScriptLine("4", Columns{"PUT CLIPBOARD", "Xin chào\r\nthế giới</>!", "", "", "1", "", "", "", "Window", ""}));
  lines.push_back(
      ScriptLine("4", Columns{"SHOW MESSAGE", "line one\nline two", "", "", "0", "", "", "", "Window", ""}));
  WriteScriptFile(path, lines);
  EXPECT_EQ(LoadScriptFile(path), lines);
  // The ordinary lines keep the plain layout.
  EXPECT_EQ(ReadBytes(path).substr(0, kBom.size() + kSampleText.size()), kBom + kSampleText);
}

TEST_F(ScriptFileOnDiskTest, LoadsFilesWithOrWithoutByteOrderMark) {
  // The third content drops the final CRLF, and a missing last line end still gives all three
  // lines.
  for (const std::string& content :
       {kBom + kSampleText, kSampleText, std::string(kSampleText).erase(kSampleText.size() - 2)}) {
    WriteBytes(path, content);
    EXPECT_EQ(LoadScriptFile(path), SampleLines());
  }
  WriteBytes(path, kBom);
  EXPECT_TRUE(LoadScriptFile(path).empty());
  WriteBytes(path, "");
  EXPECT_TRUE(LoadScriptFile(path).empty());
}

// Any one bad sequence placed after valid lines rejects the whole file with this one message,
// rather than returning the lines read so far.
TEST_F(ScriptFileOnDiskTest, BytesThatAreNotUtf8FailTheWholeLoad) {
  const std::vector<std::string> bad = {
      "Chu\xe1t",          // a Windows code page byte
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong, three bytes
      "\xED\xA0\x80",      // a UTF-16 surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xE1\xBA",          // truncated at the end of the file
      "\x80",              // stray continuation byte
      "\xFE\xFF",          // not UTF-8 at all
  };
  for (const std::string& bytes : bad) {
    WriteBytes(path, kBom + kSampleText + "9</>" + bytes);
    try {
      LoadScriptFile(path);
      ADD_FAILURE() << "loaded " << testing::PrintToString(bytes);
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "No mapping for the Unicode character exists in the target multi-byte code page");
    }
  }
}

TEST_F(ScriptFileOnDiskTest, FilesThatCannotBeReadNameThePathAndTheReason) {
  // The message is "Cannot open file", the quoted path and the system's reason. The rethrow lets
  // EXPECT_THROW check the type while the catch checks the text.
  EXPECT_THROW(
      {
        try {
          LoadScriptFile(path);
        } catch (const Error& e) {
          EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". No such file or directory");
          throw;
        }
      },
      Error);
  try {
    LoadScriptFile(dir.path());
    ADD_FAILURE() << "a directory loaded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + dir.path() + "\". Is a directory");
  }
}

// Nothing that could block, never end or fill the memory is read.
TEST_F(ScriptFileOnDiskTest, OnlyRegularFilesUpToTheLimitAreRead) {
  const std::string fifo = dir.file("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // huge is one byte past kMaxScriptSize, so it is refused by its size and not by its content.
  const std::string huge = dir.file("huge.ini");
  WriteBytes(huge, kBom + kSampleText);
  std::filesystem::resize_file(huge, kMaxScriptSize + 1);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fifo, "Not a regular file"},
      {"/dev/zero", "Not a regular file"},
      {huge, "The file is too large (more than 256 MiB)"},
  };
  for (const auto& [file, reason] : cases) {
    try {
      LoadScriptFile(file);
      ADD_FAILURE() << "loaded " << file;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + file + "\". " + reason);
    }
    // LoadEveryTextLine must refuse the same three files. The identity is only passed to satisfy
    // the call.
    FileIdentity identity;
    EXPECT_THROW(LoadEveryTextLine(file, identity), Error) << file;
  }
}

// A script that memory cannot hold fails with the file's name, never with
// the allocator's own words.
TEST_F(ScriptFileOnDiskTest, RunningOutOfMemoryNamesTheFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer does not let allocations fail";
#else
  WriteBytes(path, kSampleText);
  // A 200 MiB file is under the size limit, but it cannot be held under the 64 MiB data limit set
  // below, so reading it fails on allocation.
  std::filesystem::resize_file(path, 200 << 20);
  ::chmod(dir.path().c_str(), 0755);
  const std::string result = quenvale::test::RunUnprivileged([&] {
    const struct rlimit limit {64 << 20, 64 << 20};
    ::setrlimit(RLIMIT_DATA, &limit);
    try {
      LoadScriptFile(path);
      return std::string("loaded");
    } catch (const Error& e) {
      return std::string(e.what());
    } catch (const std::exception& e) {
      // Any other exception gets a prefix, so that the allocator's own message fails the
      // comparison visibly.
      return std::string("not an Error: ") + e.what();
    }
  });
  EXPECT_EQ(result, "Cannot open file \"" + path + "\". Cannot allocate memory");
#endif
}

TEST_F(ScriptFileOnDiskTest, UnreadableFileFails) {
  WriteBytes(path, kBom + kSampleText);
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(path.c_str(), 0);
  const std::string result = quenvale::test::RunUnprivileged([&] {
    try {
      LoadScriptFile(path);
      return std::string("loaded");
    } catch (const Error& e) {
      return std::string(e.what());
    }
  });
  EXPECT_EQ(result, "Cannot open file \"" + path + "\". Permission denied");
}

TEST_F(ScriptFileOnDiskTest, ShortLineFailsTheSaveAndLeavesTheFile) {
  const std::string before = kBom + kSampleText;
  WriteBytes(path, before);
  std::vector<ScriptLine> lines = LoadScriptFile(path);
  // The two-column line makes the save throw. The file must keep its old bytes and the folder must
  // still hold only this one entry.
  ReadScriptLine(lines, "7</>SHOW MESSAGE</>hi");
  try {
    WriteScriptFile(path, lines);
    ADD_FAILURE() << "saved a line of two columns";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(ScriptFileOnDiskTest, SaveKeepsTheModeOfTheFile) {
  // Each mode is set on the old file, and the save must keep it rather than fall back to a
  // default.
  for (unsigned mode : {0600u, 0640u, 0755u}) {
    WriteBytes(path, "old");
    ::chmod(path.c_str(), mode);
    WriteScriptFile(path, SampleLines());
    EXPECT_EQ(quenvale::test::Mode(path), mode);
    EXPECT_EQ(ReadBytes(path), kBom + kSampleText);
  }
}

TEST_F(ScriptFileOnDiskTest, NewFileGetsTheUsualMode) {
  // umask 022 is set so that the expected 0644 does not depend on the caller's mask, and the old
  // mask is restored afterward.
  const mode_t mask = ::umask(022);
  WriteScriptFile(path, SampleLines());
  ::umask(mask);
  EXPECT_EQ(quenvale::test::Mode(path), 0644u);
}

TEST_F(ScriptFileOnDiskTest, SaveThroughALinkReplacesItsTarget) {
  const std::string target = dir.file("real.ini");
  WriteBytes(target, "old");
  // The link is relative. The save must write into real.ini while the path itself stays a link.
  std::filesystem::create_symlink("real.ini", path);
  WriteScriptFile(path, SampleLines());
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadBytes(target), kBom + kSampleText);
}

TEST_F(ScriptFileOnDiskTest, FileNameAtTheLengthLimitCanBeSaved) {
  // 251 letters plus ".ini" make a 255-byte name.
  const std::string longPath = dir.file(std::string(251, 'k') + ".ini");
  WriteBytes(longPath, "old");
  WriteScriptFile(longPath, SampleLines());
  EXPECT_EQ(LoadScriptFile(longPath), SampleLines());
}

TEST_F(ScriptFileOnDiskTest, SaveOntoADirectoryFails) {
  try {
    WriteScriptFile(dir.path(), SampleLines());
    ADD_FAILURE() << "saved onto a directory";
  } catch (const Error& e) {
    // Save errors begin "Cannot create file", where load errors begin "Cannot open file".
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + dir.path() + "\". Is a directory");
  }
  try {
    WriteScriptFile(dir.file("missing/a.ini"), SampleLines());
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + dir.file("missing/a.ini") + "\". No such file or directory");
  }
}

// Saves as an unprivileged user that may not write the file, or whose write
// fails half way (a file size limit): the old file stays whole and no
// temporary file remains.
TEST_F(ScriptFileOnDiskTest, FailedSaveLeavesTheOldFile) {
  // dirMode and fileMode are set before the run. sizeLimit caps what the process may write at 16
  // bytes, so the write fails part way through.
  struct Case {
    const char* name;
    unsigned dirMode, fileMode;
    bool sizeLimit;
    std::string reason;
  };
  // The second case also makes the folder read-only, so no new entry can be made in it.
  const Case cases[] = {{"read-only file", 0777, 0444, false, "Permission denied"},
                        {"read-only file and folder", 0555, 0444, false, "Permission denied"},
                        {"write cut short", 0777, 0644, true, "File too large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::chmod(dir.path().c_str(), 0755);
    WriteBytes(path, "old content");
    ::chmod(path.c_str(), c.fileMode);
    // The user's own file, so that the save makes a new one.
    [[maybe_unused]] const int owned = ::chown(path.c_str(), 65534, 65534);
    ::chmod(dir.path().c_str(), c.dirMode);
    const std::string result = quenvale::test::RunUnprivileged([&] {
      if (c.sizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      try {
        WriteScriptFile(path, SampleLines());
        return std::string("saved");
      } catch (const Error& e) {
        return std::string(e.what());
      }
    });
    EXPECT_EQ(result, "Cannot create file \"" + path + "\". " + c.reason);
    // The content, the mode and the one-entry folder must all be as they were before the save.
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(quenvale::test::Mode(path), c.fileMode);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

}  // namespace
}  // namespace quenvale::model
