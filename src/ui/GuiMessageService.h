#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/Services.h"

namespace quenvale::ui {

class Prompts;
class QtUiBridge;

// The box of "SHOW MESSAGE": a plain modal box with the program's title,
// shown on the UI thread; the calling worker waits until it is closed. A run
// stopped before the box came up shows none.
class GuiMessageService final : public platform::MessageService {
 public:
  GuiMessageService(QtUiBridge& bridge, Prompts& prompts, QWidget* parent);
  void showMessage(std::string_view text) override;

 private:
  QtUiBridge& bridge_;
  Prompts& prompts_;
  QPointer<QWidget> parent_;
};

}  // namespace quenvale::ui
