#pragma once

#include <cstdint>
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
  bool isRegularFile(const std::string& path) override;
  bool copyFile(const std::string& from, const std::string& to, StopSignal& stop) override;
  bool deleteFile(const std::string& path) override;
  std::shared_ptr<const SubScript> readSubScript(const std::string& path) override;

 private:
  // The sub-scripts some caller holds, by the identity of the file read.
  struct Held {
    FileIdentity identity;
    std::weak_ptr<const SubScript> lines;
  };
  std::mutex heldLock_;
  std::vector<Held> held_;
};

}  // namespace quenvale::platform
