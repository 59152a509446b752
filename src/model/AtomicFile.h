#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quenvale {

// Writes `content` beside `path` and renames it over `path`, so a failed or
// interrupted write never leaves a half-written file. An existing file keeps
// its permissions; a symbolic link is followed and its target replaced.
// Throws Error "Cannot create file "%s". %s".
void WriteFileAtomically(const std::string& path, std::string_view content);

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
FileBytes ReadWholeFile(const std::string& path, std::uint64_t limit = kMaxScriptSize);

std::string CannotOpenFileMessage(const std::string& path, const std::string& reason);
std::string CannotCreateFileMessage(const std::string& path, const std::string& reason);

}  // namespace quenvale
