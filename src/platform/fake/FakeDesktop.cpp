/*
 * Stands in, in memory, for the platform's desktop, automation, clock, file, shell, power,
 * message, hot-key and mouse-hook services. Windows form a tree: top-level ids are kept front to
 * back in zOrder_, and children hang off their parents. The screen is a sparse pixel map over a
 * background colour, and time is virtual: it moves only when a wait or advanceTo runs the
 * scheduled events. Most calls append "Name arg ..." to a transcript and an optional sink, for
 * tests to compare. One mutex guards all state, and event, hot-key and mouse handlers run with it
 * released.
 */
#include "platform/fake/FakeDesktop.h"

#include <algorithm>
#include <concepts>

#include "model/Error.h"
#include "model/Json.h"
#include "model/ScriptFile.h"
#include "model/Utf8.h"
#include "platform/LocalServices.h"
#include "platform/StopSignal.h"

namespace quenvale::platform::fake {

// One argument of a transcript line. Text of any kind goes through model::JsonString, and integers
// become their decimal digits.
class FakeDesktop::Arg {
 public:
  // The constructors are implicit, so a braced list such as {title, x, y} can mix text and
  // numbers.
  Arg(std::string_view text) : text_(model::JsonString(text)) {}
  Arg(const std::string& text) : Arg(std::string_view(text)) {}
  Arg(const char* text) : Arg(std::string_view(text)) {}
  Arg(const SystemText& text) : Arg(text.view()) {}
  // Any integral type, char and bool included, is written as its number by std::to_string.
  template <std::integral T>
  Arg(T value) : text_(std::to_string(value)) {}
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
  // substr clamps to the text's length, so a prefix longer than the text simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view PowerName(PowerAction action) noexcept {
  switch (action) {
    case PowerAction::LogOff: return "LogOff";
    case PowerAction::ShutDown: return "ShutDown";
    case PowerAction::Restart: return "Restart";
    case PowerAction::Sleep: return "Sleep";
  }
  // Reached only for a value outside the four enumerators, which gets an empty name.
  return "";
}

}  // namespace

FakeDesktop::FakeDesktop() = default;
FakeDesktop::~FakeDesktop() = default;

// --- Recording

void FakeDesktop::record(std::string_view name, std::initializer_list<Arg> args) {
  // A locking wrapper for the calls that record and touch no other state.
  std::lock_guard lock(mutex_);
  recordLocked(name, args);
}

// Builds the name followed by one space before each argument. For example, AU3_MouseWheel with
// {"up", 3} gives the name, the JsonString form of up, then 3. The sink runs while the mutex is
// held, so it must not call back into the desktop.
void FakeDesktop::recordLocked(std::string_view name, std::initializer_list<Arg> args) {
  std::string line(name);
  for (const Arg& arg : args) {
    line += ' ';
    line += arg.text();
  }
  if (sink_) sink_(line);
  // The line is moved only after the sink has seen it, and the sink sees it even when no
  // transcript is kept.
  if (keepTranscript_) transcript_.push_back(std::move(line));
}

std::vector<std::string> FakeDesktop::transcript() const {
  std::lock_guard lock(mutex_);
  // The transcript is returned as a copy, so callers read it without holding the lock.
  return transcript_;
}

void FakeDesktop::clearTranscript() {
  std::lock_guard lock(mutex_);
  transcript_.clear();
}

void FakeDesktop::setActionsAlwaysSucceed(bool succeed) {
  std::lock_guard lock(mutex_);
  // Decides what control and window actions return when no title matches, and whether copy and
  // delete succeed without a file.
  actionsSucceed_ = succeed;
}

void FakeDesktop::setKeepTranscript(bool keep) {
  std::lock_guard lock(mutex_);
  keepTranscript_ = keep;
}

void FakeDesktop::setSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

// --- Windows

