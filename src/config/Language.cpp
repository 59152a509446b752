/*
 * Chooses the interface language from a stored setting or from the environment. Variables are read
 * through an injected EnvironmentReader rather than directly. Each locale text is cut down to its
 * language part before it is compared with the two supported codes.
 */
#include "config/Language.h"

#include <string>

#include "config/Settings.h"

namespace quenvale::config {
namespace {

// "en_GB.UTF-8" -> English; "C", "POSIX" and other languages -> empty.
std::string_view Known(std::string_view locale) {
  // The text is cut at the first of "_", "." or "@". Example: "vi_VN.UTF-8" becomes "vi", and
  // "en@euro" becomes "en". A text with none of those characters is kept whole.
  locale = locale.substr(0, locale.find_first_of("_.@"));
  if (locale == kLanguageEnglish) return kLanguageEnglish;
  if (locale == kLanguageVietnamese) return kLanguageVietnamese;
  return {};
}

}  // namespace

std::string_view ChooseLanguage(std::string_view setting, const EnvironmentReader& environment) {
  // Known returns a view of the constant itself, not one into the caller's setting.
  if (setting == kLanguageEnglish || setting == kLanguageVietnamese) return Known(setting);
  const auto read = [&](const char* name) {
    const char* value = environment(name);
    return std::string_view(value ? value : "");
  };
  std::string_view locale = read("LC_ALL");
  if (locale.empty()) locale = read("LC_MESSAGES");
  if (locale.empty()) locale = read("LANG");
  // As gettext does, LANGUAGE's list counts only outside the C locale.
  if (!locale.empty() && locale != "C" && locale != "POSIX") {
    std::string_view list = read("LANGUAGE");
    while (!list.empty()) {
      const std::size_t colon = list.find(':');
      if (const std::string_view known = Known(list.substr(0, colon)); !known.empty()) return known;
      // The colon-separated items are tried in order. Example: for "fr:en_US", "fr" is passed over
      // and English is chosen.
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  if (const std::string_view known = Known(locale); !known.empty()) return known;
  // This is reached when nothing in the environment names a known language, including the C and
  // POSIX locales.
  return kLanguageVietnamese;
}

}  // namespace quenvale::config
