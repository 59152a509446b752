/*
 * Checks ChooseLanguage, which uses the setting when it names a catalogue, otherwise the locale
 * variables, otherwise Vietnamese. The environment comes through a lookup over each case's map.
 */
#include "config/Language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quenvale::config {
namespace {

TEST(ChooseLanguage, SettingThenLocaleThenVietnamese) {
  struct Case {
    const char* what;
    std::string setting;
    std::map<std::string, std::string> env;
    const char* expected;
  };
  // LC_ALL beats LC_MESSAGES, which beats LANG. LANGUAGE is a colon list whose first entry with a
  // catalogue wins, so "de:en_US:vi" gives en, but it is ignored under the C locale. Region,
  // encoding and "@" suffixes are dropped, and the unknown setting "fr" falls through to the
  // locale.
  const Case cases[] = {
      {"nothing set", "", {}, "vi"},
      {"C locale", "", {{"LANG", "C.UTF-8"}}, "vi"},
      {"English LANG", "", {{"LANG", "en_GB.UTF-8"}}, "en"},
      {"Vietnamese LANG", "", {{"LANG", "vi_VN.UTF-8"}}, "vi"},
      {"a language without a catalogue", "", {{"LANG", "de_DE.UTF-8"}}, "vi"},
      {"LANGUAGE's first known entry", "", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de:en_US:vi"}}, "en"},
      {"LANGUAGE is not read under C", "", {{"LANG", "C"}, {"LANGUAGE", "en"}}, "vi"},
      {"LC_ALL before LC_MESSAGES before LANG", "",
       {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "vi_VN"}, {"LANG", "vi_VN"}}, "en"},
      {"LC_MESSAGES before LANG", "", {{"LC_MESSAGES", "en_US@euro"}, {"LANG", "vi_VN"}}, "en"},
      {"the setting wins", "vi", {{"LANG", "en_US.UTF-8"}}, "vi"},
      {"the setting wins over LANGUAGE", "en", {{"LANG", "vi_VN"}, {"LANGUAGE", "vi"}}, "en"},
      {"an unknown setting is the locale's", "fr", {{"LANG", "en_US"}}, "en"},
  };
  for (const Case& c : cases) {
    // Absent names give nullptr, as getenv does; the lambda reads the current case by reference.
    const std::string_view chosen = ChooseLanguage(c.setting, [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(chosen, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace quenvale::config
