#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/ScriptLine.h"
#include "model/SystemText.h"

namespace quenvale::platform {

class StopSignal;

using SubScript = std::vector<model::ScriptLine>;

// What a text that names no file or program is taken for.
enum class OpenAs {
  File,  // "OPEN FILE": an address only when it has a scheme or can be a host name
  Site,  // "OPEN SITE": always an address, http:// when it has no scheme
};

// Opens a file, program or address with its associated handler. The target is
// handed over as one argument, never to a shell.
class Shell {
 public:
  virtual ~Shell() = default;
  // Throws Error, naming the target, when it names nothing that can be
  // opened or nothing could be started for it.
  virtual void open(const SystemText& target, OpenAs as) = 0;
  // Gives a document (a path or a file: address) to the desktop's opener as
  // open() does; when the opener soon reports that no program could open
  // it, `failed` is called with why, on a thread of its own.
  using OpenFailed = std::function<void(const std::string& reason)>;
  virtual void openDocument(const SystemText& target, OpenFailed failed) {
    (void)failed;
    open(target, OpenAs::File);
  }
};

enum class PowerAction { LogOff, ShutDown, Restart, Sleep };

class Power {
 public:
  virtual ~Power() = default;
  virtual bool perform(PowerAction action) = 0;
};

// The automation library's shutdown flags (0 log off, 1 shut down, 2 restart,
// 64 sleep) on a power service: 1 when it was done, 0 otherwise.
inline int ShutdownByFlags(Power& power, int flags) {
  switch (flags) {
    case 0: return power.perform(PowerAction::LogOff) ? 1 : 0;
    case 1: return power.perform(PowerAction::ShutDown) ? 1 : 0;
    case 2: return power.perform(PowerAction::Restart) ? 1 : 0;
    case 64: return power.perform(PowerAction::Sleep) ? 1 : 0;
    default: return 0;
  }
}

// Monotonic time and interruptible waits.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds of a monotonic clock, wrapping at 2^32.
  virtual std::uint32_t tickCount() = 0;
  // Waits `ms` milliseconds (nothing for ms <= 0); false when `stop` ended it.
  virtual bool sleepFor(int ms, StopSignal& stop) = 0;
};

// The file actions of scripts and the reading of sub-scripts. Paths are
// SystemText: one holding a NUL fails before anything is done.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A regular file, links followed.
  virtual bool isRegularFile(const SystemText& path) = 0;
  // Replaces an existing destination; the copy carries no setuid or setgid
  // bit. Stop ends a long copy (false); a copy that fails throws Error with
  // the reason. Neither leaves a partial destination.
  virtual bool copyFile(const SystemText& from, const SystemText& to, StopSignal& stop) = 0;
  virtual bool deleteFile(const SystemText& path) = 0;
  // Every text line of a script file, cut into fields (model::
  // ParseEveryTextLine): what RunScriptFile performs. Throws Error. Lines
  // are shared: while one caller holds those of a file, reading the
  // unchanged file again gives the same lines, so a script nested in itself
  // is held once.
  virtual std::shared_ptr<const SubScript> readSubScript(const SystemText& path) = 0;
};

// The plain modal message box of "SHOW MESSAGE"; returns when it is closed.
class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual void showMessage(std::string_view text) = 0;
};

}  // namespace quenvale::platform
