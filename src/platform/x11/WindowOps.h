#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "platform/x11/XConnection.h"

namespace quenvale::platform {
class StopSignal;
}

namespace quenvale::platform::x11 {

// Class names given to windows that carry no WM_CLASS of their own.
inline constexpr std::string_view kChildClass = "X11Child";          // an input-output child window
inline constexpr std::string_view kInputOnlyClass = "X11InputOnly";  // an input-only child window
inline constexpr std::string_view kTopLevelClass = "X11Window";      // a top-level window (or the root)

struct TopLevel {
  Window id = 0;
  bool visible = false;
};

// Top-level client windows, topmost first: those the window manager shows,
// then hidden (withdrawn) ones. Without a window manager, the children of
// the root (or the clients inside them).
std::vector<TopLevel> TopLevels(Connection& c);

std::string WindowTitle(Connection& c, Window w);
bool SetWindowTitle(Connection& c, Window w, std::string_view title);

// The first top-level window in Z order whose title equals `title`, or starts
// with it when `prefix`. An empty prefix names the active window.
Window FindTopLevel(Connection& c, std::string_view title, bool prefix);

Window DeepestAt(Connection& c, Point p);
Window TopLevelOf(Connection& c, Window w);
std::optional<std::string> ClassName(Connection& c, Window w);
std::vector<Window> Descendants(Connection& c, Window w);
std::optional<Rect> ClientRect(Connection& c, Window w);
std::optional<Rect> OuterRect(Connection& c, Window w);
bool IsDescendantOrSelf(Connection& c, Window w, Window ancestor);

// "Edit2": the second descendant of class Edit; "" is the window itself; 0 when absent.
Window FindControl(Connection& c, Window top, std::string_view control);

Window ActiveWindow(Connection& c);
// Brings the window to the front with the focus; waits (up to a second, or
// until `stop`) for it to get there.
bool Activate(Connection& c, Window w, StopSignal* stop);
// A polite close request.
bool Close(Connection& c, Window w);
// Moves and resizes so that the outer rectangle (frame included) is `outer`;
// a negative width or height keeps that size.
bool MoveResize(Connection& c, Window w, int x, int y, int width, int height);
bool Hide(Connection& c, Window w);
bool Show(Connection& c, Window w, bool activate);
bool Minimise(Connection& c, Window w);
bool SetMaximised(Connection& c, Window w, bool maximised);

Colour ReadScreenPixel(Connection& c, Point p);
// One XGetImage of the part of `screen` that lies on the root window; the
// rest stays black. nullopt for an empty rectangle or a failed read.
std::optional<Image> GrabScreen(Connection& c, Rect screen);
Point PointerPosition(Connection& c);

}  // namespace quenvale::platform::x11
