/*
 * Keeps one script's lines in a vector and shows them as a Qt table: list column 0 is a line's
 * caption, and list column c (c ≥ 1) is text column c − 1. Every mutating method emits
 * aboutToChange before anything else, even when it then changes nothing. It emits edited only
 * after lines really changed, except a load that replaces the lines or fills an empty list. Row
 * changes go through Qt's begin/end insert, remove or reset pairs or dataChanged, so attached
 * views stay in step. A drag carries only an empty marker payload, and the view reads its own
 * selection on drop.
 */
#include "ui/main/ScriptModel.h"

#include <QMimeData>
#include <algorithm>

#include "model/Catalogue.h"
#include "ui/Common.h"
#include "ui/StoredTexts.h"

namespace quenvale::ui {

ScriptModel::ScriptModel(QObject* parent) : QAbstractTableModel(parent) {}

int ScriptModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : lineCount(); }

int ScriptModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kListColumns; }

QVariant ScriptModel::data(const QModelIndex& index, int role) const {
  // Only display and edit roles carry text; a row past the end gives an empty QVariant, not a
  // crash.
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  const model::ScriptLine* line = lineAt(index.row());
  if (!line) return {};
  if (index.column() == 0) return ToQString(line->caption());
  // Shift from list column to text column: list column 1 is text column 0.
  const int column = index.column() - 1;
  const std::string_view text = line->columnOrEmpty(column);
  // The list shows a stored click kind or mark in the interface's language;
  // an edit starts from the stored text.
  const bool named = column == model::lvButton || column == model::lvTitle;
  return role == Qt::DisplayRole && named ? ShownName(text) : ToQString(text);
}

QVariant ScriptModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only the horizontal captions, one per list column, are shown; everything else is empty.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kListColumns) return {};
  return ShownName(model::kListCaptions[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags ScriptModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the space around the rows; accepting drops there lets the view
  // take a drop below the last line.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
         Qt::ItemNeverHasChildren;
}

QStringList ScriptModel::mimeTypes() const { return {QString::fromLatin1(kLineDragMime)}; }

QMimeData* ScriptModel::mimeData(const QModelIndexList&) const {
  // The drag only says "lines of this list"; the drop reads the selection.
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kLineDragMime), QByteArray());
  return mime;
}

// Lines only move within the list; copying by drag is not offered.
Qt::DropActions ScriptModel::supportedDropActions() const { return Qt::MoveAction; }

const model::ScriptLine* ScriptModel::lineAt(int row) const noexcept {
  if (row < 0 || row >= lineCount()) return nullptr;
  return &lines_[static_cast<std::size_t>(row)];
}

void ScriptModel::appendLine(model::ScriptLine line) {
  emit aboutToChange();
  beginInsertRows({}, lineCount(), lineCount());
  lines_.push_back(std::move(line));
  endInsertRows();
  emit edited();
}

void ScriptModel::appendLines(std::vector<model::ScriptLine> lines) {
  emit aboutToChange();
  // aboutToChange goes out even for an empty batch, so an open in-place edit still lands, but an
  // empty batch is no edit.
  if (lines.empty()) return;
  // Filling an empty list is a reset rather than an insert, yet unlike loadLines it still emits
  // edited.
  if (lines_.empty()) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
  } else {
    beginInsertRows({}, lineCount(), lineCount() + static_cast<int>(lines.size()) - 1);
    lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    endInsertRows();
  }
  emit edited();
}

void ScriptModel::loadLines(std::vector<model::ScriptLine> lines, bool replace) {
  emit aboutToChange();
  // Replacing, or loading into an empty list, is a reset without edited, so the tab is not marked
  // modified.
  if (replace || lines_.empty()) {
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
    return;
  }
  // Appending after existing lines emits aboutToChange a second time and then edited, so the tab
  // is marked.
  appendLines(std::move(lines));
}

void ScriptModel::insertLines(int row, const std::vector<model::ScriptLine>& lines) {
  emit aboutToChange();
  if (lines.empty()) return;
  // An out-of-range row is clamped: row 12 in a 5-line list inserts at 5, i.e. appends; a negative
  // row inserts at the top.
  row = std::clamp(row, 0, lineCount());
  beginInsertRows({}, row, row + static_cast<int>(lines.size()) - 1);
  lines_.insert(lines_.begin() + row, lines.begin(), lines.end());
  endInsertRows();
  emit edited();
}

