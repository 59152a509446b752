#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace quenvale::platform {

struct WindowInfo {
  WindowId id = kNoWindow;
  std::string title;
  bool visible = false;  // mapped, or minimised
};

// Window and screen services. Safe to call from any thread.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // The top-level window whose title equals `title` exactly (first in Z order).
  virtual WindowId findWindowByTitle(std::string_view title) = 0;
  // Top-level windows, topmost first.
  virtual std::vector<WindowInfo> topLevelWindows() = 0;
  // The deepest window at a screen point, child windows included.
  virtual WindowId windowAt(Point screen) = 0;
  // The top-level window that holds `window` (itself when it is one).
  virtual WindowId topLevelOf(WindowId window) = 0;
  // nullopt when the window is gone or has no readable class.
  virtual std::optional<std::string> className(WindowId window) = 0;
  // Every descendant, in enumeration order (depth first, parents before children).
  virtual std::vector<WindowId> descendants(WindowId window) = 0;
  // Frame included, screen coordinates.
  virtual std::optional<Rect> outerRect(WindowId window) = 0;
  // The client area, screen coordinates.
  virtual std::optional<Rect> clientRect(WindowId window) = 0;
  virtual std::string title(WindowId window) = 0;
  virtual bool setTitle(WindowId window, std::string_view title) = 0;
  // Why the desktop cannot hide and show other programs' windows (its name
  // and what it lacks), or empty when it can.
  virtual std::string hidingUnavailable() { return {}; }
  virtual bool hideWindow(WindowId window) = 0;
  virtual bool showWindow(WindowId window) = 0;
  // One pixel; with a window the point is relative to its outer top-left
  // corner. Off screen or unreadable: kInvalidColour.
  virtual Colour readPixel(Point point, WindowId relativeTo = kNoWindow) = 0;
  // The pixels of a screen rectangle, read at once (the colour picker's
  // magnifier). nullopt for an empty rectangle or when nothing can be read.
  virtual std::optional<Image> grabScreen(Rect screen) = 0;
  virtual Point cursorPos() = 0;
};

}  // namespace quenvale::platform
