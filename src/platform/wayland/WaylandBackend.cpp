#include "platform/wayland/WaylandBackend.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <thread>

#include "model/Error.h"
#include "model/Text.h"
#include "platform/KeySymbols.h"
#include "platform/LocalServices.h"
#include "platform/SendKeys.h"
#include "platform/StopSignal.h"
#include "platform/ThreadInterrupts.h"
#include "platform/wayland/Backends.h"
#include "platform/wayland/Connection.h"
#include "platform/wayland/SwayIpc.h"
#include "platform/wayland/VirtualInput.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <xkbcommon/xkbcommon.h>

namespace quenvale::platform::wayland {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// --- Windows through foreign-toplevel

struct Toplevel {
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  WindowId id = kNoWindow;
  std::string title, appId;
  bool activated = false, minimized = false, maximized = false;
  std::string pendingTitle, pendingAppId;
  bool pendingActivated = false, pendingMinimized = false, pendingMaximized = false;
  bool announced = false;  // a first done has come
  std::uint64_t activatedAt = 0;  // when it was last activated: the stacking order we can know
  std::uint64_t createdAt = 0;
};

class Toplevels {
 public:
  // Windows that were there before us are told of as the manager is bound.
  explicit Toplevels(Connection& c) { c.bindToplevels(&kManager, this); }
  // Topmost first, as far as we can tell: the last activated first. Lock held.
  std::vector<const Toplevel*> list() const {
    std::vector<const Toplevel*> out;
    for (const auto& t : items_) {
      if (t.announced) out.push_back(&t);
    }
    std::stable_sort(out.begin(), out.end(), [](const Toplevel* a, const Toplevel* b) {
      if (a->activatedAt != b->activatedAt) return a->activatedAt > b->activatedAt;
      return a->createdAt > b->createdAt;
    });
    return out;
  }
  const Toplevel* byId(WindowId id) const {
    for (const auto& t : items_) {
      if (t.id == id && t.announced) return &t;
    }
    return nullptr;
  }
  // The first whose title starts with `title` (or equals it, when exact).
  const Toplevel* byTitle(std::string_view title, bool exact) const {
    for (const Toplevel* t : list()) {
      if (exact ? t->title == title : std::string_view(t->title).starts_with(title)) return t;
    }
    return nullptr;
  }

 private:
  static Toplevels& Of(void* data) { return *static_cast<Toplevels*>(data); }
  static Toplevel& T(void* data) { return *static_cast<Toplevel*>(data); }

  static const zwlr_foreign_toplevel_handle_v1_listener kHandle;
  static const zwlr_foreign_toplevel_manager_v1_listener kManager;
  static inline std::uint64_t gSequence = 0;
  std::list<Toplevel> items_;
  WindowId nextId_ = 0;
};

const zwlr_foreign_toplevel_handle_v1_listener Toplevels::kHandle = {
      [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { T(data).pendingTitle = title; },
      [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) { T(data).pendingAppId = appId; },
      [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
      [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
      [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        Toplevel& t = T(data);
        t.pendingActivated = t.pendingMinimized = t.pendingMaximized = false;
        const auto* s = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
          if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t.pendingActivated = true;
          if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) t.pendingMinimized = true;
          if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED) t.pendingMaximized = true;
        }
      },
      [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        Toplevel& t = T(data);
        t.title = t.pendingTitle;
        t.appId = t.pendingAppId;
        if (t.pendingActivated && !t.activated) t.activatedAt = ++gSequence;
        t.activated = t.pendingActivated;
        t.minimized = t.pendingMinimized;
        t.maximized = t.pendingMaximized;
        t.announced = true;
      },
      [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        Toplevel& t = T(data);
        t.announced = false;
        t.handle = nullptr;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        // The entry goes with the next toplevel event; its id is never used again.
      },
      [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
  };
const zwlr_foreign_toplevel_manager_v1_listener Toplevels::kManager = {
      [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto& self = Of(data);
        self.items_.remove_if([](const Toplevel& t) { return t.handle == nullptr; });
        Toplevel& t = self.items_.emplace_back();
        t.handle = handle;
        t.id = ++self.nextId_;
        t.createdAt = ++gSequence;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandle, &t);
      },
      [](void*, zwlr_foreign_toplevel_manager_v1*) {},
  };


// --- Pixels through screencopy

struct Frame {
  std::uint32_t format = 0, width = 0, height = 0, stride = 0;
  bool shmOffered = false, bufferDone = false, ready = false, failed = false, yInvert = false;
};

const zwlr_screencopy_frame_v1_listener kFrame = {
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
       std::uint32_t stride) {
      auto& f = *static_cast<Frame*>(data);
      f = {format, width, height, stride, true, f.bufferDone, f.ready, f.failed, f.yInvert};
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
      static_cast<Frame*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    },
    [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
      static_cast<Frame*>(data)->ready = true;
    },
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; },
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->bufferDone = true; },
};

