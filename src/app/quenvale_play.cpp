// quenvale-play: the command-line side of Quenvale.
//   quenvale-play [--repeat N | --forever] [--interval MS] [--lines FIRST-LAST] [--dry-run] SCRIPT
//                                         play SCRIPT on the display (or, dry, print every call)
//   quenvale-play --list SCRIPT           every line as a JSON array
//   quenvale-play --save-as OUT SCRIPT    read SCRIPT, write it to OUT
// Errors: "quenvale-play: MESSAGE" on stderr, exit 1; usage errors exit 2;
// a play ended by SIGINT, SIGTERM, SIGHUP or SIGQUIT exits 130; output cut
// short by a reader that went away (| head) exits 141.

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "config/Language.h"
#include "config/Settings.h"
#include "model/Error.h"
#include "model/Integer.h"
#include "model/Json.h"
#include "model/LineViews.h"
#include "model/ScriptFile.h"
#include "model/Version.h"
#include "platform/LocalServices.h"
#include "platform/TerminationSignals.h"
#include "platform/fake/FakeDesktop.h"
#include "run/ActionExecutor.h"
#include "run/ScriptRunner.h"
#include "app/OpenDesktop.h"

namespace {

constexpr std::string_view kProgram = "quenvale-play";

// The player speaks the window's language: English when the locale names
// it (config::ChooseLanguage's rule), else Vietnamese. Set first in main.
bool english = false;

// The text in the chosen language.
std::string_view Say(std::string_view inEnglish, std::string_view inVietnamese) {
  return english ? inEnglish : inVietnamese;
}
std::string_view Say(const char* inEnglish, const char* inVietnamese) {
  return english ? inEnglish : inVietnamese;
}
std::string Say(const std::string& inEnglish, const std::string& inVietnamese) {
  return english ? inEnglish : inVietnamese;
}

constexpr std::string_view kUsageEnglish =
    "Usage: quenvale-play [OPTION]... SCRIPT\n"
    "  or:  quenvale-play --list SCRIPT\n"
    "  or:  quenvale-play --save-as OUT SCRIPT\n"
    "Play a Quenvale script on the current desktop, or list or rewrite it.\n"
    "\n"
    "      --repeat N          play it N times (default 1)\n"
    "      --forever           play it until stopped\n"
    "      --interval MS       wait MS milliseconds after every pass (default 100)\n"
    "      --lines FIRST-LAST  play only lines FIRST to LAST (1-based, inclusive)\n"
    "      --dry-run           touch nothing: print every call the script would make\n"
    "      --list              print every line of SCRIPT as a JSON array:\n"
    "                          the line number, then every column\n"
    "      --save-as OUT       read SCRIPT and write it to OUT\n"
    "  -h, --help              display this help and exit\n"
    "      --version           output version information and exit\n"
    "\n"
    "Ctrl+C, SIGTERM, SIGHUP or SIGQUIT stops a play at once and releases held keys\n"
    "and buttons. A text a script puts on the clipboard stays there after the end:\n"
    "the clipboard manager keeps it, or without one a background process serves it\n"
    "until another program takes the clipboard.\n"
    "\n"
    "Exit status:\n"
    "   0  done\n"
    "   1  a line failed, a file could not be read or written, or the X display\n"
    "      was lost\n"
    "   2  a mistake on the command line\n"
    " 130  stopped by Ctrl+C or another termination signal\n"
    " 141  standard output was a pipe whose reader went away (| head)\n"
    "\n"
    "The desktop is the Wayland compositor WAYLAND_DISPLAY names (QUENVALE_BACKEND=x11:\n"
    "the X display), else the X display DISPLAY names. See quenvale-play(1) for the\n"
    "dry-run transcript.\n";

constexpr std::string_view kUsageVietnamese =
    "Cách dùng: quenvale-play [TÙY CHỌN]... KỊCH BẢN\n"
    "     hoặc: quenvale-play --list KỊCH BẢN\n"
    "     hoặc: quenvale-play --save-as TỆP_GHI KỊCH BẢN\n"
    "Chạy một kịch bản Quenvale trên màn hình hiện tại, hoặc liệt kê hay ghi lại nó.\n"
    "\n"
    "      --repeat N          chạy N lần (mặc định 1)\n"
    "      --forever           chạy mãi cho đến khi bị dừng\n"
    "      --interval MS       chờ MS mili giây sau mỗi lượt (mặc định 100)\n"
    "      --lines ĐẦU-CUỐI    chỉ chạy các dòng từ ĐẦU đến CUỐI (đếm từ 1, kể cả hai dòng đó)\n"
    "      --dry-run           không động vào gì: in ra mọi lệnh gọi kịch bản sẽ làm\n"
    "      --list              in mỗi dòng của KỊCH BẢN thành một mảng JSON:\n"
    "                          số dòng, rồi từng cột\n"
    "      --save-as TỆP_GHI   đọc KỊCH BẢN rồi ghi nó vào TỆP_GHI\n"
    "  -h, --help              hiện trợ giúp này rồi thoát\n"
    "      --version           hiện thông tin phiên bản rồi thoát\n"
    "\n"
    "Ctrl+C, SIGTERM, SIGHUP hoặc SIGQUIT dừng lượt chạy ngay và nhả các phím, nút\n"
    "đang giữ. Văn bản kịch bản đặt vào bộ nhớ tạm vẫn còn sau khi kết thúc: trình\n"
    "quản lý bộ nhớ tạm giữ nó, hoặc khi không có, một tiến trình nền giữ nó cho đến\n"
    "khi một chương trình khác lấy bộ nhớ tạm.\n"
    "\n"
    "Trạng thái thoát:\n"
    "   0  xong\n"
    "   1  một dòng bị lỗi, không đọc hay ghi được một tệp, hoặc mất màn hình X\n"
    "   2  dòng lệnh sai\n"
    " 130  bị dừng bằng Ctrl+C hoặc một tín hiệu kết thúc khác\n"
    " 141  đầu ra chuẩn là một đường ống mà bên đọc đã đóng (| head)\n"
    "\n"
    "Màn hình là bộ tổng hợp Wayland mà WAYLAND_DISPLAY chỉ tới (QUENVALE_BACKEND=x11:\n"
    "màn hình X), nếu không thì màn hình X mà DISPLAY chỉ tới. Xem quenvale-play(1) về\n"
    "bản ghi của lần chạy thử (--dry-run).\n";

enum class Mode { kPlay, kList, kSaveAs, kHelp, kVersion };

struct PlayOptions {
  int repeat = 1;  // -1: until stopped
  std::string interval = "100";
  int firstLine = 0;  // 1-based; 0: the whole script
  int lastLine = 0;
  bool dryRun = false;
  std::vector<std::string> given;  // the play options used, for conflicts with other modes
};

struct Options {
  Mode mode = Mode::kPlay;
  bool modeGiven = false;
  std::string script;  // the script file to read
  std::string output;  // --save-as target
  PlayOptions play;
};

// A mistake on the command line: reported with the usage text, exit 2.
struct UsageError {
  std::string message;
};

// A count or a time: decimal, 0 or more.
int ParseCount(std::string_view flag, std::string_view text) {
  const auto value = quenvale::TryParseInt(text);
  if (!value || *value < 0) {
    throw UsageError{Say("option " + std::string(flag) + " needs a whole number, 0 or more, not '" +
                             std::string(text) + "'",
                         "tùy chọn " + std::string(flag) + " cần một số nguyên từ 0 trở lên, không phải '" +
                             std::string(text) + "'")};
  }
  return *value;
}

// FIRST-LAST, 1-based, FIRST <= LAST.
std::pair<int, int> ParseRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  const auto first = dash == std::string_view::npos ? std::nullopt : quenvale::TryParseInt(text.substr(0, dash));
  const auto last = dash == std::string_view::npos ? std::nullopt : quenvale::TryParseInt(text.substr(dash + 1));
  if (!first || !last || *first < 1 || *last < *first) {
    throw UsageError{Say("option --lines needs FIRST-LAST with 1 <= FIRST <= LAST, not '" + std::string(text) + "'",
                         "tùy chọn --lines cần ĐẦU-CUỐI với 1 <= ĐẦU <= CUỐI, không phải '" + std::string(text) +
                             "'")};
  }
  return {*first, *last};
}

