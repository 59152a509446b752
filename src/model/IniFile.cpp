/*
 * Keeps an INI file as a list of lines, each holding its raw text and its own line end beside the
 * parsed section, key or value, so Serialize gives back untouched lines byte for byte. Parse
 * builds the list, and lookups go from findSection to sectionEnd to findKey, each taking the first
 * case-insensitive ASCII match. Set and the Remove methods edit the list in place. Load reads
 * through ReadWholeFile with kMaxIniSize, Save writes through SaveFile, and WriteIniValue chains
 * the three for one value.
 */
#include "model/IniFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "model/AtomicFile.h"
#include "model/Error.h"
#include "model/Text.h"
#include "model/Utf8.h"

namespace quenvale {
namespace {

// Only space, tab, vertical tab and form feed are blank; line breaks never reach here from Parse,
// and OneLine turns them into spaces for Set.
std::string_view Trim(std::string_view s) noexcept {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}


// Strips one matching pair of double or single quotes: "'a b'" gives "a b", while "\"a'" and a
// lone quote stay as they are.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

// Names and values cannot hold line breaks; they would split the line.
std::string OneLine(std::string_view text) {
  // Each break byte becomes one space, so "a\r\nb" becomes "a  b" with two spaces.
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  // Every leading mark goes: one left in place would start the first line and be
  // taken for a mark on the next read, so the file would change each time it is saved.
  while (text.substr(0, utf8::kByteOrderMark.size()) == utf8::kByteOrderMark) {
    text.remove_prefix(utf8::kByteOrderMark.size());
  }
  // A line ends at CR, LF or CRLF: "a\rb\n" gives "a" with end "\r" and "b" with end "\n". A last
  // line with no end keeps an empty eol, and empty text gives no lines.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::size_t next = end;
    if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;

    // A line that is neither a header nor an entry, such as a blank, a comment or text without
    // '=', keeps only its raw text for writing back.
    Line line;
    const std::string_view raw = text.substr(start, end - start);
    line.raw = std::string(raw);
    line.eol = std::string(text.substr(end, next - end));
    const std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      // Up to the last bracket, so any name written here reads back whole.
      const std::size_t close = t.rfind(']');
      line.kind = Line::kSection;
      // "[a]b]" names section "a]b", and "[abc" with no closing bracket names "abc". The close can
      // never be at 0, because the text starts with '['.
      line.section = std::string(Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
    } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
      // The key ends at the first '=', so "k = a=b" gives key "k" and value "a=b".
      const std::size_t eq = t.find('=');
      if (eq != std::string_view::npos) {
        line.kind = Line::kEntry;
        line.key = std::string(Trim(t.substr(0, eq)));
        line.value = Unquote(Trim(t.substr(eq + 1)));
      }
    }
    ini.lines_.push_back(std::move(line));
    start = next;
  }
  return ini;
}

IniFile IniFile::Load(const std::string& path) {
  struct stat st {};
  // A missing file loads as empty, so a later Set and Save create it. Any other stat failure goes
  // on to ReadWholeFile, which throws.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return IniFile();
  try {
    return Parse(ReadWholeFile(path, kMaxIniSize).view());
  } catch (const std::bad_alloc&) {
    throw Error(CannotOpenFileMessage(path, std::strerror(ENOMEM)));
  }
}

std::string IniFile::Serialize() const {
  // The size is summed first so the output is allocated once.
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.raw.size() + line.eol.size();
  std::string out;
  out.reserve(size);
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.eol;
  }
  return out;
}

void IniFile::Save(const std::string& path) const { SaveFile(path, Serialize()); }

std::ptrdiff_t IniFile::findSection(std::string_view section) const {
  const std::string_view name = Trim(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::kSection && EqualsIgnoreAsciiCase(lines_[i].section, name)) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// Returns the index of the next header, or lines_.size(). Lines before the first header belong to
// no section.
std::ptrdiff_t IniFile::sectionEnd(std::ptrdiff_t header) const {
  std::size_t i = static_cast<std::size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].kind != Line::kSection) ++i;
  return static_cast<std::ptrdiff_t>(i);
}

// Only the first section of that name is searched, so entries in a repeated section are not seen.
std::ptrdiff_t IniFile::findKey(std::string_view section, std::string_view key) const {
  const std::ptrdiff_t header = findSection(section);
  if (header < 0) return -1;
  const std::string_view name = Trim(key);
  const std::ptrdiff_t end = sectionEnd(header);
  for (std::ptrdiff_t i = header + 1; i < end; ++i) {
    const Line& line = lines_[static_cast<std::size_t>(i)];
    if (line.kind == Line::kEntry && EqualsIgnoreAsciiCase(line.key, name)) return i;
  }
  return -1;
}