// One rectangle of one output, or nullopt. Lock held.
std::optional<Image> CaptureRegion(Connection& c, const Output& output, Rect r) {
  Frame f;
  auto* frame = zwlr_screencopy_manager_v1_capture_output_region(c.screencopy, 0, output.output,
                                                                 r.left - output.logical.left,
                                                                 r.top - output.logical.top, r.width(), r.height());
  zwlr_screencopy_frame_v1_add_listener(frame, &kFrame, &f);
  const auto deadline = Clock::now() + milliseconds(2000);
  const bool hasBufferDone = zwlr_screencopy_frame_v1_get_version(frame) >= 3;
  while (!f.failed && !(f.shmOffered && (f.bufferDone || !hasBufferDone)) && Clock::now() < deadline) {
    if (!c.roundtrip()) break;
  }
  std::optional<Image> image;
  if (f.shmOffered && !f.failed) {
    const std::size_t size = static_cast<std::size_t>(f.stride) * f.height;
    const int fd = ::memfd_create("quenvale-screencopy", MFD_CLOEXEC);
    void* pixels = MAP_FAILED;
    if (fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0) {
      pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (pixels != MAP_FAILED) {
      wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<std::int32_t>(size));
      wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(f.width),
                                                    static_cast<std::int32_t>(f.height),
                                                    static_cast<std::int32_t>(f.stride), f.format);
      zwlr_screencopy_frame_v1_copy(frame, buffer);
      while (!f.ready && !f.failed && Clock::now() < deadline) {
        if (!c.roundtrip()) break;
      }
      if (f.ready) {
        Image out;
        out.width = static_cast<int>(f.width);
        out.height = static_cast<int>(f.height);
        out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
        const bool bgr = f.format == WL_SHM_FORMAT_XBGR8888 || f.format == WL_SHM_FORMAT_ABGR8888;
        for (int y = 0; y < out.height; ++y) {
          const int row = f.yInvert ? out.height - 1 - y : y;
          const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(pixels) +
                                                                    static_cast<std::size_t>(row) * f.stride);
          for (int x = 0; x < out.width; ++x) {
            std::uint32_t p = src[x];
            if (bgr) p = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = p | 0xFF000000u;
          }
        }
        image = std::move(out);
      }
      wl_buffer_destroy(buffer);
      wl_shm_pool_destroy(pool);
      ::munmap(pixels, size);
    }
    if (fd >= 0) ::close(fd);
  }
  zwlr_screencopy_frame_v1_destroy(frame);
  return image;
}

// --- The clipboard through data-control

class ClipboardSource {
 public:
  ClipboardSource(Connection& c) : c_(c) {}
  ~ClipboardSource() { clear(); }
  // Lock held.
  bool put(std::string_view text) {
    if (c_.dataControl == nullptr || c_.seat == nullptr) return false;
    if (device_ == nullptr) device_ = zwlr_data_control_manager_v1_get_data_device(c_.dataControl, c_.seat);
    clear();
    text_ = text;
    source_ = zwlr_data_control_manager_v1_create_data_source(c_.dataControl);
    zwlr_data_control_source_v1_add_listener(source_, &kSource, this);
    for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "TEXT", "STRING", "text/plain"}) {
      zwlr_data_control_source_v1_offer(source_, type);
    }
    zwlr_data_control_device_v1_set_selection(device_, source_);
    return c_.roundtrip();
  }

 private:
  void clear() {
    if (source_ != nullptr) zwlr_data_control_source_v1_destroy(source_);
    source_ = nullptr;
  }
  static const zwlr_data_control_source_v1_listener kSource;
  Connection& c_;
  zwlr_data_control_device_v1* device_ = nullptr;
  zwlr_data_control_source_v1* source_ = nullptr;
  std::string text_;
};

