/*
 * Tests reading and saving the [Settings] section of config.ini. Each test gets its own temporary
 * folder. write and read handle config.ini byte for byte, so CRLF line ends are checked exactly.
 * ReadSettings gives nullopt when there is no usable file; otherwise it gives a Settings in which
 * every unusable value keeps its default. SaveSettings edits the section in place. styles_ lists
 * the theme names a file may choose.
 */
#include "config/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "model/Error.h"
#include "model/IniFile.h"

namespace quenvale::config {
namespace {

namespace fs = std::filesystem;

}  // namespace

// Defined in quenvale::config, the namespace of Settings, so googletest finds it through
// argument-dependent lookup and prints failed comparisons readably.
void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{" << ShortCutToText(s.getPosHK) << ", " << ShortCutToText(s.playHK) << ", " << ShortCutToText(s.stopHK)
      << ", " << BoolText(s.minimize) << ", " << BoolText(s.activate) << ", " << BoolText(s.clear) << ", " << s.theme
      << "}";
}

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name make the folder unique to this test and run. remove_all
    // clears what an interrupted run left behind.
    dir_ = fs::temp_directory_path() /
           ("quenvale-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir() const { return dir_.string(); }
  // Binary mode, so "\r\n" is written and read without translation.
  void write(const std::string& text) const { std::ofstream(dir_ / "config.ini", std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(dir_ / "config.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Theme names are matched without regard to case: "fusion" reads as "Fusion".
  const std::vector<std::string> styles_ = {"Fusion", "Windows"};

 private:
  fs::path dir_;
};

// With no file, StoredHotKeyText still answers, with the defaults.
TEST_F(SettingsFile, AbsentFileReadsAsNothingAndDefaultsAreTheDocumentedOnes) {
  EXPECT_FALSE(ConfigExists(dir()));
  EXPECT_FALSE(ReadSettings(dir(), styles_).has_value());
  const Settings d;
  EXPECT_EQ(ShortCutToText(d.getPosHK), "F4");
  EXPECT_EQ(ShortCutToText(d.playHK), "F5");
  EXPECT_EQ(ShortCutToText(d.stopHK), "F6");
  EXPECT_TRUE(d.minimize);
  EXPECT_FALSE(d.activate);
  EXPECT_FALSE(d.clear);
  EXPECT_EQ(d.theme, "Windows");
  EXPECT_EQ(StoredHotKeyText(dir(), kPlayHotKey), "F5");
  EXPECT_EQ(StoredHotKeyText(dir(), kStopHotKey), "F6");
}

TEST_F(SettingsFile, SaveWritesTheSectionInOrderAndReadsBack) {
  Settings s;
  s.getPosHK = TextToShortCut("Ctrl+F4");
  s.stopHK = TextToShortCut("F8");
  s.minimize = false;
  s.clear = true;
  s.theme = "Fusion";
  SaveSettings(dir(), s);
  // Keys are written in a fixed order, booleans as True or False, with CRLF line ends.
  EXPECT_EQ(read(),
            "[Settings]\r\nGetPosHK=Ctrl+F4\r\nPlayHK=F5\r\nStopHK=F8\r\nMinimize=False\r\nActivate=False\r\n"
            "Clear=True\r\nTheme=Fusion\r\n");
  EXPECT_EQ(ReadSettings(dir(), styles_), s);
  EXPECT_EQ(StoredHotKeyText(dir(), kStopHotKey), "F8");
}

TEST_F(SettingsFile, SaveKeepsOtherSectionsAndReplacesOldValuesInPlace) {
  write("; mine\r\n[File Recent]\r\n0=/tmp/a.ini\r\n[Settings]\r\nTheme=Windows\r\nStopHK=F6\r\n[Other]\r\nx=1\r\n");
  Settings s;
  s.stopHK = TextToShortCut("Shift+F9");
  SaveSettings(dir(), s);
  // Keys already present are updated where they stand. Missing keys are appended at the end of
  // [Settings], before [Other]. The comment and the other sections are kept as they were.
  EXPECT_EQ(read(),
            "; mine\r\n[File Recent]\r\n0=/tmp/a.ini\r\n[Settings]\r\nTheme=Windows\r\nStopHK=Shift+F9\r\n"
            "GetPosHK=F4\r\nPlayHK=F5\r\nMinimize=True\r\nActivate=False\r\nClear=False\r\n[Other]\r\nx=1\r\n");
  EXPECT_EQ(ReadSettings(dir(), styles_), s);
}

TEST_F(SettingsFile, UnusableValuesFallBackOneByOne) {
  struct Case {
    const char* file;
    Settings expected;
  };
  Settings playF9;
  playF9.playHK = TextToShortCut("F9");
  Settings minimizeOff;
  minimizeOff.minimize = false;
  Settings fusion;
  fusion.theme = "Fusion";
  // Each field falls back on its own. An empty or unknown hot key takes its default while
  // PlayHK=F9 is kept. Booleans count only in the exact spellings True and False, so no, true,
  // TRUE, 1 and empty all keep defaults. An unknown or empty theme gives Windows.
  const Case cases[] = {
      // Only the recent list: everything takes its default.
      {"[File Recent]\n0=a.ini\n", Settings{}},
      {"[Settings]\nGetPosHK=\nPlayHK=F9\nStopHK=Nonsense\n", playF9},
      {"[Settings]\nMinimize=no\nActivate=true\nClear=1\n", Settings{}},
      {"[Settings]\nMinimize=False\nActivate=TRUE\nClear=\n", minimizeOff},
      {"[Settings]\nTheme=Aero Glass\n", Settings{}},
      {"[Settings]\nTheme=\n", Settings{}},
      {"[Settings]\nTheme=fusion\n", fusion},
      // Garbage bytes and lines without '=' are no reason to give up.
      {"\xff\xfe\x01\n[Settings]\nPlayHK=F9\n=\n\xc3(\n[[[\n", playF9},
  };
  for (const Case& c : cases) {
    write(c.file);
    // A file that reads at all gives a value, even one with no [Settings] section.
    ASSERT_TRUE(ReadSettings(dir(), styles_).has_value()) << c.file;
    EXPECT_EQ(*ReadSettings(dir(), styles_), c.expected) << c.file;
  }
}

// Whatever config.ini is, the program starts with its defaults, at once, and
// a save never replaces it.
TEST_F(SettingsFile, UnusableFileCountsAsAbsent) {
  const fs::path config = fs::path(dir()) / "config.ini";
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"directory", [&] { fs::create_directories(config); }},
      {"FIFO nobody writes", [&] { ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0); }},
      {"endless device", [&] { fs::create_symlink("/dev/zero", config); }},
      {"huge file",
       [&] {
         write("[Settings]\r\nPlayHK=F9\r\n");
         // The content is valid, but the file is one byte over kMaxIniSize, so its size alone
         // makes it unusable.
         fs::resize_file(config, kMaxIniSize + 1);
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(config);
    make();
    // The type is recorded before the calls to show that a failed save left the odd file as it
    // was, rather than replacing it with a regular file.
    const fs::file_type type = fs::symlink_status(config).type();
    // The file counts as existing, yet reading gives nothing and the hot key text falls back to
    // F5. Reading a FIFO or /dev/zero must not block or run on.
    EXPECT_TRUE(ConfigExists(dir()));
    EXPECT_FALSE(ReadSettings(dir(), styles_).has_value());
    EXPECT_EQ(StoredHotKeyText(dir(), kPlayHotKey), "F5");
    EXPECT_THROW(SaveSettings(dir(), Settings{}), Error);
    EXPECT_EQ(fs::symlink_status(config).type(), type);
  }
}

TEST_F(SettingsFile, HotKeysByIdFollowTheRegistrationOrder) {
  Settings s;
  // hotKey(id) returns a reference to the matching field, so assigning through it changes stopHK.
  s.hotKey(kStopHotKey) = TextToShortCut("F8");
  EXPECT_EQ(ShortCutToText(s.stopHK), "F8");
  EXPECT_EQ(ShortCutToText(Settings::DefaultHotKey(kGetPosHotKey)), "F4");
  EXPECT_EQ(ShortCutToText(Settings::DefaultHotKey(kPlayHotKey)), "F5");
  EXPECT_EQ(ShortCutToText(Settings::DefaultHotKey(kStopHotKey)), "F6");
}

TEST_F(SettingsFile, AddressesComeFromTheFileOrTheBuiltInDefaults) {
  const Addresses defaults{"http://d/version.php", "https://d/", "https://d/contact"};
  EXPECT_EQ(ReadAddresses(dir(), defaults), defaults) << "no file";

  struct Case {
    std::string file;
    Addresses expected;
  };
  const Case cases[] = {
      {"[Settings]\nTheme=Fusion\n", defaults},
      {"[settings]\nversionurl = 'http://127.0.0.1:8080/version.php'\nWebSiteURL=HTTPS://q.example/\n"
       "ContactURL=\"https://q.example/lien-he\"\n",
       {"http://127.0.0.1:8080/version.php", "HTTPS://q.example/", "https://q.example/lien-he"}},
      // Empty turns an address off.
      {"[Settings]\nVersionURL=\nWebSiteURL=\nContactURL=\n", {}},
      // Only web addresses reach the network or the opener.
      {"[Settings]\nVersionURL=file:///etc/passwd\nWebSiteURL=xterm\nContactURL=https://a b\n", defaults},
      {"[Settings]\nVersionURL=http://\nWebSiteURL=/usr/bin/xterm\nContactURL=javascript:alert(1)\n", defaults},
  };
  for (const Case& c : cases) {
    write(c.file);
    const Addresses got = ReadAddresses(dir(), defaults);
    EXPECT_EQ(got.versionUrl, c.expected.versionUrl) << c.file;
    EXPECT_EQ(got.webSite, c.expected.webSite) << c.file;
    EXPECT_EQ(got.contact, c.expected.contact) << c.file;
  }
}

TEST(ConfigPath, JoinsTheFolderAndTheFileName) {
  // An empty folder gives the bare file name, and a trailing slash is not doubled.
  EXPECT_EQ(ConfigPath(""), "config.ini");
  EXPECT_EQ(ConfigPath("/home/u"), "/home/u/config.ini");
  EXPECT_EQ(ConfigPath("/home/u/"), "/home/u/config.ini");
}

}  // namespace
}  // namespace quenvale::config
