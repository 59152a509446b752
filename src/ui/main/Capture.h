#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace quenvale::ui {

inline constexpr std::string_view kClassNamePanelEmpty = "ClassName:";
inline constexpr std::string_view kClassNamePanelPrefix = "ClassName: ";
inline constexpr std::size_t kCapturedTitleLimit = 255;

// What the capture keeps from one tick to the next.
struct CaptureState {
  // Same-class descendants of the last captured top-level window, as 8-digit
  // upper-case hexadecimal handles, in enumeration order.
  std::vector<std::string> childHandleList;
  // "Edit|2": class and 1-based rank of the last captured control.
  std::string capturedClass;
  // Class name of the last window under the pointer.
  std::string className;
};

// The texts one capture changes; a field left empty keeps its text.
struct CaptureResult {
  std::optional<std::string> coords;       // edtCoords
  std::optional<std::string> windowTitle;  // edtTitleWindow
  std::optional<std::string> handlePanel;  // status panel 1
  std::optional<std::string> classPanel;   // status panel 2
};

// "0012ABCD"; wider only for a handle that needs more than 8 digits.
std::string HandleText(platform::WindowId id);

// One capture at the pointer. In screen mode the point is the screen
// position and the window is the capture-mode marker. Otherwise the point is
// relative to the client origin of the window under the pointer, where a
// window-mode click measures from, so that a Click line made from it clicks
// the same pixel.
CaptureResult CapturePoint(platform::Desktop& desktop, CaptureState& state, bool screenMode);

}  // namespace quenvale::ui
