#include "platform/LocalServices.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "model/Error.h"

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

bool PosixFileSystem::isRegularFile(const SystemText& path) {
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

bool PosixFileSystem::copyFile(const SystemText& from, const SystemText& to, StopSignal& stop) {
  const auto fail = [&](const std::string& why) {
    return Error("Cannot copy '" + from.str() + "' to '" + to.str() + "': " + why);
  };
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.get() < 0) throw fail(std::strerror(errno));
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) throw fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw fail("Not a regular file");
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
  } catch (const std::exception& e) {
    if (stop.requested()) return false;
    throw fail(e.what());
  }
}

bool PosixFileSystem::deleteFile(const SystemText& path) { return ::unlink(path.c_str()) == 0; }

std::shared_ptr<const SubScript> PosixFileSystem::readSubScript(const SystemText& path) {
  if (const std::optional<FileIdentity> now = IdentityOf(path)) {
    std::lock_guard lock(heldLock_);
    for (const Held& held : held_) {
      if (held.identity != *now) continue;
      if (auto lines = held.lines.lock()) return lines;
    }
  }
  FileIdentity identity;
  auto lines = std::make_shared<const SubScript>(model::LoadEveryTextLine(path.str(), identity));
  std::lock_guard lock(heldLock_);
  std::erase_if(held_, [](const Held& held) { return held.lines.expired(); });
  held_.push_back(Held{identity, lines});
  return lines;
}

int StartDetached(const std::vector<SystemText>& argv, std::function<void(int status)> ended) {
  if (argv.empty() || argv.front().empty()) return ENOENT;
  std::vector<char*> args;
  for (const SystemText& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Our standard output may be a pipe whose reader waits for its end.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // An ignored signal stays ignored across exec; the player ignores some.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), ::environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  std::thread([pid, ended = std::move(ended)] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (ended) ended(status);
  }).detach();
  return 0;
}

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The executable file a bare name stands for on PATH, or empty.
std::string FindOnPath(const std::string& name) {
  const char* variable = std::getenv("PATH");
  const std::string_view path = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    // An empty entry is the current folder.
    const std::string folder = end == start ? std::string(".") : std::string(path.substr(start, end - start));
    const std::string candidate = folder + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// "scheme:..." as addresses write it; "localhost:8080/x" is a host and port.
bool HasScheme(std::string_view text) {
  if (text.empty() || !IsAsciiLetter(text.front())) return false;
  std::size_t colon = 1;
  while (colon < text.size() && (IsAsciiLetter(text[colon]) || IsAsciiDigit(text[colon]) || text[colon] == '+' ||
                                 text[colon] == '-' || text[colon] == '.')) {
    ++colon;
  }
  if (colon == text.size() || text[colon] != ':') return false;
  std::size_t end = colon + 1;
  while (end < text.size() && IsAsciiDigit(text[end])) ++end;
  const bool port = end > colon + 1 && (end == text.size() || text[end] == '/' || text[end] == '?' || text[end] == '#');
  return !port;
}

std::string Reason(int error) { return std::generic_category().message(error); }

// A text the user means as a path, never as an address.
bool IsPath(std::string_view text) {
  return text == "~" || text.starts_with('/') || text.starts_with("~/") || text.starts_with("./") ||
         text.starts_with("../");
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return "/";
}

// "~" and "~/..." from the home folder; other texts as they are.
std::string ExpandHome(const std::string& path) {
  if (path == "~" || path.starts_with("~/")) return HomeFolder() + path.substr(1);
  return path;
}

// A text that can be a host name, with a path after it: no blank or control
// character, and a dot inside the part before the first '/', '?' or '#'
// ("www.example.com/a", "example.org:8080").
bool CanBeHostName(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.front() == '-' || text.front() == '/') return false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  const std::string_view host = text.substr(0, text.find_first_of("/?#"));
  return host.find('.') != std::string_view::npos;
}

// Starts `program`; false when it turned out to be no program (a document
// that merely carries the execute bit, as on FAT disks).
bool Start(const std::string& program, const std::string& target) {
  const int error = StartDetached({program});
  if (error == 0) return true;
  if (error != ENOEXEC && error != EACCES) throw Error("Cannot start \"" + target + "\": " + Reason(error));
  return false;
}

}  // namespace

void DesktopShell::open(const SystemText& text, OpenAs as) {
  const std::string& target = text.str();
  if (target.empty()) throw Error("Nothing to open: the file or address is empty");
  const auto handTo = [&](const std::string& argument) {
    const int error = StartDetached({opener_, argument});
    if (error != 0) {
      throw Error("Cannot open \"" + target + "\": " + opener_ + " cannot be started (" + Reason(error) + ")");
    }
  };
  if (as == OpenAs::File && IsPath(target)) {
    const std::string path = ExpandHome(target);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw Error("Cannot open \"" + target + "\": " + Reason(errno));
    if (IsExecutableFile(path) && Start(path, target)) return;
    handTo(path);  // absolute or ./-led: never an option
    return;
  }
  std::string program;
  if (target.find('/') != std::string::npos) {
    if (IsExecutableFile(target)) program = target;
  } else {
    program = FindOnPath(target);
    if (program.empty() && IsExecutableFile(target)) program = "./" + target;
  }
  if (!program.empty() && Start(program, target)) return;
  if (Exists(target)) {
    handTo(target.front() == '-' ? "./" + target : target);
  } else if (HasScheme(target)) {
    handTo(target);
  } else if (as == OpenAs::Site || CanBeHostName(target)) {
    handTo("http://" + target);
  } else {
    throw Error("Cannot open \"" + target + "\": " + Reason(ENOENT));
  }
}

void DesktopShell::openDocument(const SystemText& text, OpenFailed failed) {
  const std::string& target = text.str();
  if (target.empty() || target.front() == '-') throw Error("Cannot open \"" + target + "\": not a document");
  const auto started = std::chrono::steady_clock::now();
  const int error = StartDetached({opener_, target}, [failed = std::move(failed), opener = opener_, started](int status) {
    if (!failed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) return;
    if (std::chrono::steady_clock::now() - started > kOpenerVerdict) return;
    failed(WIFEXITED(status) ? opener + " ended with status " + std::to_string(WEXITSTATUS(status))
                             : opener + " was ended by signal " + std::to_string(WTERMSIG(status)));
  });
  if (error != 0) {
    throw Error("Cannot open \"" + target + "\": " + opener_ + " cannot be started (" + Reason(error) + ")");
  }
}

void OpenStandardDescriptors() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: the lower ones are open by now.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool LogindPower::perform(PowerAction action) {
  switch (action) {
    case PowerAction::ShutDown: return StartDetached({"systemctl", "poweroff"}) == 0;
    case PowerAction::Restart: return StartDetached({"systemctl", "reboot"}) == 0;
    case PowerAction::Sleep: return StartDetached({"systemctl", "suspend"}) == 0;
    case PowerAction::LogOff: {
      const char* session = std::getenv("XDG_SESSION_ID");
      if (session == nullptr || *session == '\0') return false;
      return StartDetached({"loginctl", "terminate-session", session}) == 0;
    }
  }
  return false;
}

}  // namespace quenvale::platform
