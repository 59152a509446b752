/*
 * Shows a message action's text in a modal information box on the UI thread, while the calling
 * worker waits through the bridge.
 */
#include "ui/GuiMessageService.h"

#include "ui/Common.h"
#include "ui/Prompts.h"
#include "ui/QtUiBridge.h"
#include "ui/Texts.h"

namespace quenvale::ui {

GuiMessageService::GuiMessageService(QtUiBridge& bridge, Prompts& prompts, QWidget* parent)
    : bridge_(bridge), prompts_(prompts), parent_(parent) {}

void GuiMessageService::showMessage(std::string_view text) {
  const QString message = ToQString(text);
  // Capturing `message` by reference holds because invoke waits until the box has closed or been
  // dropped.
  bridge_.invoke([&] { prompts_.inform(parent_.data(), texts::kProgramTitle, message); }, QtUiBridge::callerStop());
}

}  // namespace quenvale::ui