const FakeDesktop::Node* FakeDesktop::nodeLocked(WindowId window) const {
  // The Locked suffix means the caller holds mutex_. An unknown id yields null.
  const auto it = nodes_.find(window);
  return it == nodes_.end() ? nullptr : &it->second;
}

FakeDesktop::Node* FakeDesktop::nodeLocked(WindowId window) {
  const auto it = nodes_.find(window);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Top-level windows and children draw ids from the same counter. A new window goes to the front of
// zOrder_ but does not become active_.
WindowId FakeDesktop::addWindow(FakeWindow window) {
  std::lock_guard lock(mutex_);
  const WindowId id = nextId_++;
  nodes_[id] = Node{kNoWindow, std::move(window), {}};
  zOrder_.insert(zOrder_.begin(), id);
  return id;
}

// Children never enter zOrder_. They are appended, so later ones lie above earlier ones in
// windowAt. An unknown parent adds nothing.
WindowId FakeDesktop::addChild(WindowId parent, FakeWindow window) {
  std::lock_guard lock(mutex_);
  Node* owner = nodeLocked(parent);
  if (owner == nullptr) return kNoWindow;
  const WindowId id = nextId_++;
  owner->children.push_back(id);
  nodes_[id] = Node{parent, std::move(window), {}};
  return id;
}

// Removes the subtree depth first, so every parent link that is left points at a live node.
void FakeDesktop::removeLocked(WindowId window) {
  Node* node = nodeLocked(window);
  if (node == nullptr) return;
  // The list is copied because each recursive call erases its own id from this node's children.
  for (const WindowId child : std::vector<WindowId>(node->children)) removeLocked(child);
  if (Node* parent = nodeLocked(node->parent)) std::erase(parent->children, window);
  // Only a top-level window is in zOrder_. An active window that goes away leaves none active.
  std::erase(zOrder_, window);
  if (active_ == window) active_ = kNoWindow;
  // Erased last, because `node` is read above.
  nodes_.erase(window);
}

void FakeDesktop::removeWindow(WindowId window) {
  std::lock_guard lock(mutex_);
  removeLocked(window);
}

void FakeDesktop::setVisible(WindowId window, bool visible) {
  std::lock_guard lock(mutex_);
  // Test setup, so it is not recorded. Unlike showWindow, it never raises the window.
  if (Node* node = nodeLocked(window)) node->window.visible = visible;
}

// Whatever id is passed joins the front of zOrder_ and becomes active, so callers pass only
// top-level ids.
void FakeDesktop::raiseLocked(WindowId window) {
  std::erase(zOrder_, window);
  zOrder_.insert(zOrder_.begin(), window);
  active_ = window;
}

// Title matching for the AU3_ calls: the frontmost top-level window, hidden or not, whose title
// starts with `title`. With "Notes" in front of "Notepad", the title "Note" matches "Notes". An
// empty title matches the front window.
WindowId FakeDesktop::matchLocked(std::string_view title) const {
  for (const WindowId id : zOrder_) {
    if (StartsWith(nodeLocked(id)->window.title, title)) return id;
  }
  return kNoWindow;
}

// Pre-order: each child is followed by its own descendants. The window itself is left out.
void FakeDesktop::collectLocked(WindowId window, std::vector<WindowId>& out) const {
  const Node* node = nodeLocked(window);
  if (node == nullptr) return;
  for (const WindowId child : node->children) {
    out.push_back(child);
    collectLocked(child, out);
  }
}

std::optional<FakeWindow> FakeDesktop::window(WindowId window) const {
  std::lock_guard lock(mutex_);
  const Node* node = nodeLocked(window);
  if (node == nullptr) return std::nullopt;
  return node->window;
}

WindowId FakeDesktop::activeWindow() const {
  std::lock_guard lock(mutex_);
  return active_;
}

WindowId FakeDesktop::findWindowByTitle(std::string_view title) {
  std::lock_guard lock(mutex_);
  recordLocked("FindWindow", {title});
  // An exact match, unlike the prefix match of the AU3_ calls. It is still searched front to back.
  for (const WindowId id : zOrder_) {
    if (nodeLocked(id)->window.title == title) return id;
  }
  return kNoWindow;
}

std::vector<WindowInfo> FakeDesktop::topLevelWindows() {
  std::lock_guard lock(mutex_);
  std::vector<WindowInfo> out;
  out.reserve(zOrder_.size());
  for (const WindowId id : zOrder_) {
    const FakeWindow& w = nodeLocked(id)->window;
    // Front to back, and hidden windows are included.
    out.push_back(WindowInfo{id, w.title, w.visible});
  }
  return out;
}

WindowId FakeDesktop::windowAt(Point screen) {
  std::lock_guard lock(mutex_);
  for (const WindowId top : zOrder_) {
    const Node* node = nodeLocked(top);
    if (!node->window.visible || !node->window.outer.contains(screen)) continue;
    WindowId found = top;
    // Later children lie above earlier ones.
    for (bool deeper = true; deeper;) {
      deeper = false;
      const auto& children = nodeLocked(found)->children;
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const FakeWindow& child = nodeLocked(*it)->window;
        if (child.visible && child.outer.contains(screen)) {
          found = *it;
          deeper = true;
          break;
        }
      }
    }
    return found;
  }
  return kNoWindow;
}

