/*
 * Wraps one open script: a ScriptView and its ScriptModel, the shown name, the file name and the
 * modified flag. changed is emitted whenever the name or modified flag actually changes. Line
 * access, file reading and writing, and the editing commands all go through model(). Selection
 * comes from the view, so commands such as copy, paste and move act on the rows the user selected.
 * editTarget decides whether a line is edited in its cell, through a dialog, or not at all.
 */
#include "ui/main/ScriptDocument.h"

#include <QFileInfo>
#include <algorithm>

#include "config/ConfigFolder.h"
#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "model/ScriptFile.h"
#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptView.h"

namespace quenvale::ui {

namespace {
// Shared counter: each new document takes the next number, starting at 1, and numbers are never
// reused.
int nextId = 1;
}  // namespace

ScriptDocument::ScriptDocument(const QString& name, QObject* parent)
    : QObject(parent), id_(nextId++), view_(new ScriptView), name_(name) {
  view_->setObjectName(QStringLiteral("LV"));
  // Every edit the model reports marks the document as modified; since setModified emits only on a
  // change, repeated edits emit changed once.
  connect(view_->scriptModel(), &ScriptModel::edited, this, [this] { setModified(true); });
}

// data() is null if the view is already gone, and deleting null does nothing.
ScriptDocument::~ScriptDocument() { delete view_.data(); }

ScriptView* ScriptDocument::view() const noexcept { return view_.data(); }

// Returns null once the view is gone. The line accessors below call through it without a check.
ScriptModel* ScriptDocument::model() const noexcept { return view_ ? view_->scriptModel() : nullptr; }

void ScriptDocument::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  emit changed();
}

void ScriptDocument::setModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  emit changed();
}

const std::vector<model::ScriptLine>& ScriptDocument::lines() const { return model()->lines(); }

// true makes the loaded lines replace the current ones; load passes its own flag instead.
void ScriptDocument::setLines(std::vector<model::ScriptLine> lines) { model()->loadLines(std::move(lines), true); }

int ScriptDocument::lineCount() const { return model()->lineCount(); }

const model::ScriptLine* ScriptDocument::lineAt(int index) const { return model()->lineAt(index); }

void ScriptDocument::appendLine(const model::Columns& columns) {
  ScriptModel* lines = model();
  // The caption uses the new line's 1-based number: with 4 lines, the appended one is numbered 5.
  lines->appendLine(model::ScriptLine(model::AppendedLineCaption(lines->lines().size() + 1), columns));
}

void ScriptDocument::rewriteLine(int index, const model::Columns& columns) {
  ScriptModel* lines = model();
  // An index with no line is ignored without error.
  if (!lines->lineAt(index)) return;
  // Numbered with its 1-based position, as if appended there.
  lines->replaceLine(index,
                     model::ScriptLine(model::AppendedLineCaption(static_cast<std::size_t>(index) + 1), columns));
}

// Stores the mode and index; nothing in this file clears them.
void ScriptDocument::setDialogEdit(int index) noexcept {
  dialogEditMode_ = true;
  editedLineIndex_ = index;
}

// ---------------------------------------------------------------- files

void ScriptDocument::load(const QString& path, bool replace) {
  // If reading throws, the model and fileName_ are left unchanged.
  std::vector<model::ScriptLine> read = model::LoadScriptFile(ToPath(path));
  model()->loadLines(std::move(read), replace);
  // The file name is set only after the lines are loaded, even when lines are appended rather than
  // replaced.
  fileName_ = path;
}

bool ScriptDocument::open(const QString& path, bool replace, Prompts& prompts, QWidget* parent) {
  try {
    load(path, replace);
    return true;
  } catch (const std::exception& e) {
    prompts.inform(parent, texts::kProgramTitle, QString::fromUtf8(e.what()));
    return false;
  }
}

void ScriptDocument::save(const QString& path) {
  model::WriteScriptFile(ToPath(path), lines());
  setModified(false);
}

SaveResult ScriptDocument::save(bool askForName, Prompts& prompts, QWidget* parent) {
  // An empty script with no file name is not saved, and no dialog is shown.
  if (lineCount() == 0 && fileName_.isEmpty()) return SaveResult::NothingToSave;
  QString path = askForName ? QString() : fileName_;
  if (path.isEmpty()) {
    const auto chosen = prompts.saveFile(parent, texts::kScriptFilter, texts::kScriptSuffix);
    // Both a dismissed dialog and an empty name count as Cancelled.
    if (!chosen || chosen->isEmpty()) return SaveResult::Cancelled;
    path = *chosen;
    // A name with no suffix gets the script suffix appended, so "run" becomes "run.<suffix>".
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + texts::kScriptSuffix;
  }
  try {
    // setModified(false) runs only after the write succeeds, so a failed save leaves the document
    // marked modified.
    save(path);
  } catch (const std::exception& e) {
    prompts.inform(parent, texts::kProgramTitle, QString::fromUtf8(e.what()));
    return SaveResult::Failed;
  }
  return SaveResult::Saved;
}

