#include "model/ScriptLine.h"

#include "model/Error.h"

namespace quenvale::model {

std::string ListIndexOutOfBounds(int index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

ScriptLine::ScriptLine(std::string_view caption, std::span<const std::string> columns)
    : caption_(caption), columns_(columns.begin(), columns.end()) {}

ScriptLine::ScriptLine(std::string_view caption, std::span<const std::string_view> columns) : caption_(caption) {
  columns_.reserve(columns.size());
  for (std::string_view c : columns) columns_.emplace_back(c);
}

void ScriptLine::setCaption(std::string_view caption) { caption_ = caption; }

std::string_view ScriptLine::column(int index) const {
  if (index < 0 || index >= columnCount()) throw Error(ListIndexOutOfBounds(index));
  return columns_[static_cast<std::size_t>(index)];
}

std::string_view ScriptLine::columnOrEmpty(int index) const noexcept {
  if (index < 0 || index >= columnCount()) return {};
  return columns_[static_cast<std::size_t>(index)];
}

Columns ScriptLine::tenColumns() const {
  if (!complete()) throw Error(ListIndexOutOfBounds(columnCount()));
  Columns out;
  for (int i = 0; i < kColumnCount; ++i) out[static_cast<std::size_t>(i)] = columns_[static_cast<std::size_t>(i)];
  return out;
}

std::vector<std::string> ScriptLine::allColumns() const { return columns_; }

void ScriptLine::setColumn(int index, std::string_view text) {
  if (index < 0) throw Error(ListIndexOutOfBounds(index));
  if (index >= columnCount()) columns_.resize(static_cast<std::size_t>(index) + 1);
  columns_[static_cast<std::size_t>(index)] = text;
}

std::string AppendedLineCaption(std::size_t countAfterAppend) { return std::to_string(countAfterAppend); }

}  // namespace quenvale::model
