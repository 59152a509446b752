#pragma once

#include <string>
#include <string_view>

namespace quenvale {

// Writes `content` beside `path` and renames it over `path`, so a failed or
// interrupted write never leaves a half-written file. An existing file keeps
// its permissions; a symbolic link is followed and its target replaced.
// Throws Error "Cannot create file "%s". %s".
void WriteFileAtomically(const std::string& path, std::string_view content);

// Reads a whole file; throws Error "Cannot open file "%s". %s".
std::string ReadWholeFile(const std::string& path);

std::string CannotOpenFileMessage(const std::string& path, const std::string& reason);
std::string CannotCreateFileMessage(const std::string& path, const std::string& reason);

}  // namespace quenvale
