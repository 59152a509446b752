/*
 * Tests PosixFileSystem and SteadyClock against the real file system and clock. Each file test
 * works in its own folder made with mkdtemp and removed when the test ends. The file tests cover
 * what counts as a regular file, how a copy handles replacement, permissions, set-id bits, sparse
 * files, stopping and failure, deleting, and the sharing of parsed sub-script lines. One test
 * forks a child, so that a file size limit applies to that child alone.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "model/Error.h"
#include "platform/LocalServices.h"
#include "platform/StopSignal.h"

namespace quenvale::platform {
namespace {

namespace fs = std::filesystem;

// A uniquely named folder under /tmp, removed with everything inside it on destruction; the /
// operator gives the path of a name inside it.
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

// Writes in binary mode and replaces any earlier content.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Symbolic links are followed: a link to a file counts as a regular file, while a link to a
// folder, a dangling link and an empty path do not.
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

// The longer old destination is fully replaced, and a new copy takes the source's permissions,
// 0750 here.
TEST(PosixFileSystem, CopyReplacesAndKeepsTheSourceIntact) {
  TempDir dir;
  PosixFileSystem files;
  StopSignal go;
  std::string big(200'000, 'q');
  Write(dir / "src", big);
  Write(dir / "dst", "old content that is longer than nothing");
  ::chmod((dir / "src").c_str(), 0750);
  EXPECT_TRUE(files.copyFile(dir / "src", dir / "dst", go));
  EXPECT_EQ(Read(dir / "dst"), big);
  EXPECT_TRUE(files.copyFile(dir / "src", dir / "fresh", go));
  EXPECT_EQ(fs::status(dir / "fresh").permissions() & fs::perms::all, fs::perms(0750));
  // Onto itself, directly or through a link: nothing is lost.
  fs::create_symlink(dir / "src", dir / "alias");
  // Copying a file onto a link to itself must leave the source's 200000 bytes intact.
  EXPECT_TRUE(files.copyFile(dir / "src", dir / "alias", go));
  EXPECT_EQ(Read(dir / "src"), big);
  // A failure says why.
  const auto failure = [&](const std::string& from, const std::string& to) {
    try {
      files.copyFile(from, to, go);
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(failure(dir / "missing", dir / "other"),
            "Cannot copy '" + (dir / "missing") + "' to '" + (dir / "other") +
                "': No such file or directory");
  // A failed copy of a missing source creates no destination.
  EXPECT_FALSE(fs::exists(dir / "other"));
  fs::create_directory(dir / "folder");
  EXPECT_NE(failure(dir / "folder", dir / "other").find("': Not a regular file"), std::string::npos);
  EXPECT_NE(failure(dir / "src", dir / "no/such/folder/x").find("No such file or directory"), std::string::npos);
}

// A root run must not turn a user's setuid program into a setuid-root one,
// whether the copy is new or replaces a file.
TEST(PosixFileSystem, ACopyCarriesNoSetIdBits) {
  TempDir dir;
  PosixFileSystem files;
  StopSignal go;
  Write(dir / "tool", "#!/bin/sh\n");
  // Changing the owner to 65534 works only when run as root, so the result is not checked.
  [[maybe_unused]] const int given = ::chown((dir / "tool").c_str(), 65534, 65534);
  ASSERT_EQ(::chmod((dir / "tool").c_str(), 06755), 0);
  Write(dir / "old", "x");
  ASSERT_EQ(::chmod((dir / "old").c_str(), 04755), 0);
  // With the umask fixed at 022, 06755 minus its set-id bits gives the 0755 expected both for a
  // new copy and for one replacing the 04755 file, and the copy is owned by the effective user.
  const mode_t mask = ::umask(022);
  for (const char* name : {"new", "old"}) {
    EXPECT_TRUE(files.copyFile(dir / "tool", dir / name, go)) << name;
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    EXPECT_EQ(Read(dir / name), "#!/bin/sh\n");
  }
  ::umask(mask);
}

// The source is 64 MiB with "middle" at 32 MiB and holes elsewhere. The copy must keep that size
// while using under 1 MiB of blocks; st_blocks counts 512-byte units.
TEST(PosixFileSystem, ASparseFileStaysSparse) {
  TempDir dir;
  PosixFileSystem files;
  StopSignal go;
  const std::string source = dir / "disk.img";
  {
    std::ofstream out(source, std::ios::binary);
    out.seekp(32 << 20);
    out << "middle";
  }
  fs::resize_file(source, 64 << 20);
  EXPECT_TRUE(files.copyFile(source, dir / "copy.img", go));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "copy.img").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 64 << 20);
  EXPECT_LT(st.st_blocks * 512, 1 << 20);
  std::ifstream in(dir / "copy.img", std::ios::binary);
  in.seekg(32 << 20);
  std::string word(6, '\0');
  in.read(word.data(), 6);
  EXPECT_EQ(word, "middle");
}

// A stopped or failed copy leaves no destination and no temporary, and an
// existing destination as it was.
TEST(PosixFileSystem, AStoppedOrFailedCopyLeavesNothingBehind) {
  TempDir dir;
  PosixFileSystem files;
  Write(dir / "src", std::string(3 << 20, 'q'));
  fs::create_directory(dir / "out");
  Write(dir / "out/kept", "old");
  StopSignal stopped;
  stopped.request();
  // With stop requested before the start, both copies return false, and the existing kept file
  // must stay as it was.
  EXPECT_FALSE(files.copyFile(dir / "src", dir / "out/new", stopped));
  EXPECT_FALSE(files.copyFile(dir / "src", dir / "out/kept", stopped));
  // A file size limit cuts the copy short.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    StopSignal go;
    try {
      files.copyFile(dir / "src", dir / "out/new", go);
    } catch (const Error&) {
      ::_exit(0);
    }
    ::_exit(1);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Read(dir / "out/kept"), "old");
  // Only kept remains in out: no partial new file and no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), {}), 1);
}

// Deleting a missing file or a folder returns false, and the folder is left in place.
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

// Ticks are 32-bit, so the difference is cast back to uint32_t to stay correct across a wrap.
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
  // The stop request is still set after the thread ends, so this call returns false as well.
  EXPECT_FALSE(clock.sleepFor(-1, stop));
}

}  // namespace
}  // namespace quenvale::platform
