#include "model/ScriptLine.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "model/Error.h"

namespace quenvale::model {
namespace {

// Block layout: a 32-bit header (the number of fields, and the top bit set
// when the ends are 32-bit, for texts over 64 KiB), the end of each field as
// a 16- or 32-bit offset into the texts, then the texts.
constexpr std::uint32_t kWideEnds = 0x80000000u;
constexpr std::size_t kHeaderSize = sizeof(std::uint32_t);

std::uint32_t Header(const char* block) noexcept {
  std::uint32_t header;
  std::memcpy(&header, block, sizeof header);
  return header;
}

std::size_t EndWidth(std::uint32_t header) noexcept { return (header & kWideEnds) != 0 ? 4 : 2; }

std::uint32_t EndAt(const char* block, std::uint32_t header, std::size_t index) noexcept {
  const char* at = block + kHeaderSize + index * EndWidth(header);
  if ((header & kWideEnds) != 0) {
    std::uint32_t end;
    std::memcpy(&end, at, sizeof end);
    return end;
  }
  std::uint16_t end;
  std::memcpy(&end, at, sizeof end);
  return end;
}

const char* TextsOf(const char* block, std::uint32_t header) noexcept {
  return block + kHeaderSize + static_cast<std::size_t>(header & ~kWideEnds) * EndWidth(header);
}

std::size_t SizeOf(const char* block) noexcept {
  if (block == nullptr) return 0;
  const std::uint32_t header = Header(block);
  const std::size_t fields = header & ~kWideEnds;
  return kHeaderSize + fields * EndWidth(header) + EndAt(block, header, fields - 1);
}

// The block of a line with these fields; null for the empty line (one
// empty field).
std::unique_ptr<char[]> MakeBlock(std::span<const std::string_view> fields) {
  std::size_t size = 0;
  for (const std::string_view field : fields) size += field.size();
  if (fields.empty() || (fields.size() == 1 && size == 0)) return nullptr;
  if (fields.size() >= kWideEnds || size > std::numeric_limits<std::uint32_t>::max()) {
    throw Error("A script line is too long");
  }
  const bool wide = size > std::numeric_limits<std::uint16_t>::max();
  const std::size_t width = wide ? 4 : 2;
  const std::uint32_t header = static_cast<std::uint32_t>(fields.size()) | (wide ? kWideEnds : 0);
  std::unique_ptr<char[]> block(new char[kHeaderSize + fields.size() * width + size]);
  char* ends = block.get();
  std::memcpy(ends, &header, sizeof header);
  ends += kHeaderSize;
  char* texts = ends + fields.size() * width;
  std::uint32_t end = 0;
  for (const std::string_view field : fields) {
    if (!field.empty()) std::memcpy(texts + end, field.data(), field.size());
    end += static_cast<std::uint32_t>(field.size());
    if (wide) {
      std::memcpy(ends, &end, 4);
    } else {
      const auto narrow = static_cast<std::uint16_t>(end);
      std::memcpy(ends, &narrow, 2);
    }
    ends += width;
  }
  return block;
}

template <typename Text>
ScriptLine Build(std::string_view caption, std::span<const Text> columns) {
  std::vector<std::string_view> fields;
  fields.reserve(columns.size() + 1);
  fields.push_back(caption);
  for (const Text& c : columns) fields.emplace_back(c);
  return ScriptLine::FromFields(fields);
}

}  // namespace

std::string ListIndexOutOfBounds(int index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

ScriptLine::ScriptLine(std::string_view caption, std::span<const std::string> columns)
    : ScriptLine(Build(caption, columns)) {}

ScriptLine::ScriptLine(std::string_view caption, std::span<const std::string_view> columns)
    : ScriptLine(Build(caption, columns)) {}

ScriptLine ScriptLine::FromFields(std::span<const std::string_view> fields) {
  ScriptLine line;
  line.block_ = MakeBlock(fields);
  return line;
}

ScriptLine::ScriptLine(const ScriptLine& other) {
  if (const std::size_t size = other.blockSize(); size > 0) {
    block_.reset(new char[size]);
    std::memcpy(block_.get(), other.block_.get(), size);
  }
}

ScriptLine& ScriptLine::operator=(const ScriptLine& other) {
  if (this != &other) *this = ScriptLine(other);
  return *this;
}

std::size_t ScriptLine::blockSize() const noexcept { return SizeOf(block_.get()); }

int ScriptLine::fieldCount() const noexcept {
  return block_ ? static_cast<int>(Header(block_.get()) & ~kWideEnds) : 1;
}

std::string_view ScriptLine::field(int index) const noexcept {
  if (!block_) return {};
  const char* block = block_.get();
  const std::uint32_t header = Header(block);
  const std::uint32_t begin = index == 0 ? 0 : EndAt(block, header, static_cast<std::size_t>(index) - 1);
  const std::uint32_t end = EndAt(block, header, static_cast<std::size_t>(index));
  return {TextsOf(block, header) + begin, end - begin};
}

void ScriptLine::setField(int index, std::string_view text) {
  const int count = std::max(fieldCount(), index + 1);
  std::vector<std::string_view> fields;
  fields.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) fields.push_back(i == index ? text : i < fieldCount() ? field(i) : std::string_view());
  // The views point into the old block, which goes only once the new one is made.
  block_ = MakeBlock(fields);
}

void ScriptLine::setCaption(std::string_view caption) { setField(0, caption); }

std::string_view ScriptLine::column(int index) const {
  if (index < 0 || index >= columnCount()) throw Error(ListIndexOutOfBounds(index));
  return field(index + 1);
}

std::string_view ScriptLine::columnOrEmpty(int index) const noexcept {
  if (index < 0 || index >= columnCount()) return {};
  return field(index + 1);
}

Columns ScriptLine::tenColumns() const {
  if (!complete()) throw Error(ListIndexOutOfBounds(columnCount()));
  Columns out;
  for (int i = 0; i < kColumnCount; ++i) out[static_cast<std::size_t>(i)] = field(i + 1);
  return out;
}

std::vector<std::string> ScriptLine::allColumns() const {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(columnCount()));
  for (int i = 1; i < fieldCount(); ++i) out.emplace_back(field(i));
  return out;
}

void ScriptLine::setColumn(int index, std::string_view text) {
  if (index < 0) throw Error(ListIndexOutOfBounds(index));
  setField(index + 1, text);
}

bool operator==(const ScriptLine& a, const ScriptLine& b) noexcept {
  // The layout of a line is fixed by its texts, so equal lines have equal blocks.
  const std::size_t size = a.blockSize();
  return size == b.blockSize() && (size == 0 || std::memcmp(a.block_.get(), b.block_.get(), size) == 0);
}

std::string AppendedLineCaption(std::size_t countAfterAppend) { return std::to_string(countAfterAppend); }

}  // namespace quenvale::model
