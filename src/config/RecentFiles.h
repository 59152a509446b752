#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvale::config {

inline constexpr std::string_view kRecentSection = "File Recent";

// `configFile` is the path of config.ini (ConfigPath of Settings.h).

// Adds `path` under the next free number unless an entry already holds it
// (as any part of its key=value text). Creates the file when it is missing.
// Throws Error when the file cannot be read or written.
void AddRecentFile(const std::string& configFile, const std::string& path);

// The entries of the recent list as "key=value" texts, in file order;
// nullopt when the file or its section is absent (the menu then stays as it is).
std::optional<std::vector<std::string>> RecentEntries(const std::string& configFile);

// The path of a "key=value" entry: the text after the first "=", or the whole
// text when it has none.
std::string RecentEntryPath(std::string_view entry);

}  // namespace quenvale::config
