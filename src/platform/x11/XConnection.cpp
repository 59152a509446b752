#include "platform/x11/XConnection.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "model/Error.h"

namespace quenvale::platform::x11 {
namespace {

// What every connection and pool of the process shares. Never destroyed: a
// thread that ends after the statics are gone may still look into it.
struct Registry {
  std::mutex mutex;
  std::set<Display*> ourDisplays;
  std::map<std::uint64_t, ConnectionPool*> livePools;
};
Registry& Shared() {
  static Registry* registry = new Registry;
  return *registry;
}

// The handlers that were there before ours, for displays that are not ours.
std::atomic<XErrorHandler> gPreviousHandler{nullptr};
std::atomic<XIOErrorHandler> gPreviousIOHandler{nullptr};
std::mutex gHandlerMutex;

std::atomic<bool> gDisplayLost{false};
// Held while listeners are called, so that a removed one is never called later.
std::mutex gListenersMutex;
std::map<int, std::function<void()>> gListeners;
int gNextListener = 1;
thread_local ErrorTrap* tTrap = nullptr;
// The connection this thread is closing: no longer listed as ours, still ours.
thread_local Display* tClosing = nullptr;

std::atomic<std::uint64_t> gPoolSerial{1};

struct CachedConnection {
  std::uint64_t serial = 0;
  Connection* connection = nullptr;
};
constexpr std::size_t kCachedPerThread = 8;

// The connections of one thread. They close when the thread ends: a run's
// worker is a thread of its own, and the X server serves a limited number of
// clients.
struct ThreadConnections {
  CachedConnection slots[kCachedPerThread];

  ~ThreadConnections() {
    std::vector<std::unique_ptr<Connection>> closing;
    {
      Registry& shared = Shared();
      std::lock_guard lock(shared.mutex);
      for (const CachedConnection& slot : slots) {
        if (slot.connection == nullptr) continue;
        const auto pool = shared.livePools.find(slot.serial);
        if (pool == shared.livePools.end()) continue;  // closed with its pool already
        if (auto connection = pool->second->take(slot.connection)) closing.push_back(std::move(connection));
      }
    }
    // Closed here, outside the lock that closing a connection takes.
  }
};
thread_local ThreadConnections tConnections;

bool IsOurs(Display* display) {
  if (display == tClosing) return true;
  Registry& shared = Shared();
  std::lock_guard lock(shared.mutex);
  return shared.ourDisplays.count(display) != 0;
}

}  // namespace

int HandleXError(Display* display, XErrorEvent* event) {
  for (ErrorTrap* trap = tTrap; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ == display) {
      if (trap->errorCode_ == 0) trap->errorCode_ = event->error_code;
      trap->failedSerials_.push_back(event->serial);
      return 0;
    }
  }
  if (IsOurs(display)) return 0;  // nobody asked: the window went away, nothing to do
  const XErrorHandler previous = gPreviousHandler.load();
  return previous != nullptr ? previous(display, event) : 0;
}

namespace {

// Xlib calls this first when a connection breaks, then the display's exit
// handler. Ours print nothing: the program says what happened, once.
int HandleIOError(Display* display) {
  if (!IsOurs(display)) {
    const XIOErrorHandler previous = gPreviousIOHandler.load();
    return previous != nullptr ? previous(display) : 0;
  }
  display_loss::Report();
  return 0;
}

// In place of exit(): Xlib returns, and every later call on the display fails at once.
void ReturnFromIOError(Display*, void*) {}

}  // namespace

namespace display_loss {

int AddListener(std::function<void()> listener) {
  std::lock_guard lock(gListenersMutex);
  const int id = gNextListener++;
  if (gDisplayLost.load()) {
    listener();
  } else {
    gListeners.emplace(id, std::move(listener));
  }
  return id;
}

void RemoveListener(int id) {
  std::lock_guard lock(gListenersMutex);
  gListeners.erase(id);
}

bool Happened() noexcept { return gDisplayLost.load(); }

void Report() {
  std::lock_guard lock(gListenersMutex);
  if (gDisplayLost.exchange(true)) return;
  for (const auto& [id, listener] : gListeners) listener();
}

}  // namespace display_loss

std::string LostDisplayMessage(std::string_view displayName) {
  return "Lost the connection to the X display '" + std::string(displayName) + "'";
}

