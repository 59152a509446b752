#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quenvale::config {

// HideAndShow.ini: the titles of the windows the program manager hid, so
// that they can be shown again after a restart.
inline constexpr std::string_view kHideAndShowFileName = "HideAndShow.ini";
inline constexpr std::string_view kHideSection = "Hide";
// Keys "0" to "100" are read; others never are.
inline constexpr int kLastHiddenKey = 100;
// As many titles as the file can give back.
inline constexpr std::size_t kMaxHiddenTitles = kLastHiddenKey + 1;

// `configDir` + "/HideAndShow.ini"; the file alone for an empty folder.
std::string HideAndShowPath(const std::string& configDir);

// The hidden titles under keys "0" to "100", in key order, empty values
// skipped; none when the file or the section is absent. Throws Error when
// the file cannot be read.
std::vector<std::string> ReadHiddenTitles(const std::string& file);

// After a hide: `title` under the key `count`, the hidden list's new length.
// Should that key already hold a title (a file edited by hand) or lie beyond
// the keys that are read, the list `all` (`title` last, at most
// kMaxHiddenTitles) is written afresh as by RewriteHiddenTitles, so that no
// title is lost. Creates the folder and the file when missing; throws Error.
void AddHiddenTitle(const std::string& file, std::size_t count, std::string_view title,
                    const std::vector<std::string>& all);

// After a show: the section erased and `titles` written under "0", "1", ...
// in order. Throws Error.
void RewriteHiddenTitles(const std::string& file, const std::vector<std::string>& titles);

}  // namespace quenvale::config
