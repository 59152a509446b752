#include "ui/main/CellEditor.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "ui/Common.h"
#include "ui/main/ScriptModel.h"
#include "ui/main/ScriptView.h"

namespace quenvale::ui {

CellEditor::CellEditor(QWidget* window) : QObject(window), window_(window), edit_(new QLineEdit(window)) {
  edit_->setObjectName(QStringLiteral("Edit1"));
  edit_->setFont(TahomaFont(13, false));
  edit_->hide();
  edit_->installEventFilter(this);
  // Minimised, the window hides nothing of its own accord.
  window_->installEventFilter(this);
}

// isHidden, not isVisible: the window being hidden hides its children too.
bool CellEditor::editing() const { return !edit_->isHidden(); }

void CellEditor::start(ScriptView* view, int row, int column) {
  finish();
  ScriptModel* model = view->scriptModel();
  const QModelIndex index = model->index(row, column);
  view->scrollTo(index);
  cell_ = index;
  view_ = view;
  // Whatever moves the cells from under the editor ends it.
  const auto end = [this] { finish(); };
  watching_ = {
      connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, end),
      connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, end),
      connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, end),
      connect(view, &ScriptView::listPressed, this, end),
      connect(model, &ScriptModel::aboutToChange, this, end),
      connect(view, &QObject::destroyed, this, [this] {
        // Gone with its tab: nothing to write into.
        view_ = nullptr;
        cell_ = QPersistentModelIndex();
        edit_->hide();
        detach();
      }),
  };
  view->installEventFilter(this);

  const QRect rect = view->visualRect(index);
  const QPoint topLeft = view->viewport()->mapTo(window_, rect.topLeft());
  edit_->setGeometry(topLeft.x(), topLeft.y(), view->columnWidth(column), std::max(21, rect.height()));
  edit_->setText(model->data(index, Qt::DisplayRole).toString());
  // Named as the column it edits.
  edit_->setAccessibleName(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
  sawEnter_ = false;
  edit_->show();
  edit_->raise();
  edit_->setFocus();
  edit_->selectAll();
}

void CellEditor::detach() {
  for (const QMetaObject::Connection& c : watching_) disconnect(c);
  watching_.clear();
  if (view_) view_->removeEventFilter(this);
  view_ = nullptr;
}

void CellEditor::commit() {
  // Into the line the editor was opened on, whichever tab shows now; a line
  // deleted meanwhile takes nothing.
  const QPersistentModelIndex cell = cell_;
  cell_ = QPersistentModelIndex();
  detach();
  const bool hadFocus = edit_->hasFocus();
  edit_->hide();
  if (cell.isValid()) {
    if (auto* model = qobject_cast<ScriptModel*>(const_cast<QAbstractItemModel*>(cell.model()))) {
      model->setCell(cell.row(), cell.column() - 1, edit_->text());
    }
  }
  if (hadFocus) emit closedWithFocus();
}

void CellEditor::finish() {
  if (editing()) {
    commit();
  } else {
    cell_ = QPersistentModelIndex();
    detach();
  }
}

bool CellEditor::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == edit_) {
    if (type == QEvent::FocusOut) {
      // Focus gone elsewhere in the window: the edit is done. A pop-up (the
      // editor's own menu) or another window taking the focus is not that.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
        QTimer::singleShot(0, this, [this] {
          if (editing() && !edit_->hasFocus() && window_->isActiveWindow()) finish();
        });
      }
    } else if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // Commit on the release of an Enter pressed in the editor, not on the
        // release of the Enter that opened it.
        if (type == QEvent::KeyPress) {
          sawEnter_ = true;
        } else if (sawEnter_ && !key->isAutoRepeat()) {
          sawEnter_ = false;
          commit();
        }
        return true;
      }
    }
  } else if (watched == view_ && (type == QEvent::Resize || type == QEvent::Hide)) {
    finish();
  } else if (watched == window_ && type == QEvent::WindowStateChange && window_->isMinimized()) {
    finish();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quenvale::ui
