#include "model/ScriptFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <utility>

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

namespace {

// Appends the text a stored field stands for.
void AppendPiece(std::string& out, std::string_view stored) {
  if (!IsEncoded(stored)) {
    out.append(stored);
    return;
  }
  stored.remove_prefix(kEncodedFieldPrefix.size());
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
}

}  // namespace

std::string DecodeField(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  AppendPiece(out, stored);
  return out;
}

namespace {

// The pieces of one text line as they are cut, as views of the text; an
// encoded piece is decoded into `decoded`. Reused from line to line, so a
// line costs one allocation.
struct Pieces {
  std::vector<std::string_view> views;
  std::vector<std::size_t> encoded;  // indexes of the views still to decode
  std::string decoded;
  bool separated = false;  // the line holds a separator

  void clear() noexcept {
    views.clear();
    encoded.clear();
    separated = false;
  }
  void add(std::string_view stored) {
    if (IsEncoded(stored)) encoded.push_back(views.size());
    views.push_back(stored);
  }
  // The views, encoded pieces decoded.
  std::span<const std::string_view> fields() {
    if (!encoded.empty()) {
      std::size_t size = 0;
      for (const std::size_t i : encoded) size += views[i].size();
      decoded.clear();
      decoded.reserve(size);  // no reallocation below: the views stay valid
      for (const std::size_t i : encoded) {
        const std::size_t start = decoded.size();
        AppendPiece(decoded, views[i]);
        views[i] = std::string_view(decoded).substr(start);
      }
      encoded.clear();
    }
    return views;
  }
  ScriptLine line() { return ScriptLine::FromFields(fields()); }
};

// Cuts the text line that starts at `pos` into `pieces` and returns where the
// line ends: empty pieces between separators stay, the text after the last
// separator is a piece only when it is not empty. With kStopAtLineEnd a CR
// or LF ends the line; otherwise the whole text is one line. One pass over
// the bytes: this is the loader's inner loop.
template <bool kStopAtLineEnd>
std::size_t CutLine(std::string_view text, SpecialBytes& special, std::size_t pos, Pieces& pieces) {
  pieces.clear();
  const std::size_t n = text.size();
  std::size_t start = pos;
  std::size_t end = n;
  for (std::size_t at = special.Find(pos); at < n; at = special.Find(at)) {
    if (text[at] != '<') {
      if (kStopAtLineEnd) {
        end = at;
        break;
      }
      ++at;
    } else if (IsSeparatorAt(text, at)) {
      pieces.add(text.substr(start, at - start));
      pieces.separated = true;
      at += kFieldSeparator.size();
      start = at;
    } else {
      ++at;
    }
  }
  if (start < end) pieces.add(text.substr(start, end - start));
  return end;
}

// Cuts every text line of `text`; `keep(pieces)` is called for each.
template <typename Fn>
void ForEachTextLine(std::string_view text, Fn&& keep) {
  const std::size_t n = text.size();
  SpecialBytes special(text);
  Pieces pieces;
  std::size_t pos = 0;
  while (pos < n) {
    pos = CutLine<true>(text, special, pos, pieces);
    keep(pieces);
    if (pos < n) pos += (text[pos] == '\r' && pos + 1 < n && text[pos + 1] == '\n') ? 2 : 1;
  }
}

std::string_view WithoutByteOrderMark(std::string_view text) noexcept {
  if (text.substr(0, utf8::kByteOrderMark.size()) == utf8::kByteOrderMark) text.remove_prefix(utf8::kByteOrderMark.size());
  return text;
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view textLine) {
  SpecialBytes special(textLine);
  Pieces pieces;
  CutLine<false>(textLine, special, 0, pieces);
  const std::span<const std::string_view> fields = pieces.fields();
  return std::vector<std::string>(fields.begin(), fields.end());
}

std::optional<ScriptLine> ParseScriptLine(std::string_view textLine) {
  SpecialBytes special(textLine);
  Pieces pieces;
  CutLine<false>(textLine, special, 0, pieces);
  if (!pieces.separated) return std::nullopt;
  return pieces.line();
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

namespace {

// The UTF-8 text of a script file without its byte-order mark, handed to
// `parse`; running out of memory fails the load with the file's name.
template <typename Parse>
auto ReadScript(const std::string& path, FileIdentity& identity, Parse&& parse) {
  try {
    const FileBytes bytes = ReadWholeFile(path, kMaxScriptSize, identity);
    const std::string_view text = WithoutByteOrderMark(bytes.view());
    if (!utf8::IsValid(text)) throw Error(std::string(kNoUnicodeMapping));
    return parse(text);
  } catch (const std::bad_alloc&) {
    throw Error(CannotOpenFileMessage(path, std::strerror(ENOMEM)));
  }
}

template <typename Parse>
auto ReadScript(const std::string& path, Parse&& parse) {
  FileIdentity identity;
  return ReadScript(path, identity, std::forward<Parse>(parse));
}

}  // namespace

std::vector<ScriptLine> ParseScriptText(std::string_view text) {
  text = WithoutByteOrderMark(text);
  std::vector<ScriptLine> lines;
  ForEachTextLine(text, [&lines](Pieces& pieces) {
    if (pieces.separated) lines.push_back(pieces.line());
  });
  return lines;
}

std::vector<ScriptLine> ParseEveryTextLine(std::string_view text) {
  text = WithoutByteOrderMark(text);
  std::vector<ScriptLine> lines;
  ForEachTextLine(text, [&lines](Pieces& pieces) { lines.push_back(pieces.line()); });
  return lines;
}

std::vector<ScriptLine> LoadScriptFile(const std::string& path) { return ReadScript(path, ParseScriptText); }

std::vector<ScriptLine> LoadEveryTextLine(const std::string& path, FileIdentity& identity) {
  return ReadScript(path, identity, ParseEveryTextLine);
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
  SaveFile(path, FormatScriptFile(lines));
}

}  // namespace quenvale::model
