#pragma once

#include <string>
#include <string_view>

namespace quenvale {
class IniFile;
}

namespace quenvale::config {

inline constexpr std::string_view kConfigFolderName = "quenvale";

// The folder of config.ini and HideAndShow.ini, from the value of
// `quenvale --config-dir` (empty when the option is not given):
// - none: $XDG_CONFIG_HOME/quenvale when that variable holds an absolute
//   path, else ~/.config/quenvale;
// - ".": the current directory, as the Windows program kept them;
// - any other folder, relative ones taken from the current directory.
// The result is absolute; the folder need not exist yet.
std::string ConfigFolder(std::string_view option);

// Makes `folder` and its missing parents, each private to the user (mode
// 0700). Throws Error "Cannot create file "%s". %s" naming `forFile`.
void MakePrivateFolders(const std::string& folder, const std::string& forFile);

// Saves `ini` as `file`, making the file's folder first when it is missing
// (mode 0700, parents included): the configuration folder comes into being
// with its first write. Throws Error "Cannot create file "%s". %s".
void SaveConfigFile(const IniFile& ini, const std::string& file);

}  // namespace quenvale::config