WindowId FakeDesktop::topLevelOf(WindowId window) {
  std::lock_guard lock(mutex_);
  const Node* node = nodeLocked(window);
  if (node == nullptr) return kNoWindow;
  // Parent links always lead to live nodes, because removal takes whole subtrees.
  while (node->parent != kNoWindow) {
    window = node->parent;
    node = nodeLocked(window);
  }
  return window;
}

std::optional<std::string> FakeDesktop::className(WindowId window) {
  std::lock_guard lock(mutex_);
  const Node* node = nodeLocked(window);
  if (node == nullptr) return std::nullopt;
  return node->window.className;
}

std::vector<WindowId> FakeDesktop::descendants(WindowId window) {
  std::lock_guard lock(mutex_);
  std::vector<WindowId> out;
  collectLocked(window, out);
  return out;
}

std::optional<Rect> FakeDesktop::outerRect(WindowId window) {
  std::lock_guard lock(mutex_);
  const Node* node = nodeLocked(window);
  if (node == nullptr) return std::nullopt;
  return node->window.outer;
}

std::optional<Rect> FakeDesktop::clientRect(WindowId window) {
  std::lock_guard lock(mutex_);
  const Node* node = nodeLocked(window);
  if (node == nullptr) return std::nullopt;
  // A window without its own client rect reports its outer rect.
  return node->window.client.value_or(node->window.outer);
}

std::string FakeDesktop::title(WindowId window) {
  std::lock_guard lock(mutex_);
  const Node* node = nodeLocked(window);
  // An unknown window reads as an empty title.
  return node == nullptr ? std::string() : node->window.title;
}

bool FakeDesktop::setTitle(WindowId window, std::string_view newTitle) {
  std::lock_guard lock(mutex_);
  Node* node = nodeLocked(window);
  if (node == nullptr) return false;
  // Records both the old and the new title.
  recordLocked("SetTitle", {node->window.title, newTitle});
  node->window.title = std::string(newTitle);
  return true;
}

bool FakeDesktop::hideWindow(WindowId window) {
  std::lock_guard lock(mutex_);
  Node* node = nodeLocked(window);
  if (node == nullptr) return false;
  recordLocked("HideWindow", {node->window.title});
  node->window.visible = false;
  return true;
}

bool FakeDesktop::showWindow(WindowId window) {
  std::lock_guard lock(mutex_);
  Node* node = nodeLocked(window);
  if (node == nullptr) return false;
  recordLocked("ShowWindow", {node->window.title});
  node->window.visible = true;
  // Only a top-level window is raised and activated. A child just becomes visible.
  if (node->parent == kNoWindow) raiseLocked(window);
  return true;
}

