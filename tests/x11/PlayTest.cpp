// Script files played end to end on the display, through the runner and the
// real backend, into windows this test creates.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "X11TestSupport.h"
#include "model/Catalogue.h"
#include "model/ScriptFile.h"
#include "platform/LocalServices.h"
#include "run/ActionExecutor.h"
#include "run/ScriptRunner.h"

namespace quenvale::x11test {
namespace {

namespace m = model;

class RecordedMessages final : public platform::MessageService {
 public:
  void showMessage(std::string_view text) override {
    std::lock_guard lock(mutex);
    shown.emplace_back(text);
  }
  std::mutex mutex;
  std::vector<std::string> shown;
};

class Outcome final : public run::RunObserver {
 public:
  void runProgress(const std::string&) override {}
  void runEnded(run::RunEnd how, const run::RunFailure* failure) override {
    end = how;
    if (failure != nullptr) reason = failure->describe();
  }
  run::RunEnd end = run::RunEnd::Stopped;
  std::string reason;
};

m::ScriptLine Row(std::string keyboard, std::string x, std::string y, std::string button, std::string delay,
                  std::string title, std::string cls, std::string filter, std::string note = "") {
  return m::ScriptLine("1", m::Columns{keyboard, x, y, button, delay, title, "", cls, filter, note});
}

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quenvale-play-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    auto& backend = TheBackend();
    services_ = std::make_unique<run::Services>(run::Services{backend.automation(), backend.desktop(), clock_, files_,
                                                             backend.shell(), messages_});
    executor_ = std::make_unique<run::ActionExecutor>(*services_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::vector<m::ScriptLine>& rows) {
    const std::string path = dir_ + "/" + name;
    m::WriteScriptFile(path, rows);
    return path;
  }

  // Plays a script file as the window does: loaded, then run line by line.
  std::unique_ptr<run::ScriptRunner> start(const std::string& path, Outcome& outcome) {
    auto rows = m::LoadScriptFile(path);
    const int last = static_cast<int>(rows.size()) - 1;
    auto runner = std::make_unique<run::ScriptRunner>(*executor_, bridge_, std::make_shared<run::FixedLines>(std::move(rows)),
                                                      outcome, run::RunSettings{0, last, 1, [] { return ""; }});
    runner->start();
    return runner;
  }

  TestClient client;
  RecordedMessages messages_;

