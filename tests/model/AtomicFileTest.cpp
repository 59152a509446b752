#include "model/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "model/Error.h"
#include "support/Files.h"

namespace quenvale {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "no " << path;
  return st;
}

// The error text of a save, or "saved".
std::string SaveError(const std::string& path, std::string_view content) {
  try {
    SaveFile(path, content);
    return "saved";
  } catch (const Error& e) {
    return e.what();
  }
}

std::size_t Entries(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// A file the user may write but a new file could not take its place: it is
// rewritten where it stands, and keeps what it had.
TEST(SaveFileTest, RewritesInPlaceWhereANewFileCannotTakeItsPlace) {
  struct Case {
    const char* name;
    unsigned dirMode;
    uid_t owner;
  };
  // As nobody (CI runs as root): a folder nobody may write; a file that root
  // owns, which nobody could not give to a new file.
  const Case cases[] = {{"folder not writable", 0555, 65534}, {"owned by another user", 0777, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("a.ini");
    WriteBytes(path, "old content that is longer");
    ::chmod(path.c_str(), 0666);
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
    ::chmod(dir.path().c_str(), c.dirMode);
    const ino_t inode = StatOf(path).st_ino;
    const std::string result = test::RunUnprivileged([&] {
      try {
        return std::string(SaveFile(path, "new") == SaveMethod::InPlace ? "in place" : "replaced");
      } catch (const Error& e) {
        return std::string(e.what());
      }
    });
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    EXPECT_EQ(result, "in place");
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_uid, c.owner);
    EXPECT_EQ(Entries(dir.path()), 1u);
  }
}

TEST(SaveFileTest, AFileWithSeveralLinksIsRewrittenForAllOfThem) {
  TempDir dir;
  const std::string path = dir.file("a.ini");
  WriteBytes(path, "old");
  fs::create_hard_link(path, dir.file("b.ini"));
  EXPECT_EQ(SaveFile(path, "new"), SaveMethod::InPlace);
  EXPECT_EQ(ReadBytes(dir.file("b.ini")), "new");
  EXPECT_EQ(StatOf(path).st_nlink, 2u);
}

// Root's save makes a new file that has the old one's owner, group, mode
// with setuid and setgid, and extended attributes.
TEST(SaveFileTest, ANewFileKeepsOwnerModeAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  TempDir dir;
  const std::string path = dir.file("tool.ini");
  WriteBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 06750), 0);
  const bool attributes = ::setxattr(path.c_str(), "user.origin", "test", 4, 0) == 0;
  const ino_t inode = StatOf(path).st_ino;
  EXPECT_EQ(SaveFile(path, "new"), SaveMethod::Replaced);
  const struct stat st = StatOf(path);
  EXPECT_NE(st.st_ino, inode);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 06750u);
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(::getxattr(path.c_str(), "user.origin", value, sizeof value), 4);
    EXPECT_STREQ(value, "test");
  }
  EXPECT_EQ(ReadBytes(path), "new");
}

// What is not a regular file is never replaced: a device or a FIFO that a
// program reads gets the bytes, anything else fails with a clear reason.
TEST(SaveFileTest, WhatIsNotARegularFileIsWrittenThroughOrRefused) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(SaveError(fifo, "x"), "Cannot create file \"" + fifo + "\". No program is reading this FIFO");

  std::string received;
  std::thread reader([&] { received = ReadBytes(fifo); });
  // The save may come before the reader opens its end: try until it is there.
  SaveMethod method = SaveMethod::Replaced;
  for (int attempt = 0; attempt < 500; ++attempt) {
    try {
      method = SaveFile(fifo, "through the pipe");
      break;
    } catch (const Error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  reader.join();
  EXPECT_EQ(method, SaveMethod::WrittenThrough);
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));

  // A null device of the test's own (root only), so that a fault cannot
  // replace the system's.
  const std::string device = dir.file("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    const std::string link = dir.file("null-link");
    fs::create_symlink(device, link);
    EXPECT_EQ(SaveFile(link, "gone"), SaveMethod::WrittenThrough);
    EXPECT_TRUE(S_ISCHR(StatOf(device).st_mode));
    fs::remove(link);
  } else {
    WriteBytes(device, "");
  }

  const std::string loop = dir.file("loop");
  fs::create_symlink("loop2", loop);
  fs::create_symlink("loop", dir.file("loop2"));
  EXPECT_EQ(SaveError(loop, "x"), "Cannot create file \"" + loop + "\". Too many levels of symbolic links");
  EXPECT_TRUE(S_ISLNK(StatOf(loop).st_mode));

  EXPECT_EQ(SaveError(dir.path(), "x"), "Cannot create file \"" + dir.path() + "\". Is a directory");
  EXPECT_EQ(Entries(dir.path()), 4u);
}

