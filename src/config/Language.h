#pragma once

#include <functional>
#include <string_view>

namespace quenvale::config {

// Reads an environment variable; null when unset.
using EnvironmentReader = std::function<const char*(const char*)>;

// The interface's language, kLanguageVietnamese or kLanguageEnglish: the
// setting when it names one, else the first of the two that the locale names
// (LANGUAGE's list, then LC_ALL, LC_MESSAGES, LANG, in gettext's order),
// else Vietnamese, the language the texts are written in.
std::string_view ChooseLanguage(std::string_view setting, const EnvironmentReader& environment);

}  // namespace quenvale::config
