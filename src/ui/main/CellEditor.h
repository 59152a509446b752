#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <vector>

class QLineEdit;
class QWidget;

namespace quenvale::ui {

class ScriptView;

// The in-place editor of one cell of a script list (`Edit1`, a child of the
// window so that it can sit over any list). It writes into the line it was
// opened on when Enter is released in it, and ends itself the same way when
// the cells move from under it: its list is pressed, scrolled, resized or
// hidden (another tab, the window hidden), a column is resized, the lines
// are about to change, the window is minimised, or the focus goes elsewhere
// in the window. A line deleted meanwhile takes nothing.
class CellEditor final : public QObject {
  Q_OBJECT
 public:
  explicit CellEditor(QWidget* window);

  QLineEdit* edit() const noexcept { return edit_; }
  bool editing() const;

  // Opens on `column` of line `row` of `view` (list columns: 0 is the caption).
  void start(ScriptView* view, int row, int column);
  // CommitCellEdit: into its line, whichever tab shows now.
  void commit();
  // Commits when open: for the commands that read the lines as they stand.
  void finish();

 signals:
  // The editor closed while it had the keyboard focus.
  void closedWithFocus();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void detach();

  QWidget* window_;
  QLineEdit* edit_;
  // The cell under the editor; it follows its line when lines move.
  QPersistentModelIndex cell_;
  QPointer<ScriptView> view_;
  std::vector<QMetaObject::Connection> watching_;
  bool sawEnter_ = false;
};

}  // namespace quenvale::ui
