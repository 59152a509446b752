#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenvale::model {

// Column indexes of a script line; the names are those the whole program uses.
enum Column : int {
  lvKeyBoard = 0,
  lvX = 1,
  lvY = 2,
  lvButton = 3,
  lvDelay = 4,
  lvTitle = 5,
  lvPress = 6,
  lvClass = 7,
  lvFilter = 8,
  lvNote = 9,
};

inline constexpr int kColumnCount = 10;

using Columns = std::array<std::string, kColumnCount>;

// One action of a script: a caption (the line number, a label only) and its
// text columns. A line read from a file keeps as many columns as its file line
// held, fewer or more than ten. Texts are read through the accessors; the
// views they return stay valid until the line is changed or destroyed.
//
// Scripts run to millions of lines, so a line is one heap block: a header,
// the end offset of each field (the caption, then the columns) and the texts
// one after the other.
class ScriptLine {
 public:
  ScriptLine() noexcept = default;
  ScriptLine(std::string_view caption, std::span<const std::string> columns);
  ScriptLine(std::string_view caption, std::span<const std::string_view> columns);
  ScriptLine(std::string_view caption, const Columns& columns)
      : ScriptLine(caption, std::span<const std::string>(columns)) {}
  ScriptLine(std::string_view caption, const std::vector<std::string>& columns)
      : ScriptLine(caption, std::span<const std::string>(columns)) {}
  // The line whose fields are `fields`: the caption, then the columns.
  static ScriptLine FromFields(std::span<const std::string_view> fields);

  ScriptLine(const ScriptLine& other);
  ScriptLine& operator=(const ScriptLine& other);
  ScriptLine(ScriptLine&&) noexcept = default;
  ScriptLine& operator=(ScriptLine&&) noexcept = default;
  ~ScriptLine() = default;

  std::string_view caption() const noexcept { return field(0); }
  void setCaption(std::string_view caption);

  int columnCount() const noexcept { return fieldCount() - 1; }
  // True when the line has every column a run and a save need.
  bool complete() const noexcept { return columnCount() >= kColumnCount; }

  // The text of column `index`; throws Error "List index out of bounds (%d)"
  // when the line has no such column.
  std::string_view column(int index) const;
  // Column text, or empty for a missing column (for display).
  std::string_view columnOrEmpty(int index) const noexcept;
  // The first ten columns; throws like column() when one is missing.
  Columns tenColumns() const;
  // Every column, as many as the line has.
  std::vector<std::string> allColumns() const;

  // Sets column `index` (0 or more); a shorter line grows to hold it, with
  // empty columns between.
  void setColumn(int index, std::string_view text);

  // Bytes of the line's heap block (0 for an empty line).
  std::size_t blockSize() const noexcept;

  friend bool operator==(const ScriptLine& a, const ScriptLine& b) noexcept;

 private:
  int fieldCount() const noexcept;
  std::string_view field(int index) const noexcept;
  // Replaces field `index` (growing the line) and rebuilds the block.
  void setField(int index, std::string_view text);

  // Null for a line without columns and with an empty caption.
  std::unique_ptr<char[]> block_;
};

// Caption of a line appended to a script that then holds `countAfterAppend` lines.
std::string AppendedLineCaption(std::size_t countAfterAppend);

std::string ListIndexOutOfBounds(int index);

}  // namespace quenvale::model