const zwlr_data_control_source_v1_listener ClipboardSource::kSource = {
      [](void* data, zwlr_data_control_source_v1*, const char*, std::int32_t fd) {
        // Served from the event thread; a reader that stops reading is left.
        const std::string& text = static_cast<ClipboardSource*>(data)->text_;
        std::size_t done = 0;
        while (done < text.size()) {
          const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        ::close(fd);
      },
      [](void* data, zwlr_data_control_source_v1* source) {
        auto& self = *static_cast<ClipboardSource*>(data);
        if (self.source_ == source) self.source_ = nullptr;
        zwlr_data_control_source_v1_destroy(source);
      },
  };

// --- The backend

class Backend final : public WaylandBackend,
                      public AutomationLibrary,
                      public Desktop,
                      public HotKeys,
                      public MouseHook {
 public:
  Backend(std::unique_ptr<Connection> connection, const WaylandOptions& options)
      : own_(std::move(connection)),
        c_(*own_),
        power_(options.power ? options.power : &ownPower_),
        shell_(options.shell ? options.shell : &ownShell_),
        toplevels_(c_),
        clipboard_(c_) {
    if (auto socket = SwayIpc::SocketFromEnvironment()) {
      try {
        auto ipc = std::make_unique<SwayIpc>(*socket);
        if (ipc->request(SwayIpc::GetVersion).is_object()) sway_ = std::move(ipc);
      } catch (const std::exception&) {
      }
    }
    name_ = DesktopNameOf(c_, sway_ != nullptr);
    auto held = c_.lock();
    if (c_.seat != nullptr && c_.virtualKeyboards != nullptr) keyboard_ = std::make_unique<VirtualKeyboard>(c_);
    if (c_.seat != nullptr && c_.virtualPointers != nullptr) pointer_ = std::make_unique<VirtualPointer>(c_);
    c_.roundtrip();
  }

  ~Backend() override {
    for (const auto& [id, bindings] : hotKeys_) unbind(bindings);
    auto held = c_.lock();
    keyboard_.reset();
    pointer_.reset();
  }

  // --- DesktopBackend
  AutomationLibrary& automation() override { return *this; }
  Desktop& desktop() override { return *this; }
  HotKeys& hotKeys() override { return *this; }
  MouseHook& mouseHook() override { return *this; }
  Shell& shell() override { return *shell_; }
  Power& power() override { return *power_; }
  std::string desktopName() const override { return name_; }
  void keepClipboardAtExit(bool) override {}
  Connection& connection() const override { return c_; }

  // --- AutomationLibrary
  int AU3_MouseClick(std::string_view button, int x, int y, int clicks, int) override {
    const auto b = ButtonOf(button);
    if (!b) return 0;
    VirtualPointer& p = pointer();
    auto held = c_.lock();
    if (x != kDefault || y != kDefault) {
      Point at = p.position();
      if (x != kDefault) at.x = x;
      if (y != kDefault) at.y = y;
      p.moveTo(at);
    }
    p.click(*b, clicks, interrupts_.current());
    return 1;
  }

  int AU3_MouseWheel(std::string_view direction, int clicks) override {
    const int sign = WheelSign(direction);
    if (sign == 0) return 0;
    VirtualPointer& p = pointer();
    auto held = c_.lock();
    p.wheel(sign * std::max(clicks, 0), interrupts_.current());
    return 1;
  }

  int AU3_Send(const SystemText& keys, int mode) override { return type(keys, mode) ? 1 : 0; }

  int AU3_ControlClick(std::string_view title, std::string_view, std::string_view control, std::string_view button,
                       int clicks, int x, int y) override {
    const auto b = ButtonOf(button);
    if (!b) return 0;
    if (!findTarget(title, control, "click in")) return 0;
    // Where the window is once it is active: a window just shown may still be placed.
    if (!activate(title)) return 0;
    auto target = findTarget(title, control, "click in");
    // A window just shown may not have taken the size the layout gave it yet.
    const auto settle = Clock::now() + milliseconds(500);
    while (target && !target->settled && Clock::now() < settle) {
      std::this_thread::sleep_for(milliseconds(10));
      target = findTarget(title, control, "click in");
    }
    if (!target) return 0;
    const Rect r{target->clientX, target->clientY, target->clientX + target->clientWidth,
                 target->clientY + target->clientHeight};
    const Point at{AddClamped(r.left, x == kDefault ? r.width() / 2 : x), AddClamped(r.top, y == kDefault ? r.height() / 2 : y)};
    // The click must land on the window itself, not on one that covers the point.
    if (!reaches(at, target->id)) return 0;
    VirtualPointer& p = pointer();
    auto held = c_.lock();
    p.moveTo(at);
    p.click(*b, clicks, interrupts_.current());
    return 1;
  }

  int AU3_ControlSend(std::string_view title, std::string_view, std::string_view control, const SystemText& keys,
                      int mode) override {
    if (!control.empty()) throw Error(noControls(title, control, "send keys to"));
    if (!activate(title)) return 0;
    return type(keys, mode) ? 1 : 0;
  }

  int AU3_WinActivate(std::string_view title, std::string_view) override { return activate(title) ? 1 : 0; }

  int AU3_WinClose(std::string_view title, std::string_view) override {
    auto held = c_.lock();
    requireWindows("close windows");
    c_.roundtrip();
    const Toplevel* t = toplevels_.byTitle(title, false);
    if (t == nullptr) return 0;
    zwlr_foreign_toplevel_handle_v1_close(t->handle);
    c_.roundtrip();
    return 1;
  }

  int AU3_WinWait(std::string_view title, std::string_view, int timeoutMs) override {
    StopSignal* stop = interrupts_.current();
    const auto deadline = Clock::now() + milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      {
        auto held = c_.lock();
        requireWindows("wait for windows");
        c_.roundtrip();
        if (toplevels_.byTitle(title, false) != nullptr) return 1;
      }
      if (Clock::now() >= deadline) return 0;
      const auto step = std::min<Clock::duration>(milliseconds(15), deadline - Clock::now());
      if (stop != nullptr) {
        if (!stop->waitFor(std::chrono::duration_cast<milliseconds>(step) + milliseconds(1))) return 0;
      } else {
        std::this_thread::sleep_for(step);
      }
    }
  }

  int AU3_WinMove(std::string_view title, std::string_view, int x, int y, int width, int height) override {
    const auto w = swayWindow(title, "move windows");
    if (!w) return 0;
    // A window is placed where it is asked to go only when it floats; the
    // size first, since a resize keeps a floating window's centre.
    std::string commands = "[con_id=" + std::to_string(w->id) + "] floating enable";
    if (width != kDefault && height != kDefault && width > 0 && height > 0) {
      commands += ", resize set " + std::to_string(width) + " px " + std::to_string(height) + " px";
    }
    commands += ", move position " + std::to_string(x) + " px " + std::to_string(y) + " px";
    return sway_->command(commands) ? 1 : 0;
  }

  int AU3_WinSetState(std::string_view title, std::string_view, int flags) override {
    if (flags == 0) {
      const WindowId w = findWindow(title, false);
      return w != kNoWindow && hideWindow(w) ? 1 : 0;
    }
    auto held = c_.lock();
    requireWindows("change a window's state");
    c_.roundtrip();
    const Toplevel* t = toplevels_.byTitle(title, false);
    if (t == nullptr) return 0;
    switch (flags) {
      case 2:
      case 6:
      case 7: zwlr_foreign_toplevel_handle_v1_set_minimized(t->handle); break;
      case 3: zwlr_foreign_toplevel_handle_v1_set_maximized(t->handle); break;
      case 1:
      case 9:
        zwlr_foreign_toplevel_handle_v1_unset_minimized(t->handle);
        zwlr_foreign_toplevel_handle_v1_unset_maximized(t->handle);
        zwlr_foreign_toplevel_handle_v1_activate(t->handle, c_.seat);
        break;
      case 4:
      case 5:
      case 8:
        zwlr_foreign_toplevel_handle_v1_unset_minimized(t->handle);
        if (flags == 5) zwlr_foreign_toplevel_handle_v1_activate(t->handle, c_.seat);
        break;
      default: return 0;
    }
    c_.roundtrip();
    return 1;
  }

  int AU3_ClipPut(const SystemText& text) override {
    auto held = c_.lock();
    if (c_.dataControl == nullptr) {
      throw Error(name_ + ": cannot put text on the clipboard: the compositor offers no clipboard control "
                          "(wlr-data-control)");
    }
    return clipboard_.put(text) ? 1 : 0;
  }

  int AU3_Shutdown(int flags) override {
    return ShutdownByFlags(*power_, flags);
  }

  void setInterrupt(StopSignal* stop) override { interrupts_.set(stop); }

  void releaseAll() override {
    auto held = c_.lock();
    if (keyboard_) keyboard_->releaseAll();
    if (pointer_) pointer_->releaseAll();
  }

  // --- Desktop
  WindowId findWindowByTitle(std::string_view title) override { return findWindow(title, true); }

  std::vector<WindowInfo> topLevelWindows() override {
    auto held = c_.lock();
    std::vector<WindowInfo> out;
    if (c_.toplevels == nullptr) return out;
    c_.roundtrip();
    for (const Toplevel* t : toplevels_.list()) out.push_back({t->id, t->title, true});
    return out;
  }

  WindowId windowAt(Point screen) override {
    if (!sway_) return kNoWindow;
    for (const auto& w : swayWindows()) {
      if (w.visible && screen.x >= w.x && screen.x < w.x + w.width && screen.y >= w.y && screen.y < w.y + w.height) {
        return idOf(w);
      }
    }
    return kNoWindow;
  }

  WindowId topLevelOf(WindowId window) override { return window; }

  std::optional<std::string> className(WindowId window) override {
    auto held = c_.lock();
    const Toplevel* t = toplevels_.byId(window);
    if (t == nullptr) return std::nullopt;
    return t->appId;
  }

  // Wayland programs show no child windows to others.
  std::vector<WindowId> descendants(WindowId) override { return {}; }

  std::optional<Rect> outerRect(WindowId window) override {
    const auto w = swayWindowOf(window);
    if (!w) return std::nullopt;
    return Rect{w->x, w->y, w->x + w->width, w->y + w->height};
  }

  std::optional<Rect> clientRect(WindowId window) override {
    const auto w = swayWindowOf(window);
    if (!w) return std::nullopt;
    return Rect{w->clientX, w->clientY, w->clientX + w->clientWidth, w->clientY + w->clientHeight};
  }

  std::string title(WindowId window) override {
    auto held = c_.lock();
    const Toplevel* t = toplevels_.byId(window);
    return t != nullptr ? t->title : std::string();
  }

  // A title is the program's own on Wayland.
  bool setTitle(WindowId, std::string_view) override { return false; }

  std::string hidingUnavailable() override {
    if (sway_) return {};
    return name_ + ": cannot hide other programs' windows: Wayland lets only the compositor do that, and " + name_ +
           " offers no way to ask it";
  }

  // sway's scratchpad is where windows go out of sight.
  bool hideWindow(WindowId window) override {
    const auto w = swayWindowOf(window);
    return w && sway_->command("[con_id=" + std::to_string(w->id) + "] move scratchpad");
  }

  bool showWindow(WindowId window) override {
    const auto w = swayWindowOf(window);
    if (!w) return false;
    const std::string con = "[con_id=" + std::to_string(w->id) + "] ";
    if (!w->visible) sway_->command(con + "scratchpad show");
    return sway_->command(con + "floating disable, focus");
  }

  Colour readPixel(Point point, WindowId relativeTo) override {
    if (relativeTo != kNoWindow) {
      const auto outer = outerRect(relativeTo);
      if (!outer) return kInvalidColour;
      point = {AddClamped(outer->left, point.x), AddClamped(outer->top, point.y)};
      if (!outer->contains(point)) return kInvalidColour;
    }
    auto held = c_.lock();
    requireScreen();
    const Output* output = c_.outputAt(point);
    if (output == nullptr) return kInvalidColour;
    const auto image = CaptureRegion(c_, *output, {point.x, point.y, point.x + 1, point.y + 1});
    if (!image || image->pixels.empty()) return kInvalidColour;
    return ColourOfPixel(image->pixels.front());
  }

  std::optional<Image> grabScreen(Rect screen) override {
    if (screen.width() <= 0 || screen.height() <= 0) return std::nullopt;
    auto held = c_.lock();
    if (c_.screencopy == nullptr || c_.shm == nullptr) return std::nullopt;
    Image out;
    out.width = screen.width();
    out.height = screen.height();
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, ImagePixel(0, 0, 0));
    bool any = false;
    for (const Output& o : c_.outputs) {
      const Rect part{std::max(screen.left, o.logical.left), std::max(screen.top, o.logical.top),
                      std::min(screen.right, o.logical.right), std::min(screen.bottom, o.logical.bottom)};
      if (part.width() <= 0 || part.height() <= 0) continue;
      const auto image = CaptureRegion(c_, o, part);
      if (!image) continue;
      any = true;
      for (int y = 0; y < std::min(image->height, part.height()); ++y) {
        for (int x = 0; x < std::min(image->width, part.width()); ++x) {
          out.pixels[static_cast<std::size_t>(part.top - screen.top + y) * out.width + (part.left - screen.left + x)] =
              image->at(x, y);
        }
      }
    }
    if (!any) return std::nullopt;
    return out;
  }

  // Wayland tells no program where the pointer is: the last point ours went to.
  Point cursorPos() override {
    auto held = c_.lock();
    return pointer_ ? pointer_->position() : Point{};
  }

  // --- HotKeys: sway bindings whose command is a marked "nop", seen as binding events.
  void setHandler(HotKeys::Handler handler) override {
    std::lock_guard lock(hotKeyMutex_);
    handler_ = std::move(handler);
  }

  bool registerHotKey(int id, KeyCombo combo) override { return bindHotKey(id, combo, false); }
  bool registerHotKeyAnyModifiers(int id, KeyCombo combo) override { return bindHotKey(id, combo, true); }

  void unregisterHotKey(int id) override {
    std::vector<std::string> bindings;
    {
      std::lock_guard lock(hotKeyMutex_);
      auto it = hotKeys_.find(id);
      if (it == hotKeys_.end()) return;
      bindings = std::move(it->second);
      hotKeys_.erase(it);
    }
    unbind(bindings);
  }

  // --- MouseHook
  bool available() override { return false; }
  std::string unavailableReason() override {
    return name_ + ": no global mouse hook: Wayland gives no program the clicks meant for other windows";
  }
  bool start(MouseHook::Handler) override { return false; }
  void stop() override {}

 private:

  VirtualPointer& pointer() {
    if (!pointer_) {
      throw Error(name_ + ": cannot click or move the mouse: the compositor offers no virtual pointer "
                          "(wlr-virtual-pointer)");
    }
    return *pointer_;
  }

  bool type(std::string_view keys, int mode) {
    if (!keyboard_) {
      throw Error(name_ + ": cannot type: the compositor offers no virtual keyboard (virtual-keyboard-unstable-v1)");
    }
    StopSignal* stop = interrupts_.current();
    const auto strokes = mode == 0 ? ParseSendKeys(keys, stop) : ParseRawKeys(keys, stop);
    if (stop != nullptr && stop->requested()) return false;
    std::lock_guard session(typing_);
    return keyboard_->type(strokes, stop);
  }

  void requireWindows(const char* what) {
    if (c_.toplevels == nullptr) {
      throw Error(name_ + ": cannot " + what +
                  ": the compositor shows no program the other windows (wlr-foreign-toplevel-management)");
    }
  }

  void requireScreen() {
    if (c_.screencopy == nullptr || c_.shm == nullptr) {
      throw Error(name_ + ": cannot read the screen: the compositor offers no screen copy (wlr-screencopy)");
    }
  }

  std::string noControls(std::string_view title, std::string_view control, const char* what) const {
    return "Cannot " + std::string(what) + " " + Quoted(title) + " (control " + Quoted(control) + "): " + name_ +
           " shows no program the controls inside another program's window";
  }

  WindowId findWindow(std::string_view title, bool exact) {
    auto held = c_.lock();
    requireWindows("find windows");
    c_.roundtrip();
    const Toplevel* t = toplevels_.byTitle(title, exact);
    return t != nullptr ? t->id : kNoWindow;
  }

  bool activate(std::string_view title) {
    auto held = c_.lock();
    requireWindows("activate windows");
    c_.roundtrip();
    const Toplevel* t = toplevels_.byTitle(title, false);
    if (t == nullptr || c_.seat == nullptr) return false;
    const WindowId id = t->id;
    if (t->activated) return true;
    zwlr_foreign_toplevel_handle_v1_activate(t->handle, c_.seat);
    // The compositor says so once it has given the window the focus.
    StopSignal* stop = interrupts_.current();
    const auto deadline = Clock::now() + milliseconds(1000);
    while (Clock::now() < deadline && !(stop != nullptr && stop->requested())) {
      c_.roundtrip();
      const Toplevel* now = toplevels_.byId(id);
      if (now == nullptr) return false;
      if (now->activated) return true;
      held.unlock();
      std::this_thread::sleep_for(milliseconds(5));
      held.lock();
    }
    return false;
  }

  std::vector<SwayWindow> swayWindows() { return SwayWindows(sway_->tree()); }

  // The sway window of a toplevel: same title and app id.
  std::optional<SwayWindow> swayWindowOf(WindowId window) {
    if (!sway_) return std::nullopt;
    std::string title, appId;
    {
      auto held = c_.lock();
      const Toplevel* t = toplevels_.byId(window);
      if (t == nullptr) return std::nullopt;
      title = t->title;
      appId = t->appId;
    }
    for (auto& w : swayWindows()) {
      if (w.title == title && w.appId == appId) return w;
    }
    return std::nullopt;
  }

  WindowId idOf(const SwayWindow& w) {
    auto held = c_.lock();
    for (const Toplevel* t : toplevels_.list()) {
      if (t->title == w.title && t->appId == w.appId) return t->id;
    }
    return kNoWindow;
  }

  std::optional<SwayWindow> swayWindow(std::string_view title, const char* what) {
    if (!sway_) {
      throw Error(name_ + ": cannot " + what + ": only sway's IPC tells where windows are, and " + name_ +
                  " is not sway (SWAYSOCK)");
    }
    const WindowId w = findWindow(title, false);
    if (w == kNoWindow) return std::nullopt;
    return swayWindowOf(w);
  }

  std::optional<SwayWindow> findTarget(std::string_view title, std::string_view control, const char* what) {
    if (!control.empty()) throw Error(noControls(title, control, what));
    return swayWindow(title, what);
  }

  // Whether the topmost window at `at` is `id` (the window was raised first).
  bool reaches(Point at, long id) {
    const auto deadline = Clock::now() + milliseconds(500);
    for (;;) {
      for (const auto& w : swayWindows()) {
        if (w.visible && at.x >= w.x && at.x < w.x + w.width && at.y >= w.y && at.y < w.y + w.height) {
          if (w.id == id) return true;
          break;
        }
      }
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  // sway's name of a key combination (Shift+Ctrl+Mod1+Mod4+F5).
  static std::optional<std::string> SwayCombo(KeyCombo combo, Modifiers extra) {
    const std::uint32_t sym = KeysymOfKey(combo.key);
    char name[64];
    if (sym == 0 || xkb_keysym_get_name(sym, name, sizeof name) <= 0) return std::nullopt;
    const Modifiers m = combo.modifiers | extra;
    std::string out;
    if (m & mod::Shift) out += "Shift+";
    if (m & mod::Control) out += "Ctrl+";
    if (m & mod::Alt) out += "Mod1+";
    if (m & mod::Win) out += "Mod4+";
    return out + name;
  }

  std::string marker(int id) const { return "quenvale-hotkey-" + std::to_string(::getpid()) + "-" + std::to_string(id); }

  // A binding of the user's own config for the combination.
  bool takenInConfig(const std::string& combo) {
    const auto config = sway_->request(SwayIpc::GetConfig);
    if (!config.is_object() || !config.contains("config")) return false;
    const std::string text = config["config"].get<std::string>();
    std::size_t at = 0;
    while ((at = text.find("bindsym", at)) != std::string::npos) {
      at += 7;
      std::size_t p = at;
      for (;;) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
        const std::size_t end = text.find_first_of(" \t\n", p);
        const std::string word = text.substr(p, end == std::string::npos ? std::string::npos : end - p);
        if (word.starts_with("--")) {
          p = end;
          continue;
        }
        if (EqualsIgnoreAsciiCase(word, combo)) return true;
        break;
      }
    }
    return false;
  }

  bool bindHotKey(int id, KeyCombo combo, bool anyModifiers) {
    if (!sway_) return false;
    unregisterHotKey(id);
    if (!watching_.exchange(true)) {
      try {
        sway_->watchBindings([this](const std::string& command) { onBinding(command); });
      } catch (const std::exception&) {
        watching_ = false;
        return false;
      }
    }
    std::vector<std::string> bindings;
    const Modifiers others = static_cast<Modifiers>(~combo.modifiers & (mod::Shift | mod::Control | mod::Alt | mod::Win));
    for (Modifiers extra = 0; extra <= (mod::Shift | mod::Control | mod::Alt | mod::Win); ++extra) {
      if ((extra & ~others) != 0 || (!anyModifiers && extra != 0)) continue;
      const auto name = SwayCombo(combo, extra);
      if (!name) return false;
      if (extra == 0 && takenInConfig(*name)) return false;
      if (!sway_->command("bindsym --no-repeat " + *name + " nop " + marker(id))) {
        unbind(bindings);
        return false;
      }
      bindings.push_back(*name);
    }
    std::lock_guard lock(hotKeyMutex_);
    hotKeys_[id] = std::move(bindings);
    return true;
  }

  // A sway that went away took its bindings with it: nothing to undo then
  // (this runs from destructors, also after the compositor was lost).
  void unbind(const std::vector<std::string>& bindings) {
    try {
      for (const auto& name : bindings) sway_->command("unbindsym --no-repeat " + name);
    } catch (const std::exception&) {
    }
  }

  void onBinding(const std::string& command) {
    const std::string prefix = "nop " + marker(0).substr(0, marker(0).size() - 1);
    if (!command.starts_with(prefix)) return;
    const int id = std::atoi(command.c_str() + prefix.size());
    HotKeys::Handler handler;
    {
      std::lock_guard lock(hotKeyMutex_);
      if (hotKeys_.count(id)) handler = handler_;
    }
    if (handler) handler(id);
  }

  std::unique_ptr<Connection> own_;
  Connection& c_;
  LogindPower ownPower_;
  DesktopShell ownShell_;
  Power* power_;
  Shell* shell_;
  std::unique_ptr<SwayIpc> sway_;
  std::string name_;
  Toplevels toplevels_;
  ClipboardSource clipboard_;
  std::unique_ptr<VirtualKeyboard> keyboard_;
  std::unique_ptr<VirtualPointer> pointer_;
  std::mutex typing_;
  ThreadInterrupts interrupts_;
  std::mutex hotKeyMutex_;
  HotKeys::Handler handler_;
  std::map<int, std::vector<std::string>> hotKeys_;
  std::atomic<bool> watching_{false};
};

}  // namespace