Options ParseArguments(const std::vector<std::string_view>& args) {
  Options options;
  std::vector<std::string_view> operands;
  const auto setMode = [&](Mode mode, std::string_view flag) {
    if (options.modeGiven) {
      throw UsageError{Say("option " + std::string(flag) + " conflicts with an earlier mode",
                           "tùy chọn " + std::string(flag) + " không đi cùng được với một chế độ đã cho trước nó")};
    }
    options.mode = mode;
    options.modeGiven = true;
  };
  const auto value = [&](std::size_t& i, std::string_view flag) {
    if (i + 1 >= args.size()) {
      throw UsageError{Say("option " + std::string(flag) + " needs a value",
                           "tùy chọn " + std::string(flag) + " cần một giá trị")};
    }
    return args[++i];
  };
  bool repeatGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.empty() || arg.front() != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      setMode(Mode::kHelp, arg);
    } else if (arg == "--version") {
      setMode(Mode::kVersion, arg);
    } else if (arg == "--list") {
      setMode(Mode::kList, arg);
    } else if (arg == "--save-as") {
      setMode(Mode::kSaveAs, arg);
      if (i + 1 >= args.size()) {
        throw UsageError{std::string(Say("option --save-as needs a file name", "tùy chọn --save-as cần một tên tệp"))};
      }
      options.output = std::string(args[++i]);
    } else if (arg == "--repeat" || arg == "--forever") {
      if (repeatGiven) {
        throw UsageError{std::string(Say("give --repeat N or --forever, once", "chỉ cho --repeat N hoặc --forever, một lần"))};
      }
      repeatGiven = true;
      options.play.repeat = arg == "--forever" ? -1 : ParseCount(arg, value(i, arg));
      options.play.given.emplace_back(arg);
    } else if (arg == "--interval") {
      options.play.interval = std::to_string(ParseCount(arg, value(i, arg)));
      options.play.given.emplace_back(arg);
    } else if (arg == "--lines") {
      std::tie(options.play.firstLine, options.play.lastLine) = ParseRange(value(i, arg));
      options.play.given.emplace_back(arg);
    } else if (arg == "--dry-run") {
      options.play.dryRun = true;
      options.play.given.emplace_back(arg);
    } else {
      throw UsageError{Say("unknown option " + std::string(arg), "không có tùy chọn " + std::string(arg))};
    }
  }
  if (options.mode == Mode::kHelp || options.mode == Mode::kVersion) return options;
  if (options.mode != Mode::kPlay && !options.play.given.empty()) {
    throw UsageError{Say("option " + options.play.given.front() + " is for playing a script only",
                         "tùy chọn " + options.play.given.front() + " chỉ dùng khi chạy kịch bản")};
  }
  if (operands.empty()) throw UsageError{std::string(Say("no script file given", "chưa cho tệp kịch bản"))};
  if (operands.size() > 1) {
    throw UsageError{std::string(Say("more than one script file given", "đã cho nhiều hơn một tệp kịch bản"))};
  }
  options.script = std::string(operands.front());
  return options;
}

