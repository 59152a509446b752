#include "ui/main/Capture.h"

#include <algorithm>
#include <cstdio>

#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "model/Utf8.h"

namespace quenvale::ui {

std::string HandleText(platform::WindowId id) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%08llX", static_cast<unsigned long long>(id));
  return buffer;
}

CaptureResult CapturePoint(platform::Desktop& desktop, CaptureState& state, bool screenMode) {
  CaptureResult result;
  const platform::Point pointer = desktop.cursorPos();
  if (screenMode) {
    result.coords = model::PointText(pointer.x, pointer.y);
    result.windowTitle = std::string(model::kCaptureModeMarker);
    return result;
  }

  const platform::WindowId under = desktop.windowAt(pointer);
  const std::optional<std::string> className =
      under == platform::kNoWindow ? std::nullopt : desktop.className(under);
  if (!className) {
    result.classPanel = std::string(kClassNamePanelEmpty);
    return result;
  }
  const platform::WindowId top = desktop.topLevelOf(under);
  // A window-mode click measures from the client origin of its control (of
  // the window itself when it has no control): for a top-level window that
  // takes off only the left and top frame, for a child its border.
  const platform::Rect origin =
      desktop.clientRect(under).value_or(desktop.outerRect(under).value_or(platform::Rect{}));

  state.childHandleList.clear();
  state.className = *className;
  for (const platform::WindowId child : desktop.descendants(top)) {
    if (desktop.className(child) == state.className) state.childHandleList.push_back(HandleText(child));
  }

  const std::string title = desktop.title(top);
  result.windowTitle = std::string(utf8::Truncate(title, kCapturedTitleLimit));
  const int x = pointer.x - origin.left;
  const int y = pointer.y - origin.top;
  result.handlePanel = "pHandle: " + HandleText(top) + " - cHandle: " + HandleText(under);

  const std::string underHandle = HandleText(under);
  const auto found = std::find(state.childHandleList.begin(), state.childHandleList.end(), underHandle);
  if (under == top || state.childHandleList.empty()) {
    // The top-level window itself, also when one of its children shares its
    // class: a stale control would send the click elsewhere.
    state.capturedClass.clear();
    result.classPanel = std::string(kClassNamePanelEmpty);
  } else if (found != state.childHandleList.end()) {
    state.capturedClass =
        model::ControlText(state.className, static_cast<std::size_t>(found - state.childHandleList.begin()) + 1);
    result.classPanel = std::string(kClassNamePanelPrefix) + state.capturedClass;
  }
  result.coords = model::PointText(x, y);
  return result;
}

}  // namespace quenvale::ui