// Xlib has one error handler and one IO-error handler per process, and
// another library may put its own in place after ours: Qt's X11 platform does
// when the window program starts it after the backend. Errors then never
// reached the traps (a key another client holds counted as grabbed), and a
// lost server ended the process from whichever thread met it. So they are put
// back before each trap and each connection; what is not ours still goes to
// the handlers they replaced.
namespace {
void EnsureErrorHandler() {
  std::lock_guard lock(gHandlerMutex);
  const XErrorHandler previous = XSetErrorHandler(HandleXError);
  if (previous != HandleXError) gPreviousHandler = previous;
  const XIOErrorHandler previousIO = XSetIOErrorHandler(HandleIOError);
  if (previousIO != HandleIOError) gPreviousIOHandler = previousIO;
}
}  // namespace

void ReclaimErrorHandlers() { EnsureErrorHandler(); }

Connection::Connection(const std::string& displayName) {
  EnsureErrorHandler();
  // A server that came back under the same name is not the one we worked with.
  if (display_loss::Happened()) {
    throw Error(LostDisplayMessage(displayName.empty() ? XDisplayName(nullptr) : displayName));
  }
  display_ = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  if (display_ == nullptr) {
    const char* fromEnvironment = std::getenv("DISPLAY");
    if (displayName.empty() && (fromEnvironment == nullptr || *fromEnvironment == '\0')) {
      throw Error("Cannot open the X display: DISPLAY is not set");
    }
    throw Error("Cannot open the X display '" + (displayName.empty() ? std::string(fromEnvironment) : displayName) +
                "'");
  }
  {
    Registry& shared = Shared();
    std::lock_guard lock(shared.mutex);
    shared.ourDisplays.insert(display_);
  }
  XSetIOErrorExitHandler(display_, ReturnFromIOError, nullptr);
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  const char* names[] = {"UTF8_STRING",
                         "WM_STATE",
                         "WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_CHANGE_STATE",
                         "_NET_SUPPORTING_WM_CHECK",
                         "_NET_CLIENT_LIST_STACKING",
                         "_NET_CLIENT_LIST",
                         "_NET_ACTIVE_WINDOW",
                         "_NET_CLOSE_WINDOW",
                         "_NET_MOVERESIZE_WINDOW",
                         "_NET_FRAME_EXTENTS",
                         "_NET_WM_NAME",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                         "CLIPBOARD",
                         "TARGETS",
                         "TEXT",
                         "TIMESTAMP",
                         "text/plain;charset=utf-8",
                         "_QUENVALE_STAMP",
                         "_NET_WM_PING",
                         "WM_TAKE_FOCUS"};
  constexpr int count = sizeof(names) / sizeof(names[0]);
  static_assert(sizeof(Atoms) == count * sizeof(Atom));
  Atom atoms[count];
  XInternAtoms(display_, const_cast<char**>(names), count, False, atoms);
  std::memcpy(&atoms_, atoms, sizeof atoms_);
}

Connection::~Connection() {
  {
    Registry& shared = Shared();
    std::lock_guard lock(shared.mutex);
    shared.ourDisplays.erase(display_);
  }
  // A lost connection stays locked by the thread that met the loss (Xlib
  // never lets go of it); closing it elsewhere would wait for ever. The
  // program is ending: leave it.
  if (!display_loss::Happened()) {
    tClosing = display_;
    XCloseDisplay(display_);
    tClosing = nullptr;
  }
}

bool Connection::hasWindowManager() {
  if (watch_ != nullptr) {
    if (auto present = watch_->present()) return *present;
  }
  return queryWindowManager();
}

bool Connection::queryWindowManager() {
  ErrorTrap trap(display_);
  const auto check = GetWindowList(display_, root_, atoms_.netSupportingWmCheck);
  if (check.empty()) return false;
  // A stale property survives a window manager that died; its window must point at itself.
  const auto self = GetWindowList(display_, check.front(), atoms_.netSupportingWmCheck);
  return !trap.failed() && !self.empty() && self.front() == check.front();
}

