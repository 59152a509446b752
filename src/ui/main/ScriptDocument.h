#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

#include "model/ScriptLine.h"
#include "ui/ActiveScript.h"

namespace quenvale::ui {

class Prompts;
class ScriptModel;
class ScriptView;

enum class SaveResult { Saved, NothingToSave, Cancelled, Failed };

// One script tab: its list (view and model), its name, its file and its
// modified state, and everything done to its lines. It says when its name or
// modified state change; the tab strip shows them. Every change of its lines,
// whoever makes it, marks it modified.
class ScriptDocument final : public QObject, public ActiveScript {
  Q_OBJECT
 public:
  // The list has no parent until a tab strip takes it; the document deletes
  // it unless something else did first.
  explicit ScriptDocument(const QString& name, QObject* parent = nullptr);
  ~ScriptDocument() override;

  ScriptView* view() const noexcept;
  ScriptModel* model() const noexcept;
  // Never reused while the program runs.
  int id() const noexcept { return id_; }

  // The tab's caption without its modified mark.
  const QString& name() const noexcept { return name_; }
  void setName(const QString& name);
  // The file the script was opened from; empty for a new script.
  const QString& fileName() const noexcept { return fileName_; }
  void setFileName(const QString& path) { fileName_ = path; }
  bool modified() const noexcept { return modified_; }
  void setModified(bool modified);

  const std::vector<model::ScriptLine>& lines() const;
  // Lines as a file brings them: no change of the script by the user.
  void setLines(std::vector<model::ScriptLine> lines);

  // --- ActiveScript
  int lineCount() const override;
  const model::ScriptLine* lineAt(int index) const override;
  void appendLine(const model::Columns& columns) override;
  void rewriteLine(int index, const model::Columns& columns) override;
  void markModified() override { setModified(true); }
  bool editMode() const override { return dialogEditMode_; }
  int editedIndex() const override { return editedLineIndex_; }

  // The edit command hands line `index` to a dialog; adding from the panel
  // hands none.
  void setDialogEdit(int index) noexcept;
  void clearDialogEdit() noexcept { dialogEditMode_ = false; }

  // --- Files. Failures throw Error with the reason; the lines stay as they were.
  // Reads `path`, then its lines take the place of those here (`replace`, or
  // when there are none: no change by the user) or follow them (a change).
  // The document's file is then `path`.
  void load(const QString& path, bool replace);
  // As load; a failure is told in a box instead.
  bool open(const QString& path, bool replace, Prompts& prompts, QWidget* parent);
  // Writes the lines to `path` and clears the modified mark. The document's
  // file stays what it was.
  void save(const QString& path);
  // Save: into the document's file, or one the user names (`askForName`, or
  // a script without a file; "ini" added to a name without an extension).
  // An empty script without a file has nothing to save; a failure is told in
  // a box.
  SaveResult save(bool askForName, Prompts& prompts, QWidget* parent);
  // Writes the lines as they stand, a line read short padded to ten columns,
  // to `path` in `folder` (made private when missing).
  void keepCopy(const std::string& folder, const std::string& path) const;

  // What the edit command does with a line: a cell of a Click or Send line
  // is edited in place, a Window line goes to its dialog.
  struct EditTarget {
    enum Kind { Nothing, Cell, Dialog } kind = Nothing;
    int row = -1;
    int column = -1;  // list column
  };
  // List column `column` of line `row`. When the column was not pointed at
  // (`pointed` false), a line whose given cell cannot be edited takes its
  // main cell (a Click line's X, a Send line's keys).
  EditTarget editTarget(int row, int column, bool pointed) const;
  // The pointer at `pos` of the list's viewport: the cell there; the pointer
  // elsewhere (a menu item, the Enter key): the first selected line.
  EditTarget editTargetAt(const QPoint& pos) const;
  // Enter: the current cell when its line is selected, else the first selected line.
  EditTarget currentEditTarget() const;

  // --- Editing commands, on the list's selection.
  void selectAll();
  // The block of as many lines as are selected, from the first selected one.
  std::vector<model::ScriptLine> copySelection() const;
  // After the first selected line, or at the end when none is.
  void paste(const std::vector<model::ScriptLine>& lines);
  // Marks the script even when nothing is selected.
  void deleteSelection();
  void moveUp();
  void moveDown();

 signals:
  // The name or the modified state changed.
  void changed();

 private:
  int id_;
  QPointer<ScriptView> view_;
  QString name_;
  QString fileName_;
  bool modified_ = false;
  bool dialogEditMode_ = false;
  int editedLineIndex_ = -1;
};

}  // namespace quenvale::ui
