#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <new>
#include <random>
#include <system_error>

#include "model/Error.h"
#include "model/FileDescriptor.h"

namespace quenvale {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// The file a write really replaces: the target of a symbolic link.
std::string ResolveTarget(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path target = path;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.lexically_normal().string();
}

// A short name of its own, so that a target whose name is near the length
// limit can still be replaced.
std::string TempNameBeside(const std::string& target) {
  namespace fs = std::filesystem;
  thread_local std::mt19937_64 random{std::random_device{}()};
  const std::string name = ".quenvale-" + std::to_string(random() % 1000000000ULL) + ".tmp";
  return (fs::path(target).parent_path() / name).string();
}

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

FileBytes ReadOpenFile(const std::string& path, int fd, std::uint64_t limit) {
  const auto fail = [&path](const std::string& reason) { return Error(CannotOpenFileMessage(path, reason)); };
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw fail(Reason(errno));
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

FileBytes ReadWholeFile(const std::string& path, std::uint64_t limit) {
  // Non-blocking, so that opening a FIFO does not wait for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) throw Error(CannotOpenFileMessage(path, Reason(errno)));
  try {
    return ReadOpenFile(path, fd.get(), limit);
  } catch (const std::bad_alloc&) {
    throw Error(CannotOpenFileMessage(path, Reason(ENOMEM)));
  }
}

void WriteFileAtomically(const std::string& path, std::string_view content) {
  const std::string target = ResolveTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw Error(CannotCreateFileMessage(path, Reason(EISDIR)));
  // Renaming would replace a file the user may not write; refuse as a plain
  // open for writing would.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw Error(CannotCreateFileMessage(path, Reason(errno)));

  std::string temp;
  int openError = 0;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = TempNameBeside(target);
    // 0666 lets the umask decide the mode of a new file, as a plain create would.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      openError = errno;
      if (openError != EEXIST) break;
    }
  }
  if (fd < 0) throw Error(CannotCreateFileMessage(path, Reason(openError ? openError : EEXIST)));

  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw Error(CannotCreateFileMessage(path, Reason(error)));
  };
  if (exists) {
    if (::fchmod(fd, existing.st_mode & 07777) != 0) fail(errno);
    // Keeping the owner works only with the right to do so; the mode matters more.
    [[maybe_unused]] int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
  }
  if (!WriteAll(fd, content.data(), content.size())) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno);
}

}  // namespace quenvale