void ScriptDocument::keepCopy(const std::string& folder, const std::string& path) const {
  // A line read short is kept with empty columns rather than lost.
  std::vector<model::ScriptLine> kept = lines();
  for (model::ScriptLine& line : kept) {
    // Writes the last column with its value, or empty when it is missing; this changes only the
    // local copy, never the document's own lines.
    if (!line.complete()) line.setColumn(model::kColumnCount - 1, line.columnOrEmpty(model::kColumnCount - 1));
  }
  // Called before the write, with both the folder and the target path.
  config::MakePrivateFolders(folder, path);
  model::WriteScriptFile(path, kept);
}

// ---------------------------------------------------------------- editing

ScriptDocument::EditTarget ScriptDocument::editTarget(int row, int column, bool pointed) const {
  // A row with no line gives an empty target.
  const model::ScriptLine* line = lineAt(row);
  if (!line) return {};
  const std::string_view filter = model::LineText(*line).category();
  const bool click = filter == model::kCategoryClick;
  const bool send = filter == model::kCategorySend;
  const auto inPlace = [&](int c) {
    // List column c shows line column c-1, so column 0 and the filter column are never edited in
    // place, and neither is anything past the list.
    if (c <= 0 || c == 1 + model::lvFilter || c >= ScriptModel::kListColumns) return false;
    if (click) return c != 1 + model::lvKeyBoard;
    if (send) return c != 1 + model::lvX && c != 1 + model::lvY;
    return false;
  };
  // Without a pointed cell, the column moves to a default: X for click lines whose column is not
  // editable, the keyboard column for send and other lines. For example, a send line reached with
  // column -1 lands on the keyboard column and becomes a Cell target.
  if (!pointed) {
    if (click && !inPlace(column)) column = 1 + model::lvX;
    if (send && !inPlace(column)) column = 1 + model::lvKeyBoard;
    if (!click && !send) column = 1 + model::lvKeyBoard;
  }
  if (column == 0 || column == 1 + model::lvFilter) return {};
  // Click and send lines are edited only in their cell, and only in a column inPlace allows.
  if (click || send) return inPlace(column) ? EditTarget{EditTarget::Cell, row, column} : EditTarget{};
  // Window lines open a dialog for any other column; lines of any other category give no target.
  if (filter == model::kCategoryWindow) return {EditTarget::Dialog, row, column};
  return {};
}

ScriptDocument::EditTarget ScriptDocument::editTargetAt(const QPoint& pos) const {
  // A point inside the viewport is hit-tested as a pointed cell. A point outside it falls back to
  // the first selected row.
  if (view_->viewport()->rect().contains(pos)) {
    const QModelIndex hit = view_->indexAt(pos);
    return hit.isValid() ? editTarget(hit.row(), hit.column(), true) : EditTarget{};
  }
  const int row = view_->firstSelectedRow();
  return row >= 0 ? editTarget(row, -1, false) : EditTarget{};
}

ScriptDocument::EditTarget ScriptDocument::currentEditTarget() const {
  const QModelIndex current = view_->currentIndex();
  // The current cell counts only when its row is selected; otherwise the first selected row is
  // used, with a default column.
  if (current.isValid() && view_->selectionModel()->isRowSelected(current.row(), {})) {
    return editTarget(current.row(), current.column(), false);
  }
  const int row = view_->firstSelectedRow();
  return row >= 0 ? editTarget(row, -1, false) : EditTarget{};
}

void ScriptDocument::selectAll() { view_->selectAll(); }

std::vector<model::ScriptLine> ScriptDocument::copySelection() const {
  const std::vector<int> rows = view_->selectedRowList();
  if (rows.empty()) return {};
  const auto& all = lines();
  const auto first = all.begin() + rows.front();
  return {first, first + static_cast<std::ptrdiff_t>(rows.size())};
}

void ScriptDocument::paste(const std::vector<model::ScriptLine>& pasted) {
  const int first = view_->firstSelectedRow();
  // Pasted lines go after the first selected row, or at the end when nothing is selected.
  model()->insertLines(first < 0 ? lineCount() : first + 1, pasted);
}

void ScriptDocument::deleteSelection() {
  model()->removeLines(view_->selectedRowList());
  // Also with nothing deleted, as the command always did.
  markModified();
}

void ScriptDocument::moveUp() {
  const int i = view_->firstSelectedRow();
  // Stops when nothing is selected (-1) or the first selected row is already at the top.
  if (i <= 0) return;
  model()->swapLines(i, i - 1);
  view_->selectRow(i, false);
  view_->selectRow(i - 1, true);
}

void ScriptDocument::moveDown() {
  const int i = view_->firstSelectedRow();
  // Stops when nothing is selected or the row is already the last one; the selection follows the
  // moved line.
  if (i < 0 || i >= lineCount() - 1) return;
  model()->swapLines(i, i + 1);
  view_->selectRow(i, false);
  view_->selectRow(i + 1, true);
}

}  // namespace quenvale::ui
