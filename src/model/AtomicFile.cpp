#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <random>

#include "model/Error.h"
#include "model/FileDescriptor.h"

namespace quenvale {
namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? std::string(".") : folder;
}

std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// --- Named temporaries are removed when a signal ends the process.

// The handler reads these slots, so they hold plain pointers to paths that
// their TempName owns.
std::array<std::atomic<const char*>, 32> gTemps{};
constexpr std::array kEndingSignals = {SIGHUP, SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                       SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
std::mutex gHandlersLock;
int gTempCount = 0;
std::array<struct sigaction, kEndingSignals.size()> gPrevious{};
std::array<bool, kEndingSignals.size()> gInstalled{};

extern "C" void RemoveTempsAndEnd(int signal) {
  for (auto& slot : gTemps) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  // Then the signal does what it would have done: it is blocked while this
  // handler runs and is delivered again on return.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

// Handlers go only where the signal would end the process; a program's own
// handlers and ignored signals are left as they are.
void InstallHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction mine {};
    mine.sa_handler = RemoveTempsAndEnd;
    sigfillset(&mine.sa_mask);
    gInstalled[i] = ::sigaction(kEndingSignals[i], &mine, &gPrevious[i]) == 0;
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (!gInstalled[i]) continue;
    struct sigaction current {};
    // Put back the old disposition unless the program has set its own since.
    if (::sigaction(kEndingSignals[i], nullptr, &current) == 0 && current.sa_handler == RemoveTempsAndEnd) {
      ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
    }
    gInstalled[i] = false;
  }
}

// A named temporary: listed for the signal handler from just before it is
// made until it is renamed, and removed if it still exists when dropped.
class TempName {
 public:
  TempName() = default;
  TempName(const TempName&) = delete;
  TempName& operator=(const TempName&) = delete;
  ~TempName() {
    if (listed_) ::unlink(path_.c_str());
    unlist();
  }

  // `path` is about to be made.
  void list(std::string path) {
    unlist();
    path_ = std::move(path);
    std::lock_guard lock(gHandlersLock);
    for (std::size_t i = 0; i < gTemps.size(); ++i) {
      const char* expected = nullptr;
      if (gTemps[i].compare_exchange_strong(expected, path_.c_str())) {
        slot_ = static_cast<int>(i);
        break;
      }
    }
    if (gTempCount++ == 0) InstallHandlers();
    listed_ = true;
  }
  // The name is gone: renamed, or never made.
  void unlist() {
    if (!listed_) return;
    std::lock_guard lock(gHandlersLock);
    if (slot_ >= 0) gTemps[static_cast<std::size_t>(slot_)].store(nullptr);
    slot_ = -1;
    if (--gTempCount == 0) RemoveHandlers();
    listed_ = false;
  }
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
  int slot_ = -1;
  bool listed_ = false;
};

// A short name of its own, so that a target whose name is near the length
// limit can still be replaced.
std::string RandomTempName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  return ".quenvale-" + std::to_string(random() % 1000000000ULL) + ".tmp";
}

// --- Links

std::string ReadLink(const std::string& path, std::size_t sizeHint) {
  std::string target(std::max<std::size_t>(sizeHint, 64) + 1, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// The rule of the kernel's protected_symlinks, applied whether or not the
// system enables it: in a sticky folder that anyone may write, a link is
// followed only when the user or the folder's owner owns it. Returns an
// errno value for a link that must not be followed.
int CheckLinksAtTheEnd(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return 0;
    const std::string folder = FolderOf(current);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) return 0;
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) return EACCES;
    const std::string target = ReadLink(current, static_cast<std::size_t>(link.st_size));
    if (target.empty()) return 0;
    current = target.front() == '/' ? target : folder + "/" + target;
  }
  return 0;  // the open reports the loop
}

// --- Writing

