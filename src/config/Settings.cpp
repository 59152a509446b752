/*
 * Reads and writes the Settings section of config.ini: hot keys, three flags, theme, language and
 * three web addresses. Readers go through LoadConfig, which gives nothing for a missing or
 * unreadable file. Each key is then read on its own, and any value that cannot be used keeps its
 * default. SaveSettings loads the existing file so that other keys and sections survive,
 * overwrites its own keys, and saves through SaveConfigFile.
 */
#include "config/Settings.h"

#include <sys/stat.h>

#include "config/ConfigFolder.h"
#include "model/Text.h"
#include "model/Error.h"
#include "model/IniFile.h"

namespace quenvale::config {
namespace {

// Indexed by HotKeyId, so this order must match kGetPosHotKey, kPlayHotKey and kStopHotKey.
constexpr std::string_view kHotKeyKeys[kHotKeyCount] = {kKeyGetPosHK, kKeyPlayHK, kKeyStopHK};

std::optional<IniFile> LoadConfig(const std::string& configDir) {
  // The existence check comes first, so a missing file gives nullopt without trying a load. Load
  // errors are swallowed just below.
  if (!ConfigExists(configDir)) return std::nullopt;
  try {
    return IniFile::Load(ConfigPath(configDir));
  } catch (const Error&) {
    // An unreadable file must not keep the program from starting.
    return std::nullopt;
  }
}

bool ReadBool(const IniFile& ini, std::string_view key, bool fallback) {
  const std::optional<std::string> value = ini.Get(kSettingsSection, key);
  if (!value) return fallback;
  // The comparison is exact and case-sensitive, so "true" or "1" keeps the fallback.
  if (*value == kTrue) return true;
  if (*value == kFalse) return false;
  return fallback;
}

ShortCut ReadShortCut(const IniFile& ini, std::string_view key, ShortCut fallback) {
  const ShortCut value = TextToShortCut(ini.GetString(kSettingsSection, key));
  // TextToShortCut gives 0 for empty or unknown text, and 0 selects the fallback.
  return value != 0 ? value : fallback;
}

}  // namespace

ShortCut Settings::hotKey(int id) const noexcept {
  switch (id) {
    case kGetPosHotKey: return getPosHK;
    case kPlayHotKey: return playHK;
    case kStopHotKey: return stopHK;
    // An unknown id reads as 0, meaning no shortcut.
    default: return 0;
  }
}

ShortCut& Settings::hotKey(int id) noexcept {
  switch (id) {
    case kPlayHotKey: return playHK;
    case kStopHotKey: return stopHK;
    // Any id other than play or stop yields getPosHK, so the returned reference always names a
    // member.
    default: return getPosHK;
  }
}

// A default-built Settings holds the kDefault hot keys, so reading it by id gives each default.
ShortCut Settings::DefaultHotKey(int id) noexcept { return Settings{}.hotKey(id); }

std::string ConfigPath(const std::string& configDir) {
  if (configDir.empty()) return std::string(kConfigFileName);
  std::string path = configDir;
  // A slash is added only when missing. Example: "/cfg" and "/cfg/" both give "/cfg/config.ini".
  // An empty configDir has already returned, so back() is never called on an empty string.
  if (path.back() != '/') path += '/';
  path += kConfigFileName;
  return path;
}

bool ConfigExists(const std::string& configDir) {
  struct stat st {};
  // Any successful stat counts, whatever the file type is.
  return ::stat(ConfigPath(configDir).c_str(), &st) == 0;
}

std::optional<Settings> ReadSettings(const std::string& configDir, const std::vector<std::string>& styles) {
  const std::optional<IniFile> ini = LoadConfig(configDir);
  if (!ini) return std::nullopt;
  Settings s;
  for (int id = 0; id < kHotKeyCount; ++id) {
    // Because s is not const, this calls the overload that returns a writable reference.
    s.hotKey(id) = ReadShortCut(*ini, kHotKeyKeys[id], Settings::DefaultHotKey(id));
  }
  s.minimize = ReadBool(*ini, kKeyMinimize, s.minimize);
  s.activate = ReadBool(*ini, kKeyActivate, s.activate);
  s.clear = ReadBool(*ini, kKeyClear, s.clear);
  const std::string language = ini->GetString(kSettingsSection, kKeyLanguage);
  // Any other value leaves language empty, which means the locale decides.
  if (language == kLanguageVietnamese || language == kLanguageEnglish) s.language = language;
  const std::string theme = ini->GetString(kSettingsSection, kKeyTheme);
  // Example: with styles {"Fusion", "Windows"} and a stored "fusion", the theme becomes "Fusion".
  // A stored "Motif" keeps the default "Windows".
  if (styles.empty()) {
    if (!theme.empty()) s.theme = theme;
  } else {
    for (const std::string& style : styles) {
      if (EqualsIgnoreAsciiCase(style, theme)) {
        s.theme = style;
        break;
      }
    }
  }
  return s;
}

std::string StoredTheme(const std::string& configDir, const std::vector<std::string>& styles) {
  const std::optional<IniFile> ini = LoadConfig(configDir);
  // Unlike ReadSettings, no default theme is supplied here. A missing file, or a theme not in
  // styles, gives an empty string.
  if (!ini) return {};
  const std::string theme = ini->GetString(kSettingsSection, kKeyTheme);
  for (const std::string& style : styles) {
    if (EqualsIgnoreAsciiCase(style, theme)) return style;
  }
  return {};
}

std::string StoredHotKeyText(const std::string& configDir, int id) {
  const std::optional<Settings> s = ReadSettings(configDir);
  // Settings are read with no styles list. A missing or unreadable file gives the text of the
  // default hot key.
  return ShortCutToText(s ? s->hotKey(id) : Settings::DefaultHotKey(id));
}

std::string_view BoolText(bool value) noexcept { return value ? kTrue : kFalse; }

Addresses BuiltInAddresses() {
  return {QUENVALE_DEFAULT_VERSION_URL, QUENVALE_DEFAULT_WEBSITE_URL, QUENVALE_DEFAULT_CONTACT_URL};
}

bool IsWebAddress(std::string_view text) noexcept {
  std::string_view rest;
  if (text.size() > 7 && EqualsIgnoreAsciiCase(text.substr(0, 7), "http://")) {
    rest = text.substr(7);
  } else if (text.size() > 8 && EqualsIgnoreAsciiCase(text.substr(0, 8), "https://")) {
    rest = text.substr(8);
  } else {
    return false;
  }
  for (const char c : rest) {
    const auto byte = static_cast<unsigned char>(c);
    // Only spaces, control bytes and DEL are refused. Bytes from 0x80 up pass, so UTF-8 text is
    // accepted.
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  return true;
}

Addresses ReadAddresses(const std::string& configDir, const Addresses& defaults) {
  Addresses out = defaults;
  const std::optional<IniFile> ini = LoadConfig(configDir);
  if (!ini) return out;
  const auto read = [&](std::string_view key, std::string& value) {
    const std::optional<std::string> stored = ini->Get(kSettingsSection, key);
    if (!stored) return;
    // A stored empty value clears the default. A non-empty value that is not a web address is
    // ignored, and the current value stays.
    if (stored->empty()) {
      value.clear();
    } else if (IsWebAddress(*stored)) {
      value = *stored;
    }
  };
  read(kKeyVersionUrl, out.versionUrl);
  read(kKeyWebSiteUrl, out.webSite);
  read(kKeyContactUrl, out.contact);
  return out;
}

void SaveSettings(const std::string& configDir, const Settings& settings) {
  const std::string path = ConfigPath(configDir);
  // The file is loaded before writing so that keys and sections this code does not manage are
  // kept.
  IniFile ini = IniFile::Load(path);
  for (int id = 0; id < kHotKeyCount; ++id) {
    ini.Set(kSettingsSection, kHotKeyKeys[id], ShortCutToText(settings.hotKey(id)));
  }
  ini.Set(kSettingsSection, kKeyMinimize, BoolText(settings.minimize));
  ini.Set(kSettingsSection, kKeyActivate, BoolText(settings.activate));
  ini.Set(kSettingsSection, kKeyClear, BoolText(settings.clear));
  ini.Set(kSettingsSection, kKeyTheme, settings.theme);
  // Written only when chosen, so a file without it keeps following the locale.
  if (settings.language.empty()) {
    // Removing the key means a file saved with no choice keeps following the locale.
    ini.RemoveKey(kSettingsSection, kKeyLanguage);
  } else {
    ini.Set(kSettingsSection, kKeyLanguage, settings.language);
  }
  // SaveConfigFile creates the configuration folder when it is missing.
  SaveConfigFile(ini, path);
}

}  // namespace quenvale::config