// The exit status of a program whose output ended because its reader went
// away (128 + SIGPIPE, as the shell reports one that SIGPIPE ended).
constexpr int kOutputEnded = 141;

constexpr std::string_view kCannotWrite = "cannot write to standard output";
constexpr std::string_view kCannotWriteVi = "không ghi được ra đầu ra chuẩn";

// Standard output's reader went away (| head): the rest of the output goes
// nowhere, and what produces it stops.
struct OutputEnded {};

std::atomic<bool> outputEnded{false};
std::atomic<bool> outputFailed{false};
// Called when standard output ends or fails during a run.
std::function<void()> onOutputEnded;

// Writes to standard output; false once its reader has gone.
bool WriteStdout(std::string_view text) {
  if (outputEnded.load() || outputFailed.load()) return false;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return true;
  const bool ended = errno == EPIPE;
  std::clearerr(stdout);
  (ended ? outputEnded : outputFailed).store(true);
  if (onOutputEnded) onOutputEnded();
  if (!ended) throw quenvale::Error(std::string(Say(kCannotWrite, kCannotWriteVi)));
  return false;
}

void WriteOut(std::string_view text) {
  if (!WriteStdout(text)) throw OutputEnded{};
}

int ListScript(const Options& options) {
  const std::vector<quenvale::model::ScriptLine> lines = quenvale::model::LoadScriptFile(options.script);
  std::string out;
  for (const quenvale::model::ScriptLine& line : lines) {
    out += '[';
    quenvale::model::AppendJsonString(out, line.caption());
    for (int c = 0; c < line.columnCount(); ++c) {
      out += ',';
      quenvale::model::AppendJsonString(out, line.column(c));
    }
    out += "]\n";
    if (out.size() >= (1u << 16)) {
      WriteOut(out);
      out.clear();
    }
  }
  WriteOut(out);
  return 0;
}

