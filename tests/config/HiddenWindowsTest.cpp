#include "config/HiddenWindows.h"

#include <gtest/gtest.h>

#include "model/Error.h"
#include "support/Files.h"

namespace quenvale::config {
namespace {

using Titles = std::vector<std::string>;

class HiddenWindowsTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string file = HideAndShowPath(dir.path());
  void write(std::string_view text) { test::WriteBytes(file, text); }
  std::string read() { return test::ReadBytes(file); }
};

TEST_F(HiddenWindowsTest, ReadsKeysZeroToHundredInOrderSkippingEmptyValues) {
  EXPECT_EQ(HideAndShowPath("/home/u/.config/quenvale"), "/home/u/.config/quenvale/HideAndShow.ini");
  EXPECT_EQ(ReadHiddenTitles(file), Titles{});  // no file yet
  write("[Other]\r\n0=not hidden\r\n[Hide]\r\n5=Five\r\n1=One\r\n2=\r\n101=Never\r\nx=Never\r\n100=Hundred\r\n0=Zero\r\n");
  EXPECT_EQ(ReadHiddenTitles(file), (Titles{"Zero", "One", "Five", "Hundred"}));
  write("[Other]\r\n0=x\r\n");
  EXPECT_EQ(ReadHiddenTitles(file), Titles{});
  write("[Hide]\r\n0=Trình duyệt — Firefox\r\n");
  EXPECT_EQ(ReadHiddenTitles(file), Titles{"Trình duyệt — Firefox"});
}

TEST_F(HiddenWindowsTest, HideWritesTheNewLengthAndShowRewritesFromZero) {
  // The numbering the program has always used: the first hide writes "1".
  AddHiddenTitle(file, 1, "A", {"A"});
  AddHiddenTitle(file, 2, "B", {"A", "B"});
  AddHiddenTitle(file, 3, "C", {"A", "B", "C"});
  EXPECT_EQ(read(), "[Hide]\r\n1=A\r\n2=B\r\n3=C\r\n");
  // Showing the first leaves exactly keys 0 and 1; other sections stay.
  write("[Keep]\r\nk=v\r\n" + read());
  RewriteHiddenTitles(file, {"B", "C"});
  EXPECT_EQ(read(), "[Keep]\r\nk=v\r\n\r\n[Hide]\r\n0=B\r\n1=C\r\n");
  EXPECT_EQ(ReadHiddenTitles(file), (Titles{"B", "C"}));
  RewriteHiddenTitles(file, {});
  EXPECT_EQ(ReadHiddenTitles(file), Titles{});
}

TEST_F(HiddenWindowsTest, NoTitleIsLostToATakenOrUnreadKey) {
  // A hand-edited file where the next key is taken: everything is written afresh.
  write("[Hide]\r\n0=A\r\n2=B\r\n");
  AddHiddenTitle(file, 2, "C", {"A", "B", "C"});
  EXPECT_EQ(ReadHiddenTitles(file), (Titles{"A", "B", "C"}));

  // The 101st title would go to key "101", which is never read.
  Titles all;
  for (int i = 1; i <= 100; ++i) {
    all.push_back("W" + std::to_string(i));
    AddHiddenTitle(file, all.size(), all.back(), all);
  }
  all.push_back("W101");
  AddHiddenTitle(file, all.size(), all.back(), all);
  EXPECT_EQ(ReadHiddenTitles(file), all);
}

TEST_F(HiddenWindowsTest, MakesTheFolderAndReportsAFileThatCannotBeWritten) {
  const std::string nested = HideAndShowPath(dir.path() + "/config/quenvale");
  AddHiddenTitle(nested, 1, "A", {"A"});
  EXPECT_EQ(ReadHiddenTitles(nested), Titles{"A"});

  std::filesystem::create_directory(file);  // a folder where the file should be
  EXPECT_THROW(AddHiddenTitle(file, 1, "A", {"A"}), Error);
  EXPECT_THROW(RewriteHiddenTitles(file, {}), Error);
  EXPECT_THROW(ReadHiddenTitles(file), Error);
}

}  // namespace
}  // namespace quenvale::config
