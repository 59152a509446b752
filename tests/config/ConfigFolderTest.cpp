/*
 * Tests where the configuration folder is and when it appears on disk. The Environment guard sets
 * or unsets one variable and restores the earlier state when its scope ends. That lets each loop
 * iteration see its own XDG_CONFIG_HOME while HOME stays fixed for the whole test. Reading never
 * creates the folder; the first save does.
 */
#include "config/ConfigFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "config/RecentFiles.h"
#include "config/Settings.h"
#include "model/Error.h"
#include "model/IniFile.h"
#include "support/Files.h"

namespace quenvale::config {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class Environment {
 public:
  // Only the name pointer is kept, so it must outlive the guard; string literals and c_str of a
  // live string do. The old value is copied because a later setenv may invalidate getenv's
  // pointer.
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Not copyable, so the value is restored exactly once.
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ConfigFolder, FollowsTheOptionThenTheBaseDirectoryVariables) {
  const Environment home("HOME", "/home/an");
  const std::string current = fs::current_path().string();
  struct Case {
    const char* xdg;
    std::string option;
    std::string expected;
  };
  // The option wins and gets no "quenvale" appended. A relative option is resolved against the
  // current directory ("conf/mine" becomes current/conf/mine). An empty or relative
  // XDG_CONFIG_HOME falls back to HOME/.config.
  const Case cases[] = {
      {nullptr, "", "/home/an/.config/quenvale"},
      {"/xdg/conf", "", "/xdg/conf/quenvale"},
      {"", "", "/home/an/.config/quenvale"},
      {"relative/conf", "", "/home/an/.config/quenvale"},  // not absolute: ignored
      {"/xdg/conf", ".", current},
      {"/xdg/conf", "/srv/quenvale", "/srv/quenvale"},
      {nullptr, "conf/mine", (fs::path(current) / "conf/mine").string()},
  };
  for (const Case& c : cases) {
    // A fresh guard each iteration; it restores the variable at the end of the iteration.
    const Environment xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(ConfigFolder(c.option), c.expected) << (c.xdg ? c.xdg : "(unset)") << " '" << c.option << "'";
  }
}

// The folder is made by the first write, private to the user; reading
// without it is reading no configuration.
TEST(ConfigFolder, TheFirstWriteMakesTheFolder) {
  test::TempDir dir;
  const Environment xdg("XDG_CONFIG_HOME", (dir.path() + "/new/conf").c_str());
  const std::string folder = ConfigFolder("");
  // No folder means no settings and no recent list, and these reads must not create it.
  EXPECT_FALSE(ReadSettings(folder).has_value());
  EXPECT_FALSE(RecentEntries(ConfigPath(folder)).has_value());
  EXPECT_FALSE(fs::exists(folder));

  Settings settings;
  settings.clear = true;
  SaveSettings(folder, settings);
  // Both missing levels are created, each private to the user.
  EXPECT_EQ(test::Mode(folder), 0700u);
  EXPECT_EQ(test::Mode(dir.path() + "/new"), 0700u);
  EXPECT_EQ(ReadSettings(folder), settings);
  AddRecentFile(ConfigPath(folder), "/home/an/a.ini");
  // Recent entries come back as raw "key=value" lines, numbered from 0.
  EXPECT_EQ(RecentEntries(ConfigPath(folder)), (std::vector<std::string>{"0=/home/an/a.ini"}));

  // A file where the folder should be: the write fails and says where.
  test::WriteBytes(dir.file("taken"), "");
  // The parent "taken" is a regular file, so the folder cannot be made and SaveSettings throws
  // Error.
  EXPECT_THROW(SaveSettings(dir.file("taken/quenvale"), settings), Error);
}

}  // namespace
}  // namespace quenvale::config
