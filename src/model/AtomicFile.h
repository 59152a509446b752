#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/SystemText.h"

namespace quenvale {

// How a save reached its target.
enum class SaveMethod {
  Replaced,       // a new file took the place of the old one (or a new file was made)
  InPlace,        // the old file was rewritten where it stands
  WrittenThrough  // a character device or a FIFO: the bytes were written to it
};

// What a save writes: `size` bytes, produced by `write(fd, fresh)` from offset
// 0 of `fd`. A `fresh` file is empty, so parts left unwritten (holes) read as
// zeros; otherwise every byte must be written. Returns 0 or an errno value.
struct SaveContent {
  std::uint64_t size = 0;
  std::function<int(int fd, bool fresh)> write;
};

struct SaveOptions {
  // The mode of a new file that replaces the target (copies: the source's
  // without setuid and setgid). Unset: the old file's owner, group, mode and
  // extended attributes are kept, and the file is rewritten in place when a
  // new file could not get them.
  std::optional<mode_t> newFileMode;
  // Make the new file under a hidden name rather than unnamed (tests).
  bool namedTemporary = false;
};

// Saves to `path` so that the file is never left half-written where that can
// be had, and never replaced when it is not a regular file (README, "What a
// save keeps"):
// - A regular file is written to a new file in its folder, synced, then
//   renamed over the old one, and the folder is synced. The new file is
//   unnamed until it is complete where the file system allows; a named one is
//   removed when the process is ended by a signal it can catch.
// - It is rewritten in place and synced when its folder may not be written,
//   when it has several hard links, or when a new file could not get its
//   owner, group, mode or extended attributes.
// - A character device or a FIFO that a program reads is written through;
//   anything else that is not a regular file is refused.
// - Symbolic links are followed as an ordinary open follows them; a link in a
//   sticky folder that anyone may write, owned neither by the user nor by the
//   folder's owner, is refused.
// Throws Error "Cannot create file "%s". %s".
SaveMethod SaveFile(const SystemText& path, std::string_view content);
SaveMethod SaveFile(const SystemText& path, const SaveContent& content, const SaveOptions& options = {});

// The bytes of a file, in a buffer that is not cleared before the read.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const noexcept { return {data.get(), size}; }
};

// The largest script file that is read.
inline constexpr std::uint64_t kMaxScriptSize = std::uint64_t{256} << 20;

// Reads a whole regular file of at most `limit` bytes. Throws Error "Cannot
// open file "%s". %s", also for what is not a regular file (nothing that
// could block or never end is read), for a larger file ("The file is too
// large (more than 256 MiB)") and when memory runs out.
FileBytes ReadWholeFile(const SystemText& path, std::uint64_t limit = kMaxScriptSize);

// What tells one version of a file from another: a file that still has the
// same identity has not been written since.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
// nullopt when the file cannot be looked at.
std::optional<FileIdentity> IdentityOf(const SystemText& path);

// ReadWholeFile that also gives the identity of what it read.
FileBytes ReadWholeFile(const SystemText& path, std::uint64_t limit, FileIdentity& identity);

std::string CannotOpenFileMessage(const std::string& path, const std::string& reason);
std::string CannotCreateFileMessage(const std::string& path, const std::string& reason);

}  // namespace quenvale