int SaveScriptAs(const Options& options) {
  quenvale::model::WriteScriptFile(options.output, quenvale::model::LoadScriptFile(options.script));
  return 0;
}

void PrintError(std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(kProgram.size()), kProgram.data(),
               static_cast<int>(message.size()), message.data());
}

// --- Playing

namespace run = quenvale::run;
namespace platform = quenvale::platform;
namespace config = quenvale::config;

// Output lines from the run's thread and the dry run's recorder, whole and in order.
std::mutex outputMutex;

// A whole line on standard output. A write error there stops the run (it
// can no longer show what it does); the program then ends on its own path.
void PrintLine(std::string_view text) {
  std::lock_guard lock(outputMutex);
  try {
    WriteStdout(std::string(text) + '\n');
  } catch (const quenvale::Error&) {
    // outputFailed tells of it once the run has ended.
  }
}

// "SHOW MESSAGE" without a window: the text on standard output, then on.
class PrintedMessages final : public platform::MessageService {
 public:
  void showMessage(std::string_view text) override { PrintLine(text); }
};

// The run's texts, written in Vietnamese, in the player's language.
struct RunTexts {
  bool english = false;

  std::string progress(const std::string& text) const {
    const std::string_view written = run::kProgressFormat.substr(0, run::kProgressFormat.find("%d"));
    if (!english || text.compare(0, written.size(), written) != 0) return text;
    return "Progress: " + text.substr(written.size());
  }
  std::string finished() const { return english ? "Script finished" : std::string(run::kRunFinished); }
};

// Progress on a terminal only, rewritten in place.
class Progress final : public run::RunObserver {
 public:
  Progress(bool shown, RunTexts texts) : shown_(shown), texts_(texts) {}
  void runProgress(const std::string& text) override {
    if (!shown_) return;
    std::lock_guard lock(outputMutex);
    std::fprintf(stderr, "\r%s\x1b[K", texts_.progress(text).c_str());
    std::fflush(stderr);
    dirty_ = true;
  }
  void runEnded(run::RunEnd end, const run::RunFailure* failure) override {
    end_ = end;
    if (failure != nullptr) failure_ = *failure;
    if (!shown_) return;
    std::lock_guard lock(outputMutex);
    if (end == run::RunEnd::Finished) {
      std::fprintf(stderr, "\r%s\x1b[K\n", texts_.finished().c_str());
    } else if (dirty_) {
      std::fputc('\n', stderr);
    }
    std::fflush(stderr);
  }
  run::RunEnd end() const { return end_; }
  const std::optional<run::RunFailure>& failure() const { return failure_; }

