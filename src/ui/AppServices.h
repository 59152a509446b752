#pragma once

#include <string>

#include "platform/AutomationLibrary.h"
#include "platform/Desktop.h"
#include "platform/GlobalInput.h"
#include "platform/Services.h"

namespace quenvale::ui {

class Prompts;

// What the windows of the program act through. main() fills it with the X11
// backend; the UI tests with the fake desktop and scripted prompts.
struct AppServices {
  platform::AutomationLibrary& library;
  platform::Desktop& desktop;
  platform::HotKeys& hotKeys;
  platform::MouseHook& mouseHook;
  platform::Clock& clock;
  platform::FileSystem& files;
  platform::Shell& shell;
  Prompts& prompts;
  // The folder of config.ini and HideAndShow.ini (config::ConfigFolder);
  // made by the first write.
  std::string configDir;
};

}  // namespace quenvale::ui
