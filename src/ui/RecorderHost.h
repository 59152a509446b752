#pragma once

#include "ui/ActiveScript.h"

namespace quenvale::ui {

// What the recorder needs of the main window.
class RecorderHost {
 public:
  virtual ~RecorderHost() = default;
  // The main window steps aside while the recorder is open, and comes back.
  virtual void stepAside(bool aside) = 0;
  // The script the user works on now, by an id that no other script takes.
  virtual int activeScriptId() const = 0;
  // That script while it is open, whichever tab shows; nullptr once closed.
  virtual ActiveScript* scriptById(int id) = 0;
};

}  // namespace quenvale::ui