// A link another user planted in a shared folder such as /tmp is not
// followed, whatever the system's protected_symlinks says; the user's own
// links are.
TEST(SaveFileTest, ALinkPlantedInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link as another user";
  TempDir dir;
  TempDir shared;
  ::chmod(shared.path().c_str(), 01777);
  const std::string victim = dir.file("victim");
  WriteBytes(victim, "precious");
  const std::string planted = shared.file("config.ini");
  fs::create_symlink(victim, planted);
  ASSERT_EQ(::lchown(planted.c_str(), 65534, 65534), 0);
  EXPECT_EQ(SaveError(planted, "x"), "Cannot create file \"" + planted + "\". Permission denied");
  EXPECT_EQ(ReadBytes(victim), "precious");

  const std::string own = shared.file("mine.ini");
  fs::create_symlink(victim, own);
  EXPECT_EQ(SaveError(own, "mine"), "saved");
  EXPECT_EQ(ReadBytes(victim), "mine");
  EXPECT_TRUE(S_ISLNK(StatOf(own).st_mode));
}

TEST(SaveFileTest, ADanglingLinkGetsItsTargetMade) {
  TempDir dir;
  const std::string link = dir.file("a.ini");
  fs::create_symlink("real.ini", link);
  EXPECT_EQ(SaveFile(link, "made"), SaveMethod::Replaced);
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
  EXPECT_EQ(ReadBytes(dir.file("real.ini")), "made");
  EXPECT_EQ(Entries(dir.path()), 2u);
}

// How a child process ended: its signal, or 0 when it exited.
int EndingSignal(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// A save that a signal ends half way leaves the old file and nothing else:
// a named temporary is removed by the signal's handler, an unnamed one never
// had a name.
TEST(SaveFileTest, ASignalDuringTheSaveLeavesNoTemporary) {
  struct Case {
    const char* name;
    bool named;
    int signal;
  };
  for (const Case c : {Case{"named, SIGTERM", true, SIGTERM}, Case{"named, SIGHUP", true, SIGHUP},
                       Case{"named, SIGINT", true, SIGINT}, Case{"unnamed, SIGKILL", false, SIGKILL}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("a.ini");
    WriteBytes(path, "old");
    const int ended = EndingSignal([&] {
      SaveContent content;
      content.size = 8;
      content.write = [&](int fd, bool) {
        if (::write(fd, "half", 4) != 4) return errno;
        ::raise(c.signal);
        return 0;
      };
      SaveOptions options;
      options.namedTemporary = c.named;
      try {
        SaveFile(path, content, options);
      } catch (...) {
      }
    });
    EXPECT_EQ(ended, c.signal);
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(Entries(dir.path()), 1u);
  }
  // The program's own dispositions are back once the save is over.
  TempDir dir;
  SaveOptions named;
  named.namedTemporary = true;
  SaveContent content;
  content.size = 1;
  content.write = [](int fd, bool) { return ::write(fd, "x", 1) == 1 ? 0 : errno; };
  SaveFile(dir.file("b.ini"), content, named);
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace quenvale
