#pragma once

#include <QString>
#include <QTableView>
#include <vector>

namespace quenvale::ui {

class ScriptModel;

// The line list of one script tab. It owns its model.
class ScriptView final : public QTableView {
  Q_OBJECT
 public:
  explicit ScriptView(QWidget* parent = nullptr);

  ScriptModel* scriptModel() const noexcept { return model_; }

  // Selected rows, ascending.
  std::vector<int> selectedRowList() const;
  int firstSelectedRow() const;
  void selectRow(int row, bool select);
  void selectRows(const std::vector<int>& rows);
  // Moves the selected lines to stand before `target` (-1: the end).
  void moveSelectedBefore(int target);

 signals:
  // Any mouse press on the list, before it is handled.
  void listPressed();
  // At `pos` in the viewport's coordinates.
  void listDoubleClicked(const QPoint& pos);

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool acceptsDrag(const QDropEvent* event) const;
  // "Cửa sổ" and "Ghi chú" share the width the other columns leave.
  void fitColumns();
  bool fitting_ = false;

  ScriptModel* model_;
};

}  // namespace quenvale::ui