constexpr int kOpenForWriting = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Regular files: the content, cut to its size, on the disk.
int WriteRegular(int fd, const SaveContent& content, bool fresh) {
  if (const int error = content.write(fd, fresh)) return error;
  if (::ftruncate(fd, static_cast<off_t>(content.size)) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

bool ProcFdAvailable() {
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
}

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A new file in `dir`: unnamed where the file system allows (nothing is left
// behind whatever ends the process), else under a hidden name.
struct TempFile {
  FileDescriptor fd{-1};
  TempName name;
  bool unnamed = false;
};

// 0, or the errno value of the failed creation.
int MakeTemp(TempFile& temp, int dir, const std::string& dirPath, mode_t mode, bool named) {
#ifdef O_TMPFILE
  if (!named && ProcFdAvailable()) {
    const int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      temp.fd = FileDescriptor(fd);
      temp.unnamed = true;
      return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
#endif
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = RandomTempName();
    // Listed before it exists, so that no moment goes uncovered.
    temp.name.list(dirPath + "/" + name);
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      temp.fd = FileDescriptor(fd);
      return 0;
    }
    const int error = errno;
    temp.name.unlist();  // nothing was made: nothing to remove
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// Gives the finished temporary the name `name` in `dir`, replacing what is there.
int CommitTemp(TempFile& temp, int dir, const std::string& dirPath, const std::string& name, bool replace) {
  if (temp.unnamed) {
    const std::string proc = ProcFdPath(temp.fd.get());
    if (!replace) {
      return ::linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
    // A name of its own first: rename is what replaces a file atomically.
    int error = EEXIST;
    for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
      const std::string tempName = RandomTempName();
      temp.name.list(dirPath + "/" + tempName);
      error = ::linkat(AT_FDCWD, proc.c_str(), dir, tempName.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      if (error != 0) temp.name.unlist();
    }
    if (error != 0) return error;
  }
  const std::string tempName = NameOf(temp.name.path());
  if (::renameat(dir, tempName.c_str(), dir, name.c_str()) != 0) return errno;
  temp.name.unlist();
  return 0;
}

// Copies the extended attributes (ACLs among them) of one file to another;
// false when one that matters could not be copied. Security labels are left
// to the system's policy.
bool CopyExtendedAttributes(int from, int to) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP || errno == ENOSYS;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return false;
  names.resize(static_cast<std::size_t>(size));
  std::string value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    const bool label = std::strncmp(name, "security.", 9) == 0;
    const ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) {
      if (label) continue;
      return false;
    }
    value.resize(static_cast<std::size_t>(length));
    const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
    if (got < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) {
      if (label) continue;
      return false;
    }
  }
  return true;
}

// Reserves the blocks a rewrite in place needs, so that a full disk fails the
// save before the old content is touched.
int Reserve(int fd, std::uint64_t size) {
  if (size == 0) return 0;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
  return (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) ? errno : 0;
}

class Saver {
 public:
  Saver(const std::string& path, const SaveContent& content, const SaveOptions& options)
      : path_(path), content_(content), options_(options) {}

  SaveMethod run() {
    if (const int error = CheckLinksAtTheEnd(path_)) fail(error);
    FileDescriptor target(::open(path_.c_str(), kOpenForWriting));
    if (target.get() < 0) {
      const int error = errno;
      if (error == ENOENT) return saveMissing();
      if (error == ENXIO) failIfFifo();
      fail(error);
    }
    return saveExisting(target);
  }

 private:
  [[noreturn]] void fail(int error) { throw Error(CannotCreateFileMessage(path_, Reason(error))); }
  [[noreturn]] void fail(const std::string& reason) { throw Error(CannotCreateFileMessage(path_, reason)); }

  void failIfFifo() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) fail(std::string("No program is reading this FIFO"));
  }

  // No file at the path: a new one, made whole under its name; through a
  // dangling link, the link's target is made as an open would make it.
  SaveMethod saveMissing() {
    struct stat link {};
    if (::lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      FileDescriptor made(::open(path_.c_str(), kOpenForWriting | O_CREAT, 0666));
      if (made.get() < 0) fail(errno);
      madeEmpty_ = true;
      try {
        return saveExisting(made);
      } catch (...) {
        removeMadeFile(made.get());
        throw;
      }
    }
    const std::string dirPath = FolderOf(path_);
    FileDescriptor dir(openFolder(dirPath));
    TempFile temp;
    const mode_t mode = options_.newFileMode ? *options_.newFileMode & 0777 : 0666;
    if (const int error = MakeTemp(temp, dir.get(), dirPath, mode, options_.namedTemporary)) fail(error);
    if (const int error = WriteRegular(temp.fd.get(), content_, true)) fail(error);
    if (const int error = CommitTemp(temp, dir.get(), dirPath, NameOf(path_), false)) fail(error);
    syncFolder(dir.get());
    return SaveMethod::Replaced;
  }

  SaveMethod saveExisting(FileDescriptor& target) {
    struct stat old {};
    if (::fstat(target.get(), &old) != 0) fail(errno);
    if (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode)) {
      const int flags = ::fcntl(target.get(), F_GETFL);
      if (flags < 0 || ::fcntl(target.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) fail(errno);
      if (const int error = content_.write(target.get(), false)) fail(error);
      return SaveMethod::WrittenThrough;
    }
    if (!S_ISREG(old.st_mode)) fail(std::string("Not a regular file"));

    // The name to replace: the path with its links resolved, which must still
    // name the file that was opened.
    char resolved[PATH_MAX];
    if (::realpath(path_.c_str(), resolved) == nullptr) fail(errno);
    const std::string real = resolved;
    struct stat now {};
    if (::stat(real.c_str(), &now) != 0) fail(errno);
    if (now.st_dev != old.st_dev || now.st_ino != old.st_ino) fail(EAGAIN);

    if (old.st_nlink > 1) return rewriteInPlace(target, old);
    const std::string dirPath = FolderOf(real);
    FileDescriptor dir(openFolder(dirPath));
    TempFile temp;
    const bool copy = options_.newFileMode.has_value();
    const mode_t mode = copy ? *options_.newFileMode & 0777 : 0600;
    if (const int error = MakeTemp(temp, dir.get(), dirPath, mode, options_.namedTemporary)) {
      if (error == EACCES || error == EPERM || error == EROFS) return rewriteInPlace(target, old);
      fail(error);
    }
    if (!copy) {
      // fchown first: it clears setuid and setgid, which fchmod then sets.
      const bool kept = ::fchown(temp.fd.get(), old.st_uid, old.st_gid) == 0 &&
                        CopyExtendedAttributes(target.get(), temp.fd.get()) &&
                        ::fchmod(temp.fd.get(), old.st_mode & 07777) == 0;
      if (!kept) return rewriteInPlace(target, old);
    }
    if (const int error = WriteRegular(temp.fd.get(), content_, true)) fail(error);
    if (const int error = CommitTemp(temp, dir.get(), dirPath, NameOf(real), true)) fail(error);
    syncFolder(dir.get());
    return SaveMethod::Replaced;
  }

  SaveMethod rewriteInPlace(FileDescriptor& target, const struct stat& old) {
    if (const int error = Reserve(target.get(), content_.size)) fail(error);
    // A copy carries no setuid or setgid, whoever makes it.
    if (options_.newFileMode && (old.st_mode & 06000) != 0) ::fchmod(target.get(), old.st_mode & 0777);
    if (const int error = WriteRegular(target.get(), content_, madeEmpty_)) fail(error);
    return SaveMethod::InPlace;
  }

  // A folder opened for the *at calls and for its sync; one that may not be
  // listed is still good for the calls.
  FileDescriptor openFolder(const std::string& dirPath) {
    int fd = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
      fd = ::open(dirPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      folderSyncable_ = false;
    }
    if (fd < 0) fail(errno);
    return FileDescriptor(fd);
  }

  // After the rename: so that a power cut cannot bring the old file back.
  void syncFolder(int dir) {
    if (!folderSyncable_) return;
    if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
  }

  void removeMadeFile(int fd) {
    struct stat made {};
    struct stat there {};
    if (::fstat(fd, &made) == 0 && made.st_size == 0 && ::stat(path_.c_str(), &there) == 0 &&
        there.st_ino == made.st_ino && there.st_dev == made.st_dev) {
      char resolved[PATH_MAX];
      if (::realpath(path_.c_str(), resolved) != nullptr) ::unlink(resolved);
    }
  }

  const std::string& path_;
  const SaveContent& content_;
  const SaveOptions& options_;
  bool madeEmpty_ = false;
  bool folderSyncable_ = true;
};

}  // namespace

