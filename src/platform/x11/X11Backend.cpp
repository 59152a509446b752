/*
 * Builds the X11 back end. Open checks for XTEST on a short-lived probe connection, then Backend
 * assembles the connection pool, clipboard, global input, RECORD mouse hook, power, shell, desktop
 * queries and input methods, and hands them out through the interface. X11Desktop forwards each
 * desktop query to the WindowOps functions on the pool's current connection. On destruction the
 * backend drops its loss listener, releases held keys and restores spare keys on the input thread
 * unless the display was lost, then restores the input methods.
 */
#include "platform/x11/X11Backend.h"

#include <poll.h>

#include <atomic>

#include "model/Error.h"
#include "platform/LocalServices.h"
#include "platform/im/DesktopInputMethods.h"
#include "platform/x11/Automation.h"
#include "platform/x11/Clipboard.h"
#include "platform/x11/GlobalInput.h"
#include "platform/x11/Keyboard.h"
#include "platform/x11/RecordMouseHook.h"
#include "platform/x11/System.h"
#include "platform/x11/WindowOps.h"
#include "platform/x11/XConnection.h"

#include <X11/extensions/XTest.h>

namespace quenvale::platform::x11 {
namespace {

using std::chrono::milliseconds;

class X11Desktop : public Desktop {
 public:
  // Only a reference is kept. Backend declares pool_ before desktop_, so the pool is built first
  // and destroyed last.
  explicit X11Desktop(ConnectionPool& pool) : pool_(pool) {}

  // Matches the exact title, topmost window first.
  WindowId findWindowByTitle(std::string_view title) override { return FindTopLevel(c(), title, false); }

  std::vector<WindowInfo> topLevelWindows() override {
    Connection& conn = c();
    std::vector<WindowInfo> out;
    for (const auto& top : TopLevels(conn)) out.push_back({top.id, WindowTitle(conn, top.id), top.visible});
    return out;
  }

  WindowId windowAt(Point screen) override { return DeepestAt(c(), screen); }
  WindowId topLevelOf(WindowId window) override { return TopLevelOf(c(), Id(window)); }
  std::optional<std::string> className(WindowId window) override { return ClassName(c(), Id(window)); }

  std::vector<WindowId> descendants(WindowId window) override {
    const auto windows = Descendants(c(), Id(window));
    return {windows.begin(), windows.end()};
  }

  std::optional<Rect> outerRect(WindowId window) override { return OuterRect(c(), Id(window)); }
  std::optional<Rect> clientRect(WindowId window) override { return ClientRect(c(), Id(window)); }
  std::string title(WindowId window) override { return WindowTitle(c(), Id(window)); }
  bool setTitle(WindowId window, std::string_view title) override { return SetWindowTitle(c(), Id(window), title); }
  bool hideWindow(WindowId window) override { return Hide(c(), Id(window)); }
  // Showing always asks for activation too.
  bool showWindow(WindowId window) override { return Show(c(), Id(window), true); }

  // Relative to a window, the point is an offset from the outer rectangle's corner: (5,5) against
  // an outer {98,20,…} reads screen (103,25).
  Colour readPixel(Point point, WindowId relativeTo) override {
    Connection& conn = c();
    if (relativeTo != kNoWindow) {
      const auto outer = OuterRect(conn, Id(relativeTo));
      if (!outer) return kInvalidColour;
      point = {AddClamped(outer->left, point.x), AddClamped(outer->top, point.y)};
      // Outside the window is outside what its device context can read.
      if (!outer->contains(point)) return kInvalidColour;
    }
    return ReadScreenPixel(conn, point);
  }

  std::optional<Image> grabScreen(Rect screen) override { return GrabScreen(c(), screen); }
  Point cursorPos() override { return PointerPosition(c()); }

 private:
  static Window Id(WindowId id) { return static_cast<Window>(id); }
  // The pool is asked on every call, so no connection is cached here.
  Connection& c() { return pool_.current(); }
  ConnectionPool& pool_;
};

class Backend : public X11Backend {
 public:
  // Members are built in declaration order. Power and shell fall back to the backend's own
  // instances when none are supplied. automation_ comes last, so the pool, keys, clipboard, power
  // and input methods it is given already exist.
  Backend(const X11Options& options, std::string displayName)
      : displayName_(std::move(displayName)),
        pool_(options.display),
        clipboard_(options.display),
        input_(options.display),
        mouseHook_(options.display),
        power_(options.power ? options.power : &ownPower_),
        shell_(options.shell ? options.shell : &ownShell_),
        desktop_(pool_),
        inputMethods_(im::OpenDesktopInputMethods(options.display)),
        automation_(pool_, held_, spares_, clipboard_, *power_, *inputMethods_) {
    input_.watchWindowManager(pool_.windowManagerWatch());
  }

  ~Backend() override {
    // The loss handler is unregistered first, so it cannot run while members are being torn down.
    setDisplayLostHandler(nullptr);
    // The input thread's connection: this thread's own may be gone already at
    // program exit. A lost server took the keys with it.
    if (!display_loss::Happened()) {
      input_.run([this](Connection& c) {
        held_.releaseAll(c.display());
        spares_.restoreAll(c.display());
      });
    }
    inputMethods_->restore();
  }

  AutomationLibrary& automation() override { return automation_; }
  Desktop& desktop() override { return desktop_; }
  HotKeys& hotKeys() override { return input_; }
  MouseHook& mouseHook() override { return mouseHook_; }
  Shell& shell() override { return *shell_; }
  Power& power() override { return *power_; }
  ClipboardKept keepClipboard(bool inBackground) override { return clipboard_.keepAfterExit(inBackground); }

  void setDisplayLostHandler(std::function<void()> handler) override {
    // Replaces any earlier listener, and a null handler only removes it. The mutex keeps the
    // stored id and the registration in step across threads.
    std::lock_guard lock(lossMutex_);
    if (lossListener_ != 0) display_loss::RemoveListener(lossListener_);
    lossListener_ = handler ? display_loss::AddListener(std::move(handler)) : 0;
  }

  bool displayLost() override {
    if (display_loss::Happened()) return true;
    // A hang-up is always reported, whatever is asked for.
    pollfd fd{input_.connectionNumber(), 0, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR)) != 0;
  }

  const std::string& displayName() const override { return displayName_; }

 private:
  std::string displayName_;
  std::mutex lossMutex_;
  int lossListener_ = 0;
  ConnectionPool pool_;
  HeldInput held_;
  SpareKeys spares_;
  Clipboard clipboard_;
  GlobalInput input_;
  RecordMouseHook mouseHook_;
  LogindPower ownPower_;
  DesktopShell ownShell_;
  Power* power_;
  Shell* shell_;
  X11Desktop desktop_;
  std::unique_ptr<InputMethods> inputMethods_;
  Automation automation_;
};

}  // namespace

std::unique_ptr<X11Backend> X11Backend::Open(const X11Options& options) {
  // XInitThreads must precede every other Xlib call, because connections are later used from
  // several threads.
  XInitThreads();
  std::string name;
  {
    // Check the server before starting any thread on it.
    Connection probe(options.display);
    int event = 0, error = 0, major = 0, minor = 0;
    // A missing XTEST aborts opening with an Error, and the probe connection closes at the end of
    // the block either way.
    if (!XTestQueryExtension(probe.display(), &event, &error, &major, &minor)) {
      throw Error("The X server has no XTEST extension");
    }
    // Copied into a std::string because the string belongs to the probe's Display, which closes at
    // the end of the block.
    name = DisplayString(probe.display());
  }
  return std::make_unique<Backend>(options, std::move(name));
}

}  // namespace quenvale::platform::x11
