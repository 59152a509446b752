/*
 * Checks the action executor line by line against the fake desktop's transcript of calls.
 * Parameterised cases give the exact calls, or none, that each keyword, click or key line must
 * make. Further tests cover numbers that fail before anything is done and actions that reach
 * nothing. Others cover the click-text parsers, repeated sub-scripts, existence branches, file
 * actions, failure texts through nested sub-scripts, and a shell opener that cannot start.
 */
#include <gtest/gtest.h>

#include "model/Error.h"
#include "run/RunRig.h"

namespace quenvale::run {
namespace {

using testing::Capture;
using testing::Click;
using testing::Keyword;
using testing::Line;
using testing::Rig;
using testing::Send;
using testing::Transcript;

// One parameterised case holds a name for the test id, the ten columns of a line and the calls it
// must make in order.
struct Case {
  const char* name;
  model::Columns line;
  Transcript calls;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ExecutorCalls : public ::testing::TestWithParam<Case> {};

// Each case gets a fresh rig, so calls from one case never show in another.
TEST_P(ExecutorCalls, MakesExactlyTheseCalls) {
  Rig rig;
  rig.run(GetParam().line);
  EXPECT_EQ(rig.transcript(), GetParam().calls);
}

// Paths and addresses with spaces, semicolons or $( ) reach ShellOpen and OpenSite as one
// unchanged argument. COPY FILE builds the target from the destination folder and the source's
// last name. Power texts match only as written, so a changed case or an empty text makes no call,
// and neither does an unknown or lower-case keyword. A zero or negative RUN SCRIPT count runs
// nothing, and an existence test with no scripts still probes once.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ExecutorCalls,
    ::testing::Values(
        Case{"close", Keyword("CLOSE WINDOW", "Calculator"), {R"(AU3_WinClose "Calculator" "")"}},
        Case{"wait", Keyword("WAIT WINDOW", "T", "10000"), {R"(AU3_WinWait "T" "" 10000)"}},
        Case{"waitNegative", Keyword("WAIT WINDOW", "T", "-3"), {R"(AU3_WinWait "T" "" -3)"}},
        Case{"move",
             Line("MOVE WINDOW", "T", "1", "2", "0", "3", "4", "", "Window", ""),
             {R"(AU3_WinMove "T" "" 1 2 3 4)"}},
        Case{"activate", Keyword("ACTIVATE WINDOW", "T"), {R"(AU3_WinActivate "T" "")"}},
        Case{"openFile", Keyword("OPEN FILE", "/tmp/a b;rm -rf x.txt"), {R"(ShellOpen "/tmp/a b;rm -rf x.txt")"}},
        Case{"openSite",
             Keyword("OPEN SITE", "https://example.org/?a=1&b=$(id)"),
             {R"x(OpenSite "https://example.org/?a=1&b=$(id)")x"}},
        Case{"copy", Keyword("COPY FILE", "/a/b.txt", "/out"), {R"(CopyFile "/a/b.txt" "/out/b.txt")"}},
        Case{"copyBareName", Keyword("COPY FILE", "b.txt", "/out"), {R"(CopyFile "b.txt" "/out/b.txt")"}},
        Case{"delete", Keyword("DELETE FILE", "/a/b.txt"), {R"(DeleteFile "/a/b.txt")"}},
        Case{"clear", Keyword("CLEAR CLIPBOARD"), {R"(AU3_ClipPut "")"}},
        Case{"put", Keyword("PUT CLIPBOARD", "two\nlines \"q\""), {R"(AU3_ClipPut "two\nlines \"q\"")"}},
        Case{"paste", Keyword("PASTE FROM CLIPBOARD"), {R"(AU3_Send "^v" 0)"}},
        Case{"message", Keyword("SHOW MESSAGE", "Xin chào"), {R"(ShowMessage "Xin chào")"}},
        Case{"shutDown", Keyword("SHUT DOWN", "Shut down"), {"AU3_Shutdown 1"}},
        Case{"logOff", Keyword("SHUT DOWN", "Log off"), {"AU3_Shutdown 0"}},
        Case{"restart", Keyword("SHUT DOWN", "Restart"), {"AU3_Shutdown 2"}},
        Case{"sleep", Keyword("SHUT DOWN", "Sleep"), {"AU3_Shutdown 64"}},
        Case{"unknownPowerText", Keyword("SHUT DOWN", "shut down"), {}},
        Case{"emptyPowerText", Keyword("SHUT DOWN", ""), {}},
        Case{"unknownKeyword", Keyword("COPY WINDOW", "T"), {}},
        Case{"lowerCaseKeyword", Keyword("close window", "T"), {}},
        // Any category but Click and Send goes to the keywords.
        Case{"lowerCaseCategory",
             Line("CLOSE WINDOW", "T", "", "", "0", "", "", "", "window", ""),
             {R"(AU3_WinClose "T" "")"}},
        // A Click line is a click whatever its keyword.
        Case{"clickIgnoresKeyword",
             Line("CLOSE WINDOW", "3", "4", "Chuột Trái", "0", Capture(), "", "", "Click", ""),
             {R"(AU3_MouseClick "Left" 3 4 1 0)"}},
        Case{"runScriptZeroTimes", Keyword("RUN SCRIPT", "/s.ini", "0"), {}},
        Case{"runScriptNegativeTimes", Keyword("RUN SCRIPT", "/s.ini", "-2"), {}},
        Case{"ifExistWindowNoScripts", Keyword("[IF]EXIST WINDOW", "T"), {R"(FindWindow "T")"}},
        Case{"ifExistFileNoScripts", Keyword("[IF]EXIST FILE", "/nonexistent/q"), {R"(FileExists "/nonexistent/q")"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The click count comes from digits in the type text and is one when there are none. The button is
// Left only for the Vietnamese left texts, with or without the diacritic, so the English "Left"
// gives Right. Capture-mode lines act on screen coordinates with no target. A window title sends
// them to ControlClick or ControlSend, with the control named by class and instance joined without
// the bar.
INSTANTIATE_TEST_SUITE_P(
    MouseAndKeys, ExecutorCalls,
    ::testing::Values(
        Case{"left", Click("350", "200", "Chuột Trái", Capture()), {R"(AU3_MouseClick "Left" 350 200 1 0)"}},
        Case{"right", Click("1", "2", "Chuột Phải", Capture()), {R"(AU3_MouseClick "Right" 1 2 1 0)"}},
        Case{"leftDouble", Click("1", "2", "Chuột Trái 2 Lần", Capture()), {R"(AU3_MouseClick "Left" 1 2 2 0)"}},
        Case{"rightDouble", Click("1", "2", "Chuột Phải 2 Lần", Capture()), {R"(AU3_MouseClick "Right" 1 2 2 0)"}},
        Case{"typedTriple", Click("1", "2", "Chuột Trái 3 Lần", Capture()), {R"(AU3_MouseClick "Left" 1 2 3 0)"}},
        Case{"noDiacritic", Click("1", "2", "Chuột Trai", Capture()), {R"(AU3_MouseClick "Left" 1 2 1 0)"}},
        Case{"englishLeftIsRight", Click("1", "2", "Left", Capture()), {R"(AU3_MouseClick "Right" 1 2 1 0)"}},
        Case{"negativePoint", Click("-5", "-7", "Chuột Trái", Capture()), {R"(AU3_MouseClick "Left" -5 -7 1 0)"}},
        // Capture mode: screen coordinates whatever lvClass holds; the wheel ignores the point.
        Case{"captureIgnoresClass",
             Click("9", "8", "Chuột Trái", Capture(), "Edit|2"),
             {R"(AU3_MouseClick "Left" 9 8 1 0)"}},
        Case{"wheelUp", Click("", "", "Lăn chuột lên", Capture()), {R"(AU3_MouseWheel "Up" 2)"}},
        Case{"wheelDown", Click("x", "y", "Lăn chuột xuống", Capture()), {R"(AU3_MouseWheel "Down" 2)"}},
        Case{"sendCapture", Send("^v", Capture(), "Edit|2"), {R"(AU3_Send "^v" 0)"}},
        Case{"windowClick",
             Click("5", "6", "Chuột Phải", "T", "Edit|2"),
             {R"(AU3_ControlClick "T" "" "Edit2" "Right" 1 5 6)"}},
        Case{"windowClickNoControl",
             Click("5", "6", "Chuột Trái 2 Lần", "T"),
             {R"(AU3_ControlClick "T" "" "" "Left" 2 5 6)"}},
        // The wheel texts mean nothing in window mode: one right click.
        Case{"windowWheel",
             Click("5", "6", "Lăn chuột lên", "T", "Button|1"),
             {R"(AU3_ControlClick "T" "" "Button1" "Right" 1 5 6)"}},
        Case{"windowSend", Send("{ENTER}", "T", "Edit|10"), {R"(AU3_ControlSend "T" "" "Edit10" "{ENTER}" 0)"}}),
    [](const auto& p) { return std::string(p.param.name); });

// A window-mode click or keys, an activation, a move or a copy that reach
// nothing fail the line, naming what was missing: the run must not say it
// finished with nothing done. A stop during the line is no failure.
TEST(Executor, ActionsThatReachNothingFailTheLine) {
  // Each entry pairs a line with the message it must raise once the fake desktop stops treating
  // every window and file as present.
  struct Missing {
    model::Columns line;
    const char* message;
  };
  for (const Missing& c : {
           Missing{Keyword("ACTIVATE WINDOW", "Máy tính"),
                   "Cannot activate 'Máy tính': no such window, or the window manager kept it back"},
           Missing{Line("MOVE WINDOW", "Máy tính", "1", "2", "0", "3", "4", "", "Window", ""),
                   "Cannot move 'Máy tính': no such window"},
           Missing{Keyword("COPY FILE", "/no/such/a.txt", "/out"), "Cannot copy '/no/such/a.txt' to '/out/a.txt': No such file or directory"},
           Missing{Click("5", "6", "Chuột Trái", "Máy tính", "Button|7"),
                   "Cannot click in 'Máy tính' (control 'Button7'): no such window or control, or another "
                   "window covers it"},
           Missing{Send("abc", "Máy tính"),
                   "Cannot send keys to 'Máy tính': no such window or control, or another window covers it"},
       }) {
    Rig rig;
    // Turns off the Rig's default, so windows, controls and files not added to the desk count as
    // missing.
    rig.desk.setActionsAlwaysSucceed(false);
    try {
      rig.run(c.line);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // With a stop already requested, the same line ends without an error.
    rig.stop.request();
    EXPECT_NO_THROW(rig.run(c.line));
  }
  // A file that is not there is as good as deleted.
  Rig rig;
  rig.desk.setActionsAlwaysSucceed(false);
  EXPECT_NO_THROW(rig.run(Keyword("DELETE FILE", "/no/such/file")));
}

struct ErrorCase {
  const char* name;
  model::Columns line;
  std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ExecutorErrors : public ::testing::TestWithParam<ErrorCase> {};

// Numbers are checked before any call is made, so a bad one leaves the transcript empty.
TEST_P(ExecutorErrors, FailBeforeActing) {
  Rig rig;
  try {
    rig.run(GetParam().line);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), GetParam().message);
  }
  EXPECT_EQ(rig.transcript(), Transcript{});
}

// Integers are parsed strictly. A leading space, letters, an empty text or a count past int range
// all fail with the same message form.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ExecutorErrors,
    ::testing::Values(
        ErrorCase{"clickX", Click("abc", "2", "Chuột Trái", Capture()), "'abc' is not a valid integer value"},
        ErrorCase{"clickY", Click("1", " 2", "Chuột Trái", "T"), "' 2' is not a valid integer value"},
        ErrorCase{"hugeCount",
                  Click("1", "2", "Chuột Trái 99999999999 Lần", Capture()),
                  "'99999999999' is not a valid integer value"},
        ErrorCase{"waitTimeout", Keyword("WAIT WINDOW", "T", ""), "'' is not a valid integer value"},
        ErrorCase{"moveHeight",
                  Line("MOVE WINDOW", "T", "1", "2", "0", "3", "four", "", "Window", ""),
                  "'four' is not a valid integer value"},
        ErrorCase{"runScriptCount", Keyword("RUN SCRIPT", "/s.ini", ""), "'' is not a valid integer value"}),
    [](const auto& p) { return std::string(p.param.name); });

// ParseClickCount takes the first run of digits ("x12y34" gives 12), drops leading zeros, gives 1
// when there are none and throws past 2147483647. ButtonFromClickType is case-sensitive, so "trái"
// and an empty text give Right. ControlFromIdentifier joins class and instance by dropping the
// bar.
TEST(ClickTypes, CountButtonAndControl) {
  EXPECT_EQ(ParseClickCount("Chuột Trái"), 1);
  EXPECT_EQ(ParseClickCount("Chuột Trái 2 Lần"), 2);
  EXPECT_EQ(ParseClickCount("x12y34"), 12);
  EXPECT_EQ(ParseClickCount("007"), 7);
  EXPECT_EQ(ParseClickCount("2147483647"), 2147483647);
  EXPECT_THROW(ParseClickCount("2147483648"), Error);

  EXPECT_EQ(ButtonFromClickType("Chuột Trái"), "Left");
  EXPECT_EQ(ButtonFromClickType("xxTraixx"), "Left");
  EXPECT_EQ(ButtonFromClickType("trái"), "Right");
  EXPECT_EQ(ButtonFromClickType(""), "Right");

  EXPECT_EQ(ControlFromIdentifier("Edit|2"), "Edit2");
  EXPECT_EQ(ControlFromIdentifier(""), "");
  EXPECT_EQ(ControlFromIdentifier("Qt5QWindowIcon|12"), "Qt5QWindowIcon12");
}

// The count sits in y and the pause in delay. Three runs of /s.ini are made with "Wait 500" only
// between them, two waits in all, none before the first or after the last.
TEST(Executor, RunScriptRepeatsWithItsWaitBetweenRuns) {
  Rig rig;
  rig.desk.addFile("/s.ini", testing::ScriptText({Keyword("ACTIVATE WINDOW", "A")}));
  rig.run(Keyword("RUN SCRIPT", "/s.ini", "3", "", "500"));
  const Transcript once{R"(RunScriptFile "/s.ini")", R"(AU3_WinActivate "A" "")"};
  Transcript expected = once;
  for (int k = 0; k < 2; ++k) {
    expected.push_back("Wait 500");
    expected.insert(expected.end(), once.begin(), once.end());
  }
  EXPECT_EQ(rig.transcript(), expected);
}

// One rig serves every branch, and clearTranscript before each line leaves only that line's calls.
// When the result has no script to run, the probe is the only call. Otherwise the last call is the
// chosen script's close.
TEST(Executor, ExistenceTestsPickTheirBranch) {
  struct Branch {
    model::Columns line;
    std::string ran;
  };
  Rig rig;
  rig.desk.addWindow({.title = "Calculator"});
  rig.desk.addFile("/yes.ini", testing::ScriptText({Keyword("CLOSE WINDOW", "yes")}));
  rig.desk.addFile("/no.ini", testing::ScriptText({Keyword("CLOSE WINDOW", "no")}));
  rig.desk.addFile("/data.txt", "x");
  const std::vector<Branch> branches{
      {Keyword("[IF]EXIST WINDOW", "Calculator", "/yes.ini", "/no.ini"), "yes"},
      // Exact title: a prefix is not enough here.
      {Keyword("[IF]EXIST WINDOW", "Calc", "/yes.ini", "/no.ini"), "no"},
      {Keyword("[IF]EXIST WINDOW", "Calculator", "", "/no.ini"), ""},
      {Keyword("[IF]EXIST FILE", "/data.txt", "/yes.ini", "/no.ini"), "yes"},
      {Keyword("[IF]EXIST FILE", "/nonexistent/data.txt", "/yes.ini", "/no.ini"), "no"},
      {Keyword("[IF]EXIST FILE", "/nonexistent/data.txt", "/yes.ini", ""), ""},
  };
  for (const auto& branch : branches) {
    rig.desk.clearTranscript();
    rig.run(branch.line);
    const Transcript calls = rig.transcript();
    const std::string last = calls.back();
    if (branch.ran.empty()) {
      EXPECT_EQ(calls.size(), 1u) << branch.line[1];
    } else {
      EXPECT_EQ(last, "AU3_WinClose \"" + branch.ran + "\" \"\"") << branch.line[1];
    }
  }
}

// The copy overwrites an existing target, and the delete removes the source from the fake file
// store.
TEST(Executor, FileActionsOnTheFakeFiles) {
  Rig rig;
  rig.desk.addFile("/a/b.txt", "new");
  rig.desk.addFile("/out/b.txt", "old");
  rig.run(Keyword("COPY FILE", "/a/b.txt", "/out"));
  EXPECT_EQ(rig.desk.fileInMemory("/out/b.txt"), "new");
  rig.run(Keyword("DELETE FILE", "/a/b.txt"));
  EXPECT_FALSE(rig.desk.fileExistsInMemory("/a/b.txt"));
}

// DescribeFailure writes each sub-script location as name:line in order and folds a run of equal
// locations into one with "(N times)".
TEST(Executor, DescribesFailuresThroughSubScripts) {
  EXPECT_EQ(DescribeFailure({}, "bad"), "bad");
  EXPECT_EQ(DescribeFailure({{"a.ini", 3}, {"b.ini", 2}}, "bad"), "a.ini:3: b.ini:2: bad");
  EXPECT_EQ(DescribeFailure({{"a.ini", 1}, {"s.ini", 1}, {"s.ini", 1}, {"s.ini", 1}}, "deep"),
            "a.ini:1: s.ini:1 (3 times): deep");
}

// An opener that cannot start anything, as when xdg-open is missing.
class FailingShell final : public platform::Shell {
 public:
  // Throws as an opener that cannot be started would. This shows that OPEN FILE and OPEN SITE pass
  // the error on instead of reporting success.
  void open(const SystemText& target, platform::OpenAs) override {
    throw Error("Cannot open \"" + target.str() + "\": xdg-open cannot be started (No such file or directory)");
  }
};

TEST(Executor, AnOpenThatStartsNothingFailsTheLine) {
  platform::fake::FakeDesktop desk;
  FailingShell shell;
  // The fifth service is the shell, and the fake desktop fills every other slot.
  ActionExecutor executor(Services{desk, desk, desk, desk, shell, desk});
  platform::StopSignal stop;
  for (const char* keyword : {"OPEN FILE", "OPEN SITE"}) {
    try {
      executor.Execute(Keyword(keyword, "www.example.com"), stop);
      ADD_FAILURE() << keyword << " reported success";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Cannot open \"www.example.com\": xdg-open cannot be started (No such file or directory)");
    }
  }
  desk.addFile("sub.ini", testing::ScriptText({Keyword("OPEN SITE", "www.example.com")}));
  try {
    // Inside a sub-script the same error comes back as a LineError whose where() names the
    // sub-script and its line.
    executor.Execute(Keyword("RUN SCRIPT", "sub.ini", "1"), stop);
    ADD_FAILURE() << "the sub-script's open reported success";
  } catch (const LineError& e) {
    EXPECT_EQ(e.where(), (std::vector<Location>{{"sub.ini", 1}}));
  }
}

}  // namespace
}  // namespace quenvale::run