std::string CannotOpenFileMessage(const std::string& path, const std::string& reason) {
  return "Cannot open file \"" + path + "\". " + reason;
}

std::string CannotCreateFileMessage(const std::string& path, const std::string& reason) {
  return "Cannot create file \"" + path + "\". " + reason;
}

namespace {

std::string SizeText(std::uint64_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

FileIdentity IdentityFrom(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  id.changedNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

FileBytes ReadOpenFile(const std::string& path, int fd, std::uint64_t limit, FileIdentity& identity) {
  const auto fail = [&path](const std::string& reason) { return Error(CannotOpenFileMessage(path, reason)); };
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fail(Reason(errno));
  identity = IdentityFrom(st);
  if (S_ISDIR(st.st_mode)) throw fail(Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) throw fail("Not a regular file");
  const std::string tooLarge = "The file is too large (more than " + SizeText(limit) + ")";
  if (static_cast<std::uint64_t>(st.st_size) > limit) throw fail(tooLarge);
  // One byte more than the size, so that a file that grew is seen to.
  FileBytes bytes;
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
  bytes.data.reset(new char[capacity]);
  for (;;) {
    if (bytes.size == capacity) {
      if (capacity > limit) throw fail(tooLarge);
      const std::size_t grown = static_cast<std::size_t>(std::min<std::uint64_t>(capacity * 2, limit + 1));
      std::unique_ptr<char[]> larger(new char[grown]);
      std::copy_n(bytes.data.get(), bytes.size, larger.get());
      bytes.data = std::move(larger);
      capacity = grown;
    }
    const ssize_t n = ::read(fd, bytes.data.get() + bytes.size, capacity - bytes.size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail(Reason(errno));
    }
    if (n == 0) break;
    bytes.size += static_cast<std::size_t>(n);
  }
  if (bytes.size > limit) throw fail(tooLarge);
  return bytes;
}

}  // namespace

FileBytes ReadWholeFile(const SystemText& path, std::uint64_t limit, FileIdentity& identity) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) throw Error(CannotOpenFileMessage(path.str(), Reason(errno)));
  try {
    return ReadOpenFile(path.str(), fd.get(), limit, identity);
  } catch (const std::bad_alloc&) {
    throw Error(CannotOpenFileMessage(path.str(), Reason(ENOMEM)));
  }
}

FileBytes ReadWholeFile(const SystemText& path, std::uint64_t limit) {
  FileIdentity identity;
  return ReadWholeFile(path, limit, identity);
}

std::optional<FileIdentity> IdentityOf(const SystemText& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdentityFrom(st);
}

SaveMethod SaveFile(const SystemText& path, const SaveContent& content, const SaveOptions& options) {
  return Saver(path.str(), content, options).run();
}

SaveMethod SaveFile(const SystemText& path, std::string_view content) {
  SaveContent bytes;
  bytes.size = content.size();
  bytes.write = [content](int fd, bool) { return WriteAll(fd, content.data(), content.size()) ? 0 : errno; };
  return SaveFile(path, bytes);
}

}  // namespace quenvale