void ScriptModel::removeLines(const std::vector<int>& rows) {
  emit aboutToChange();
  // Contiguous blocks from the bottom up, so earlier rows keep their index.
  bool removed = false;
  std::size_t end = rows.size();
  while (end > 0) {
    std::size_t begin = end - 1;
    while (begin > 0 && rows[begin - 1] == rows[begin] - 1) --begin;
    const int first = rows[begin];
    const int last = rows[end - 1];
    // A block reaching outside the list is skipped whole; the other blocks are still removed.
    if (first >= 0 && last < lineCount()) {
      beginRemoveRows({}, first, last);
      lines_.erase(lines_.begin() + first, lines_.begin() + last + 1);
      endRemoveRows();
      removed = true;
    }
    end = begin;
  }
  if (removed) emit edited();
}

void ScriptModel::clearLines() {
  emit aboutToChange();
  // The reset runs even on an empty list so views refresh, but edited goes out only when lines
  // were really dropped.
  const bool had = !lines_.empty();
  beginResetModel();
  lines_.clear();
  endResetModel();
  if (had) emit edited();
}

void ScriptModel::swapLines(int a, int b) {
  emit aboutToChange();
  if (!lineAt(a) || !lineAt(b) || a == b) return;
  std::swap(lines_[static_cast<std::size_t>(a)], lines_[static_cast<std::size_t>(b)]);
  // The reported range covers every row between the two, all columns: swapping 2 and 7 repaints
  // rows 2 to 7.
  emit dataChanged(index(std::min(a, b), 0), index(std::max(a, b), kListColumns - 1));
  emit edited();
}

void ScriptModel::replaceLine(int row, model::ScriptLine line) {
  emit aboutToChange();
  if (!lineAt(row)) return;
  auto& current = lines_[static_cast<std::size_t>(row)];
  // Writing an equal line is no edit: no repaint and no modified mark.
  if (current == line) return;
  current = std::move(line);
  emit dataChanged(index(row, 0), index(row, kListColumns - 1));
  emit edited();
}

void ScriptModel::setCell(int row, int textColumn, const QString& text) {
  emit aboutToChange();
  // textColumn counts text columns, 0 to kColumnCount − 1, not list columns.
  if (!lineAt(row) || textColumn < 0 || textColumn >= model::kColumnCount) return;
  const std::string value = text.toStdString();
  model::ScriptLine& line = lines_[static_cast<std::size_t>(row)];
  // A column the line does not have yet is always written, so even empty text there counts as an
  // edit.
  if (textColumn < line.columnCount() && line.column(textColumn) == value) return;
  line.setColumn(textColumn, value);
  // The list shows text column textColumn at list column textColumn + 1.
  emit dataChanged(index(row, textColumn + 1), index(row, textColumn + 1));
  emit edited();
}

std::vector<int> ScriptModel::moveLinesBefore(const std::vector<int>& rows, int target) {
  emit aboutToChange();
  if (rows.empty()) return {};
  // binary_search needs `rows` sorted ascending; a drop onto one of the moved lines moves nothing.
  if (std::binary_search(rows.begin(), rows.end(), target)) return {};
  // One block already standing right before the target: the order stays.
  const int n = static_cast<int>(rows.size());
  // Example: rows {3,4} with target 5 already stand before it, so they come back unchanged with no
  // reset and no edited; target -1 counts as the line count.
  if (rows.back() - rows.front() == n - 1 && rows.back() + 1 == (target < 0 ? lineCount() : target)) return rows;
  // Lines can be rearranged arbitrarily, so views get one reset instead of per-row move notices.
  beginResetModel();
  std::vector<model::ScriptLine> moved;
  moved.reserve(rows.size());
  std::vector<model::ScriptLine> rest;
  rest.reserve(lines_.size());
  int targetInRest = -1;
  std::size_t next = 0;
  // Split the lines into the moved ones, in order, and the rest, noting where the target lands
  // among the rest.
  for (int row = 0; row < lineCount(); ++row) {
    if (next < rows.size() && rows[next] == row) {
      moved.push_back(std::move(lines_[static_cast<std::size_t>(row)]));
      ++next;
      continue;
    }
    if (row == target) targetInRest = static_cast<int>(rest.size());
    rest.push_back(std::move(lines_[static_cast<std::size_t>(row)]));
  }
  // Example: 6 lines, rows {1,3}, target 5. The rest is 0,2,4,5 with the target at index 3, giving
  // 0,2,4,1,3,5 and the result {3,4}. Target -1 or past the end appends.
  const int at = targetInRest < 0 ? static_cast<int>(rest.size()) : targetInRest;
  const int count = static_cast<int>(moved.size());
  rest.insert(rest.begin() + at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
  lines_ = std::move(rest);
  endResetModel();
  emit edited();
  std::vector<int> result(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result[static_cast<std::size_t>(i)] = at + i;
  return result;
}

}  // namespace quenvale::ui
