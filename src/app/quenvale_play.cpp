// quenvale-play: the command-line side of Quenvale.
//   quenvale-play --list SCRIPT           every line as a JSON array
//   quenvale-play --save-as OUT SCRIPT    read SCRIPT, write it to OUT
// Errors: "quenvale-play: MESSAGE" on stderr, exit 1; usage errors exit 2.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Error.h"
#include "model/Json.h"
#include "model/ScriptFile.h"

namespace {

constexpr std::string_view kProgram = "quenvale-play";

constexpr std::string_view kUsage =
    "usage: quenvale-play --list SCRIPT\n"
    "       quenvale-play --save-as OUT SCRIPT\n"
    "\n"
    "  --list SCRIPT         print every line of SCRIPT as a JSON array:\n"
    "                        the line number, then every column\n"
    "  --save-as OUT SCRIPT  read SCRIPT and write it to OUT\n"
    "  --help                show this text\n";

enum class Mode { kNone, kList, kSaveAs, kHelp };

struct Options {
  Mode mode = Mode::kNone;
  std::string script;  // the script file to read
  std::string output;  // --save-as target
};

// A mistake on the command line: reported with the usage text, exit 2.
struct UsageError {
  std::string message;
};

Options ParseArguments(const std::vector<std::string_view>& args) {
  Options options;
  std::vector<std::string_view> operands;
  const auto setMode = [&](Mode mode, std::string_view flag) {
    if (options.mode != Mode::kNone)
      throw UsageError{"option " + std::string(flag) + " conflicts with an earlier mode"};
    options.mode = mode;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (optionsEnded || arg.empty() || arg.front() != '-' || arg == "-") {
      operands.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      setMode(Mode::kHelp, arg);
    } else if (arg == "--list") {
      setMode(Mode::kList, arg);
    } else if (arg == "--save-as") {
      setMode(Mode::kSaveAs, arg);
      if (i + 1 >= args.size()) throw UsageError{"option --save-as needs a file name"};
      options.output = std::string(args[++i]);
    } else {
      throw UsageError{"unknown option " + std::string(arg)};
    }
  }
  if (options.mode == Mode::kHelp) return options;
  if (options.mode == Mode::kNone) throw UsageError{"no mode given"};
  if (operands.empty()) throw UsageError{"no script file given"};
  if (operands.size() > 1) throw UsageError{"more than one script file given"};
  options.script = std::string(operands.front());
  return options;
}

void WriteOut(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    throw quenvale::Error("cannot write to standard output");
  }
}

int ListScript(const Options& options) {
  const std::vector<quenvale::model::ScriptLine> lines = quenvale::model::LoadScriptFile(options.script);
  std::string out;
  for (const quenvale::model::ScriptLine& line : lines) {
    out += '[';
    quenvale::model::AppendJsonString(out, line.caption);
    for (const std::string& column : line.columns) {
      out += ',';
      quenvale::model::AppendJsonString(out, column);
    }
    out += "]\n";
    if (out.size() >= (1u << 16)) {
      WriteOut(out);
      out.clear();
    }
  }
  WriteOut(out);
  if (std::fflush(stdout) != 0) throw quenvale::Error("cannot write to standard output");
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  Options options;
  try {
    options = ParseArguments(args);
  } catch (const UsageError& error) {
    PrintError(error.message);
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  try {
    switch (options.mode) {
      case Mode::kHelp:
        WriteOut(kUsage);
        return 0;
      case Mode::kList:
        return ListScript(options);
      case Mode::kSaveAs:
        return SaveScriptAs(options);
      case Mode::kNone:
        break;
    }
  } catch (const std::exception& error) {
    PrintError(error.what());
    return 1;
  }
  return 2;
}