// --- Pixels and the pointer

void FakeDesktop::setScreenSize(int width, int height) {
  std::lock_guard lock(mutex_);
  screenWidth_ = width;
  screenHeight_ = height;
}

void FakeDesktop::setPixel(Point screen, Colour colour) {
  std::lock_guard lock(mutex_);
  // Pixels that were never set read as background_.
  pixels_[{screen.x, screen.y}] = colour;
}

void FakeDesktop::fillRect(Rect screen, Colour colour) {
  std::lock_guard lock(mutex_);
  // Stores one map entry per pixel. An empty or inverted rect sets nothing.
  for (int y = screen.top; y < screen.bottom; ++y) {
    for (int x = screen.left; x < screen.right; ++x) pixels_[{x, y}] = colour;
  }
}

void FakeDesktop::setBackground(Colour colour) {
  std::lock_guard lock(mutex_);
  background_ = colour;
}

void FakeDesktop::setCursor(Point screen) {
  std::lock_guard lock(mutex_);
  cursor_ = screen;
}

Colour FakeDesktop::screenPixelLocked(Point screen) const {
  // Off-screen points read as invalid, whatever was set there.
  if (screen.x < 0 || screen.y < 0 || screen.x >= screenWidth_ || screen.y >= screenHeight_) return kInvalidColour;
  const auto it = pixels_.find({screen.x, screen.y});
  return it == pixels_.end() ? background_ : it->second;
}

// Reads screen coordinates, or coordinates relative to the top-left of the window's outer rect.
// With outer {100,50,300,250}, point (10,20) reads screen (110,70). Point (200,0) maps to x 300,
// which lies outside the exclusive right edge, so it reads as invalid. An unreadable screen throws
// here before anything is recorded.
Colour FakeDesktop::readPixel(Point point, WindowId relativeTo) {
  std::lock_guard lock(mutex_);
  if (!noScreen_.empty()) throw Error(noScreen_);
  if (relativeTo == kNoWindow) {
    recordLocked("ReadPixel", {point.x, point.y, ""});
    return screenPixelLocked(point);
  }
  const Node* node = nodeLocked(relativeTo);
  recordLocked("ReadPixel", {point.x, point.y, node == nullptr ? std::string() : node->window.title});
  if (node == nullptr) return kInvalidColour;
  const Rect& outer = node->window.outer;
  const Point screen{AddClamped(outer.left, point.x), AddClamped(outer.top, point.y)};
  if (!outer.contains(screen)) return kInvalidColour;
  return screenPixelLocked(screen);
}

std::optional<Image> FakeDesktop::grabScreen(Rect screen) {
  std::lock_guard lock(mutex_);
  // Recorded before the unreadable-screen check, so a failing grab still leaves its line.
  recordLocked("GrabScreen", {screen.left, screen.top, screen.width(), screen.height()});
  if (!noScreen_.empty()) throw Error(noScreen_);
  if (screen.width() <= 0 || screen.height() <= 0) return std::nullopt;
  Image image{screen.width(), screen.height(), {}};
  image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  // Rows run top to bottom and pixels left to right, as Image::at expects. Off-screen pixels come
  // out black. For example, Rect{-1,0,1,1} gives a 2x1 image whose first pixel is black.
  for (int y = screen.top; y < screen.bottom; ++y) {
    for (int x = screen.left; x < screen.right; ++x) {
      image.pixels.push_back(PixelOfColour(screenPixelLocked({x, y})));
    }
  }
  return image;
}

Point FakeDesktop::cursorPos() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

std::string FakeDesktop::clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

// --- Automation library

int FakeDesktop::AU3_MouseClick(std::string_view button, int x, int y, int clicks, int speed) {
  // The pointer jumps to the target and success is always reported. Clicks and speed are only
  // recorded.
  std::lock_guard lock(mutex_);
  recordLocked("AU3_MouseClick", {button, x, y, clicks, speed});
  cursor_ = Point{x, y};
  return 1;
}

