#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ShortCut.h"

namespace quenvale::config {

inline constexpr std::string_view kConfigFileName = "config.ini";
inline constexpr std::string_view kSettingsSection = "Settings";
inline constexpr std::string_view kKeyGetPosHK = "GetPosHK";
inline constexpr std::string_view kKeyPlayHK = "PlayHK";
inline constexpr std::string_view kKeyStopHK = "StopHK";
inline constexpr std::string_view kKeyMinimize = "Minimize";
inline constexpr std::string_view kKeyActivate = "Activate";
inline constexpr std::string_view kKeyClear = "Clear";
inline constexpr std::string_view kKeyTheme = "Theme";
// The interface's language: kLanguageVietnamese or kLanguageEnglish; absent
// (or anything else) for the one the user's locale names.
inline constexpr std::string_view kKeyLanguage = "Language";
inline constexpr std::string_view kLanguageVietnamese = "vi";
inline constexpr std::string_view kLanguageEnglish = "en";
inline constexpr std::string_view kTrue = "True";
inline constexpr std::string_view kFalse = "False";

inline constexpr std::string_view kDefaultTheme = "Windows";
inline constexpr ShortCut kDefaultGetPosHK = MakeShortCut(platform::vk::F1 + 3);
inline constexpr ShortCut kDefaultPlayHK = MakeShortCut(platform::vk::F1 + 4);
inline constexpr ShortCut kDefaultStopHK = MakeShortCut(platform::vk::F1 + 5);

// The hot-key ids, in registration order.
enum HotKeyId : int { kGetPosHotKey = 0, kPlayHotKey = 1, kStopHotKey = 2 };
inline constexpr int kHotKeyCount = 3;

// The section "Settings" of config.ini. Defaults are the values the program
// uses without the file.
struct Settings {
  ShortCut getPosHK = kDefaultGetPosHK;
  ShortCut playHK = kDefaultPlayHK;
  ShortCut stopHK = kDefaultStopHK;
  bool minimize = true;
  bool activate = false;
  bool clear = false;
  std::string theme = std::string(kDefaultTheme);
  std::string language;  // empty: the locale's

  // By hot-key id.
  ShortCut hotKey(int id) const noexcept;
  ShortCut& hotKey(int id) noexcept;
  static ShortCut DefaultHotKey(int id) noexcept;

  bool operator==(const Settings&) const = default;
};

// `configDir` + "/config.ini"; "config.ini" alone for an empty folder.
std::string ConfigPath(const std::string& configDir);
bool ConfigExists(const std::string& configDir);

// The stored settings, or nullopt when config.ini is absent or cannot be
// read. Values that cannot be used take their defaults: a missing key, a
// boolean other than True or False, an empty or unknown
// shortcut, and a theme that is not among `styles` (compared without regard
// to case; the name comes back as `styles` spells it). An empty `styles`
// accepts any non-empty theme.
std::optional<Settings> ReadSettings(const std::string& configDir, const std::vector<std::string>& styles = {});

// The style "Theme" names when it is stored and among `styles` (as `styles`
// spells it); empty otherwise.
std::string StoredTheme(const std::string& configDir, const std::vector<std::string>& styles);

// The shortcut text stored under `key` ("PlayHK"...), with the default of
// that hot key when the file, the key or a usable value is missing. For the
// menu texts beside "Chạy kịch bản" and "Dừng kịch bản".
std::string StoredHotKeyText(const std::string& configDir, int id);

// Writes the seven keys of the section in their order, keeping every other
// line of the file; creates the file when missing. Throws Error.
void SaveSettings(const std::string& configDir, const Settings& settings);

std::string_view BoolText(bool value) noexcept;

// The web addresses of the update check, the help menu and the About window.
// Empty means none: no check, the local user guide, no contact link.
inline constexpr std::string_view kKeyVersionUrl = "VersionURL";
inline constexpr std::string_view kKeyWebSiteUrl = "WebSiteURL";
inline constexpr std::string_view kKeyContactUrl = "ContactURL";

struct Addresses {
  std::string versionUrl;  // GET for the latest version number
  std::string webSite;     // opened for an upgrade and by the help menu
  std::string contact;     // the About window's link

  bool operator==(const Addresses&) const = default;
};

// The defaults the build was configured with.
Addresses BuiltInAddresses();

// An http:// or https:// address (scheme in any case) with no blanks or
// control characters: the only kind handed to the network or the opener.
bool IsWebAddress(std::string_view text) noexcept;

// The addresses in [Settings] of config.ini. A key that is absent, or whose
// value is not a web address, keeps its default; a key present with an
// empty value means none.
Addresses ReadAddresses(const std::string& configDir, const Addresses& defaults = BuiltInAddresses());

}  // namespace quenvale::config
