/*
 * Keeps the titles of hidden windows in the Hide section of an INI file, under the keys "0", "1"
 * and so on. Reading walks keys 0 to kLastHiddenKey and drops empty values. Writing either sets
 * one key or rewrites the whole section. Each write loads the file, changes it in memory, and
 * saves it through SaveConfigFile.
 */
#include "config/HiddenWindows.h"

#include <filesystem>

#include "config/ConfigFolder.h"
#include "model/IniFile.h"

namespace quenvale::config {
namespace {

void WriteAll(IniFile& ini, const std::vector<std::string>& titles) {
  // Removing the section first clears stale higher keys. For example, going from five titles to
  // three leaves no "3" or "4" behind.
  ini.RemoveSection(kHideSection);
  for (std::size_t i = 0; i < titles.size(); ++i) ini.Set(kHideSection, std::to_string(i), titles[i]);
}

}  // namespace

std::string HideAndShowPath(const std::string& configDir) {
  if (configDir.empty()) return std::string(kHideAndShowFileName);
  return (std::filesystem::path(configDir) / kHideAndShowFileName).string();
}

std::vector<std::string> ReadHiddenTitles(const std::string& file) {
  const IniFile ini = IniFile::Load(file);
  std::vector<std::string> titles;
  if (!ini.HasSection(kHideSection)) return titles;
  // Each key is looked up on its own, so a gap such as a missing "2" is skipped and does not end
  // the list.
  for (int key = 0; key <= kLastHiddenKey; ++key) {
    std::string title = ini.GetString(kHideSection, std::to_string(key));
    if (!title.empty()) titles.push_back(std::move(title));
  }
  return titles;
}

void AddHiddenTitle(const std::string& file, std::size_t count, std::string_view title,
                    const std::vector<std::string>& all) {
  IniFile ini = IniFile::Load(file);
  const std::string key = std::to_string(count);
  // The key "count" is used only when it is within the range that is read (0 to 100) and still
  // empty. A count of 101 or more always takes the full rewrite.
  if (count <= static_cast<std::size_t>(kLastHiddenKey) && ini.GetString(kHideSection, key).empty()) {
    ini.Set(kHideSection, key, title);
  } else {
    WriteAll(ini, all);
  }
  SaveConfigFile(ini, file);
}

void RewriteHiddenTitles(const std::string& file, const std::vector<std::string>& titles) {
  IniFile ini = IniFile::Load(file);
  WriteAll(ini, titles);
  SaveConfigFile(ini, file);
}

}  // namespace quenvale::config
