#pragma once

#include <array>
#include <cstddef>
#include <string>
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
// held, fewer or more than ten.
struct ScriptLine {
  std::string caption;
  std::vector<std::string> columns;

  ScriptLine() = default;
  ScriptLine(std::string caption_, std::vector<std::string> columns_)
      : caption(std::move(caption_)), columns(std::move(columns_)) {}
  ScriptLine(std::string caption_, const Columns& cols)
      : caption(std::move(caption_)), columns(cols.begin(), cols.end()) {}

  // True when the line has every column a run and a save need.
  bool complete() const noexcept { return columns.size() >= kColumnCount; }

  // The text of column `index`; throws Error "List index out of bounds (%d)"
  // when the line has no such column.
  const std::string& column(int index) const;

  // Column text, or empty for a missing column (for display).
  const std::string& columnOrEmpty(int index) const noexcept;

  // The first ten columns; throws like column() when one is missing.
  Columns tenColumns() const;

  bool operator==(const ScriptLine&) const = default;
};

// Caption of a line appended to a script that then holds `countAfterAppend` lines.
std::string AppendedLineCaption(std::size_t countAfterAppend);

std::string ListIndexOutOfBounds(int index);

}  // namespace quenvale::model
