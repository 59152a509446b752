/*
 * Checks ScriptLine, a caption with a list of text columns. column() throws "List index out of
 * bounds" with the index for any column the line lacks, columnOrEmpty gives an empty text instead,
 * setColumn grows the list, and tenColumns needs at least ten columns. Equality compares the
 * caption and every column, so a line with one empty column differs from a line with none.
 * Captions made by AppendedLineCaption stay as they are when other lines are removed.
 */
#include <gtest/gtest.h>

#include "model/Catalogue.h"
#include "model/Error.h"
#include "model/ScriptLine.h"

namespace quenvale::model {
namespace {

TEST(ScriptLineTest, MissingColumnIsListIndexOutOfBounds) {
  const ScriptLine line("7", std::vector<std::string>{"SHOW MESSAGE", "hi"});
  // "hi" is the second column, so lvX is index 1. Indices 2, 9 and -1 all fail, each with its own
  // number in the message.
  EXPECT_EQ(line.column(lvX), "hi");
  EXPECT_FALSE(line.complete());
  EXPECT_EQ(line.columnOrEmpty(lvFilter), "");
  for (const int index : {2, 9, -1}) {
    try {
      line.column(index);
      ADD_FAILURE() << index;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
  EXPECT_THROW(line.tenColumns(), Error);
}

TEST(ScriptLineTest, TenColumnsOfALongerLine) {
  std::vector<std::string> columns = {"CLOSE WINDOW", "Calculator", "", "", "1", "", "", "", "Window", "", "extra"};
  const ScriptLine line("3", columns);
  ASSERT_TRUE(line.complete());
  const Columns ten = line.tenColumns();
  EXPECT_EQ(ten[lvKeyBoard], kCloseWindow);
  EXPECT_EQ(ten[lvFilter], kCategoryWindow);
  EXPECT_EQ(ten[lvNote], "");
}

TEST(ScriptLineTest, SettingAMissingColumnGrowsTheLine) {
  ScriptLine line("7", std::vector<std::string>{"SHOW MESSAGE"});
  // Setting lvDelay on a one-column line pads the gap with empty columns. The five-entry list
  // shows that lvDelay is 4.
  line.setColumn(lvDelay, "250");
  EXPECT_EQ(line.columnCount(), lvDelay + 1);
  EXPECT_EQ(line.allColumns(), (std::vector<std::string>{"SHOW MESSAGE", "", "", "", "250"}));
  line.setColumn(lvKeyBoard, "CLOSE WINDOW");
  line.setCaption("12");
  EXPECT_EQ(line.caption(), "12");
  EXPECT_EQ(line.column(lvKeyBoard), "CLOSE WINDOW");
  EXPECT_EQ(line.column(lvDelay), "250");
  EXPECT_EQ(line, ScriptLine("12", std::vector<std::string>{"CLOSE WINDOW", "", "", "", "250"}));
}

// Columns of any length, copies and equality: short and long lines are
// stored differently.
TEST(ScriptLineTest, KeepsLongTextsAndCopiesWhole) {
  // The sizes sit on either side of 65535/65536, plus 0 and 300000. The copy is changed afterward
  // to show that the original's note stays "đ".
  for (const std::size_t size : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{300000}}) {
    std::vector<std::string> columns = {"SHOW MESSAGE", std::string(size, 'x'), "", "", "1", "", "", "", "Window", "đ"};
    const ScriptLine line("42", columns);
    ScriptLine copy = line;
    EXPECT_EQ(copy, line);
    EXPECT_EQ(copy.allColumns(), columns);
    EXPECT_EQ(copy.caption(), "42");
    copy.setColumn(lvNote, "other");
    EXPECT_NE(copy, line);
    EXPECT_EQ(copy.column(lvX).size(), size);
    EXPECT_EQ(line.column(lvNote), "đ");
  }
  EXPECT_EQ(ScriptLine("", std::vector<std::string>{}), ScriptLine());
  EXPECT_NE(ScriptLine("", std::vector<std::string>{""}), ScriptLine());
  EXPECT_EQ(ScriptLine().caption(), "");
  EXPECT_EQ(ScriptLine().columnCount(), 0);
}

TEST(ScriptLineTest, NumbersAreLabelsNotPositions) {
  // Four lines, a fifth appended, then the second deleted: 1, 3, 4, 5.
  std::vector<ScriptLine> lines;
  // Each caption comes from the line count at the time it is appended, so erasing the second line
  // leaves the other captions unchanged.
  for (std::size_t i = 0; i < 5; ++i) lines.emplace_back(AppendedLineCaption(lines.size() + 1), Columns{});
  lines.erase(lines.begin() + 1);
  std::vector<std::string> captions;
  for (const ScriptLine& l : lines) captions.emplace_back(l.caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"1", "3", "4", "5"}));
}

}  // namespace
}  // namespace quenvale::model
