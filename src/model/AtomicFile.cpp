#include "model/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

std::string ReadWholeFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw Error(CannotOpenFileMessage(path, Reason(errno)));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw Error(CannotOpenFileMessage(path, Reason(errno)));
  if (S_ISDIR(st.st_mode)) throw Error(CannotOpenFileMessage(path, Reason(EISDIR)));
  // Read straight into the string: the size is known for regular files, and
  // the loop still copes with files that grow, shrink or report no size.
  std::string content;
  std::size_t used = 0;
  content.resize(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 1 << 16);
  for (;;) {
    if (used == content.size()) content.resize(content.size() * 2);
    const ssize_t n = ::read(fd.get(), content.data() + used, content.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(CannotOpenFileMessage(path, Reason(errno)));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  content.resize(used);
  return content;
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
