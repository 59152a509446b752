#pragma once

#include <string>
#include <vector>

namespace quenvale::app {

// The command line of the window program, read in full before anything is
// opened, so that a mistake is a usage error with or without a display.
// Qt's own options (-display, -style, ...) are known by name and kept for
// Qt, with one dash or two as Qt takes them.
struct CommandLine {
  bool help = false;
  bool version = false;
  bool newInstance = false;
  std::string configDir;  // empty: the default folder
  std::vector<std::string> files;
  std::vector<std::string> qtOptions;  // as given, values included, in order
  std::string display;                 // the value of Qt's -display, if given
  std::string platform;                // the value of Qt's -platform, if given
  std::string error;                   // the first usage error
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace quenvale::app