int FakeDesktop::AU3_MouseWheel(std::string_view direction, int clicks) {
  // Recorded only, and always successful.
  record("AU3_MouseWheel", {direction, clicks});
  return 1;
}

int FakeDesktop::AU3_Send(const SystemText& keys, int mode) {
  record("AU3_Send", {keys, mode});
  return 1;
}

int FakeDesktop::AU3_ControlClick(std::string_view title, std::string_view text, std::string_view control,
                                  std::string_view button, int clicks, int x, int y) {
  std::lock_guard lock(mutex_);
  recordLocked("AU3_ControlClick", {title, text, control, button, clicks, x, y});
  // Succeeds when any top-level title starts with `title`, or when actions always succeed. Text
  // and control are not checked.
  return actionsSucceed_ || matchLocked(title) != kNoWindow ? 1 : 0;
}

int FakeDesktop::AU3_ControlSend(std::string_view title, std::string_view text, std::string_view control,
                                 const SystemText& keys, int mode) {
  std::lock_guard lock(mutex_);
  recordLocked("AU3_ControlSend", {title, text, control, keys, mode});
  return actionsSucceed_ || matchLocked(title) != kNoWindow ? 1 : 0;
}

int FakeDesktop::AU3_WinActivate(std::string_view title, std::string_view text) {
  std::lock_guard lock(mutex_);
  recordLocked("AU3_WinActivate", {title, text});
  const WindowId id = matchLocked(title);
  // With no match nothing changes, and the result follows actionsSucceed_.
  if (id == kNoWindow) return actionsSucceed_ ? 1 : 0;
  raiseLocked(id);
  return 1;
}

int FakeDesktop::AU3_WinClose(std::string_view title, std::string_view text) {
  std::lock_guard lock(mutex_);
  recordLocked("AU3_WinClose", {title, text});
  const WindowId id = matchLocked(title);
  // Fails on no match even when actions always succeed. A match is removed with its whole subtree.
  if (id == kNoWindow) return 0;
  removeLocked(id);
  return 1;
}

// Waits in virtual time, and a negative timeout counts as 0. Each round checks for a match, then
// runs the next event due by the deadline, or jumps to the deadline when there is none. For
// example, with timeout 500 and an event at +200 that adds the window, the call returns 1 with
// time moved 200.
int FakeDesktop::AU3_WinWait(std::string_view title, std::string_view text, int timeoutMs) {
  std::uint64_t deadline = 0;
  {
    std::lock_guard lock(mutex_);
    recordLocked("AU3_WinWait", {title, text, timeoutMs});
    deadline = now_ + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  }
  // The stop set by the calling thread through setInterrupt. Another thread's stop does not end
  // this wait.
  StopSignal* stop = interrupts_.current();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (matchLocked(title) != kNoWindow) return 1;
      if (now_ >= deadline) return 0;
    }
    if (stop != nullptr && stop->requested()) return 0;
    advanceTo(deadline, stop, /*oneEvent=*/true);
  }
}

int FakeDesktop::AU3_WinMove(std::string_view title, std::string_view text, int x, int y, int width, int height) {
  std::lock_guard lock(mutex_);
  recordLocked("AU3_WinMove", {title, text, x, y, width, height});
  const WindowId id = matchLocked(title);
  if (id == kNoWindow) return actionsSucceed_ ? 1 : 0;
  FakeWindow& w = nodeLocked(id)->window;
  // Keeps the border widths. Outer {0,0,200,100} with client {5,25,195,95}, moved to (10,10) at
  // 300x200, gives outer {10,10,310,210} and client {15,35,305,205}.
  if (w.client) {
    const int dl = w.client->left - w.outer.left, dt = w.client->top - w.outer.top;
    const int dr = w.outer.right - w.client->right, db = w.outer.bottom - w.client->bottom;
    w.client = Rect{AddClamped(x, dl), AddClamped(y, dt), AddClamped(AddClamped(x, width), -dr),
                    AddClamped(AddClamped(y, height), -db)};
  }
  w.outer = Rect{x, y, AddClamped(x, width), AddClamped(y, height)};
  return 1;
}

