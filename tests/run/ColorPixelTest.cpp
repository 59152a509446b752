/*
 * Drives colour-pixel lines through the executor on a fake desktop and checks which sub-script
 * they run. DK tests one point's live colour against a given colour. SS compares two live points
 * with an operator. WAIT polls a point until its colour shows or a timeout passes. ColourRig's two
 * sub-scripts each close a differently titled window, so the transcript tells which branch ran.
 * The fake clock gives the elapsed time.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/Error.h"
#include "run/RunRig.h"

namespace quenvale::run {
namespace {

using platform::MakeColour;
using testing::Keyword;
using testing::Pixel;
using testing::Rig;
using testing::ScriptText;
using testing::Transcript;

constexpr platform::Colour kRed = MakeColour(255, 0, 0);  // 255
constexpr platform::Colour kBlue = MakeColour(0, 0, 255);

// A rig whose sub-scripts /yes.ini and /no.ini close the windows "yes" and "no".
struct ColourRig : Rig {
  ColourRig() {
    desk.addFile("/yes.ini", ScriptText({Keyword("CLOSE WINDOW", "yes")}));
    desk.addFile("/no.ini", ScriptText({Keyword("CLOSE WINDOW", "no")}));
  }
  // "yes", "no" or "" for the sub-script that ran.
  std::string branch() const {
    const Transcript calls = transcript();
    // If both closes were somehow recorded, "yes" is reported because it is checked first.
    if (std::find(calls.begin(), calls.end(), R"(AU3_WinClose "yes" "")") != calls.end()) return "yes";
    if (std::find(calls.begin(), calls.end(), R"(AU3_WinClose "no" "")") != calls.end()) return "no";
    return "";
  }
  std::size_t reads() const {
    const Transcript calls = transcript();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.starts_with("ReadPixel"); }));
  }
};

// The executor alone waits the line's delay once and then reads once. The runner adds its own wait
// before the line, which makes two.
TEST(ColourCondition, WaitsTwiceWithTheRunnerThenTestsOnce) {
  ColourRig rig;
  rig.desk.setPixel({120, 45}, kRed);
  rig.run(Pixel("DK", "120, 45/255", "", "", "100"));
  EXPECT_EQ(rig.transcript(), (Transcript{"Wait 100", R"(ReadPixel 120 45 "")"}));
}

TEST(ColourCondition, PicksTheBranchByTheLivePixel) {
  struct Case {
    const char* name;
    model::Columns line;
    std::string branch;
  };
  // An unreadable point reads as -1, so offScreenReadsInvalid and farFromWindow match a stated -1.
  // For SS the yes script sits in the title column and the windows in the last argument. The "/1"
  // and "/2" after SS points are not compared: 120,45 and 121,45 are both red, so = holds and <>
  // does not. "dk" in lower case is no mode and runs nothing.
  const std::vector<Case> cases{
      {"screenMatch", Pixel("DK", "120, 45/255", "/yes.ini", "/no.ini", "0"), "yes"},
      {"screenOther", Pixel("DK", "120, 45/16711680", "/yes.ini", "/no.ini", "0"), "no"},
      {"noElseScript", Pixel("DK", "120, 45/0", "/yes.ini", "", "0"), ""},
      {"offScreenReadsInvalid", Pixel("DK", "-1, 5/-1", "/yes.ini", "/no.ini", "0"), "yes"},
      // Relative to the outer corner of the window at (100, 40): screen (120, 45).
      {"inWindow", Pixel("DK", "20, 5/255", "/yes.ini", "/no.ini", "0", "", "Paint"), "yes"},
      // Far outside the window, whatever its place: unreadable.
      {"farFromWindow", Pixel("DK", "2147483647, 2147483647/-1", "/yes.ini", "/no.ini", "0", "", "Paint"), "yes"},
      // An unknown title falls back to the screen.
      {"unknownWindow", Pixel("DK", "120, 45/255", "/yes.ini", "/no.ini", "0", "", "Nothing"), "yes"},
      {"compareEqual", Pixel("SS", "120, 45/1", "=", "121, 45/2", "0", "/yes.ini"), "yes"},
      {"compareDifferSame", Pixel("SS", "120, 45/1", "<>", "121, 45/2", "0", "/yes.ini"), ""},
      {"compareDiffer", Pixel("SS", "120, 45", "<>", "300, 300", "0", "/yes.ini"), "yes"},
      {"compareEqualDiffer", Pixel("SS", "120, 45", "=", "300, 300", "0", "/yes.ini"), ""},
      {"compareTwoWindows", Pixel("SS", "20, 5", "=", "0, 0", "0", "/yes.ini", "Paint|Other"), "yes"},
      {"compareUnknownOperator", Pixel("SS", "120, 45", "==", "121, 45", "0", "/yes.ini"), ""},
      {"unknownMode", Pixel("dk", "120, 45/255", "/yes.ini", "/no.ini", "0"), ""},
  };
  // In compareTwoWindows each point has its own window. 20,5 in Paint at (100,40) and 0,0 in Other
  // at (120,45) both land on the red (120,45).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColourRig rig;
    rig.desk.addWindow({.title = "Paint", .outer = {100, 40, 300, 200}});
    rig.desk.addWindow({.title = "Other", .outer = {120, 45, 130, 55}});
    rig.desk.setPixel({120, 45}, kRed);
    rig.desk.setPixel({121, 45}, kRed);
    rig.desk.setPixel({300, 300}, kBlue);
    rig.run(c.line);
    EXPECT_EQ(rig.branch(), c.branch);
  }
}

// An unknown operator ends the line before either point is read.
TEST(ColourCondition, ComparesNothingForAnUnknownOperator) {
  ColourRig rig;
  rig.run(Pixel("SS", "1, 2", "==", "3, 4", "0", "/yes.ini"));
  EXPECT_EQ(rig.reads(), 0u);
}

// A point needs "x, y" with a comma and a space, as the WAIT case with "120,45" shows, and DK also
// needs "/colour". Integers are parsed strictly, so an empty delay fails too.
TEST(ColourCondition, MalformedTextsFailTheLine) {
  struct Case {
    model::Columns line;
    std::string message;
  };
  const std::vector<Case> cases{
      {Pixel("DK", "120 45/255", "", "", "0"), "'120 45/255' is not a point (x, y)"},
      {Pixel("DK", "120, 45", "", "", "0"), "'120, 45' is not a point and colour (x, y/colour)"},
      {Pixel("DK", "120, 45/red", "", "", "0"), "'red' is not a valid integer value"},
      {Pixel("WAIT", "120,45/255", "", "1000", "0"), "'120,45/255' is not a point (x, y)"},
      {Pixel("WAIT", "1, 2/3", "", "soon", "0"), "'soon' is not a valid integer value"},
      {Pixel("SS", "1, 2", "=", "3;4", "0", "/yes.ini"), "'3;4' is not a point (x, y)"},
      {Pixel("DK", "1, 2/3", "", "", ""), "'' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    ColourRig rig;
    try {
      rig.run(c.line);
      ADD_FAILURE() << c.message;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// Each read follows a 100 ms wait, so elapsed time is 100 ms per read, and reads go on until
// elapsed time passes the timeout. For 250 the reads fall at 100, 200 and 300 ms, three in all.
// For 1000 there are eleven, the last at 1100. A zero or negative timeout still reads once.
TEST(ColourWait, ReadsEveryHundredMillisecondsUntilTheTimeout) {
  struct Case {
    const char* name;
    std::string timeout;
    std::uint32_t startTick;
    std::size_t reads;
  };
  // tickWraps starts the tick count just short of the 32-bit wrap, so elapsed time must be taken
  // across the wrap to still give eleven reads.
  const std::vector<Case> cases{
      {"zero", "0", 0, 1},
      {"negative", "-5", 0, 1},
      {"oneSecond", "1000", 0, 11},
      {"odd", "250", 0, 3},
      {"tickWraps", "1000", 0xFFFFFF00u, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColourRig rig;
    rig.desk.setTickCount(c.startTick);
    rig.run(Pixel("WAIT", "120, 45/255", "/yes.ini", c.timeout, "0"));
    EXPECT_EQ(rig.reads(), c.reads);
    EXPECT_EQ(rig.desk.elapsedMs(), 100 * c.reads);
    // The pixel is never set, so no read matches and the yes script never runs. WAIT holds its
    // timeout in the column where DK keeps the no script.
    EXPECT_EQ(rig.branch(), "");
  }
}

TEST(ColourWait, SeesTheColourAppear) {
  ColourRig rig;
  rig.desk.addWindow({.title = "Paint", .outer = {100, 40, 300, 200}});
  // The pixel turns red at 350 ms. The reads at 100, 200 and 300 miss it, and the fourth, at 400,
  // matches and runs /yes.ini.
  rig.desk.schedule(350, [&] { rig.desk.setPixel({120, 45}, kRed); });
  rig.run(Pixel("WAIT", "20, 5/255", "/yes.ini", "10000", "0", "", "Paint"));
  EXPECT_EQ(rig.reads(), 4u);
  EXPECT_EQ(rig.branch(), "yes");
  EXPECT_EQ(rig.desk.elapsedMs(), 400u);
}

TEST(ColourWait, StopEndsTheWait) {
  ColourRig rig;
  // The stop at 250 ms cuts the third 100 ms wait short, which leaves two reads and a clock at 250
  // instead of 300.
  rig.desk.schedule(250, [&] { rig.stop.request(); });
  rig.run(Pixel("WAIT", "120, 45/255", "/yes.ini", "10000", "0"));
  EXPECT_EQ(rig.reads(), 2u);
  EXPECT_EQ(rig.desk.elapsedMs(), 250u);
}

}  // namespace
}  // namespace quenvale::run
