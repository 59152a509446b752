#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quenvale {

// The largest INI file that is read: a recent list of 100,000 long paths.
inline constexpr std::uint64_t kMaxIniSize = std::uint64_t{32} << 20;

// An INI file as Windows' profile routines read and write it: [section] and
// key=value lines, names matched without regard to case, blanks around names
// and values trimmed, a value in matching quotes read without them. Every
// line that is not changed (comments, unknown lines, other sections) is kept
// exactly as it was. The first of duplicate sections or keys wins.
class IniFile {
 public:
  IniFile() = default;

  // Parses UTF-8 text with or without a byte-order mark.
  static IniFile Parse(std::string_view text);
  // A missing file gives an empty IniFile; an unreadable one throws Error,
  // as do what is not a regular file and a file over kMaxIniSize.
  static IniFile Load(const std::string& path);

  // UTF-8 without a byte-order mark. Lines keep the line ends they were read
  // with; lines added here end with CR LF.
  std::string Serialize() const;
  // As script saves are made (SaveFile). Throws Error "Cannot create file "%s". %s".
  void Save(const std::string& path) const;

  bool HasSection(std::string_view section) const;
  std::vector<std::string> SectionNames() const;
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback = {}) const;
  // The key=value entries of a section, in file order (keys as written).
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // Replaces the value of an existing key in place, or adds the key at the end
  // of its section, or adds the section at the end of the file.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every entry of the key in the section.
  bool RemoveKey(std::string_view section, std::string_view key);
  // Removes the section with its entries and comments (every copy of it).
  bool RemoveSection(std::string_view section);

 private:
  struct Line {
    std::string raw;      // the text as read, or as written for a changed line
    std::string eol;      // its line end as read ("\r\n", "\n", "\r", or none at the end)
    std::string section;  // for a section header: its trimmed name
    std::string key;      // for an entry: its trimmed key
    std::string value;    // for an entry: its value as read back
    enum Kind { kOther, kSection, kEntry } kind = kOther;
  };
  std::vector<Line> lines_;

  std::ptrdiff_t findSection(std::string_view section) const;
  std::ptrdiff_t sectionEnd(std::ptrdiff_t header) const;
  std::ptrdiff_t findKey(std::string_view section, std::string_view key) const;
  void insertLine(std::ptrdiff_t at, Line line);
};

// Read-modify-write of one key in a file.
void WriteIniValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

}  // namespace quenvale
