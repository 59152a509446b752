#pragma once

#include <QPointer>
#include <QScrollArea>
#include <string_view>
#include <vector>

#include "model/ScriptLine.h"

class QDialog;

class QVBoxLayout;

namespace quenvale::ui {

// The action panel (`CategoryPanelGroup1`): the "Click và Send" section, then
// a folding section of buttons for each section of PanelActions. A button
// opens its row's dialog, or asks for its line at once when the row has none.
class ActionPanel final : public QScrollArea {
  Q_OBJECT
 public:
  explicit ActionPanel(QWidget* parent = nullptr);

  // Puts `panel` into the "Click và Send" section in place of what was there.
  void installClickSendPanel(QWidget* panel);
  // The dialog that adds and edits lines of `keyword`.
  void setDialog(std::string_view keyword, QDialog* dialog);
  // Opens, modally, the dialog of lines of `keyword`; the window steps aside
  // meanwhile when its row says so. False when there is none.
  bool openDialog(std::string_view keyword);

 signals:
  // A button with a dialog is about to open it (in add mode).
  void dialogOpening();
  // A button without a dialog: its line, to append to the active script.
  void lineChosen(const quenvale::model::Columns& columns);

 private:
  void buttonClicked(int row);

  std::vector<QPointer<QDialog>> dialogs_;
  QVBoxLayout* clickSendLayout_ = nullptr;
  QPointer<QWidget> clickSendPanel_;
};

}  // namespace quenvale::ui
