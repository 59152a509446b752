/*
 * Shows one script's lines as a table view that owns its ScriptModel, selecting whole rows only
 * and opening no editor by itself. The title and note columns share whatever viewport width the
 * other columns leave, never below their listed widths, and are refitted on resize. Drag and drop
 * only reorders lines within this same list: the drag carries an empty marker, and the drop moves
 * the selected rows before the row under the pointer through the model, then reselects them at
 * their new rows. It also reports presses and double clicks and leaves Ctrl+C to the window.
 */
#include "ui/main/ScriptView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>

#include "model/Catalogue.h"
#include "ui/Common.h"
#include "ui/main/ScriptModel.h"

namespace quenvale::ui {

namespace {
// List columns "Cửa sổ" and "Ghi chú".
constexpr int kAutoColumns[] = {1 + model::lvTitle, 1 + model::lvNote};
}  // namespace

// The model is the view's child and goes with it.
ScriptView::ScriptView(QWidget* parent) : QTableView(parent), model_(new ScriptModel(this)) {
  setModel(model_);
  setFont(TahomaFont(12));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // No built-in trigger opens a cell editor; editing is started from outside.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setAlternatingRowColors(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  // Tab moves focus out of the list instead of from cell to cell.
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  // Fixed row heights keep a list of 100,000 lines as fast as a short one.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Each row is the font's height plus 4 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c = 0; c < ScriptModel::kListColumns; ++c) setColumnWidth(c, Scaled(model::kListWidths[static_cast<std::size_t>(c)]));
  // Resizing any other column refits the two shared columns; resizing one of those two does not,
  // so the user's width holds until the next refit.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
    if (column != kAutoColumns[0] && column != kAutoColumns[1]) fitColumns();
  });
}

bool ScriptView::viewportEvent(QEvent* event) {
  // Every viewport resize hands the new width to the shared columns.
  if (event->type() == QEvent::Resize) fitColumns();
  return QTableView::viewportEvent(event);
}

void ScriptView::fitColumns() {
  // Guards against re-entry while the widths set below fire header signals.
  if (fitting_) return;
  fitting_ = true;
  int fixed = 0;
  for (int c = 0; c < ScriptModel::kListColumns; ++c) {
    if (c != kAutoColumns[0] && c != kAutoColumns[1]) fixed += columnWidth(c);
  }
  // Example: a 900-pixel viewport with 500 pixels of other columns gives each shared column 200,
  // or its listed minimum when that is wider.
  const int share = (viewport()->width() - fixed) / 2;
  for (int c : kAutoColumns) setColumnWidth(c, std::max(share, Scaled(model::kListWidths[static_cast<std::size_t>(c)])));
  fitting_ = false;
}

std::vector<int> ScriptView::selectedRowList() const {
  std::vector<int> rows;
  // Selection ranges can overlap and come in any order; sorting and dropping duplicates gives the
  // ascending, duplicate-free rows the model's move and remove need.
  const QItemSelection selection = selectionModel()->selection();
  for (const QItemSelectionRange& range : selection) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int ScriptView::firstSelectedRow() const {
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    // The smallest top of any range, or -1 with nothing selected.
    if (first < 0 || range.top() < first) first = range.top();
  }
  return first;
}

void ScriptView::selectRow(int row, bool select) {
  const QModelIndex index = model_->index(row, 0);
  // A row outside the list is ignored.
  if (!index.isValid()) return;
  selectionModel()->select(index, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                      QItemSelectionModel::Rows);
}

void ScriptView::selectRows(const std::vector<int>& rows) {
  QItemSelection selection;
  for (int row : rows) {
    selection.select(model_->index(row, 0), model_->index(row, ScriptModel::kListColumns - 1));
  }
  // Replaces the whole selection with exactly these rows.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ScriptView::moveSelectedBefore(int target) {
  const std::vector<int> moved = model_->moveLinesBefore(selectedRowList(), target);
  if (moved.empty()) return;
  // NoUpdate moves the current cell to the first moved line without touching the selection, which
  // selectRows then sets.
  selectionModel()->setCurrentIndex(model_->index(moved.front(), 0), QItemSelectionModel::NoUpdate);
  selectRows(moved);
}

bool ScriptView::event(QEvent* event) {
  // The list would take Ctrl+C for a text copy of its cells; the window's
  // copy command owns that key.
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    event->ignore();
    return false;
  }
  return QTableView::event(event);
}

void ScriptView::mousePressEvent(QMouseEvent* event) {
  // Emitted before the base class handles the press, so before the selection or current cell
  // changes.
  emit listPressed();
  QTableView::mousePressEvent(event);
}

void ScriptView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  // Emitted after the base class has handled the double click.
  emit listDoubleClicked(event->position().toPoint());
}

void ScriptView::startDrag(Qt::DropActions) {
  // The drop moves the lines itself; the drag never removes anything.
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kLineDragMime), QByteArray());
  drag->setMimeData(mime);
  // Move is both the only allowed and the default action.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool ScriptView::acceptsDrag(const QDropEvent* event) const {
  // Only a drag started from this same list with the line marker is taken; drags from other tabs
  // or programs are refused.
  return event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kLineDragMime));
}

void ScriptView::dragEnterEvent(QDragEnterEvent* event) {
  if (acceptsDrag(event)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ScriptView::dragMoveEvent(QDragMoveEvent* event) {
  if (acceptsDrag(event)) {
    // The base class draws the drop indicator and scrolls; accepting afterwards overrides any
    // refusal it made.
    QTableView::dragMoveEvent(event);
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void ScriptView::dropEvent(QDropEvent* event) {
  if (!acceptsDrag(event)) {
    event->ignore();
    return;
  }
  const QModelIndex at = indexAt(event->position().toPoint());
  // A drop below the last row moves the lines to the end; a drop onto a selected line moves
  // nothing.
  moveSelectedBefore(at.isValid() ? at.row() : -1);
  // Handled here: the base class must not move anything again.
  event->setDropAction(Qt::IgnoreAction);
  event->accept();
  // The base dropEvent is not run, so its clean-up of auto-scroll, drag state and repaint is done
  // here.
  stopAutoScroll();
  setState(NoState);
  viewport()->update();
}

}  // namespace quenvale::ui