 private:
  bool shown_;
  RunTexts texts_;
  bool dirty_ = false;
  run::RunEnd end_ = run::RunEnd::Stopped;
  std::optional<run::RunFailure> failure_;
};

struct Desk {
  std::unique_ptr<platform::fake::FakeDesktop> fake;
  std::unique_ptr<platform::DesktopBackend> backend;
  platform::SteadyClock clock;
  platform::PosixFileSystem files;
  PrintedMessages messages;
  std::unique_ptr<run::Services> services;
};

void OpenDesk(Desk& desk, bool dryRun) {
  if (dryRun) {
    desk.fake = std::make_unique<platform::fake::FakeDesktop>();
    desk.fake->setSink([](const std::string& line) { PrintLine(line); });
    desk.fake->setKeepTranscript(false);
    desk.fake->setActionsAlwaysSucceed(true);
    auto& f = *desk.fake;
    desk.services.reset(new run::Services{f, f, f, f, f, f});
    return;
  }
#if defined(QUENVALE_HAVE_X11) || defined(QUENVALE_HAVE_WAYLAND)
  desk.backend = quenvale::app::OpenDesktopBackend(quenvale::app::ChooseDesktop(quenvale::app::ProcessEnvironment));
  desk.services.reset(new run::Services{desk.backend->automation(), desk.backend->desktop(), desk.clock, desk.files,
                                        desk.backend->shell(), desk.messages});
#else
  throw quenvale::Error(std::string(Say("this build cannot play on a display (it has no X11 backend); try --dry-run",
                                        "bản dựng này không chạy được trên màn hình (không có phần X11); hãy thử --dry-run")));
#endif
}

// Lines of the range that name no action are played as nothing; say so
// before the run, so a mistyped keyword is not a silent success.
void WarnOfLinesThatDoNothing(const std::string& script, const std::vector<quenvale::model::ScriptLine>& lines,
                              int first, int last) {
  namespace m = quenvale::model;
  for (int index = first; index <= last; ++index) {
    const m::LineText line(lines[static_cast<std::size_t>(index)]);
    const std::optional<m::NoAction> none = m::NamesNoAction(line);
    if (!none) continue;
    const std::string where = script + ":" + std::to_string(index + 1) + ": ";
    if (*none == m::NoAction::UnknownKeyword) {
      const std::string keyword = "'" + std::string(line.keyword()) + "'";
      PrintError(where + Say(keyword + " names no action; the line does nothing",
                             keyword + " không phải hành động nào; dòng này không làm gì"));
    } else {
      const std::string form = "'" + std::string(line[m::lvClass]) + "'";
      PrintError(where + Say("COLOR PIXEL of no known form " + form + "; the line does nothing",
                             "COLOR PIXEL không có dạng " + form + "; dòng này không làm gì"));
    }
  }
}

