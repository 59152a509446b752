/*
 * Tests the command-line parser and the choice of desktop and Qt platform. The environment is
 * never the real one: a lookup function over a map stands in for getenv. ChooseWindowPlatform is
 * given the parsed line, that lookup, and the desktop ChooseDesktop picked from the same lookup,
 * so all three tests check one chain of decisions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/WindowPlatform.h"

namespace quenvale::app {
namespace {

// `args` is taken by value so the program name can be put in front without touching the caller's
// vector. The `c_str` pointers point into this local copy and stay valid only until Parse returns.
CommandLine Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quenvale");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

using Strings = std::vector<std::string>;

// Each case gives the files, the Qt options and the error expected for one argument list. A
// failure is labelled with the first argument.
TEST(CommandLineTest, OursQtsAndMistakesAreToldApart) {
  struct Case {
    Strings args;
    Strings files;
    Strings qt;
    std::string error;
  };
  // For example, "-qwindowtitle b.ini c.ini" takes b.ini as the option's value, so only c.ini is a
  // file. "--bogus a.ini" still lists a.ini as a file next to the error.
  const Case cases[] = {
      {{"--bogus", "a.ini"}, {"a.ini"}, {}, "unrecognized option '--bogus'"},
      {{"-bogus"}, {}, {}, "unrecognized option '-bogus'"},
      {{"-style", "fusion", "a.ini", "-reverse"}, {"a.ini"}, {"-style", "fusion", "-reverse"}, ""},
      // A value is never a file, whatever it looks like; after "--" all are files.
      {{"--display", ":3", "-style=fusion", "--", "-x.ini", "--help"}, {"-x.ini", "--help"},
       {"--display", ":3", "-style=fusion"}, ""},
      {{"-qwindowtitle", "b.ini", "c.ini"}, {"c.ini"}, {"-qwindowtitle", "b.ini"}, ""},
      {{"-display"}, {}, {}, "option '-display' requires a value"},
      {{"--config-dir"}, {}, {}, "option '--config-dir' requires a folder"},
      {{"--config-dir="}, {}, {}, "option '--config-dir' requires a folder"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.args);
    EXPECT_EQ(line.files, c.files) << c.args.front();
    EXPECT_EQ(line.qtOptions, c.qt) << c.args.front();
    EXPECT_EQ(line.error, c.error) << c.args.front();
  }
  // Our own options land in their own fields, in both the joined form (--config-dir=dir) and the
  // separate form (-display :5).
  const CommandLine line = Parse({"--new-instance", "--config-dir=dir", "-display", ":5", "-platform", "offscreen"});
  EXPECT_TRUE(line.newInstance);
  EXPECT_EQ(line.configDir, "dir");
  EXPECT_EQ(line.display, ":5");
  EXPECT_EQ(line.platform, "offscreen");
  EXPECT_TRUE(line.error.empty());
}

using Environment = std::map<std::string, std::string>;

// The lambda captures the map by reference, so the map must outlive it; in each loop below that
// map is the case's, and the case lives through the call. A name that is not in the map gives
// nullptr, as getenv does.
std::function<const char*(const char*)> Reader(const Environment& environment) {
  return [&environment](const char* name) -> const char* {
    const auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  };
}

TEST(WindowPlatformTest, WaylandWhenItsDisplayIsSetUnlessTheUserKeepsX11) {
  struct Case {
    Environment environment;
    DesktopKind desktop;
  };
  // An empty WAYLAND_DISPLAY counts as unset. QUENVALE_BACKEND overrides the detection in both
  // directions.
  const Case cases[] = {
      {{}, DesktopKind::X11},
      {{{"DISPLAY", ":0"}}, DesktopKind::X11},
      {{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, DesktopKind::Wayland},
      {{{"WAYLAND_DISPLAY", ""}}, DesktopKind::X11},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"QUENVALE_BACKEND", "x11"}}, DesktopKind::X11},
      {{{"QUENVALE_BACKEND", "wayland"}}, DesktopKind::Wayland},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseDesktop(Reader(c.environment)), c.desktop);
}

TEST(WindowPlatformTest, TheDesktopOfTheAutomationUnlessTheUserChoseAndSaysSoUnderXWayland) {
  struct Case {
    Environment environment;
    Strings args;
    Strings qtArguments;
    bool notice;
  };
  // qtArguments is what the program adds. Nothing is added when QT_QPA_PLATFORM is non-empty or
  // -platform is on the command line; an empty QT_QPA_PLATFORM still gets "-platform xcb". The
  // notice is expected when Wayland is present but X11 is used, either through QUENVALE_BACKEND or
  // through QT_QPA_PLATFORM=xcb.
  const Case cases[] = {
      {{}, {}, {"-platform", "xcb"}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"QUENVALE_BACKEND", "x11"}}, {}, {"-platform", "xcb"}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, {"-platform", "wayland"}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}, {}, {}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}}, {}, {}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"QUENVALE_BACKEND", "x11"}}, {"-platform", "wayland"}, {}, false},
      {{{"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, {}, {"-platform", "xcb"}, false},
  };
  for (const Case& c : cases) {
    const auto environment = Reader(c.environment);
    const WindowPlatform chosen = ChooseWindowPlatform(Parse(c.args), environment, ChooseDesktop(environment));
    EXPECT_EQ(chosen.qtArguments, c.qtArguments);
    // Only the mention of XWayland is checked, not the exact wording; the notice is printed if the
    // check fails.
    EXPECT_EQ(chosen.notice.find("XWayland") != std::string::npos, c.notice) << chosen.notice;
  }
}

}  // namespace
}  // namespace quenvale::app
