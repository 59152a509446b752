#include "model/ScriptFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/AtomicFile.h"
#include "model/Error.h"
#include "model/Utf8.h"

namespace quenvale::model {
namespace {

// Finds the bytes '<', CR and LF of a text: a mask of 64 bytes at a time,
// then one bit per hit. Scripts are long and their fields short, so the
// loader's inner loop is this search.
class SpecialBytes {
 public:
  explicit SpecialBytes(std::string_view text) noexcept : text_(text) {}

  // Index of the first special byte at or after `pos`, or the text's size.
  std::size_t Find(std::size_t pos) noexcept {
    const std::size_t n = text_.size();
    while (pos < n) {
      if (pos < base_ || pos - base_ >= 64) {
        base_ = pos;
        mask_ = MaskAt(pos);
      }
      const std::uint64_t bits = mask_ & (~std::uint64_t{0} << (pos - base_));
      if (bits != 0) return base_ + static_cast<std::size_t>(std::countr_zero(bits));
      pos = base_ + 64;
    }
    return n;
  }

 private:
  std::uint64_t MaskAt(std::size_t pos) const noexcept {
    const char* p = text_.data() + pos;
    const std::size_t count = std::min<std::size_t>(64, text_.size() - pos);
    std::uint64_t mask = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= count; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, lf));
      mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << i;
    }
#endif
    for (; i < count; ++i) {
      if (p[i] == '<' || p[i] == '\r' || p[i] == '\n') mask |= std::uint64_t{1} << i;
    }
    return mask;
  }

  std::string_view text_;
  std::size_t base_ = std::string_view::npos;
  std::uint64_t mask_ = 0;
};

bool IsSeparatorAt(std::string_view text, std::size_t pos) noexcept {
  return pos + 3 <= text.size() && text[pos] == '<' && text[pos + 1] == '/' && text[pos + 2] == '>';
}

bool NeedsEncoding(std::string_view text) noexcept {
  if (text.substr(0, kEncodedFieldPrefix.size()) == kEncodedFieldPrefix) return true;
  SpecialBytes special(text);
  for (std::size_t i = special.Find(0); i < text.size(); i = special.Find(i + 1)) {
    if (text[i] != '<' || IsSeparatorAt(text, i)) return true;
  }
  return false;
}

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsEncoded(std::string_view stored) noexcept {
  return stored.size() >= kEncodedFieldPrefix.size() &&
         std::memcmp(stored.data(), kEncodedFieldPrefix.data(), kEncodedFieldPrefix.size()) == 0;
}

std::string Piece(std::string_view stored) {
  return IsEncoded(stored) ? DecodeField(stored) : std::string(stored);
}

void AppendField(std::string& out, std::string_view text) {
  if (NeedsEncoding(text)) {
    out += EncodeField(text);
  } else {
    out.append(text);
  }
  out.append(kFieldSeparator);
}

}  // namespace

