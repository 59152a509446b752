#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AutomationLibrary.h"
#include "platform/Desktop.h"
#include "platform/GlobalInput.h"
#include "platform/LocalServices.h"
#include "platform/Services.h"
#include "platform/ThreadInterrupts.h"

namespace quenvale::platform::fake {

// A window of the fake desktop. Rectangles are screen coordinates; a window
// without a client rectangle has its outer one as client area.
struct FakeWindow {
  std::string title{};
  std::string className{};
  Rect outer{};
  std::optional<Rect> client{};
  bool visible = true;
};

// An in-memory desktop that records every call a run makes, in order, one
// line per call: the name, then the arguments separated by single blanks,
// texts as JSON strings and numbers in decimal (AU3_MouseClick "Left" 350 200
// 1 0, Wait 1000, CopyFile "/a/b.txt" "/out/b.txt", ReadPixel 10 20 "").
//
// Time is virtual: a wait advances it at once, records "Wait N" and fires the
// events scheduled on the way. Files are read from memory (addFile) or else
// from the real file system; copies and deletes change only the in-memory
// files and are never done on disk. Out of the box no window exists, every
// pixel reads -1 and every call is only recorded: the dry run of scripts.
// Thread-safe; scheduled events, handlers and the sink run on the calling
// thread (the sink while the desktop's lock is held, so lines stay in order).
class FakeDesktop final : public AutomationLibrary,
                          public Desktop,
                          public Clock,
                          public FileSystem,
                          public Shell,
                          public Power,
                          public MessageService,
                          public HotKeys,
                          public MouseHook {
 public:
  using Sink = std::function<void(const std::string& line)>;

  FakeDesktop();
  ~FakeDesktop() override;
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;

  // --- Set-up
  // A new top-level window, topmost.
  WindowId addWindow(FakeWindow window);
  WindowId addChild(WindowId parent, FakeWindow window);
  // Removes the window and its descendants.
  void removeWindow(WindowId window);
  void setVisible(WindowId window, bool visible);
  void setScreenSize(int width, int height);
  void setPixel(Point screen, Colour colour);
  void fillRect(Rect screen, Colour colour);
  // The colour of every pixel not painted (on screen); -1 at first.
  void setBackground(Colour colour);
  void setCursor(Point screen);
  // A file that exists in memory only; `bytes` may start with a byte-order mark.
  void addFile(const std::string& path, std::string bytes);
  void setTickCount(std::uint32_t tick);
  // Runs `event` once virtual time has passed `afterMs` from now.
  void schedule(std::uint32_t afterMs, std::function<void()> event);
  // Takes a hot-key combination as another program would: registering it fails.
  void takeHotKey(KeyCombo combo);
  // The mouse hook of a display without one (`available` false) or one that
  // refuses to start (`startable` false).
  void setMouseHookSupport(bool available, bool startable);
  // A desktop that says why it has no mouse hook, or cannot hide other
  // programs' windows (as the Wayland ones do); empty: it can.
  void setUnavailable(std::string mouseHook, std::string hiding);
  // A screen that cannot be read now: pixel reads and grabs throw `why`
  // (empty: they read).
  void setScreenUnreadable(std::string why);
  // Every recorded line is also handed to `sink`, as it happens.
  void setSink(Sink sink);
  // Off: lines go to the sink only (a long dry run keeps no memory of them).
  void setKeepTranscript(bool keep);
  // A dry run has no windows and no files to copy: its control clicks and
  // keys, window activations and moves and file copies stand for the real
  // ones and succeed whatever they name.
  void setActionsAlwaysSucceed(bool succeed);
  // A desktop whose opener finds no program for documents: openDocument
  // reports `reason` (empty: it opens them).
  void setDocumentOpenerFailure(std::string reason);

  // --- Inspection
  std::vector<std::string> transcript() const;
  void clearTranscript();
  std::string clipboard() const;
  std::optional<FakeWindow> window(WindowId window) const;
  WindowId activeWindow() const;
  bool fileExistsInMemory(const std::string& path) const;
  std::optional<std::string> fileInMemory(const std::string& path) const;
  std::map<int, KeyCombo> registeredHotKeys() const;
  bool mouseHookRunning() const;
  // Virtual milliseconds since the desktop was made.
  std::uint64_t elapsedMs() const;

  // --- The user's side
  // Calls the hot-key handler as the backend would when the keys are pressed.
  void pressHotKey(int id);
  // Reports a click to the mouse hook, when it runs.
  void clickMouse(MouseButton button, Point screen);

  // --- AutomationLibrary
  int AU3_MouseClick(std::string_view button, int x, int y, int clicks, int speed) override;
  int AU3_MouseWheel(std::string_view direction, int clicks) override;
  int AU3_Send(const SystemText& keys, int mode) override;
  int AU3_ControlClick(std::string_view title, std::string_view text, std::string_view control,
                       std::string_view button, int clicks, int x, int y) override;
  int AU3_ControlSend(std::string_view title, std::string_view text, std::string_view control, const SystemText& keys,
                      int mode) override;
  int AU3_WinActivate(std::string_view title, std::string_view text) override;
  int AU3_WinClose(std::string_view title, std::string_view text) override;
  int AU3_WinWait(std::string_view title, std::string_view text, int timeoutMs) override;
  int AU3_WinMove(std::string_view title, std::string_view text, int x, int y, int width, int height) override;
  int AU3_WinSetState(std::string_view title, std::string_view text, int flags) override;
  int AU3_ClipPut(const SystemText& text) override;
  int AU3_Shutdown(int flags) override;
  void setInterrupt(StopSignal* stop) override;
  void releaseAll() override;

  // --- Desktop
  WindowId findWindowByTitle(std::string_view title) override;
  std::vector<WindowInfo> topLevelWindows() override;
  WindowId windowAt(Point screen) override;
  WindowId topLevelOf(WindowId window) override;
  std::optional<std::string> className(WindowId window) override;
  std::vector<WindowId> descendants(WindowId window) override;
  std::optional<Rect> outerRect(WindowId window) override;
  std::optional<Rect> clientRect(WindowId window) override;
  std::string title(WindowId window) override;
  bool setTitle(WindowId window, std::string_view title) override;
  std::string hidingUnavailable() override;
  bool hideWindow(WindowId window) override;
  bool showWindow(WindowId window) override;
  Colour readPixel(Point point, WindowId relativeTo = kNoWindow) override;
  // Recorded as GrabScreen LEFT TOP WIDTH HEIGHT; pixels that read -1 are black.
  std::optional<Image> grabScreen(Rect screen) override;
  Point cursorPos() override;

  // --- Clock
  std::uint32_t tickCount() override;
  bool sleepFor(int ms, StopSignal& stop) override;

  // --- FileSystem (readSubScript is how sub-scripts are read: recorded as RunScriptFile)
  bool isRegularFile(const SystemText& path) override;
  bool copyFile(const SystemText& from, const SystemText& to, StopSignal& stop) override;
  bool deleteFile(const SystemText& path) override;
  std::shared_ptr<const SubScript> readSubScript(const SystemText& path) override;

  // --- Shell, Power, MessageService
  void open(const SystemText& target, OpenAs as) override;
  void openDocument(const SystemText& target, OpenFailed failed) override;
  bool perform(PowerAction action) override;
  void showMessage(std::string_view text) override;

  // --- HotKeys, MouseHook
  void setHandler(HotKeys::Handler handler) override;
  bool registerHotKey(int id, KeyCombo combo) override;
  void unregisterHotKey(int id) override;
  bool available() override;
  std::string unavailableReason() override;
  bool start(MouseHook::Handler handler) override;
  void stop() override;

 private:
  // Sub-scripts that are not in memory, read as the real program reads them.
  PosixFileSystem disk_;
  struct Node {
    WindowId parent = kNoWindow;
    FakeWindow window;
    std::vector<WindowId> children;
  };
  struct Event {
    std::uint64_t at = 0;
    std::uint64_t order = 0;
    std::function<void()> fn;
  };
  class Arg;

  void record(std::string_view name, std::initializer_list<Arg> args);
  void recordLocked(std::string_view name, std::initializer_list<Arg> args);
  WindowId matchLocked(std::string_view title) const;
  const Node* nodeLocked(WindowId window) const;
  Node* nodeLocked(WindowId window);
  void removeLocked(WindowId window);
  void collectLocked(WindowId window, std::vector<WindowId>& out) const;
  void raiseLocked(WindowId window);
  Colour screenPixelLocked(Point screen) const;
  // Advances virtual time towards `deadline`, firing due events on the way
  // (only the next one with `oneEvent`). False when an event requested `stop`.
  bool advanceTo(std::uint64_t deadline, StopSignal* stop, bool oneEvent);

  mutable std::mutex mutex_;
  std::vector<std::string> transcript_;
  bool keepTranscript_ = true;
  std::string documentOpenerFailure_;
  bool actionsSucceed_ = false;
  Sink sink_;

  std::map<WindowId, Node> nodes_;
  std::vector<WindowId> zOrder_;  // top-level windows, topmost first
  WindowId nextId_ = 0x1000;
  WindowId active_ = kNoWindow;
  int screenWidth_ = 1280;
  int screenHeight_ = 1024;
  std::map<std::pair<int, int>, Colour> pixels_;
  Colour background_ = kInvalidColour;
  Point cursor_{};
  std::string clipboard_;

  std::uint64_t now_ = 0;
  std::uint32_t tickBase_ = 0;
  std::uint64_t eventOrder_ = 0;
  std::vector<Event> events_;

  std::map<std::string, std::string> files_;
  ThreadInterrupts interrupts_;

  HotKeys::Handler hotKeyHandler_;
  std::map<int, KeyCombo> hotKeys_;
  std::vector<KeyCombo> takenHotKeys_;
  MouseHook::Handler mouseHandler_;
  bool mouseHookRunning_ = false;
  bool mouseHookAvailable_ = true;
  std::string noMouseHook_, noHiding_, noScreen_;
  bool mouseHookStartable_ = true;
};

}  // namespace quenvale::platform::fake
