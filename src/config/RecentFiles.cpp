/*
 * Stores recently opened paths in the File Recent section of config.ini and reads them back as
 * "key=value" texts. An addition loads the whole file, appends one numbered key, and saves through
 * SaveConfigFile, so the file's other sections are kept.
 */
#include "config/RecentFiles.h"

#include <filesystem>

#include "config/ConfigFolder.h"
#include "model/IniFile.h"

namespace quenvale::config {

namespace {
std::vector<std::string> EntryTexts(const IniFile& ini) {
  std::vector<std::string> out;
  for (const auto& [key, value] : ini.Entries(kRecentSection)) out.push_back(key + "=" + value);
  return out;
}
}  // namespace

void AddRecentFile(const std::string& configFile, const std::string& path) {
  IniFile ini = IniFile::Load(configFile);
  if (!ini.HasSection(kRecentSection)) {
    ini.Set(kRecentSection, "0", path);
  } else {
    const std::vector<std::string> entries = EntryTexts(ini);
    for (const std::string& entry : entries) {
      // The test runs on the joined key=value text. A match returns before saving, so the file is
      // left untouched.
      if (entry.find(path) != std::string::npos) return;
    }
    // The new key is the number of existing entries. Example: three entries give the key "3".
    ini.Set(kRecentSection, std::to_string(entries.size()), path);
  }
  SaveConfigFile(ini, configFile);
}

std::optional<std::vector<std::string>> RecentEntries(const std::string& configFile) {
  std::error_code ec;
  // A missing file gives nullopt without attempting a load.
  if (!std::filesystem::exists(configFile, ec)) return std::nullopt;
  const IniFile ini = IniFile::Load(configFile);
  if (!ini.HasSection(kRecentSection)) return std::nullopt;
  return EntryTexts(ini);
}

std::string RecentEntryPath(std::string_view entry) {
  const auto eq = entry.find('=');
  // Only the first "=" splits the entry. Example: "2=/a=b" gives "/a=b".
  return std::string(eq == std::string_view::npos ? entry : entry.substr(eq + 1));
}

}  // namespace quenvale::config
