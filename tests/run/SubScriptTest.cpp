/*
 * Tests running sub-script files, both directly through the executor's RunScriptFile and through a
 * "RUN SCRIPT" line, on a Rig whose desk holds in-memory files, a simulated clock and a transcript
 * of calls. Each test puts script text on the desk, runs it, and then compares the transcript, the
 * elapsed time or the error thrown. A line that fails inside a sub-script surfaces as a LineError,
 * with one file-and-line location for each nesting level. A file that the calling line cannot open
 * or read surfaces as a plain Error. Nesting stops at the executor's depth limit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "model/Error.h"
#include "run/RunRig.h"

namespace quenvale::run {
namespace {

using testing::Keyword;
using testing::Line;
using testing::Rig;
using testing::ScriptText;
using testing::Transcript;

// Fills only the keyword, the first column and the delay, leaving the two middle columns empty;
// the transcripts below show each line's delay waited just before that line is performed.
model::Columns Waiting(std::string keyword, std::string x, std::string delay) {
  return Keyword(std::move(keyword), std::move(x), "", "", std::move(delay));
}

// Returns the LineError that the line throws, and lets any other exception fail the test; if
// nothing is thrown, the test is marked failed and an empty error is returned so that the caller's
// checks still run.
LineError FailureOf(Rig& rig, const model::Columns& line) {
  try {
    rig.run(line);
  } catch (const LineError& e) {
    return e;
  }
  ADD_FAILURE() << "no LineError";
  return LineError("", {});
}

TEST(SubScripts, PerformEachLineAfterItsWait) {
  Rig rig;
  rig.desk.addFile("/sub.ini", ScriptText({Waiting("ACTIVATE WINDOW", "A", "100"), Waiting("CLOSE WINDOW", "B", "200"),
                                            Waiting("CLOSE WINDOW", "C", "300")}));
  rig.executor.RunScriptFile("/sub.ini", rig.stop, 1);
  EXPECT_EQ(rig.transcript(), (Transcript{R"(RunScriptFile "/sub.ini")", "Wait 100", R"(AU3_WinActivate "A" "")",
                                          "Wait 200", R"(AU3_WinClose "B" "")", "Wait 300",
                                          R"(AU3_WinClose "C" "")"}));
  // The three waits add up on the desk's clock: 100 + 200 + 300 = 600 ms.
  EXPECT_EQ(rig.desk.elapsedMs(), 600u);
}

TEST(SubScripts, FieldsMapToColumnsByPosition) {
  Rig rig;
  // Field 0 is the number (here nonsense), fields 1 to 10 the columns; extra fields are ignored.
  rig.desk.addFile("/sub.ini", "x</>MOVE WINDOW</>T</>1</>2</>0</>3</>4</></>Window</></>extra</>\n");
  rig.executor.RunScriptFile("/sub.ini", rig.stop, 1);
  // The call takes fields 3, 4, 6 and 7 as "1 2 3 4", so the 0 in field 5 is not among its
  // arguments.
  EXPECT_EQ(rig.transcript().back(), R"(AU3_WinMove "T" "" 1 2 3 4)");
}

TEST(SubScripts, FailuresNameTheFileAndLineOfEachLevel) {
  struct Case {
    const char* name;
    std::string subText;
    std::string reason;
    std::vector<Location> where;
    std::size_t performed;  // AU3_WinActivate calls before the failure
  };
  const std::string good = ScriptText({Keyword("ACTIVATE WINDOW", "A")});
  // Each case puts one good ACTIVATE WINDOW line before the bad one, except noSeparator, whose bad
  // first line keeps the good line from ever running (performed 0).
  const std::vector<Case> cases{
      {"badNumber",
       good + ScriptText({Keyword("WAIT WINDOW", "T", "soon")}),
       "'soon' is not a valid integer value",
       {{"/sub.ini", 2}},
       1},
      {"tooFewFields", good + "2</>CLOSE WINDOW</>T</>\r\n", "List index out of bounds (2)", {{"/sub.ini", 2}}, 1},
      {"emptyLastLine", good + "\r\n", "List index out of bounds (0)", {{"/sub.ini", 2}}, 1},
      {"noSeparator", "just text\n" + good, "List index out of bounds (0)", {{"/sub.ini", 1}}, 0},
      {"nested",
       good + ScriptText({Keyword("RUN SCRIPT", "/inner.ini", "1")}),
       "'x' is not a valid integer value",
       {{"/sub.ini", 2}, {"/inner.ini", 1}},
       1},
      {"nestedMissing",
       good + ScriptText({Keyword("RUN SCRIPT", "/nonexistent/q.ini", "1")}),
       "",
       {{"/sub.ini", 2}},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.desk.addFile("/sub.ini", c.subText);
    // Every case adds /inner.ini, but only "nested" runs it; its "x" count gives both the reason
    // and the second location.
    rig.desk.addFile("/inner.ini", ScriptText({Keyword("WAIT WINDOW", "T", "x")}));
    const LineError error = FailureOf(rig, Keyword("RUN SCRIPT", "/sub.ini", "1"));
    // An empty reason marks the missing-file case, whose full text is not pinned, so only the part
    // naming the path is looked for.
    if (!c.reason.empty()) {
      EXPECT_EQ(error.reason(), c.reason);
    } else {
      EXPECT_NE(error.reason().find("Cannot open file \"/nonexistent/q.ini\""), std::string::npos) << error.reason();
    }
    EXPECT_EQ(error.where(), c.where);
    const Transcript calls = rig.transcript();
    // Counting the good line's calls shows how far /sub.ini got before the failure stopped it.
    EXPECT_EQ(static_cast<std::size_t>(std::count(calls.begin(), calls.end(), R"(AU3_WinActivate "A" "")")),
              c.performed);
  }
}

// Also what is not a regular file: a FIFO that nothing writes would never
// end, a device never stops giving bytes.
TEST(SubScripts, UnreadableFileFailsTheCallingLine) {
  Rig rig;
  // \xE9 is é in Latin-1 but is not valid UTF-8 on its own.
  rig.desk.addFile("/latin1.ini", "1</>SHOW MESSAGE</>caf\xE9</>");
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
  char dir[] = "/tmp/quenvale-fifo-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/sub.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A LineError here would mean that a line of the sub-script ran and failed, whereas each of
  // these paths must fail the RUN SCRIPT line itself with a plain Error.
  for (const std::string path : {"/nonexistent/q.ini", "/latin1.ini", "/dev/zero", fifo.c_str()}) {
    try {
      rig.run(Keyword("RUN SCRIPT", path, "1"));
      ADD_FAILURE() << path;
    } catch (const LineError&) {
      ADD_FAILURE() << "no sub-script line failed: " << path;
    } catch (const Error& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(SubScripts, ScriptRunningItselfStopsAtTheNestingLimit) {
  Rig rig;
  // A second executor on the same services, with a nesting limit of 3 instead of the default.
  ActionExecutor shallow(rig.services, 3);
  rig.desk.addFile("/self.ini", ScriptText({Keyword("RUN SCRIPT", "/self.ini", "1")}));
  try {
    shallow.Execute(Keyword("RUN SCRIPT", "/self.ini", "1"), rig.stop);
    FAIL() << "no error";
  } catch (const LineError& e) {
    EXPECT_EQ(e.reason(), "Sub-scripts nested more than 3 deep: \"/self.ini\" was not run");
    EXPECT_EQ(e.where(), (std::vector<Location>(3, Location{"/self.ini", 1})));
    // what() folds the three identical locations into "(3 times)".
    EXPECT_STREQ(e.what(),
                 "/self.ini:1 (3 times): Sub-scripts nested more than 3 deep: \"/self.ini\" was not run");
  }
  const Transcript calls = rig.transcript();
  // The fourth level is refused before RunScriptFile is called, so only three calls are recorded.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), R"(RunScriptFile "/self.ini")"), 3);
}

TEST(SubScripts, DefaultLimitHoldsOnTheWorkerStack) {
  Rig rig;
  // Here the recursion goes through [IF]EXIST FILE rather than RUN SCRIPT, and the default limit
  // of 64 still stops it.
  rig.desk.addFile("/self.ini", ScriptText({Keyword("[IF]EXIST FILE", "/self.ini", "/self.ini")}));
  std::string reason;
  // The run happens on a separate std::thread, so all 64 levels are nested on that thread's stack.
  std::thread worker([&] {
    try {
      rig.run(Keyword("RUN SCRIPT", "/self.ini", "1"));
    } catch (const LineError& e) {
      reason = e.reason();
    }
  });
  worker.join();
  EXPECT_EQ(reason, "Sub-scripts nested more than 64 deep: \"/self.ini\" was not run");
}

TEST(SubScripts, StopEndsTheSubScriptBetweenLines) {
  Rig rig;
  rig.desk.addFile("/sub.ini", ScriptText({Waiting("CLOSE WINDOW", "A", "100"), Waiting("CLOSE WINDOW", "B", "100"),
                                            Waiting("CLOSE WINDOW", "C", "100")}));
  // The stop is requested at 150 ms, during the second wait.
  rig.desk.schedule(150, [&] { rig.stop.request(); });
  // The transcript ends after the second wait: B is never closed, and none of the remaining
  // repeats of the count 5 start.
  rig.run(Keyword("RUN SCRIPT", "/sub.ini", "5", "", "1000"));
  EXPECT_EQ(rig.transcript(),
            (Transcript{R"(RunScriptFile "/sub.ini")", "Wait 100", R"(AU3_WinClose "A" "")", "Wait 100"}));
}

}  // namespace
}  // namespace quenvale::run
