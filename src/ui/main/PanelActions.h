#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "ui/Tr.h"

class QDialog;
class QWidget;

namespace quenvale::platform {
class MessageService;
}

namespace quenvale::ui {

class ActiveScript;
struct AppServices;

// What a dialog of the action panel is made with: the script it adds to and
// edits (the main window's active one), the services, the message box of
// SHOW MESSAGE lines, its parent.
struct DialogContext {
  ActiveScript& script;
  AppServices& services;
  platform::MessageService& messages;
  QWidget* parent;
};
using MakeDialog = QDialog* (*)(const DialogContext& context);

enum class PanelSection { Window, File, Clipboard, Other };

// One button of the action panel: the line it adds and the dialog that adds
// and edits lines of its keyword. A kind of line is a keyword, a branch of
// the executor, a dialog unit and one row here.
struct PanelAction {
  PanelSection section;
  const char* button;        // object name
  const Tr* caption;    // in MainTexts
  std::string_view keyword;  // lvKeyBoard of its lines
  // nullptr: the button appends its line at once (keyword, the clipboard wait).
  MakeDialog dialog;
  // The main window steps aside while the dialog is open, so that the
  // windows behind it can be picked from.
  bool stepsAside = false;
};

// In the panel's order, section by section.
const std::vector<PanelAction>& PanelActions();
// The row whose dialog edits lines of `keyword`; nullptr when none does.
const PanelAction* ActionForKeyword(std::string_view keyword);

}  // namespace quenvale::ui
