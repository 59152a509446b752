#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "model/Error.h"
#include "platform/LocalServices.h"
#include "platform/StopSignal.h"

namespace quenvale::platform {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/quenvale-files-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PosixFileSystem, RegularFilesOnlyLinksFollowed) {
  TempDir dir;
  PosixFileSystem files;
  Write(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "file", dir / "link");
  fs::create_symlink(dir / "folder", dir / "folderLink");
  fs::create_symlink(dir / "gone", dir / "dangling");
  EXPECT_TRUE(files.isRegularFile(dir / "file"));
  EXPECT_TRUE(files.isRegularFile(dir / "link"));
  EXPECT_FALSE(files.isRegularFile(dir / "folder"));
  EXPECT_FALSE(files.isRegularFile(dir / "folderLink"));
  EXPECT_FALSE(files.isRegularFile(dir / "dangling"));
  EXPECT_FALSE(files.isRegularFile(dir / "missing"));
  EXPECT_FALSE(files.isRegularFile(""));
}

TEST(PosixFileSystem, CopyReplacesAndKeepsTheSourceIntact) {
  TempDir dir;
  PosixFileSystem files;
  std::string big(200'000, 'q');
  Write(dir / "src", big);
  Write(dir / "dst", "old content that is longer than nothing");
  ::chmod((dir / "src").c_str(), 0750);
  EXPECT_TRUE(files.copyFile(dir / "src", dir / "dst"));
  EXPECT_EQ(Read(dir / "dst"), big);
  EXPECT_TRUE(files.copyFile(dir / "src", dir / "fresh"));
  EXPECT_EQ(fs::status(dir / "fresh").permissions() & fs::perms::all, fs::perms(0750));
  // Onto itself, directly or through a link: nothing is lost.
  fs::create_symlink(dir / "src", dir / "alias");
  EXPECT_TRUE(files.copyFile(dir / "src", dir / "alias"));
  EXPECT_EQ(Read(dir / "src"), big);
  EXPECT_FALSE(files.copyFile(dir / "missing", dir / "other"));
  EXPECT_FALSE(fs::exists(dir / "other"));
  fs::create_directory(dir / "folder");
  EXPECT_FALSE(files.copyFile(dir / "folder", dir / "other"));
  EXPECT_FALSE(files.copyFile(dir / "src", dir / "no/such/folder/x"));
}

TEST(PosixFileSystem, DeleteRemovesFilesNotFolders) {
  TempDir dir;
  PosixFileSystem files;
  Write(dir / "file", "x");
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(files.deleteFile(dir / "file"));
  EXPECT_FALSE(fs::exists(dir / "file"));
  EXPECT_FALSE(files.deleteFile(dir / "file"));
  EXPECT_FALSE(files.deleteFile(dir / "folder"));
  EXPECT_TRUE(fs::exists(dir / "folder"));
}

// Nested runs of one script share its lines; a changed file is read afresh.
TEST(PosixFileSystem, SubScriptLinesAreSharedWhileHeldAndReadAgainWhenChanged) {
  TempDir dir;
  PosixFileSystem files;
  const std::string path = dir / "s.ini";
  Write(path, "\xEF\xBB\xBF" "1</>a</>\r\n\r\nstray\r\n");
  const auto first = files.readSubScript(path);
  ASSERT_EQ(first->size(), 3u);
  EXPECT_EQ((*first)[0], model::ScriptLine("1", std::vector<std::string>{"a"}));
  EXPECT_EQ((*first)[1], model::ScriptLine());
  EXPECT_EQ((*first)[2].caption(), "stray");
  EXPECT_EQ(files.readSubScript(path), first);
  EXPECT_EQ(files.readSubScript(dir / "./s.ini"), first);

  Write(path, "2</>b</>c</>\r\n");
  const auto changed = files.readSubScript(path);
  EXPECT_NE(changed, first);
  EXPECT_EQ((*changed)[0].allColumns(), (std::vector<std::string>{"b", "c"}));
  EXPECT_THROW(files.readSubScript(dir / "missing.ini"), Error);
}

TEST(SteadyClock, StopEndsAWaitAndTicksAdvance) {
  SteadyClock clock;
  StopSignal stop;
  const std::uint32_t before = clock.tickCount();
  EXPECT_TRUE(clock.sleepFor(20, stop));
  EXPECT_GE(static_cast<std::uint32_t>(clock.tickCount() - before), 20u);
  EXPECT_TRUE(clock.sleepFor(0, stop));
  std::thread stopper([&] { stop.request(); });
  // Returns false only when the stop request, not the time, ended it.
  EXPECT_FALSE(clock.sleepFor(600'000, stop));
  stopper.join();
  EXPECT_FALSE(clock.sleepFor(-1, stop));
}

}  // namespace
}  // namespace quenvale::platform
