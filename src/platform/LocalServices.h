#pragma once

#include <cstdint>
#include <string>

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
  bool copyFile(const std::string& from, const std::string& to) override;
  bool deleteFile(const std::string& path) override;
  std::string readScriptText(const std::string& path) override;
};

}  // namespace quenvale::platform
