#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/Error.h"
#include "model/LineViews.h"
#include "model/ScriptLine.h"
#include "platform/StopSignal.h"
#include "run/Services.h"

namespace quenvale::run {

// Depth of nested sub-scripts a line may reach before it fails.
inline constexpr int kMaxScriptNesting = 64;

// Where a failure happened inside sub-scripts: the script file and its 1-based line.
struct Location {
  std::string script;
  int line = 0;
  bool operator==(const Location&) const = default;
};

// A line that failed. `where` lists the sub-script lines the failure passed
// through, outermost first; the reason is the innermost error's text.
class LineError : public Error {
 public:
  LineError(std::string reason, std::vector<Location> where);
  const std::string& reason() const noexcept { return reason_; }
  const std::vector<Location>& where() const noexcept { return where_; }

 private:
  std::string reason_;
  std::vector<Location> where_;
};

// "sub.ini:2: reason" for a failure inside sub-scripts, the reason alone otherwise.
std::string DescribeFailure(const std::vector<Location>& where, std::string_view reason);

// The first run of digits of a click type, 1 when it has none. Throws Error
// when the digits do not fit an integer.
int ParseClickCount(std::string_view clickType);
// "Left" when the text holds "Trái" or "Trai", else "Right".
std::string_view ButtonFromClickType(std::string_view clickType);
// "Edit|2" -> "Edit2".
std::string ControlFromIdentifier(std::string_view identifier);

// Performs one script line. Runs on the caller's thread (the run's worker):
// waits inside a line (sub-scripts, colour waits, window waits) end at once
// when `stop` is requested. Lines of concurrent runs are performed one at a
// time. Failures throw Error (LineError inside sub-scripts).
class ActionExecutor {
 public:
  explicit ActionExecutor(Services services, int maxNesting = kMaxScriptNesting);

  // The ten columns in the order the runner hands them over.
  void Execute(std::string_view lvKeyBoard, std::string_view lvX, std::string_view lvY, std::string_view lvButton,
               std::string_view lvTitle, std::string_view lvFilter, std::string_view lvClass, std::string_view lvPress,
               std::string_view lvDelay, std::string_view lvNote, platform::StopSignal& stop, int depth = 0);
  void Execute(const model::Columns& columns, platform::StopSignal& stop, int depth = 0);

  void RunScriptFile(const std::string& path, platform::StopSignal& stop, int depth);
  // A COLOR PIXEL line, in any of its three forms.
  void CheckColorPixel(const model::LineText& line, platform::StopSignal& stop, int depth);
  void ShutdownByName(std::string_view name);

  Services& services() noexcept { return services_; }

 private:
  void perform(const model::LineText& line, platform::StopSignal& stop, int depth);
  void click(const model::ClickLine& line, platform::StopSignal& stop);
  void send(const model::SendLine& line, platform::StopSignal& stop);
  void windowLine(const model::LineText& line, platform::StopSignal& stop, int depth);
  // The lines of one target (ActionLine).
  void targetLine(const model::ActionLine& line, platform::StopSignal& stop);

  Services services_;
  int maxNesting_;
  std::recursive_mutex actionLock_;
};

}  // namespace quenvale::run
