#pragma once

#include <QString>

#include "model/ScriptLine.h"

namespace quenvale::ui {

// What an action dialog sees of the main window: the active script's lines,
// the edit-mode pair the edit command sets, and the tab's modified mark.
// The main window implements it; tests hand the dialogs a plain list.
class ActiveScript {
 public:
  virtual ~ActiveScript() = default;

  virtual int lineCount() const = 0;
  // nullptr past the end.
  virtual const model::ScriptLine* lineAt(int index) const = 0;
  // Caption: the line count after the append.
  virtual void appendLine(const model::Columns& columns) = 0;
  // In one update of the list; caption: the line's 1-based position.
  virtual void rewriteLine(int index, const model::Columns& columns) = 0;
  virtual QString activeCaption() const = 0;
  virtual void markModified() = 0;
  // DialogEditMode and EditedLineIndex.
  virtual bool editMode() const = 0;
  virtual int editedIndex() const = 0;
};

}  // namespace quenvale::ui