int FakeDesktop::AU3_WinSetState(std::string_view title, std::string_view text, int flags) {
  std::lock_guard lock(mutex_);
  recordLocked("AU3_WinSetState", {title, text, flags});
  const WindowId id = matchLocked(title);
  if (id == kNoWindow) return 0;
  // Only visibility is modelled. Any other flag still succeeds on a match, and showing here
  // neither raises nor activates.
  if (flags == 0) nodeLocked(id)->window.visible = false;
  if (flags == 1 || flags == 4 || flags == 5 || flags == 9) nodeLocked(id)->window.visible = true;
  return 1;
}

int FakeDesktop::AU3_ClipPut(const SystemText& text) {
  std::lock_guard lock(mutex_);
  recordLocked("AU3_ClipPut", {text});
  // Later read back through clipboard().
  clipboard_ = text.str();
  return 1;
}

int FakeDesktop::AU3_Shutdown(int flags) {
  // Recorded only, and always 1.
  record("AU3_Shutdown", {flags});
  return 1;
}

// Applies to the calling thread only.
void FakeDesktop::setInterrupt(StopSignal* stop) { interrupts_.set(stop); }

// Recorded only.
void FakeDesktop::releaseAll() { record("ReleaseAll", {}); }

// --- Virtual time

void FakeDesktop::setTickCount(std::uint32_t tick) {
  // Stores an offset, so tickCount() reads `tick` now and then moves with virtual time, wrapping
  // at 32 bits. For example, 0xFFFFFFF0 reads 0x10 after 32 virtual ms.
  std::lock_guard lock(mutex_);
  tickBase_ = tick - static_cast<std::uint32_t>(now_);
}

std::uint32_t FakeDesktop::tickCount() {
  std::lock_guard lock(mutex_);
  return tickBase_ + static_cast<std::uint32_t>(now_);
}

std::uint64_t FakeDesktop::elapsedMs() const {
  std::lock_guard lock(mutex_);
  // The 64-bit virtual clock itself, not offset by setTickCount.
  return now_;
}

void FakeDesktop::schedule(std::uint32_t afterMs, std::function<void()> event) {
  std::lock_guard lock(mutex_);
  // eventOrder_ breaks ties, so events due at the same time run in the order they were scheduled.
  // They run only when advanceTo passes their time.
  events_.push_back(Event{now_ + afterMs, eventOrder_++, std::move(event)});
}

// Finds the earliest due event by a linear scan and moves now_ to its time, never backwards. It
// removes the event, then runs it with the mutex released, so the event may schedule more events
// or change windows. When none is due, now_ jumps to the deadline and the result is true. The
// result is false when stop is set after an event. With oneEvent, it returns after the first
// event.
bool FakeDesktop::advanceTo(std::uint64_t deadline, StopSignal* stop, bool oneEvent) {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(mutex_);
      auto next = events_.end();
      for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->at > deadline) continue;
        if (next == events_.end() || it->at < next->at || (it->at == next->at && it->order < next->order)) next = it;
      }
      if (next == events_.end()) {
        now_ = std::max(now_, deadline);
        return true;
      }
      now_ = std::max(now_, next->at);
      // Taken out and erased under the lock, so no event can run twice.
      fn = std::move(next->fn);
      events_.erase(next);
    }
    fn();
    if (stop != nullptr && stop->requested()) return false;
    if (oneEvent) return true;
  }
}

