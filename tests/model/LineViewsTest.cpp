/*
 * Checks each typed line view against the ten-column file layout it stands for, both when a view
 * writes its columns and when columns are read back into it. Further tests cover lines with too
 * few columns, the rule for when a line names no action, and the helpers that join and split
 * point, pixel, pair and control texts at their first separator.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/LineViews.h"

namespace quenvale::model {
namespace {

// The ten columns in file order: lvKeyBoard, lvX, lvY, lvButton, lvDelay,
// lvTitle, lvPress, lvClass, lvFilter, lvNote.
Columns Cols(std::initializer_list<const char*> ten) {
  // Columns not named in the list stay empty.
  Columns c{};
  std::size_t i = 0;
  for (const char* text : ten) c[i++] = text;
  return c;
}

// Each view against the file layout of its line, both ways: a view's columns
// are the line, and the line read back is the view.
TEST(LineViews, EachKindKeepsItsTextsInItsColumns) {
  // written builds columns from the view, and readBack parses given columns into the same kind and
  // compares the result with the view.
  struct Case {
    const char* what;
    Columns columns;
    std::function<Columns()> written;
    std::function<bool(const Columns&)> readBack;
  };
  // In a click, the button, delay, title and class sit in columns 3, 4, 5 and 7, while column 0
  // stays empty.
  const ClickLine click{"10", "20", "Chuột Phải", "5", "Máy tính", "Edit|2", "n"};
  const SendLine send{"abc{ENTER}", "5", "Máy tính", "Edit|1", "n"};
  const ActionLine close{"CLOSE WINDOW", "Máy tính", "7", "n"};
  const WaitWindowLine wait{"Calc", "3000", "1"};
  const MoveWindowLine move{"Calc", "1", "2", "640", "480", "9"};
  const BranchLine branch{"[IF]EXIST FILE", "/a/flag", "then.ini", "else.ini", "3"};
  const RunScriptLine run{"/s/sub.ini", "4", "100"};
  const CopyFileLine copy{"/a/b.txt", "/out", "2"};
  const ColourConditionLine condition{"1, 2/255", "yes.ini", "no.ini", "100", "Paint"};
  const ColourCompareLine compare{"1, 2/3", "<>", "4, 5/6", "run.ini", "100", "A|B"};
  const ColourWaitLine colourWait{"1, 2/255", "found.ini", "10000", "100", "Paint"};
  // Column 8 names the kind: Click, Send or Window. Window lines keep their keyword in column 0,
  // and COLOR PIXEL lines choose their form by column 7: DK, SS or WAIT.
  const Case cases[] = {
      {"click", Cols({"", "10", "20", "Chuột Phải", "5", "Máy tính", "", "Edit|2", "Click", "n"}),
       [&] { return click.columns(); }, [&](const Columns& c) { return ClickLine::from(c) == click; }},
      {"send", Cols({"abc{ENTER}", "", "", "Bàn phím", "5", "Máy tính", "", "Edit|1", "Send", "n"}),
       [&] { return send.columns(); }, [&](const Columns& c) { return SendLine::from(c) == send; }},
      {"action", Cols({"CLOSE WINDOW", "Máy tính", "", "", "7", "", "", "", "Window", "n"}),
       [&] { return close.columns(); }, [&](const Columns& c) { return ActionLine::from(c) == close; }},
      {"wait window", Cols({"WAIT WINDOW", "Calc", "3000", "", "1", "", "", "", "Window", ""}),
       [&] { return wait.columns(); }, [&](const Columns& c) { return WaitWindowLine::from(c) == wait; }},
      {"move window", Cols({"MOVE WINDOW", "Calc", "1", "2", "9", "640", "480", "", "Window", ""}),
       [&] { return move.columns(); }, [&](const Columns& c) { return MoveWindowLine::from(c) == move; }},
      {"branch", Cols({"[IF]EXIST FILE", "/a/flag", "then.ini", "else.ini", "3", "", "", "", "Window", ""}),
       [&] { return branch.columns(); }, [&](const Columns& c) { return BranchLine::from(c) == branch; }},
      {"run script", Cols({"RUN SCRIPT", "/s/sub.ini", "4", "", "100", "", "", "", "Window", ""}),
       [&] { return run.columns(); }, [&](const Columns& c) { return RunScriptLine::from(c) == run; }},
      {"copy file", Cols({"COPY FILE", "/a/b.txt", "/out", "", "2", "", "", "", "Window", ""}),
       [&] { return copy.columns(); }, [&](const Columns& c) { return CopyFileLine::from(c) == copy; }},
      {"colour condition", Cols({"COLOR PIXEL", "1, 2/255", "yes.ini", "no.ini", "100", "", "", "DK", "Window", "Paint"}),
       [&] { return condition.columns(); }, [&](const Columns& c) { return ColourConditionLine::from(c) == condition; }},
      {"colour compare", Cols({"COLOR PIXEL", "1, 2/3", "<>", "4, 5/6", "100", "run.ini", "", "SS", "Window", "A|B"}),
       [&] { return compare.columns(); }, [&](const Columns& c) { return ColourCompareLine::from(c) == compare; }},
      {"colour wait", Cols({"COLOR PIXEL", "1, 2/255", "found.ini", "10000", "100", "", "", "WAIT", "Window", "Paint"}),
       [&] { return colourWait.columns(); }, [&](const Columns& c) { return ColourWaitLine::from(c) == colourWait; }},
  };
  for (const Case& c : cases) {
    // The view must write exactly the expected columns, and both those columns and its own output
    // must read back as the same view.
    EXPECT_EQ(c.written(), c.columns) << c.what;
    EXPECT_TRUE(c.readBack(c.columns)) << c.what;
    EXPECT_TRUE(c.readBack(c.written())) << c.what;
  }
}

TEST(LineViews, AShortLineReadsItsMissingColumnsAsEmpty) {
  // A caption and only three columns: the other seven read as empty, so the category in column 8
  // is "" and no colour form is found.
  const ScriptLine line("1", std::vector<std::string>{"MOVE WINDOW", "Calc", "1"});
  EXPECT_EQ(MoveWindowLine::from(line), (MoveWindowLine{"Calc", "1", "", "", "", ""}));
  EXPECT_EQ(LineText(line).keyword(), "MOVE WINDOW");
  EXPECT_EQ(LineText(line).category(), "");
  EXPECT_EQ(ColourFormOf(line), std::nullopt);
  // A default ColourWaitLine still writes WAIT in its form column, so its form is known even with
  // every field empty.
  EXPECT_EQ(ColourFormOf(ColourWaitLine{}.columns()), ColourForm::Wait);
}

// A line the executor would play as nothing, whatever else it holds.
TEST(LineViews, ALineNamesNoActionOnlyWhenNoKindTakesIt) {
  // An empty result means the line does act.
  const std::optional<NoAction> acts;
  const struct {
    Columns line;
    std::optional<NoAction> expected;
  } cases[] = {
      {Cols({"CLOSE WINDOW", "Calc", "", "", "1", "", "", "", "Window", ""}), acts},
      {Cols({"close window", "Calc", "", "", "1", "", "", "", "Window", ""}), NoAction::UnknownKeyword},
      {Cols({"CLOSE WINDOW ", "Calc", "", "", "1", "", "", "", "Window", ""}), NoAction::UnknownKeyword},
      {Cols({"", "", "", "", "", "", "", "", "", ""}), NoAction::UnknownKeyword},
      // Click and Send lines never read their first column as a keyword.
      {Cols({"FOO", "1", "2", "Chuột Trái", "1", "A", "", "", "Click", ""}), acts},
      {Cols({"", "", "", "Bàn phím", "1", "A", "", "", "Send", ""}), acts},
      {ColourWaitLine{}.columns(), acts},
      {Cols({"COLOR PIXEL", "1, 1/0", "a.ini", "", "1", "", "", "dk", "Window", ""}), NoAction::UnknownColourForm},
  };
  for (const auto& c : cases) EXPECT_EQ(NamesNoAction(c.line), c.expected) << c.line[0] << "|" << c.line[7];
}

TEST(LineViews, PointPixelAndPairTextsSplitAtTheirFirstSeparator) {
  // Points are joined with a comma and a blank, pixels with '/', and pairs and controls with '|'.
  EXPECT_EQ(PointText(-3, 40), "-3, 40");
  EXPECT_EQ(PixelText("1, 2", "255"), "1, 2/255");
  EXPECT_EQ(PairText("A", ""), "A|");
  EXPECT_EQ(ControlText("Edit", 2), "Edit|2");

  struct Point {
    const char* text;
    bool split;
    const char* x;
    const char* y;
  };
  // The split happens only at the first ", " (a comma followed by a blank), so "5,6" does not
  // split, and any later separators stay in y.
  for (const Point& c : {Point{"12, 34", true, "12", "34"}, Point{"1, 2, 3", true, "1", "2, 3"},
                         Point{", 9", true, "", "9"}, Point{"5,6", false, "", ""}, Point{"", false, "", ""}}) {
    const auto halves = SplitPoint(c.text);
    ASSERT_EQ(halves.has_value(), c.split) << c.text;
    if (halves) {
      EXPECT_EQ(halves->x, c.x) << c.text;
      EXPECT_EQ(halves->y, c.y) << c.text;
    }
  }

  struct Pixel {
    const char* text;
    const char* point;
    std::optional<std::string_view> colour;
  };
  // With no '/' the colour is nullopt, while a trailing '/' gives an empty colour, so the two
  // cases stay apart.
  for (const Pixel& c : {Pixel{"1, 2/255", "1, 2", "255"}, Pixel{"1, 2/3/4", "1, 2", "3/4"},
                         Pixel{"1, 2", "1, 2", std::nullopt}, Pixel{"1, 2/", "1, 2", ""}}) {
    EXPECT_EQ(SplitPixel(c.text).point, c.point) << c.text;
    EXPECT_EQ(SplitPixel(c.text).colour, c.colour) << c.text;
  }

  using Halves = std::pair<std::string_view, std::string_view>;
  // The split happens at the first '|'; with no bar the second half is empty.
  EXPECT_EQ(SplitPair("A|B|C"), (Halves{"A", "B|C"}));
  EXPECT_EQ(SplitPair("A"), (Halves{"A", ""}));
  EXPECT_EQ(SplitPair("|B"), (Halves{"", "B"}));
}

}  // namespace
}  // namespace quenvale::model
