#include "platform/LocalServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>

#include "model/FileDescriptor.h"
#include "model/ScriptFile.h"
#include "platform/StopSignal.h"

namespace quenvale::platform {

std::uint32_t SteadyClock::tickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool SteadyClock::sleepFor(int ms, StopSignal& stop) {
  if (ms <= 0) return !stop.requested();
  return stop.waitFor(std::chrono::milliseconds(ms));
}

bool PosixFileSystem::isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

// Copies the first `size` bytes of `in` to `out` from its current position
// on, a block at a time so that Stop ends a long copy between blocks. Where
// `out` is fresh (empty), the holes of a sparse source are skipped and stay
// holes. Returns 0 or an errno value.
int CopyData(int in, int out, off_t size, bool fresh, const StopSignal& stop) {
  std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
  off_t pos = 0;
  while (pos < size) {
    off_t data = pos;
    off_t hole = size;
    if (fresh) {
      const off_t found = ::lseek(in, pos, SEEK_DATA);
      if (found < 0 && errno == ENXIO) break;  // a hole up to the end
      if (found >= 0) {                        // else no holes to find: copy it all
        data = found;
        const off_t end = ::lseek(in, data, SEEK_HOLE);
        if (end > data) hole = std::min(end, size);
      }
      if (data >= size) break;
      if (data > pos && ::lseek(out, data - pos, SEEK_CUR) < 0) return errno;
    }
    for (off_t at = data; at < hole;) {
      if (stop.requested()) return ECANCELED;
      const auto want = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(kCopyBlock), hole - at));
      const ssize_t n = ::pread(in, buffer.get(), want, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return EIO;  // the source shrank while it was copied
      if (!WriteAll(out, buffer.get(), static_cast<std::size_t>(n))) return errno;
      at += n;
    }
    pos = hole;
  }
  return stop.requested() ? ECANCELED : 0;
}

}  // namespace

bool PosixFileSystem::copyFile(const std::string& from, const std::string& to, StopSignal& stop) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) return false;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Copying a file onto itself would truncate it first.
  struct stat target {};
  if (::stat(to.c_str(), &target) == 0 && target.st_dev == info.st_dev && target.st_ino == info.st_ino) return true;
  SaveContent content;
  content.size = static_cast<std::uint64_t>(info.st_size);
  content.write = [&](int fd, bool fresh) { return CopyData(in.get(), fd, info.st_size, fresh, stop); };
  SaveOptions options;
  // The runner's file: a setuid or setgid bit would hand the runner's rights
  // to whoever runs the copy.
  options.newFileMode = info.st_mode & 0777;
  try {
    SaveFile(to, content, options);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool PosixFileSystem::deleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::shared_ptr<const SubScript> PosixFileSystem::readSubScript(const std::string& path) {
  if (const std::optional<FileIdentity> now = IdentityOf(path)) {
    std::lock_guard lock(heldLock_);
    for (const Held& held : held_) {
      if (held.identity != *now) continue;
      if (auto lines = held.lines.lock()) return lines;
    }
  }
  FileIdentity identity;
  auto lines = std::make_shared<const SubScript>(model::LoadEveryTextLine(path, identity));
  std::lock_guard lock(heldLock_);
  std::erase_if(held_, [](const Held& held) { return held.lines.expired(); });
  held_.push_back(Held{identity, lines});
  return lines;
}

}  // namespace quenvale::platform