std::unique_ptr<WaylandBackend> OpenWlroots(std::unique_ptr<Connection> c, const WaylandOptions& options) {
  return std::make_unique<Backend>(std::move(c), options);
}

std::string DesktopNameOf(const Connection& c, bool sway) {
  if (sway) return "sway";
  if (IsGnome(c)) return "GNOME";
  const char* current = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string desktop = current != nullptr ? current : "";
  if (c.offersToplevels() || c.virtualPointers != nullptr) return desktop.empty() ? "wlroots" : desktop + " (wlroots)";
  return desktop.empty() ? "this Wayland desktop" : desktop;
}

bool IsGnome(const Connection& c) {
  const char* current = std::getenv("XDG_CURRENT_DESKTOP");
  return (current != nullptr && std::string_view(current).find("GNOME") != std::string_view::npos) ||
         std::find(c.globalNames.begin(), c.globalNames.end(), "gtk_shell1") != c.globalNames.end();
}

std::optional<std::uint32_t> ButtonOf(std::string_view name) {
  if (name.empty() || EqualsIgnoreAsciiCase(name, "left") || EqualsIgnoreAsciiCase(name, "main") ||
      EqualsIgnoreAsciiCase(name, "primary")) {
    return BTN_LEFT;
  }
  if (EqualsIgnoreAsciiCase(name, "right") || EqualsIgnoreAsciiCase(name, "menu") ||
      EqualsIgnoreAsciiCase(name, "secondary")) {
    return BTN_RIGHT;
  }
  if (EqualsIgnoreAsciiCase(name, "middle")) return BTN_MIDDLE;
  return std::nullopt;
}

int WheelSign(std::string_view direction) {
  if (EqualsIgnoreAsciiCase(direction, "up")) return -1;
  if (EqualsIgnoreAsciiCase(direction, "down")) return 1;
  return 0;
}

void WaylandBackend::setDisplayLostHandler(std::function<void()> handler) {
  connection().setLostHandler(std::move(handler));
}

bool WaylandBackend::displayLost() { return connection().lost(); }

std::string WaylandBackend::lostMessage() const {
  return "Lost the connection to the Wayland display '" + connection().displayName() + "'";
}

std::unique_ptr<WaylandBackend> WaylandBackend::Open(const WaylandOptions& options) {
  auto c = std::make_unique<Connection>();
  // GNOME offers none of the wlroots protocols; its remote-desktop service instead.
  if (c->virtualKeyboards == nullptr && IsGnome(*c)) return OpenGnome(std::move(c), options);
  return OpenWlroots(std::move(c), options);
}

}  // namespace quenvale::platform::wayland
