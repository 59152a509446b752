#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/AtomicFile.h"

#include "platform/Services.h"

namespace quenvale::platform {

// The steady clock: tick count in milliseconds, waits that Stop ends at once.
class SteadyClock final : public Clock {
 public:
  std::uint32_t tickCount() override;
  bool sleepFor(int ms, StopSignal& stop) override;
};

// Files of the local POSIX file system.
class PosixFileSystem final : public FileSystem {
 public:
  bool isRegularFile(const SystemText& path) override;
  bool copyFile(const SystemText& from, const SystemText& to, StopSignal& stop) override;
  bool deleteFile(const SystemText& path) override;
  std::shared_ptr<const SubScript> readSubScript(const SystemText& path) override;

 private:
  // The sub-scripts some caller holds, by the identity of the file read.
  struct Held {
    FileIdentity identity;
    std::weak_ptr<const SubScript> lines;
  };
  std::mutex heldLock_;
  std::vector<Held> held_;
};

// Starts `argv` and does not wait for it: argv[0] is looked up on PATH when
// it holds no '/'. The program gets a session of its own (it outlives us and
// our terminal), no blocked signals, default handling of the signals we
// handle or ignore, and /dev/null as standard input and output. Returns 0, or
// the errno of what failed. `ended`, if given, gets the program's wait
// status when it ends, on a thread of its own.
int StartDetached(const std::vector<SystemText>& argv, std::function<void(int status)> ended = {});

// Opens what a script names, as a desktop would: an executable file, or a
// program found on PATH, is started; an existing file, or an address with a
// scheme, goes to the opener. A path (/, ~/, ./ or ../ first; ~ is the home
// folder) that is not there fails. Any other text is an address without its
// scheme and goes to the opener as http://: as a site always, as a file only
// when it can be a host name (www.example.com/a), else it fails. Never a
// shell, and nothing handed to the opener starts with '-'.
class DesktopShell final : public Shell {
 public:
  // `opener` opens documents and addresses; looked up on PATH at each open.
  explicit DesktopShell(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  void open(const SystemText& target, OpenAs as) override;
  // The opener's failure counts when it ends with a status other than 0
  // within kOpenerVerdict: later, it is a viewer that it waited for.
  void openDocument(const SystemText& target, OpenFailed failed) override;
  static constexpr std::chrono::seconds kOpenerVerdict{15};

 private:
  std::string opener_;
};

// Power actions through systemd-logind.
class LogindPower final : public Power {
 public:
  bool perform(PowerAction action) override;
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file or connection opened later takes one of them.
void OpenStandardDescriptors() noexcept;

}  // namespace quenvale::platform
