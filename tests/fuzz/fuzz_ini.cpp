// INI text from arbitrary bytes: parsing never crashes, an unchanged file is
// written back byte for byte, and writing one key reads back as written while
// every other key keeps its value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/IniFile.h"
#include "Require.h"

using quenvale::IniFile;

namespace {

// Only horizontal blanks count here, because line breaks are ruled out on their own in Plain.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

bool Plain(std::string_view s) {
  // No CR or LF and no blank at either end: the parser trims blanks around names and values, so "
  // a" would read back as "a".
  return s.find_first_of("\r\n") == std::string_view::npos && (s.empty() || (!Blank(s.front()) && !Blank(s.back())));
}

// Names a line of their own reads back as the same name.
bool SafeKey(std::string_view key) {
  // A key holding '=' would split at it on rereading, and a line starting with ';', '#' or '['
  // reads as a comment or a section header instead of a key.
  return !key.empty() && Plain(key) && key.find('=') == std::string_view::npos && key.front() != ';' &&
         key.front() != '#' && key.front() != '[';
}
bool SafeSection(std::string_view section) { return Plain(section); }
bool SafeValue(std::string_view value) {
  // A value wrapped in a matching pair of quotes reads back without them, so "'x'" comes back as
  // x; such values are only checked for agreement across the reparse.
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  return Plain(value) && !quoted;
}

using Snapshot = std::vector<std::tuple<std::string, std::string, std::string>>;

// Gathers every entry as (section, key, value), in section order and then entry order, so it can
// be compared after the file is changed.
Snapshot Take(const IniFile& ini) {
  Snapshot all;
  for (const std::string& section : ini.SectionNames()) {
    for (const auto& [key, value] : ini.Entries(section)) all.emplace_back(section, key, value);
  }
  return all;
}

// Folds ASCII letters only and trims nothing, so it matches the parser's case-blind lookups only
// for names that SafeKey and SafeSection accept.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string section = provider.ConsumeRandomLengthString(24);
  const std::string key = provider.ConsumeRandomLengthString(24);
  const std::string value = provider.ConsumeRandomLengthString(48);
  const std::string text = provider.ConsumeRemainingBytesAsString();

  // Parsing and serializing unchanged text must give the input back, less any run of leading byte
  // order marks, which are dropped however many there are.
  IniFile ini = IniFile::Parse(text);
  const std::string serialized = ini.Serialize();
  const std::string_view bom = "\xEF\xBB\xBF";
  std::string_view unmarked = text;
  while (unmarked.substr(0, bom.size()) == bom) unmarked.remove_prefix(bom.size());
  Require(serialized == unmarked);
  const Snapshot before = Take(ini);
  // Every entry seen while walking the file must also be what Get returns for it.
  for (const auto& [s, k, v] : before) Require(ini.Get(s, k) == v);

  // Any section, key and value may be written, even unsafe ones, but the result must then parse
  // and serialize to the same bytes.
  ini.Set(section, key, value);
  const IniFile reread = IniFile::Parse(ini.Serialize());
  Require(reread.Serialize() == ini.Serialize());
  // The stricter checks apply only to names that read back as themselves.
  if (SafeSection(section) && SafeKey(key)) {
    Require(ini.HasSection(section) && reread.HasSection(section));
    Require(reread.Get(section, key) == ini.Get(section, key));
    if (SafeValue(value)) Require(reread.Get(section, key) == value);
    for (const auto& [s, k, v] : before) {
      // The written key is skipped, compared without regard to case, because lookups fold case and
      // it may have replaced an existing entry.
      if (SameName(s, section) && SameName(k, key)) continue;
      Require(reread.Get(s, k) == v);
    }
  }

  // Removal must work for any names given, including ones that were never safe to write.
  ini.RemoveKey(section, key);
  Require(!ini.Get(section, key).has_value());
  ini.RemoveSection(section);
  Require(!ini.HasSection(section));
  return 0;
}