Point Connection::clampToScreen(Point p) {
  auto inside = [&] { return p.x >= 0 && p.y >= 0 && p.x < width_ && p.y < height_; };
  if (!inside()) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (XGetGeometry(display_, root_, &root, &x, &y, &width, &height, &border, &depth)) {
      width_ = static_cast<int>(width);
      height_ = static_cast<int>(height);
    }
  }
  if (!inside()) p = {std::clamp(p.x, 0, std::max(width_ - 1, 0)), std::clamp(p.y, 0, std::max(height_ - 1, 0))};
  return p;
}

ConnectionPool::ConnectionPool(std::string displayName)
    : displayName_(std::move(displayName)), serial_(gPoolSerial.fetch_add(1)) {
  Registry& shared = Shared();
  std::lock_guard lock(shared.mutex);
  shared.livePools[serial_] = this;
}

ConnectionPool::~ConnectionPool() {
  Registry& shared = Shared();
  std::lock_guard lock(shared.mutex);
  shared.livePools.erase(serial_);
}

std::unique_ptr<Connection> ConnectionPool::take(Connection* connection) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(connections_.begin(), connections_.end(),
                               [connection](const auto& owned) { return owned.get() == connection; });
  if (it == connections_.end()) return nullptr;
  std::unique_ptr<Connection> taken = std::move(*it);
  connections_.erase(it);
  return taken;
}

Connection& ConnectionPool::current() {
  CachedConnection* slots = tConnections.slots;
  for (std::size_t i = 0; i < kCachedPerThread; ++i) {
    if (slots[i].serial == serial_ && slots[i].connection != nullptr) return *slots[i].connection;
  }
  auto connection = std::make_unique<Connection>(displayName_);
  Connection* raw = connection.get();
  raw->setWatch(&watch_);
  {
    std::lock_guard lock(mutex_);
    connections_.push_back(std::move(connection));
  }
  // The slot of a pool already gone, else the oldest entry (a later call reconnects).
  CachedConnection* slot = &slots[0];
  {
    Registry& shared = Shared();
    std::lock_guard lock(shared.mutex);
    for (std::size_t i = 0; i < kCachedPerThread; ++i) {
      if (slots[i].connection == nullptr || shared.livePools.count(slots[i].serial) == 0) {
        slot = &slots[i];
        break;
      }
      if (slots[i].serial < slot->serial) slot = &slots[i];
    }
  }
  *slot = {serial_, raw};
  return *raw;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(tTrap) {
  EnsureErrorHandler();
  tTrap = this;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);  // errors of this scope must land here, not in the next one
  tTrap = outer_;
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  return errorCode_ != 0;
}

std::optional<std::vector<unsigned char>> GetProperty(Display* d, Window w, Atom property, Atom type, int* format,
                                                      Atom* actualType) {
  Atom gotType = None;
  int gotFormat = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 0x7FFFFFF, False, type, &gotType, &gotFormat, &count, &after, &data) !=
          Success ||
      gotType == None) {
    if (data) XFree(data);
    return std::nullopt;
  }
  if (type != AnyPropertyType && gotType != type) {
    if (data) XFree(data);
    return std::nullopt;
  }
  // Format 32 items are longs on the client side, whatever their wire size.
  const std::size_t itemSize = gotFormat == 32 ? sizeof(long) : gotFormat == 16 ? sizeof(short) : 1;
  std::vector<unsigned char> bytes(data, data + count * itemSize);
  if (data) XFree(data);
  if (format) *format = gotFormat;
  if (actualType) *actualType = gotType;
  return bytes;
}

std::vector<long> GetCardinals(Display* d, Window w, Atom property) {
  int format = 0;
  auto bytes = GetProperty(d, w, property, AnyPropertyType, &format);
  std::vector<long> values;
  if (!bytes || format != 32) return values;
  values.resize(bytes->size() / sizeof(long));
  std::memcpy(values.data(), bytes->data(), values.size() * sizeof(long));
  return values;
}

std::vector<Window> GetWindowList(Display* d, Window w, Atom property) {
  std::vector<Window> windows;
  for (long v : GetCardinals(d, w, property)) windows.push_back(static_cast<Window>(static_cast<unsigned long>(v)));
  return windows;
}

std::optional<long> GetWmState(const Connection& c, Window w) {
  auto values = GetCardinals(c.display(), w, c.atoms().wmState);
  if (values.empty()) return std::nullopt;
  return values.front();
}

}  // namespace quenvale::platform::x11
