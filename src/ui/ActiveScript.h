#pragma once

#include "model/ScriptLine.h"

namespace quenvale::ui {

// What an action dialog sees of a script: its lines, the edit-mode pair the
// edit command sets, and its modified mark. A script document implements it;
// the main window hands its active document on.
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
  virtual void markModified() = 0;
  // DialogEditMode and EditedLineIndex.
  virtual bool editMode() const = 0;
  virtual int editedIndex() const = 0;
};

}  // namespace quenvale::ui