bool FakeDesktop::sleepFor(int ms, StopSignal& stop) {
  // Checked before the zero shortcut, so even a zero wait reports a requested stop. Waits of zero
  // or less are not recorded.
  if (stop.requested()) return false;
  if (ms <= 0) return true;
  std::uint64_t deadline = 0;
  {
    std::lock_guard lock(mutex_);
    recordLocked("Wait", {ms});
    deadline = now_ + static_cast<std::uint64_t>(ms);
  }
  // True only when the whole wait passed and no stop was requested.
  return advanceTo(deadline, &stop, /*oneEvent=*/false) && !stop.requested();
}

// --- Files

void FakeDesktop::addFile(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  // Keyed by the exact path string, and an existing entry is replaced.
  files_[path] = std::move(bytes);
}

bool FakeDesktop::fileExistsInMemory(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return files_.contains(path);
}

std::optional<std::string> FakeDesktop::fileInMemory(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool FakeDesktop::isRegularFile(const SystemText& path) {
  {
    std::lock_guard lock(mutex_);
    recordLocked("FileExists", {path});
    // In-memory files win. Other paths are answered by the real file system.
    if (files_.contains(path.str())) return true;
  }
  return PosixFileSystem().isRegularFile(path);
}

bool FakeDesktop::copyFile(const SystemText& from, const SystemText& to, StopSignal&) {
  {
    std::lock_guard lock(mutex_);
    recordLocked("CopyFile", {from, to});
    const auto it = files_.find(from.str());
    // An in-memory source is copied in memory, replacing `to`.
    if (it != files_.end()) {
      files_[to.str()] = it->second;
      return true;
    }
    if (actionsSucceed_) return true;
  }
  // Without a memory copy and with actions not set to succeed, a missing source throws Error
  // naming both paths. An existing source reports success, and nothing is written to disk.
  if (!PosixFileSystem().isRegularFile(from)) {
    throw Error("Cannot copy '" + from.str() + "' to '" + to.str() + "': No such file or directory");
  }
  return true;
}

bool FakeDesktop::deleteFile(const SystemText& path) {
  {
    std::lock_guard lock(mutex_);
    recordLocked("DeleteFile", {path});
    // Drops an in-memory file. Otherwise the result is whether the path is a regular file on disk.
    if (files_.erase(path.str()) > 0 || actionsSucceed_) return true;
  }
  return PosixFileSystem().isRegularFile(path);
}

std::shared_ptr<const SubScript> FakeDesktop::readSubScript(const SystemText& path) {
  {
    std::lock_guard lock(mutex_);
    recordLocked("RunScriptFile", {path});
    const auto it = files_.find(path.str());
    if (it != files_.end()) {
      std::string_view text(it->second);
      // Drops a leading byte-order mark. Invalid UTF-8 throws Error with model::kNoUnicodeMapping,
      // and each call parses afresh.
      if (StartsWith(text, utf8::kByteOrderMark)) text.remove_prefix(utf8::kByteOrderMark.size());
      if (!utf8::IsValid(text)) throw Error(std::string(model::kNoUnicodeMapping));
      return std::make_shared<const SubScript>(model::ParseEveryTextLine(text));
    }
  }
  // Paths not held in memory are read by disk_ after the mutex is released.
  return disk_.readSubScript(path);
}

// --- Shell, power, messages

void FakeDesktop::open(const SystemText& target, OpenAs as) {
  // OPEN SITE is recorded as OpenSite, and a file target as ShellOpen, the same name openDocument
  // uses.
  record(as == OpenAs::Site ? "OpenSite" : "ShellOpen", {target});
}

void FakeDesktop::setDocumentOpenerFailure(std::string reason) { documentOpenerFailure_ = std::move(reason); }

void FakeDesktop::openDocument(const SystemText& target, OpenFailed failed) {
  record("ShellOpen", {target});
  // `failed` runs right away on the caller's thread, and only when a failure reason was set.
  if (!documentOpenerFailure_.empty() && failed) failed(documentOpenerFailure_);
}

bool FakeDesktop::perform(PowerAction action) {
  // Records the action's name and always reports success.
  record("Power", {PowerName(action)});
  return true;
}

void FakeDesktop::showMessage(std::string_view text) { record("ShowMessage", {text}); }

// --- Hot keys and the mouse hook

void FakeDesktop::takeHotKey(KeyCombo combo) {
  // Marks a combination as held elsewhere, so registerHotKey refuses it for every id.
  std::lock_guard lock(mutex_);
  takenHotKeys_.push_back(combo);
}

void FakeDesktop::setHandler(HotKeys::Handler handler) {
  std::lock_guard lock(mutex_);
  hotKeyHandler_ = std::move(handler);
}

bool FakeDesktop::registerHotKey(int id, KeyCombo combo) {
  std::lock_guard lock(mutex_);
  // Refuses an invalid or taken combination, or one already held by another id. Registering an id
  // again replaces its combination.
  if (!combo.valid() || std::find(takenHotKeys_.begin(), takenHotKeys_.end(), combo) != takenHotKeys_.end()) {
    return false;
  }
  for (const auto& [otherId, other] : hotKeys_) {
    if (otherId != id && other == combo) return false;
  }
  hotKeys_[id] = combo;
  return true;
}

void FakeDesktop::unregisterHotKey(int id) {
  std::lock_guard lock(mutex_);
  hotKeys_.erase(id);
}

std::map<int, KeyCombo> FakeDesktop::registeredHotKeys() const {
  std::lock_guard lock(mutex_);
  return hotKeys_;
}

void FakeDesktop::pressHotKey(int id) {
  HotKeys::Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Only a registered id fires. The handler is copied and called unlocked, so it may register or
    // unregister keys.
    if (!hotKeys_.contains(id)) return;
    handler = hotKeyHandler_;
  }
  if (handler) handler(id);
}