std::string EncodeField(std::string_view text) {
  if (!NeedsEncoding(text)) return std::string(text);
  std::string out(kEncodedFieldPrefix);
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case '<': out += "%3C"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DecodeField(std::string_view stored) {
  if (!IsEncoded(stored)) return std::string(stored);
  stored.remove_prefix(kEncodedFieldPrefix.size());
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '%' && i + 2 < stored.size()) {
      const int hi = HexValue(stored[i + 1]);
      const int lo = HexValue(stored[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += stored[i];
  }
  return out;
}

namespace {

// Calls `piece` with each stored piece of `textLine`, as SplitFields cuts them.
template <typename Fn>
void ForEachPiece(std::string_view textLine, Fn&& piece) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = textLine.find(kFieldSeparator, start);
    if (at == std::string_view::npos) break;
    piece(textLine.substr(start, at - start));
    start = at + kFieldSeparator.size();
  }
  if (start < textLine.size()) piece(textLine.substr(start));
}

// Reads the script line that starts at `pos` into `out` (left empty when the
// line holds no separator) and returns where the line ends. With
// kStopAtLineEnd a CR or LF ends the line; otherwise the whole text is one
// line. One pass over the bytes: this is the loader's inner loop.
template <bool kStopAtLineEnd>
std::size_t CutLine(std::string_view text, SpecialBytes& special, std::size_t pos, std::optional<ScriptLine>& out) {
  const std::size_t n = text.size();
  std::size_t start = pos;
  std::size_t end = n;
  bool found = false;
  std::string caption;
  std::vector<std::string> columns;
  for (std::size_t at = special.Find(pos); at < n; at = special.Find(at)) {
    if (text[at] != '<') {
      if (kStopAtLineEnd) {
        end = at;
        break;
      }
      ++at;
    } else if (IsSeparatorAt(text, at)) {
      const std::string_view stored = text.substr(start, at - start);
      if (!found) {
        found = true;
        caption = Piece(stored);
        columns.reserve(kColumnCount);
      } else {
        columns.push_back(Piece(stored));
      }
      at += kFieldSeparator.size();
      start = at;
    } else {
      ++at;
    }
  }
  if (found && start < end) columns.push_back(Piece(text.substr(start, end - start)));
  if (found) out.emplace(caption, columns);
  return end;
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view textLine) {
  std::vector<std::string> pieces;
  ForEachPiece(textLine, [&](std::string_view stored) { pieces.push_back(Piece(stored)); });
  return pieces;
}

std::optional<ScriptLine> ParseScriptLine(std::string_view textLine) {
  std::optional<ScriptLine> line;
  SpecialBytes special(textLine);
  CutLine<false>(textLine, special, 0, line);
  return line;
}

void ReadScriptLine(std::vector<ScriptLine>& lines, std::string_view textLine) {
  if (auto line = ParseScriptLine(textLine)) lines.push_back(std::move(*line));
}

std::vector<std::string_view> SplitTextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < n) lines.push_back(text.substr(start));
  return lines;
}

std::string ReadScriptText(const std::string& path) {
  std::string text = ReadWholeFile(path);
  if (text.compare(0, utf8::kByteOrderMark.size(), utf8::kByteOrderMark) == 0) {
    text.erase(0, utf8::kByteOrderMark.size());
  }
  if (!utf8::IsValid(text)) throw Error(std::string(kNoUnicodeMapping));
  return text;
}

std::vector<ScriptLine> ParseScriptText(std::string_view text) {
  if (text.substr(0, utf8::kByteOrderMark.size()) == utf8::kByteOrderMark) text.remove_prefix(utf8::kByteOrderMark.size());
  std::vector<ScriptLine> lines;
  std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (breaks == 0) breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
  lines.reserve(breaks + 1);
  const std::size_t n = text.size();
  SpecialBytes special(text);
  std::size_t pos = 0;
  while (pos < n) {
    std::optional<ScriptLine> line;
    pos = CutLine<true>(text, special, pos, line);
    if (line) lines.push_back(std::move(*line));
    if (pos < n) pos += (text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n') ? 2 : 1;
  }
  return lines;
}

std::vector<ScriptLine> LoadScriptFile(const std::string& path) {
  // Parse in place rather than copy the text without its byte-order mark.
  const std::string bytes = ReadWholeFile(path);
  std::string_view text = bytes;
  if (text.substr(0, utf8::kByteOrderMark.size()) == utf8::kByteOrderMark) text.remove_prefix(utf8::kByteOrderMark.size());
  if (!utf8::IsValid(text)) throw Error(std::string(kNoUnicodeMapping));
  return ParseScriptText(text);
}

std::string FormatScriptFile(const std::vector<ScriptLine>& lines) {
  std::size_t size = utf8::kByteOrderMark.size();
  for (const ScriptLine& line : lines) {
    if (!line.complete()) throw Error(ListIndexOutOfBounds(line.columnCount()));
    size += line.caption().size() + 11 * kFieldSeparator.size() + 2;
    for (int c = 0; c < kColumnCount; ++c) size += line.column(c).size();
  }
  std::string out;
  out.reserve(size);
  out.append(utf8::kByteOrderMark);
  for (const ScriptLine& line : lines) {
    AppendField(out, line.caption());
    for (int c = 0; c < kColumnCount; ++c) AppendField(out, line.column(c));
    out += "\r\n";
  }
  return out;
}

void WriteScriptFile(const std::string& path, const std::vector<ScriptLine>& lines) {
  WriteFileAtomically(path, FormatScriptFile(lines));
}

}  // namespace quenvale::model
