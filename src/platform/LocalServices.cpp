#include "platform/LocalServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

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

bool PosixFileSystem::copyFile(const std::string& from, const std::string& to) {
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return false;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Copying a file onto itself would truncate it first.
  struct stat target {};
  if (::stat(to.c_str(), &target) == 0 && target.st_dev == info.st_dev && target.st_ino == info.st_ino) return true;
  FileDescriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 07777));
  if (out.get() < 0) return false;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(out.get(), buffer, static_cast<std::size_t>(n))) return false;
  }
  return out.close();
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