bool IniFile::HasSection(std::string_view section) const { return findSection(section) >= 0; }

// Keeps the first spelling of each name, with case ignored.
std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind != Line::kSection) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || EqualsIgnoreAsciiCase(n, line.section);
    if (!seen) names.push_back(line.section);
  }
  return names;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  const std::ptrdiff_t at = findKey(section, key);
  if (at < 0) return std::nullopt;
  return lines_[static_cast<std::size_t>(at)].value;
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const {
  if (auto value = Get(section, key)) return *value;
  return std::string(fallback);
}

// The first occurrence of each key wins, matching what Get returns.
std::vector<std::pair<std::string, std::string>> IniFile::Entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::ptrdiff_t header = findSection(section);
  if (header < 0) return entries;
  const std::ptrdiff_t end = sectionEnd(header);
  for (std::ptrdiff_t i = header + 1; i < end; ++i) {
    const Line& line = lines_[static_cast<std::size_t>(i)];
    if (line.kind != Line::kEntry) continue;
    bool duplicate = false;
    for (const auto& e : entries) duplicate = duplicate || EqualsIgnoreAsciiCase(e.first, line.key);
    if (!duplicate) entries.emplace_back(line.key, line.value);
  }
  return entries;
}

void IniFile::insertLine(std::ptrdiff_t at, Line line) {
  // The line before gains a line end when it was the file's unterminated last line.
  if (at > 0) {
    Line& before = lines_[static_cast<std::size_t>(at - 1)];
    if (before.eol.empty()) before.eol = "\r\n";
  }
  // New lines end in CRLF unless they already carry an end.
  if (line.eol.empty()) line.eol = "\r\n";
  lines_.insert(lines_.begin() + at, std::move(line));
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  Line entry;
  entry.kind = Line::kEntry;
  entry.key = std::string(Trim(OneLine(key)));
  // `stored` is the text written after '=', and `value` is its unquoted form, so Get agrees with a
  // fresh Parse: a value of " 'x' " writes "k='x'" and reads back "x".
  const std::string stored = std::string(Trim(OneLine(value)));
  entry.value = Unquote(stored);

  if (const std::ptrdiff_t at = findKey(section, key); at >= 0) {
    // Rewrite the line in place, keeping the key as the file spells it.
    Line& line = lines_[static_cast<std::size_t>(at)];
    // The line is rebuilt as key=value with no spaces, so its old spacing and any trailing text
    // are lost; its line end is kept.
    line.raw = line.key + "=" + stored;
    line.value = std::move(entry.value);
    return;
  }
  entry.raw = entry.key + "=" + stored;
  if (const std::ptrdiff_t header = findSection(section); header >= 0) {
    // After the section's last entry, before the blank lines that close it.
    std::ptrdiff_t insert = sectionEnd(header);
    while (insert > header + 1 && Trim(lines_[static_cast<std::size_t>(insert - 1)].raw).empty()) --insert;
    insertLine(insert, std::move(entry));
    return;
  }
  // A new section is set apart from a non-blank last line by an empty line, then its header and
  // the entry are appended.
  if (!lines_.empty() && !Trim(lines_.back().raw).empty()) insertLine(static_cast<std::ptrdiff_t>(lines_.size()), Line{});
  Line head;
  head.kind = Line::kSection;
  head.section = std::string(Trim(OneLine(section)));
  head.raw = "[" + head.section + "]";
  insertLine(static_cast<std::ptrdiff_t>(lines_.size()), std::move(head));
  insertLine(static_cast<std::ptrdiff_t>(lines_.size()), std::move(entry));
}

bool IniFile::RemoveKey(std::string_view section, std::string_view key) {
  const std::ptrdiff_t header = findSection(section);
  if (header < 0) return false;
  const std::string_view name = Trim(key);
  bool removed = false;
  // Walking backwards lets erased lines leave the indices still to be visited unchanged; every
  // matching key in the first section goes.
  for (std::ptrdiff_t i = sectionEnd(header) - 1; i > header; --i) {
    const Line& line = lines_[static_cast<std::size_t>(i)];
    if (line.kind == Line::kEntry && EqualsIgnoreAsciiCase(line.key, name)) {
      lines_.erase(lines_.begin() + i);
      removed = true;
    }
  }
  return removed;
}

bool IniFile::RemoveSection(std::string_view section) {
  bool removed = false;
  // findSection runs again after each erase, so every section of that name is removed together
  // with its body.
  for (std::ptrdiff_t header = findSection(section); header >= 0; header = findSection(section)) {
    lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
    removed = true;
  }
  return removed;
}

// Each call reads and rewrites the whole file.
void WriteIniValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
  IniFile ini = IniFile::Load(path);
  ini.Set(section, key, value);
  ini.Save(path);
}

}  // namespace quenvale
