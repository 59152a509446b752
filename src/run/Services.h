#pragma once

#include "platform/AutomationLibrary.h"
#include "platform/Desktop.h"
#include "platform/Services.h"

namespace quenvale::run {

// Everything a line can act on. The executor holds references only: tests
// hand it the fake desktop, the dry run the fake desktop with the real files.
struct Services {
  platform::AutomationLibrary& library;
  platform::Desktop& desktop;
  platform::Clock& clock;
  platform::FileSystem& files;
  platform::Shell& shell;
  platform::MessageService& messages;
};

}  // namespace quenvale::run
