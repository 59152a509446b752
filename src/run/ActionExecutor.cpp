#include "run/ActionExecutor.h"

#include <algorithm>

#include "model/Catalogue.h"
#include "model/Integer.h"
#include "model/ScriptFile.h"

namespace quenvale::run {

namespace m = model;
using platform::Colour;
using platform::Point;
using platform::StopSignal;
using platform::WindowId;

LineError::LineError(std::string reason, std::vector<Location> where)
    : Error(DescribeFailure(where, reason)), reason_(std::move(reason)), where_(std::move(where)) {}

std::string DescribeFailure(const std::vector<Location>& where, std::string_view reason) {
  std::string out;
  // A script that runs itself repeats one location many times: say it once.
  for (std::size_t i = 0; i < where.size();) {
    std::size_t same = 1;
    while (i + same < where.size() && where[i + same] == where[i]) ++same;
    out += where[i].script;
    out += ':';
    out += std::to_string(where[i].line);
    if (same > 1) out += " (" + std::to_string(same) + " times)";
    out += ": ";
    i += same;
  }
  out.append(reason);
  return out;
}

int ParseClickCount(std::string_view clickType) {
  const auto first = std::find_if(clickType.begin(), clickType.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (first == clickType.end()) return 1;
  const auto last = std::find_if(first, clickType.end(), [](char c) { return c < '0' || c > '9'; });
  return ParseInt(std::string_view(&*first, static_cast<std::size_t>(last - first)));
}

std::string_view ButtonFromClickType(std::string_view clickType) {
  const bool left = clickType.find(m::kLeftWord) != std::string_view::npos ||
                    clickType.find(m::kLeftWordPlain) != std::string_view::npos;
  return left ? "Left" : "Right";
}

std::string ControlFromIdentifier(std::string_view identifier) {
  std::string control;
  control.reserve(identifier.size());
  for (const char c : identifier) {
    if (c != '|') control += c;
  }
  return control;
}

namespace {

// Long library calls of this thread end early on Stop while a top-level line runs.
class InterruptScope {
 public:
  InterruptScope(platform::AutomationLibrary& library, StopSignal& stop, bool active) : library_(library), active_(active) {
    if (active_) library_.setInterrupt(&stop);
  }
  ~InterruptScope() {
    if (active_) library_.setInterrupt(nullptr);
  }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  platform::AutomationLibrary& library_;
  bool active_;
};

std::string Quoted(std::string_view text) {
  std::string out = "'";
  out.append(text);
  out += '\'';
  return out;
}

// "x, y": x before the first ", ", y the rest.
Point ParsePoint(std::string_view text, std::string_view whole) {
  const std::size_t comma = text.find(m::kPointSeparator);
  if (comma == std::string_view::npos) throw Error(Quoted(whole) + " is not a point (x, y)");
  return Point{ParseInt(text.substr(0, comma)), ParseInt(text.substr(comma + m::kPointSeparator.size()))};
}

// "x, y/colour".
std::pair<Point, Colour> ParsePointAndColour(std::string_view text) {
  const std::size_t slash = text.find(m::kColourSeparator);
  if (slash == std::string_view::npos) throw Error(Quoted(text) + " is not a point and colour (x, y/colour)");
  const Point point = ParsePoint(text.substr(0, slash), text);
  std::string_view colour = text.substr(slash + m::kColourSeparator.size());
  colour = colour.substr(0, colour.find(m::kColourSeparator));
  return {point, ParseInt(colour)};
}

// The point of an "SS" operand; its colour is for the reader only.
Point ParseComparedPoint(std::string_view text) { return ParsePoint(text.substr(0, text.find(m::kColourSeparator)), text); }

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

ActionExecutor::ActionExecutor(Services services, int maxNesting) : services_(services), maxNesting_(maxNesting) {}

void ActionExecutor::Execute(const model::Columns& c, StopSignal& stop, int depth) {
  Execute(c[m::lvKeyBoard], c[m::lvX], c[m::lvY], c[m::lvButton], c[m::lvTitle], c[m::lvFilter], c[m::lvClass],
          c[m::lvPress], c[m::lvDelay], c[m::lvNote], stop, depth);
}

void ActionExecutor::Execute(std::string_view lvKeyBoard, std::string_view lvX, std::string_view lvY,
                             std::string_view lvButton, std::string_view lvTitle, std::string_view lvFilter,
                             std::string_view lvClass, std::string_view lvPress, std::string_view lvDelay,
                             std::string_view lvNote, StopSignal& stop, int depth) {
  auto& library = services_.library;
  const InterruptScope interrupt(library, stop, depth == 0);

  if (lvFilter == m::kCategoryClick || lvFilter == m::kCategorySend) {
    const bool click = lvFilter == m::kCategoryClick;
    if (lvTitle == m::kCaptureModeMarker) {
      if (!click) {
        std::lock_guard lock(actionLock_);
        library.AU3_Send(lvKeyBoard, 0);
      } else if (lvButton == m::kWheelUp || lvButton == m::kWheelDown) {
        std::lock_guard lock(actionLock_);
        library.AU3_MouseWheel(lvButton == m::kWheelUp ? "Up" : "Down", 2);
      } else {
        const int count = ParseClickCount(lvButton);
        const int x = ParseInt(lvX);
        const int y = ParseInt(lvY);
        std::lock_guard lock(actionLock_);
        library.AU3_MouseClick(ButtonFromClickType(lvButton), x, y, count, 0);
      }
      return;
    }
    const std::string control = ControlFromIdentifier(lvClass);
    int done = 0;
    if (click) {
      const int count = ParseClickCount(lvButton);
      const int x = ParseInt(lvX);
      const int y = ParseInt(lvY);
      std::lock_guard lock(actionLock_);
      done = library.AU3_ControlClick(lvTitle, "", control, ButtonFromClickType(lvButton), count, x, y);
    } else {
      std::lock_guard lock(actionLock_);
      done = library.AU3_ControlSend(lvTitle, "", control, lvKeyBoard, 0);
    }
    // A click or keys that went nowhere fail the line: a run that goes on
    // would say it finished with nothing done.
    if (done == 0 && !stop.requested()) {
      throw Error(std::string(click ? "Cannot click in " : "Cannot send keys to ") + Quoted(lvTitle) +
                  (control.empty() ? "" : " (control " + Quoted(control) + ")") +
                  ": no such window or control, or another window covers it");
    }
    return;
  }

  if (lvKeyBoard == m::kCloseWindow) {
    std::lock_guard lock(actionLock_);
    library.AU3_WinClose(lvX, "");
  } else if (lvKeyBoard == m::kColorPixel) {
    CheckColorPixel(lvX, lvY, lvButton, lvDelay, lvTitle, lvClass, lvNote, stop, depth);
  } else if (lvKeyBoard == m::kRunScript) {
    const int runs = ParseInt(lvY);
    for (int k = 0; k < runs && !stop.requested(); ++k) {
      if (k > 0) {
        const int pause = ParseInt(lvDelay);
        if (pause > 0 && !services_.clock.sleepFor(pause, stop)) return;
      }
      RunScriptFile(std::string(lvX), stop, depth + 1);
    }
  } else if (lvKeyBoard == m::kWaitWindow) {
    // A wait, not an action: other runs' lines go on meanwhile.
    library.AU3_WinWait(lvX, "", ParseInt(lvY));
  } else if (lvKeyBoard == m::kMoveWindow) {
    const int x = ParseInt(lvY);
    const int y = ParseInt(lvButton);
    const int width = ParseInt(lvTitle);
    const int height = ParseInt(lvPress);
    std::lock_guard lock(actionLock_);
    if (library.AU3_WinMove(lvX, "", x, y, width, height) == 0 && !stop.requested()) {
      throw Error("Cannot move " + Quoted(lvX) + ": no such window");
    }
  } else if (lvKeyBoard == m::kActivateWindow) {
    // Keys that follow would go to whatever window has the focus.
    std::lock_guard lock(actionLock_);
    if (library.AU3_WinActivate(lvX, "") == 0 && !stop.requested()) {
      throw Error("Cannot activate " + Quoted(lvX) + ": no such window, or the window manager kept it back");
    }
  } else if (lvKeyBoard == m::kIfExistWindow) {
    const bool found = services_.desktop.findWindowByTitle(lvX) != platform::kNoWindow;
    const std::string_view script = found ? lvY : lvButton;
    if (!script.empty()) RunScriptFile(std::string(script), stop, depth + 1);
  } else if (lvKeyBoard == m::kOpenFile || lvKeyBoard == m::kOpenSite) {
    // Throws when the text names nothing or nothing could be started: the line fails with the reason.
    std::lock_guard lock(actionLock_);
    services_.shell.open(std::string(lvX), lvKeyBoard == m::kOpenSite ? platform::OpenAs::Site : platform::OpenAs::File);
  } else if (lvKeyBoard == m::kCopyFile) {
    const std::string destination = std::string(lvY) + "/" + FileNameOf(lvX);
    std::lock_guard lock(actionLock_);
    // A copy that fails says why; one cut short by Stop is no failure.
    try {
      services_.files.copyFile(std::string(lvX), destination, stop);
    } catch (const Error&) {
      if (!stop.requested()) throw;
    }
  } else if (lvKeyBoard == m::kDeleteFile) {
    // A file that is not there is as good as deleted.
    const std::string path(lvX);
    std::lock_guard lock(actionLock_);
    if (!services_.files.deleteFile(path) && services_.files.isRegularFile(path)) {
      throw Error("Cannot delete " + Quoted(path));
    }
  } else if (lvKeyBoard == m::kIfExistFile) {
    const bool found = services_.files.isRegularFile(std::string(lvX));
    const std::string_view script = found ? lvY : lvButton;
    if (!script.empty()) RunScriptFile(std::string(script), stop, depth + 1);
  } else if (lvKeyBoard == m::kClearClipboard) {
    std::lock_guard lock(actionLock_);
    library.AU3_ClipPut("");
  } else if (lvKeyBoard == m::kPutClipboard) {
    std::lock_guard lock(actionLock_);
    library.AU3_ClipPut(lvX);
  } else if (lvKeyBoard == m::kPasteFromClipboard) {
    std::lock_guard lock(actionLock_);
    library.AU3_Send("^v", 0);
  } else if (lvKeyBoard == m::kShowMessage) {
    // Modal: other runs' lines go on while it is open.
    services_.messages.showMessage(lvX);
  } else if (lvKeyBoard == m::kShutDown) {
    ShutdownByName(lvX);
  }
}

void ActionExecutor::ShutdownByName(std::string_view name) {
  int flag = 0;
  if (name == m::kPowerShutDown) {
    flag = m::kShutdownFlagShutDown;
  } else if (name == m::kPowerLogOff) {
    flag = m::kShutdownFlagLogOff;
  } else if (name == m::kPowerRestart) {
    flag = m::kShutdownFlagRestart;
  } else if (name == m::kPowerSleep) {
    flag = m::kShutdownFlagSleep;
  } else {
    return;  // an unknown text must not power anything off
  }
  std::lock_guard lock(actionLock_);
  services_.library.AU3_Shutdown(flag);
}

void ActionExecutor::RunScriptFile(const std::string& path, StopSignal& stop, int depth) {
  if (depth > maxNesting_) {
    throw Error("Sub-scripts nested more than " + std::to_string(maxNesting_) + " deep: \"" + path +
                "\" was not run");
  }
  const std::shared_ptr<const platform::SubScript> lines = services_.files.readSubScript(path);
  for (std::size_t k = 0; k < lines->size(); ++k) {
    if (stop.requested()) return;
    const Location here{path, static_cast<int>(k + 1)};
    try {
      // The caption is the line number; the columns follow.
      const m::ScriptLine& line = (*lines)[k];
      if (!line.complete()) throw Error(m::ListIndexOutOfBounds(line.columnCount()));
      const auto col = [&line](int column) { return line.column(column); };
      const int wait = ParseInt(col(m::lvDelay));
      if (wait > 0 && !services_.clock.sleepFor(wait, stop)) return;
      Execute(col(m::lvKeyBoard), col(m::lvX), col(m::lvY), col(m::lvButton), col(m::lvTitle), col(m::lvFilter),
              col(m::lvClass), col(m::lvPress), col(m::lvDelay), col(m::lvNote), stop, depth);
    } catch (const LineError& e) {
      std::vector<Location> where{here};
      where.insert(where.end(), e.where().begin(), e.where().end());
      throw LineError(e.reason(), std::move(where));
    } catch (const Error& e) {
      throw LineError(e.what(), {here});
    }
  }
}

void ActionExecutor::CheckColorPixel(std::string_view lvX, std::string_view lvY, std::string_view lvButton,
                                     std::string_view lvDelay, std::string_view lvTitle, std::string_view lvClass,
                                     std::string_view lvNote, StopSignal& stop, int depth) {
  auto& desktop = services_.desktop;
  auto& clock = services_.clock;
  const int wait = ParseInt(lvDelay);
  if (wait > 0 && !clock.sleepFor(wait, stop)) return;

  const auto windowTitled = [&desktop](std::string_view title) {
    return title.empty() ? platform::kNoWindow : desktop.findWindowByTitle(title);
  };
  const auto runIfSet = [&](std::string_view script) {
    if (!script.empty()) RunScriptFile(std::string(script), stop, depth + 1);
  };

  if (lvClass == m::kColorCondition) {
    const WindowId window = windowTitled(lvNote);
    const auto [point, colour] = ParsePointAndColour(lvX);
    const bool same = desktop.readPixel(point, window) == colour;
    runIfSet(same ? lvY : lvButton);
  } else if (lvClass == m::kColorCompare) {
    const std::size_t bar = lvNote.find('|');
    const WindowId first = windowTitled(lvNote.substr(0, bar));
    const WindowId second = windowTitled(bar == std::string_view::npos ? std::string_view() : lvNote.substr(bar + 1));
    const Point a = ParseComparedPoint(lvX);
    const Point b = ParseComparedPoint(lvButton);
    if (lvY != m::kCompareEqual && lvY != m::kCompareDiffer) return;
    const bool same = desktop.readPixel(a, first) == desktop.readPixel(b, second);
    if (same == (lvY == m::kCompareEqual)) runIfSet(lvTitle);
  } else if (lvClass == m::kColorWait) {
    const WindowId window = windowTitled(lvNote);
    const auto [point, colour] = ParsePointAndColour(lvX);
    const auto timeout = static_cast<std::uint32_t>(std::max(ParseInt(lvButton), 0));
    const std::uint32_t start = clock.tickCount();
    // Unsigned difference: a wrap of the tick count does no harm.
    while (static_cast<std::uint32_t>(clock.tickCount() - start) <= timeout) {
      if (!clock.sleepFor(100, stop)) return;
      if (desktop.readPixel(point, window) == colour) {
        runIfSet(lvY);
        return;
      }
    }
  }
}

}  // namespace quenvale::run
