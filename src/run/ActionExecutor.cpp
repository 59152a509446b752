/*
 * Performs one script line, choosing the work from the line's category and keyword: click and send
 * lines drive the automation library, window lines handle waits, moves, branches, copies and
 * colour checks, and the remaining keywords go to targetLine. Library actions are taken under the
 * recursive actionLock_, so lines of concurrent runs act one at a time, while window waits,
 * messages, delay sleeps and pixel reads run outside it. Sub-scripts go through RunScriptFile,
 * which calls back into perform one level deeper and, as a failure unwinds, wraps it in a
 * LineError whose location list grows outermost first.
 */
#include "run/ActionExecutor.h"

#include <algorithm>
#include <optional>

#include "model/Catalogue.h"
#include "model/Integer.h"
#include "model/LineViews.h"
#include "model/ScriptFile.h"

namespace quenvale::run {

namespace m = model;
using platform::Colour;
using platform::Point;
using platform::StopSignal;
using platform::WindowId;

// The message is built once from both parts; reason_ and where_ are kept apart so an outer
// RunScriptFile can put its own location in front and build the text again.
LineError::LineError(std::string reason, std::vector<Location> where)
    : Error(DescribeFailure(where, reason)), reason_(std::move(reason)), where_(std::move(where)) {}

// Each location becomes "script:line: " and the reason follows; with an empty list only the reason
// remains. Example: {a:3, b:2, b:2} gives "a:3: b:2 (2 times): reason".
std::string DescribeFailure(const std::vector<Location>& where, std::string_view reason) {
  std::string out;
  // A script that runs itself repeats one location many times: say it once.
  for (std::size_t i = 0; i < where.size();) {
    // Only neighbouring equal locations merge; the same location further on is written again.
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
  // Only the first run of digits counts: "x12y3" gives 12, and text with no digit gives 1.
  const auto first = std::find_if(clickType.begin(), clickType.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (first == clickType.end()) return 1;
  const auto last = std::find_if(first, clickType.end(), [](char c) { return c < '0' || c > '9'; });
  // first is not end here, so dereferencing it is valid.
  return ParseInt(std::string_view(&*first, static_cast<std::size_t>(last - first)));
}

std::string_view ButtonFromClickType(std::string_view clickType) {
  // Either word anywhere in the text picks "Left"; any other text, the empty one included, gives
  // "Right".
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
  // A nested line (active false) leaves the interrupt as the top-level line set it, so its end
  // does not clear it early.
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

// "x, y".
Point ParsePoint(std::string_view text, std::string_view whole) {
  // A text that splits into halves can still fail in ParseInt, which throws its own error.
  const auto halves = m::SplitPoint(text);
  if (!halves) throw Error(Quoted(whole) + " is not a point (x, y)");
  return Point{ParseInt(halves->x), ParseInt(halves->y)};
}

// "x, y/colour"; the colour ends at a further "/".
std::pair<Point, Colour> ParsePointAndColour(std::string_view text) {
  const m::PixelHalves pixel = m::SplitPixel(text);
  if (!pixel.colour) throw Error(Quoted(text) + " is not a point and colour (x, y/colour)");
  const Point point = ParsePoint(pixel.point, text);
  // The colour text is split again so that only what comes before a further "/" is parsed.
  return {point, ParseInt(m::SplitPixel(*pixel.colour).point)};
}

// The point of an "SS" operand; its colour is for the reader only.
Point ParseComparedPoint(std::string_view text) { return ParsePoint(m::SplitPixel(text).point, text); }

// Why a click or keys reached nothing.
std::string NothingThere(std::string_view what, std::string_view window, const std::string& control) {
  // Example: "Cannot click in ", "Main", no control gives "Cannot click in 'Main': no such window
  // or control, or another window covers it".
  return std::string(what) + Quoted(window) + (control.empty() ? "" : " (control " + Quoted(control) + ")") +
         ": no such window or control, or another window covers it";
}

std::string FileNameOf(std::string_view path) {
  // A path without '/' is kept whole; one ending in '/' gives an empty name.
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

ActionExecutor::ActionExecutor(Services services, int maxNesting) : services_(services), maxNesting_(maxNesting) {}

void ActionExecutor::Execute(const model::Columns& columns, StopSignal& stop, int depth) {
  perform(m::LineText(columns), stop, depth);
}

void ActionExecutor::Execute(std::string_view lvKeyBoard, std::string_view lvX, std::string_view lvY,
                             std::string_view lvButton, std::string_view lvTitle, std::string_view lvFilter,
                             std::string_view lvClass, std::string_view lvPress, std::string_view lvDelay,
                             std::string_view lvNote, StopSignal& stop, int depth) {
  perform(m::LineText(m::LineText::Views{lvKeyBoard, lvX, lvY, lvButton, lvDelay, lvTitle, lvPress, lvClass, lvFilter,
                                         lvNote}),
          stop, depth);
}

void ActionExecutor::perform(const m::LineText& line, StopSignal& stop, int depth) {
  // Only lines the runner hands over directly have depth 0; the scope clears the interrupt again
  // when the line ends, on a throw too.
  const InterruptScope interrupt(services_.library, stop, depth == 0);
  if (line.category() == m::kCategoryClick) {
    click(m::ClickLine::from(line), stop);
  } else if (line.category() == m::kCategorySend) {
    send(m::SendLine::from(line), stop);
  } else {
    windowLine(line, stop, depth);
  }
}

void ActionExecutor::click(const m::ClickLine& line, StopSignal& stop) {
  auto& library = services_.library;
  if (line.onScreen()) {
    if (line.wheel()) {
      std::lock_guard lock(actionLock_);
      library.AU3_MouseWheel(line.type == m::kWheelUp ? "Up" : "Down", 2);
    } else {
      // All numbers are parsed before the lock is taken, so a bad number throws without holding
      // it.
      const int count = ParseClickCount(line.type);
      const int x = ParseInt(line.x);
      const int y = ParseInt(line.y);
      std::lock_guard lock(actionLock_);
      library.AU3_MouseClick(ButtonFromClickType(line.type), x, y, count, 0);
    }
    return;
  }
  const std::string control = ControlFromIdentifier(line.control);
  const int count = ParseClickCount(line.type);
  const int x = ParseInt(line.x);
  const int y = ParseInt(line.y);
  // A zero from the library means the click reached nothing.
  int done = 0;
  {
    std::lock_guard lock(actionLock_);
    done = library.AU3_ControlClick(line.window, "", control, ButtonFromClickType(line.type), count, x, y);
  }
  // A click that went nowhere fails the line: a run that goes on would say
  // it finished with nothing done.
  if (done == 0 && !stop.requested()) throw Error(NothingThere("Cannot click in ", line.window, control));
}

void ActionExecutor::send(const m::SendLine& line, StopSignal& stop) {
  auto& library = services_.library;
  if (line.onScreen()) {
    std::lock_guard lock(actionLock_);
    // The keys go to whatever has the focus; the result is not checked.
    library.AU3_Send(line.keys, 0);
    return;
  }
  const std::string control = ControlFromIdentifier(line.control);
  int done = 0;
  {
    std::lock_guard lock(actionLock_);
    done = library.AU3_ControlSend(line.window, "", control, line.keys, 0);
  }
  // A zero while Stop is requested is taken as the interrupt cutting the call short, not as a
  // missing window.
  if (done == 0 && !stop.requested()) throw Error(NothingThere("Cannot send keys to ", line.window, control));
}

void ActionExecutor::windowLine(const m::LineText& line, StopSignal& stop, int depth) {
  auto& library = services_.library;
  const std::string_view keyword = line.keyword();
  if (keyword == m::kColorPixel) {
    // A colour line sleeps its own delay column before looking at the pixel.
    CheckColorPixel(line, stop, depth);
  } else if (keyword == m::kRunScript) {
    const m::RunScriptLine run = m::RunScriptLine::from(line);
    const int runs = ParseInt(run.runs);
    // A count of zero or less runs nothing. The pause comes only between runs: 3 runs with wait
    // 500 give script, 500 ms, script, 500 ms, script. A sleep ended by Stop returns without
    // error.
    for (int k = 0; k < runs && !stop.requested(); ++k) {
      if (k > 0) {
        const int pause = ParseInt(run.wait);
        if (pause > 0 && !services_.clock.sleepFor(pause, stop)) return;
      }
      RunScriptFile(run.path, stop, depth + 1);
    }
  } else if (keyword == m::kWaitWindow) {
    const m::WaitWindowLine wait = m::WaitWindowLine::from(line);
    // A wait, not an action: other runs' lines go on meanwhile.
    library.AU3_WinWait(wait.window, "", ParseInt(wait.timeout));
  } else if (keyword == m::kMoveWindow) {
    const m::MoveWindowLine move = m::MoveWindowLine::from(line);
    const int x = ParseInt(move.x);
    const int y = ParseInt(move.y);
    const int width = ParseInt(move.width);
    const int height = ParseInt(move.height);
    std::lock_guard lock(actionLock_);
    // A move that found no window fails the line unless Stop cut it short.
    if (library.AU3_WinMove(move.window, "", x, y, width, height) == 0 && !stop.requested()) {
      throw Error("Cannot move " + Quoted(move.window) + ": no such window");
    }
  } else if (keyword == m::kIfExistWindow || keyword == m::kIfExistFile) {
    const m::BranchLine branch = m::BranchLine::from(line);
    // An empty then or otherwise name means nothing runs for that outcome.
    const bool found = keyword == m::kIfExistWindow
                           ? services_.desktop.findWindowByTitle(branch.subject) != platform::kNoWindow
                           : services_.files.isRegularFile(branch.subject);
    const std::string& script = found ? branch.then : branch.otherwise;
    if (!script.empty()) RunScriptFile(script, stop, depth + 1);
  } else if (keyword == m::kCopyFile) {
    const m::CopyFileLine copy = m::CopyFileLine::from(line);
    // Example: source "/a/b.txt" and folder "/c" give "/c/b.txt".
    const std::string destination = copy.folder + "/" + FileNameOf(copy.source);
    // The lock is held for the whole copy, so other runs' actions wait until it ends or Stop cuts
    // it short.
    std::lock_guard lock(actionLock_);
    // A copy that fails says why; one cut short by Stop is no failure.
    try {
      services_.files.copyFile(copy.source, destination, stop);
    } catch (const Error&) {
      if (!stop.requested()) throw;
    }
  } else {
    targetLine(m::ActionLine::from(line), stop);
  }
}

void ActionExecutor::targetLine(const m::ActionLine& line, StopSignal& stop) {
  auto& library = services_.library;
  const std::string_view keyword = line.keyword;
  const std::string& target = line.target;
  if (keyword == m::kCloseWindow) {
    std::lock_guard lock(actionLock_);
    // The result is not checked: closing a window that is not there passes.
    library.AU3_WinClose(target, "");
  } else if (keyword == m::kActivateWindow) {
    // Keys that follow would go to whatever window has the focus.
    std::lock_guard lock(actionLock_);
    if (library.AU3_WinActivate(target, "") == 0 && !stop.requested()) {
      throw Error("Cannot activate " + Quoted(target) + ": no such window, or the window manager kept it back");
    }
  } else if (keyword == m::kOpenFile || keyword == m::kOpenSite) {
    // Throws when the text names nothing or nothing could be started: the line fails with the reason.
    std::lock_guard lock(actionLock_);
    services_.shell.open(target, keyword == m::kOpenSite ? platform::OpenAs::Site : platform::OpenAs::File);
  } else if (keyword == m::kDeleteFile) {
    // A file that is not there is as good as deleted.
    std::lock_guard lock(actionLock_);
    // Existence is checked only when the delete reported failure.
    if (!services_.files.deleteFile(target) && services_.files.isRegularFile(target)) {
      throw Error("Cannot delete " + Quoted(target));
    }
  } else if (keyword == m::kClearClipboard) {
    std::lock_guard lock(actionLock_);
    // Putting empty text empties the clipboard.
    library.AU3_ClipPut("");
  } else if (keyword == m::kPutClipboard) {
    std::lock_guard lock(actionLock_);
    library.AU3_ClipPut(target);
  } else if (keyword == m::kPasteFromClipboard) {
    std::lock_guard lock(actionLock_);
    // Ctrl+V in the library's Send notation, sent to whatever window has the focus.
    library.AU3_Send("^v", 0);
  } else if (keyword == m::kShowMessage) {
    // Modal: other runs' lines go on while it is open.
    services_.messages.showMessage(target);
  } else if (keyword == m::kShutDown) {
    ShutdownByName(target);
  }
}

void ActionExecutor::ShutdownByName(std::string_view name) {
  // Only the four known names map to a flag.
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
  // The lock is taken only once a name has matched.
  std::lock_guard lock(actionLock_);
  services_.library.AU3_Shutdown(flag);
}

void ActionExecutor::RunScriptFile(const std::string& path, StopSignal& stop, int depth) {
  // The top-level line is depth 0 and its sub-script depth 1, so with 64 the 65th nested level
  // fails.
  if (depth > maxNesting_) {
    throw Error("Sub-scripts nested more than " + std::to_string(maxNesting_) + " deep: \"" + path +
                "\" was not run");
  }
  // A failure to read the file is thrown outside the try below, so it reaches the caller without
  // this file's location.
  const std::shared_ptr<const platform::SubScript> lines = services_.files.readSubScript(path);
  for (std::size_t k = 0; k < lines->size(); ++k) {
    // Stop ends the sub-script quietly between lines.
    if (stop.requested()) return;
    const Location here{path, static_cast<int>(k + 1)};
    try {
      // The caption is the line number; the columns follow.
      const m::ScriptLine& line = (*lines)[k];
      // A line with too few columns fails with the out-of-bounds text built from its column count.
      if (!line.complete()) throw Error(m::ListIndexOutOfBounds(line.columnCount()));
      const m::LineText text(line);
      // Each line's delay is slept before it is performed; a sleep ended by Stop returns quietly.
      const int wait = ParseInt(text[m::lvDelay]);
      if (wait > 0 && !services_.clock.sleepFor(wait, stop)) return;
      perform(text, stop, depth);
    } catch (const LineError& e) {
      std::vector<Location> where{here};
      where.insert(where.end(), e.where().begin(), e.where().end());
      throw LineError(e.reason(), std::move(where));
    } catch (const Error& e) {
      // Caught after LineError, since LineError is itself an Error; other failures get just this
      // location and their text becomes the reason.
      throw LineError(e.what(), {here});
    }
  }
}

void ActionExecutor::CheckColorPixel(const m::LineText& line, StopSignal& stop, int depth) {
  auto& desktop = services_.desktop;
  auto& clock = services_.clock;
  const int wait = ParseInt(line[m::lvDelay]);
  if (wait > 0 && !clock.sleepFor(wait, stop)) return;

  // An empty title gives kNoWindow without searching.
  const auto windowTitled = [&desktop](std::string_view title) {
    return title.empty() ? platform::kNoWindow : desktop.findWindowByTitle(title);
  };
  const auto runIfSet = [&](const std::string& script) {
    if (!script.empty()) RunScriptFile(script, stop, depth + 1);
  };

  const std::optional<m::ColourForm> form = m::ColourFormOf(line);
  // A line that fits none of the three forms does nothing.
  if (!form) return;
  switch (*form) {
    case m::ColourForm::Condition: {
      const m::ColourConditionLine condition = m::ColourConditionLine::from(line);
      const WindowId window = windowTitled(condition.window);
      const auto [point, colour] = ParsePointAndColour(condition.pixel);
      // The colours must match exactly.
      const bool same = desktop.readPixel(point, window) == colour;
      runIfSet(same ? condition.then : condition.otherwise);
      break;
    }
    case m::ColourForm::Compare: {
      const m::ColourCompareLine compare = m::ColourCompareLine::from(line);
      const auto [firstTitle, secondTitle] = m::SplitPair(compare.windows);
      const WindowId first = windowTitled(firstTitle);
      const WindowId second = windowTitled(secondTitle);
      const Point a = ParseComparedPoint(compare.first);
      const Point b = ParseComparedPoint(compare.second);
      // Points are parsed first, so a bad point throws even when the comparison is unknown; an
      // unknown comparison runs nothing.
      if (compare.comparison != m::kCompareEqual && compare.comparison != m::kCompareDiffer) return;
      const bool same = desktop.readPixel(a, first) == desktop.readPixel(b, second);
      // Example: "differ" with pixels that differ gives false == false, so the script runs.
      if (same == (compare.comparison == m::kCompareEqual)) runIfSet(compare.script);
      break;
    }
    case m::ColourForm::Wait: {
      const m::ColourWaitLine waitFor = m::ColourWaitLine::from(line);
      const WindowId window = windowTitled(waitFor.window);
      const auto [point, colour] = ParsePointAndColour(waitFor.pixel);
      // A negative timeout counts as 0.
      const auto timeout = static_cast<std::uint32_t>(std::max(ParseInt(waitFor.timeout), 0));
      const std::uint32_t start = clock.tickCount();
      // Unsigned difference: a wrap of the tick count does no harm.
      while (static_cast<std::uint32_t>(clock.tickCount() - start) <= timeout) {
        if (!clock.sleepFor(100, stop)) return;
        if (desktop.readPixel(point, window) == colour) {
          runIfSet(waitFor.script);
          return;
        }
      }
      // Reaching the timeout without the colour runs nothing and is no failure.
      break;
    }
  }
}

}  // namespace quenvale::run