 private:
  std::string dir_;
  platform::SteadyClock clock_;
  platform::PosixFileSystem files_;
  std::unique_ptr<run::Services> services_;
  std::unique_ptr<run::ActionExecutor> executor_;
  run::DirectUiBridge bridge_;
};

TEST_F(PlayTest, ClicksAndKeysReachTheTestWindow) {
  const Window w = client.createTopLevel({"Play target", "PlayTarget", {200, 150, 520, 390}, 0xFFFFFF});
  Window edits[2];
  for (int i = 0; i < 2; ++i) edits[i] = client.createChild(w, {"", "Edit", {10, 10 + 60 * i, 200, 60 + 60 * i}});
  XMapSubwindows(client.display(), w);
  client.showAndFocus(w);
  client.forget();
  const Point o = client.origin(w);
  const std::string capture(m::kCaptureModeMarker);

  const std::string script = write(
      "main.ini", {
                      Row("", std::to_string(o.x + 250), std::to_string(o.y + 200), "Chuột Trái", "0", capture, "",
                          "Click"),
                      Row("", "7", "9", "Chuột Phải", "0", "Play target", "Edit|2", "Click"),
                      Row("ok{ENTER}", "", "", "Bàn phím", "0", "Play target", "Edit|2", "Send"),
                  });
  Outcome outcome;
  start(script, outcome)->join();
  EXPECT_EQ(outcome.end, run::RunEnd::Finished) << outcome.reason;

  auto screenClick = client.waitFor([&](const XEvent& e) { return e.type == ButtonPress && e.xbutton.window == w; });
  ASSERT_TRUE(screenClick);
  EXPECT_EQ(screenClick->xbutton.button, static_cast<unsigned>(Button1));
  EXPECT_EQ(screenClick->xbutton.x, 250);
  EXPECT_EQ(screenClick->xbutton.y, 200);
  auto controlClick =
      client.waitFor([&](const XEvent& e) { return e.type == ButtonPress && e.xbutton.window == edits[1]; });
  ASSERT_TRUE(controlClick);
  EXPECT_EQ(controlClick->xbutton.button, static_cast<unsigned>(Button3));
  EXPECT_EQ(controlClick->xbutton.x, 7);
  EXPECT_EQ(controlClick->xbutton.y, 9);
  EXPECT_EQ(client.typedInto(edits[1], 3), "ok\n");
}

TEST_F(PlayTest, ColourWaitSeesTheColourAppear) {
  const Window w = client.createTopLevel({"Colour target", "ColourTarget", {300, 200, 500, 360}, 0xFFFFFF});
  client.showAndFocus(w);
  const std::string seen = write("seen.ini", {Row("SHOW MESSAGE", "seen", "", "", "0", "", "", "Window")});
  // White now: the condition's other branch runs; then wait for red (255) for up to 10 s.
  const std::string other = write("other.ini", {Row("SHOW MESSAGE", "white", "", "", "0", "", "", "Window")});
  const std::string script =
      write("main.ini", {
                            Row("COLOR PIXEL", "40, 50/255", seen, other, "0", "", "DK", "Window", "Colour target"),
                            Row("COLOR PIXEL", "40, 50/255", seen, "10000", "0", "", "WAIT", "Window", "Colour target"),
                        });
  Outcome outcome;
  auto runner = start(script, outcome);
  ASSERT_TRUE(client.poll([&] {
    std::lock_guard lock(messages_.mutex);
    return !messages_.shown.empty();
  }));
  XSetWindowBackground(client.display(), w, 0xFF0000);
  XClearWindow(client.display(), w);
  XSync(client.display(), False);
  runner->join();
  EXPECT_EQ(outcome.end, run::RunEnd::Finished) << outcome.reason;
  EXPECT_EQ(messages_.shown, (std::vector<std::string>{"white", "seen"}));
}

TEST_F(PlayTest, StopEndsAColourWaitAndAWindowWait) {
  for (const auto& row : {Row("COLOR PIXEL", "1, 1/12345", "x.ini", "600000", "0", "", "WAIT", "Window"),
                          Row("WAIT WINDOW", "No such window", "600000", "", "0", "", "", "Window")}) {
    const std::string script = write("wait.ini", {row});
    Outcome outcome;
    auto runner = start(script, outcome);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runner->requestStop();
    runner->join();
    EXPECT_EQ(outcome.end, run::RunEnd::Stopped) << row.column(0);
  }
}

TEST_F(PlayTest, StopEndsLongTyping) {
  const Window w = client.createTopLevel({"Typing target", "TypingTarget", {200, 150, 520, 390}, 0xFFFFFF});
  client.showAndFocus(w);
  client.forget();
  const std::size_t length = 20'000;
  const std::string script = write(
      "type.ini", {Row(std::string(length, 'a'), "", "", "Bàn phím", "0", "Typing target", "", "Send")});
  Outcome outcome;
  auto runner = start(script, outcome);
  ASSERT_TRUE(client.waitFor([&](const XEvent& e) { return e.type == KeyPress && e.xkey.window == w; }));
  runner->requestStop();
  runner->join();
  EXPECT_EQ(outcome.end, run::RunEnd::Stopped);
  std::size_t typed = 1;
  for (const auto& e : client.pending()) typed += e.type == KeyPress && e.xkey.window == w ? 1 : 0;
  EXPECT_LT(typed, length);
}

}  // namespace
}  // namespace quenvale::x11test
