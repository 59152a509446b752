/*
 * Sorts the arguments in one pass into the program's own options, Qt's options and file names,
 * filling a CommandLine without opening anything. Qt's options are recognised by name from three
 * tables and copied unchanged to qtOptions, so Qt can later read them from its own command line.
 * Parsing goes on after a usage error, so the other fields still fill.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quenvale::app {
namespace {

// The options Qt's application classes and its X11 platform read (Qt 6).
constexpr std::array<std::string_view, 16> kQtWithValue = {
    "display",       "name",          "visual",         "geometry", "icon",   "platform", "platformpluginpath",
    "platformtheme", "plugin",        "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "title",
    "style",         "stylesheet"};
constexpr std::array<std::string_view, 7> kQtFlags = {"dograb", "nograb", "reverse", "testability",
                                                      "widgetcount", "qdevel", "qdebug"};
// Those that take their value after '=' in the same argument.
constexpr std::array<std::string_view, 3> kQtWithEquals = {"style=", "stylesheet=", "qmljsdebugger="};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  // Keeps only the first message; later errors are dropped so the user sees the earliest mistake.
  auto fail = [&line](std::string message) {
    if (line.error.empty()) line.error = std::move(message);
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-", an empty argument, anything without a leading dash, and everything after "--"
    // count as files.
    if (optionsEnded || arg.empty() || arg.front() != '-' || arg == "-") {
      line.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--new-instance") {
      line.newInstance = true;
    } else if (arg == "--config-dir" || arg.starts_with("--config-dir=")) {
      if (arg != "--config-dir") {
        // "--config-dir=/tmp/q" takes the text after the first '=', giving "/tmp/q";
        // "--config-dir=" gives an empty value and fails below.
        line.configDir = arg.substr(arg.find('=') + 1);
      } else if (i + 1 < argc) {
        line.configDir = argv[++i];
      }
      // The check runs after both forms, so a missing next argument also ends here.
      if (line.configDir.empty()) fail("option '--config-dir' requires a folder");
    } else {
      // Qt reads -name and --name alike.
      const std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
      if (Contains(kQtFlags, name)) {
        line.qtOptions.emplace_back(arg);
      } else if (std::any_of(kQtWithEquals.begin(), kQtWithEquals.end(),
                             [name](std::string_view prefix) { return name.starts_with(prefix); })) {
        line.qtOptions.emplace_back(arg);
      } else if (Contains(kQtWithValue, name)) {
        if (i + 1 >= argc) {
          fail("option '" + std::string(arg) + "' requires a value");
          // Nothing is consumed, and the loop ends because i is already the last index.
          continue;
        }
        const std::string value = argv[++i];
        line.qtOptions.emplace_back(arg);
        line.qtOptions.push_back(value);
        if (name == "display") line.display = value;
        if (name == "platform") line.platform = value;
      } else {
        fail("unrecognized option '" + std::string(arg) + "'");
      }
    }
  }
  return line;
}

}  // namespace quenvale::app