int PlayScript(const Options& options) {
  const PlayOptions& play = options.play;
  std::vector<quenvale::model::ScriptLine> lines = quenvale::model::LoadScriptFile(options.script);
  const int count = static_cast<int>(lines.size());
  if (play.lastLine > count) {
    const std::string option = "--lines " + std::to_string(play.firstLine) + "-" + std::to_string(play.lastLine);
    PrintError(Say("option " + option + ": the script has " + std::to_string(count) + " lines",
                   "tùy chọn " + option + ": kịch bản có " + std::to_string(count) + " dòng"));
    return 2;
  }
  if (count == 0) return 0;

  WarnOfLinesThatDoNothing(options.script, lines, play.firstLine > 0 ? play.firstLine - 1 : 0,
                           play.lastLine > 0 ? play.lastLine - 1 : count - 1);
  platform::TerminationSignals signals;  // before any other thread exists
  Desk desk;
  OpenDesk(desk, play.dryRun);
  run::ActionExecutor executor(*desk.services);
  run::DirectUiBridge bridge;
  run::RunSet runs;
  const RunTexts texts{english};
  Progress progress(::isatty(STDERR_FILENO) == 1, texts);
  run::RunSettings settings;
  settings.firstLine = play.firstLine > 0 ? play.firstLine - 1 : 0;
  settings.lastLine = play.lastLine > 0 ? play.lastLine - 1 : count - 1;
  settings.repeatCount = play.repeat;
  settings.intervalText = [interval = play.interval] { return interval; };

  onOutputEnded = [&runs] { runs.stopAll(); };
  // A display that goes away ends the run at once.
  if (desk.backend) desk.backend->setDisplayLostHandler([&runs] { runs.stopAll(); });
  run::ScriptRunner runner(executor, bridge, std::make_shared<run::FixedLines>(std::move(lines)), progress, settings, &runs);
  runner.start();
  signals.watch([&runs](int) { runs.stopAll(); });
  runner.join();
  signals.stopWatching();
  onOutputEnded = nullptr;
  if (desk.backend) {
    desk.backend->setDisplayLostHandler(nullptr);
    // Nothing is left to release or keep: the keys and the clipboard went with the server.
    if (desk.backend->displayLost()) {
      PrintError(desk.backend->lostMessage());
      return 1;
    }
  }

  const bool stopped = signals.caught() != 0 || outputEnded.load() || outputFailed.load() || progress.end() == run::RunEnd::Stopped;
  // What the run holds goes up whatever ended it; a dry run only tells of it when stopped.
  if (!play.dryRun || stopped) desk.services->library.releaseAll();
  if (desk.backend) desk.backend->keepClipboardAtExit(true);
  if (outputEnded.load()) return kOutputEnded;
  if (outputFailed.load()) throw quenvale::Error(std::string(Say(kCannotWrite, kCannotWriteVi)));
  if (stopped) return 130;
  if (progress.end() == run::RunEnd::Failed && progress.failure()) {
    PrintError(options.script + ":" + progress.failure()->describe());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed descriptor 1 or 2 would be taken by the X connection, and our
  // messages written into its stream.
  quenvale::platform::OpenStandardDescriptors();
  // A reader that went away shows as EPIPE: the output ends there, cleanly.
  std::signal(SIGPIPE, SIG_IGN);
  // Signals with no meaning here must not end a run with its keys held.
  std::signal(SIGUSR1, SIG_IGN);
  std::signal(SIGUSR2, SIG_IGN);
  english = quenvale::config::ChooseLanguage({}, [](const char* name) {
              return static_cast<const char*>(std::getenv(name));
            }) == quenvale::config::kLanguageEnglish;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  Options options;
  try {
    options = ParseArguments(args);
  } catch (const UsageError& error) {
    PrintError(error.message);
    std::fputs(english ? "Try 'quenvale-play --help' for more information.\n"
                       : "Chạy 'quenvale-play --help' để xem thêm.\n",
               stderr);
    return 2;
  }
  try {
    switch (options.mode) {
      case Mode::kHelp:
        WriteOut(Say(kUsageEnglish, kUsageVietnamese));
        return 0;
      case Mode::kVersion:
        WriteOut("quenvale-play (Quenvale) " + std::string(quenvale::kVersion) + "\n" + std::string(quenvale::kCopyright));
        return 0;
      case Mode::kList:
        return ListScript(options);
      case Mode::kSaveAs:
        return SaveScriptAs(options);
      case Mode::kPlay:
        return PlayScript(options);
    }
  } catch (const OutputEnded&) {
    return kOutputEnded;
  } catch (const std::exception& error) {
    PrintError(error.what());
    return 1;
  }
  return 2;
}
