#include "model/ScriptLine.h"

#include "model/Error.h"

namespace quenvale::model {

std::string ListIndexOutOfBounds(int index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

const std::string& ScriptLine::column(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= columns.size()) throw Error(ListIndexOutOfBounds(index));
  return columns[static_cast<std::size_t>(index)];
}

const std::string& ScriptLine::columnOrEmpty(int index) const noexcept {
  static const std::string empty;
  if (index < 0 || static_cast<std::size_t>(index) >= columns.size()) return empty;
  return columns[static_cast<std::size_t>(index)];
}

Columns ScriptLine::tenColumns() const {
  if (!complete()) throw Error(ListIndexOutOfBounds(static_cast<int>(columns.size())));
  Columns out;
  for (int i = 0; i < kColumnCount; ++i) out[static_cast<std::size_t>(i)] = columns[static_cast<std::size_t>(i)];
  return out;
}

std::string AppendedLineCaption(std::size_t countAfterAppend) { return std::to_string(countAfterAppend); }

}  // namespace quenvale::model
