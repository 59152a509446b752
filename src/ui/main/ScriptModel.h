#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "model/ScriptLine.h"

namespace quenvale::ui {

// The lines of one script tab: column 0 shows the caption, columns 1 to 10
// the ten text columns. Every change to the lines emits `edited`, whoever
// makes it, so the tab's modified mark cannot be forgotten; only loading a
// file into an empty tab (or in place of its lines) leaves it unmarked.
class ScriptModel final : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kListColumns = 11;

  explicit ScriptModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override;

  const std::vector<model::ScriptLine>& lines() const noexcept { return lines_; }
  int lineCount() const noexcept { return static_cast<int>(lines_.size()); }
  // nullptr past the end.
  const model::ScriptLine* lineAt(int row) const noexcept;

  void appendLine(model::ScriptLine line);
  void appendLines(std::vector<model::ScriptLine> lines);
  // Lines read from a file. With `replace` they take the place of the lines
  // there; the tab then holds just the file, which is no edit. Loaded after
  // lines already there, they are.
  void loadLines(std::vector<model::ScriptLine> lines, bool replace);
  void insertLines(int row, const std::vector<model::ScriptLine>& lines);
  // `rows` sorted ascending, without duplicates.
  void removeLines(const std::vector<int>& rows);
  void clearLines();
  void swapLines(int a, int b);
  // Puts `line` in place of line `row`, in one update.
  void replaceLine(int row, model::ScriptLine line);
  // Text column 0..9 of a line; a line with fewer columns grows to hold it.
  // Writing the text a cell already holds is no edit.
  void setCell(int row, int textColumn, const QString& text);
  // Moves the lines `rows` (sorted ascending) so that they stand, in their
  // order, right before line `target`, or at the end when target is -1.
  // Returns the new rows of the moved lines; nothing moves (empty result)
  // when target is one of them.
  std::vector<int> moveLinesBefore(const std::vector<int>& rows, int target);

 signals:
  // Before any change of the lines, so that an edit in progress elsewhere
  // (the in-place editor) lands first.
  void aboutToChange();
  // The lines changed (not by a load into an empty tab).
  void edited();

 private:
  std::vector<model::ScriptLine> lines_;
};

inline constexpr const char* kLineDragMime = "application/x-quenvale-script-lines";

}  // namespace quenvale::ui
