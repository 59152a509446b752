#include "ui/main/Capture.h"

#include <algorithm>
#include <cstdio>

#include "model/Catalogue.h"
#include "model/Utf8.h"

namespace quenvale::ui {

std::string HandleText(platform::WindowId id) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%08llX", static_cast<unsigned long long>(id));
  return buffer;
}

namespace {

std::string PointText(int x, int y) { return std::to_string(x) + std::string(model::kPointSeparator) + std::to_string(y); }

}  // namespace

CaptureResult CapturePoint(platform::Desktop& desktop, CaptureState& state, bool screenMode) {
  CaptureResult result;
  const platform::Point pointer = desktop.cursorPos();
  if (screenMode) {
    result.coords = PointText(pointer.x, pointer.y);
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
  const platform::Rect rect = desktop.outerRect(under).value_or(platform::Rect{});

  state.childHandleList.clear();
  state.className = *className;
  for (const platform::WindowId child : desktop.descendants(top)) {
    if (desktop.className(child) == state.className) state.childHandleList.push_back(HandleText(child));
  }

  const std::string title = desktop.title(top);
  result.windowTitle = std::string(utf8::Truncate(title, kCapturedTitleLimit));
  int x = pointer.x - rect.left;
  int y = pointer.y - rect.top;
  result.handlePanel = "pHandle: " + HandleText(top) + " - cHandle: " + HandleText(under);

  const std::string underHandle = HandleText(under);
  const auto found = std::find(state.childHandleList.begin(), state.childHandleList.end(), underHandle);
  if (under == top || state.childHandleList.empty()) {
    // The top-level window itself: a click with no control lands relative to
    // its client area, so only the left and top frame are taken off.
    state.capturedClass.clear();
    result.classPanel = std::string(kClassNamePanelEmpty);
    const std::optional<platform::Rect> outer = desktop.outerRect(top);
    const std::optional<platform::Rect> client = desktop.clientRect(top);
    if (outer && client) {
      x -= client->left - outer->left;
      y -= client->top - outer->top;
    }
  } else if (found != state.childHandleList.end()) {
    state.capturedClass = state.className + "|" + std::to_string(found - state.childHandleList.begin() + 1);
    result.classPanel = std::string(kClassNamePanelPrefix) + state.capturedClass;
  }
  result.coords = PointText(x, y);
  return result;
}

}  // namespace quenvale::ui
