// The opener of "OPEN FILE" and "OPEN SITE", run for real against stand-in
// programs found through PATH: each writes what it was given to a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "model/Error.h"
#include "platform/LocalServices.h"
#include "support/Files.h"

namespace quenvale::platform {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A folder of stand-ins first on PATH, and a working folder made current.
class DesktopShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (bin() + ":" + oldPath_).c_str(), 1);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::create_directory(work());
    std::filesystem::current_path(work());
    // The opener and a program: each records its arguments, one a line.
    Script(bin() + "/quenvale-test-opener", "opened");
    Script(bin() + "/quenvale-test-program", "program");
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    ::setenv("PATH", oldPath_.c_str(), 1);
  }

  std::string bin() const { return dir_.path(); }
  std::string work() const { return dir_.file("work"); }
  std::string log(const std::string& name) const { return dir_.file(name + ".log"); }

  // An executable shell script that writes its arguments to the log `name`.
  void Script(const std::string& path, const std::string& name, const std::string& extra = "") const {
    WriteBytes(path, "#!/bin/sh\n" + extra + "printf '%s\\n' \"$@\" > '" + log(name) + ".part'\nmv '" + log(name) +
                         ".part' '" + log(name) + "'\n");
    ::chmod(path.c_str(), 0755);
  }

  // What the stand-in `name` was given, once it has run (it is not waited for).
  std::string Logged(const std::string& name) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(log(name)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!std::filesystem::exists(log(name))) return "(not started)";
    std::string text = ReadBytes(log(name));
    std::filesystem::remove(log(name));
    return text;
  }

  TempDir dir_;
  std::string oldPath_;
  std::filesystem::path oldCwd_;
};