void FakeDesktop::setMouseHookSupport(bool available, bool startable) {
  std::lock_guard lock(mutex_);
  // `available` feeds available(), and `startable` decides only whether start() succeeds.
  mouseHookAvailable_ = available;
  mouseHookStartable_ = startable;
}

void FakeDesktop::setUnavailable(std::string mouseHook, std::string hiding) {
  std::lock_guard lock(mutex_);
  noMouseHook_ = std::move(mouseHook);
  noHiding_ = std::move(hiding);
}

void FakeDesktop::setScreenUnreadable(std::string why) {
  std::lock_guard lock(mutex_);
  // A non-empty reason makes readPixel and grabScreen throw Error carrying it.
  noScreen_ = std::move(why);
}

std::string FakeDesktop::unavailableReason() {
  std::lock_guard lock(mutex_);
  return noMouseHook_;
}

std::string FakeDesktop::hidingUnavailable() {
  std::lock_guard lock(mutex_);
  return noHiding_;
}

bool FakeDesktop::available() {
  std::lock_guard lock(mutex_);
  return mouseHookAvailable_;
}

bool FakeDesktop::start(MouseHook::Handler handler) {
  std::lock_guard lock(mutex_);
  // Needs the hook both available and startable. On success the new handler replaces any earlier
  // one.
  if (!mouseHookAvailable_ || !mouseHookStartable_) return false;
  mouseHandler_ = std::move(handler);
  mouseHookRunning_ = true;
  return true;
}

void FakeDesktop::stop() {
  std::lock_guard lock(mutex_);
  mouseHookRunning_ = false;
  // With the handler dropped, later clickMouse calls do nothing.
  mouseHandler_ = nullptr;
}

bool FakeDesktop::mouseHookRunning() const {
  std::lock_guard lock(mutex_);
  return mouseHookRunning_;
}

void FakeDesktop::clickMouse(MouseButton button, Point screen) {
  MouseHook::Handler handler;
  {
    std::lock_guard lock(mutex_);
    // Nothing reaches a stopped hook. The handler runs unlocked, and cursor_ does not move.
    if (!mouseHookRunning_) return;
    handler = mouseHandler_;
  }
  if (handler) handler(button, screen);
}

}  // namespace quenvale::platform::fake