TEST_F(DesktopShellTest, EachKindOfTargetReachesTheRightProgram) {
  WriteBytes(work() + "/notes.txt", "x");
  WriteBytes(work() + "/-rf", "a file whose name looks like an option");
  std::filesystem::create_directory(work() + "/folder");
  // A document that merely carries the execute bit, as on FAT disks.
  WriteBytes(work() + "/report.pdf", "%PDF-1.4\n");
  ::chmod((work() + "/report.pdf").c_str(), 0755);
  Script(work() + "/tool", "tool");
  const char* home = std::getenv("HOME");
  const std::string oldHome = home != nullptr ? home : "";
  ::setenv("HOME", work().c_str(), 1);

  struct Case {
    std::string target;
    std::string program;  // the stand-in that must run, or "error"
    std::string given;    // what it must be given, or the error's text
    std::string site;     // as a site, when that differs: "opened" is given this
  };
  const std::string missing = "No such file or directory";
  const Case cases[] = {
      {"www.example.com", "opened", "http://www.example.com\n", ""},
      {"www.example.com/a/b.html", "opened", "http://www.example.com/a/b.html\n", ""},
      {"example.org:8080?q=1", "opened", "http://example.org:8080?q=1\n", ""},
      {"https://example.org/a b?c=1", "opened", "https://example.org/a b?c=1\n", ""},
      {"mailto:an@example.org", "opened", "mailto:an@example.org\n", ""},
      {"notes.txt", "opened", "notes.txt\n", ""},
      {"-rf", "opened", "./-rf\n", ""},
      {"folder", "opened", "folder\n", ""},
      {work() + "/notes.txt", "opened", work() + "/notes.txt\n", ""},
      {"./notes.txt", "opened", "./notes.txt\n", ""},
      {"../work/notes.txt", "opened", "../work/notes.txt\n", ""},
      {"report.pdf", "opened", "report.pdf\n", ""},
      // ~/ is the home folder, for a file; a site takes every text without a scheme for an address.
      {"~/notes.txt", "opened", work() + "/notes.txt\n", "http://~/notes.txt\n"},
      {"~/absent.odt", "error", "Cannot open \"~/absent.odt\": " + missing, "http://~/absent.odt\n"},
      {"/nonexistent/report.odt", "error", "Cannot open \"/nonexistent/report.odt\": " + missing,
       "http:///nonexistent/report.odt\n"},
      {"./absent.odt", "error", "Cannot open \"./absent.odt\": " + missing, "http://./absent.odt\n"},
      {"localhost:8080/a", "error", "Cannot open \"localhost:8080/a\": " + missing, "http://localhost:8080/a\n"},
      {"absent", "error", "Cannot open \"absent\": " + missing, "http://absent\n"},
      {"-x", "error", "Cannot open \"-x\": " + missing, "http://-x\n"},
      {"www.example.com/a b", "error", "Cannot open \"www.example.com/a b\": " + missing,
       "http://www.example.com/a b\n"},
      // Programs start themselves, with nothing handed to them.
      {"quenvale-test-program", "program", "\n", ""},
      {bin() + "/quenvale-test-program", "program", "\n", ""},
      {"./tool", "tool", "\n", ""},
      {"tool", "tool", "\n", ""},
  };
  DesktopShell shell("quenvale-test-opener");
  for (const Case& c : cases) {
    for (const OpenAs as : {OpenAs::File, OpenAs::Site}) {
      SCOPED_TRACE(c.target + (as == OpenAs::Site ? " as a site" : " as a file"));
      const bool asSite = as == OpenAs::Site && !c.site.empty();
      const std::string program = asSite ? "opened" : c.program;
      const std::string given = asSite ? c.site : c.given;
      if (program == "error") {
        try {
          shell.open(c.target, as);
          ADD_FAILURE() << "no error";
        } catch (const Error& e) {
          EXPECT_EQ(e.what(), given);
        }
        continue;
      }
      shell.open(c.target, as);
      EXPECT_EQ(Logged(program), given);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(log("opened"))) << "nothing was opened for a failed line";
  ::setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(DesktopShellTest, AFailureToStartNamesTheTargetAndTheReason) {
  DesktopShell missing("quenvale-no-such-opener");
  try {
    missing.open("www.example.com", OpenAs::File);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot open \"www.example.com\": quenvale-no-such-opener cannot be started (No such file or directory)");
  }
  DesktopShell shell("quenvale-test-opener");
  EXPECT_THROW(shell.open("", OpenAs::File), Error);
  EXPECT_THROW(shell.open("", OpenAs::Site), Error);
}

TEST_F(DesktopShellTest, StartedProgramsGetNoBlockedOrIgnoredSignals) {
  // The player blocks the signals it watches and ignores SIGPIPE; what it starts must not inherit that.
  // Read with the shell's own builtins: dash blocks every signal around each
  // command it starts, so a forked reader could catch it in that moment.
  Script(bin() + "/quenvale-test-signals", "signals",
         "while read -r line; do case $line in Sig*) echo \"$line\";; esac; done < /proc/$$/status > '" +
             log("status") + "'\n");
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
  DesktopShell("quenvale-test-opener").open("quenvale-test-signals", OpenAs::File);
  std::signal(SIGPIPE, oldPipe);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ASSERT_EQ(Logged("signals"), "\n");
  const std::string status = ReadBytes(log("status"));
  EXPECT_NE(status.find("SigBlk:\t0000000000000000"), std::string::npos) << status;
  // SIGPIPE is bit 13 - 1 of the mask.
  const auto ignored = std::stoull(status.substr(status.find("SigIgn:\t") + 8), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << status;
}

TEST_F(DesktopShellTest, ADocumentNoProgramCouldOpenIsReported) {
  WriteBytes(work() + "/guide.html", "<p>");
  const std::string guide = work() + "/guide.html";
  // xdg-open ends with 3 when it finds no program for the document.
  WriteBytes(bin() + "/quenvale-test-no-browser", "#!/bin/sh\nexit 3\n");
  ::chmod((bin() + "/quenvale-test-no-browser").c_str(), 0755);
  std::promise<std::string> reported;
  DesktopShell("quenvale-test-no-browser").openDocument(guide, [&reported](const std::string& reason) {
    reported.set_value(reason);
  });
  auto reason = reported.get_future();
  ASSERT_EQ(reason.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reason.get(), "quenvale-test-no-browser ended with status 3");

  // An opener that did its work reports nothing.
  std::atomic<bool> failed{false};
  DesktopShell("quenvale-test-opener").openDocument(guide, [&failed](const std::string&) { failed = true; });
  EXPECT_EQ(Logged("opened"), guide + "\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace quenvale::platform
