/*
 * Queries and changes X11 windows through one Connection: listing top-levels, finding windows by
 * title or class, reading geometry, activating, closing, moving, hiding, showing and reading
 * screen pixels. Most operations split on whether a window manager runs. With one, requests go to
 * the root as EWMH client messages, and some calls poll until the manager has acted. Without one,
 * the window is changed directly. Requests run inside ErrorTrap scopes, so a window that has
 * vanished shows up as false, 0 or nullopt; managed clients are recognised by WM_STATE, and frames
 * are found by walking QueryTree up to the root's child.
 */
#include "platform/x11/WindowOps.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "model/Utf8.h"
#include "platform/StopSignal.h"

namespace quenvale::platform::x11 {
namespace {

using std::chrono::milliseconds;

// These are ICCCM WM_STATE values. IsManaged counts only Normal and Iconic as managed, so a client
// whose WM_STATE says withdrawn counts as unmanaged.
constexpr long kWithdrawnState = 0, kNormalState = 1, kIconicState = 3;
constexpr long kSourcePager = 2;  // EWMH source indication: a tool acting for the user

// The result of one XQueryTree. When ok is false the request failed or raised an error, and parent
// and children must not be relied on.
struct Tree {
  Window parent = 0;
  std::vector<Window> children;  // bottom to top
  bool ok = false;
};

// XQueryTree allocates the child array in Xlib. It is copied into the vector and freed here, so
// callers never own it. An error caught by the trap after the call still marks the tree as failed.
Tree QueryTree(Display* d, Window w) {
  Tree tree;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ErrorTrap trap(d);
  if (XQueryTree(d, w, &root, &parent, &children, &count) != 0) {
    tree.ok = true;
    tree.parent = parent;
    tree.children.assign(children, children + count);
  }
  if (children) XFree(children);
  if (trap.failed()) tree.ok = false;
  return tree;
}

// Returns nullopt when the window is gone or the request raised an error, so callers such as Close
// use it as an existence check.
std::optional<XWindowAttributes> Attributes(Display* d, Window w) {
  XWindowAttributes attributes;
  ErrorTrap trap(d);
  if (XGetWindowAttributes(d, w, &attributes) == 0 || trap.failed()) return std::nullopt;
  return attributes;
}

bool IsManaged(Connection& c, Window w) {
  const auto state = GetWmState(c, w);
  return state && (*state == kNormalState || *state == kIconicState);
}

// The client window inside a frame (the window itself when it is one).
Window ClientInside(Connection& c, Window w, int depth = 0) {
  // Searches at most three levels below w, topmost child first, for a window carrying WM_STATE,
  // which covers frame-inside-frame nesting. Returns 0 when there is none.
  if (GetWmState(c, w)) return w;
  if (depth >= 3) return 0;
  const Tree tree = QueryTree(c.display(), w);
  for (auto it = tree.children.rbegin(); it != tree.children.rend(); ++it) {
    if (Window inner = ClientInside(c, *it, depth + 1)) return inner;
  }
  return 0;
}

// Climbs parents to the window whose parent is the root: the frame a manager put the client in, or
// the client itself when unframed. Returns 0 on a failed query, after 64 steps, or for the root,
// whose parent is None.
Window ChildOfRoot(Connection& c, Window w) {
  for (int guard = 0; guard < 64 && w != 0; ++guard) {
    const Tree tree = QueryTree(c.display(), w);
    if (!tree.ok) return 0;
    if (tree.parent == c.root()) return w;
    w = tree.parent;
  }
  return 0;
}

// Data slots that are not passed stay zero. A true result only means the send raised no error, not
// that the manager acted on it.
bool SendRootMessage(Connection& c, Window w, Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  ErrorTrap trap(c.display());
  XSendEvent(c.display(), c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  return !trap.failed();
}

// Polls `done` every 10 ms until it holds, `limit` has passed or `stop` is requested.
template <class Done>
bool PollUntil(Done done, milliseconds limit, StopSignal* stop) {
  // The condition is tested before the deadline, so a zero limit still checks once. A false return
  // from waitFor ends the wait as a failure.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (stop) {
      if (!stop->waitFor(milliseconds(10))) return false;
    } else {
      std::this_thread::sleep_for(milliseconds(10));
    }
  }
}

// STRING data is Latin-1, whose byte values are their own code points, so each byte is handed to
// utf8::Append as one code point.
std::string Latin1ToUtf8(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (unsigned char b : bytes) utf8::Append(out, b);
  return out;
}

// A focus of None or PointerRoot means no window holds it. Otherwise the focus must be w or lie
// inside it, since the input may go to a child of the client.
bool HasFocusWithin(Connection& c, Window w) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(c.display(), &focus, &revert);
  return focus != None && focus != PointerRoot && IsDescendantOrSelf(c, focus, w);
}

}  // namespace

std::vector<TopLevel> TopLevels(Connection& c) {
  Display* d = c.display();
  std::vector<TopLevel> out;
  // With a manager, the stacking list is read in reverse to get topmost first. The fallback
  // _NET_CLIENT_LIST carries mapping order instead of stacking order.
  if (c.hasWindowManager()) {
    // The manager's list first, then the tree: a client the manager lets go of
    // in between is then back at the root when the tree is read.
    auto stack = GetWindowList(d, c.root(), c.atoms().netClientListStacking);
    if (stack.empty()) stack = GetWindowList(d, c.root(), c.atoms().netClientList);
    // known collects each listed client, its frame and the manager's check window, so the root
    // scan below reports only windows the manager does not list.
    std::set<Window> known;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      const auto attributes = Attributes(d, *it);
      if (!attributes) continue;
      // A managed client counts as visible even when it is iconic and unmapped, so minimised
      // windows are reported as visible.
      out.push_back({*it, attributes->map_state == IsViewable || IsManaged(c, *it)});
      known.insert(*it);
      known.insert(ChildOfRoot(c, *it));  // its frame
    }
    const auto check = GetWindowList(d, c.root(), c.atoms().netSupportingWmCheck);
    // The supporting-WM check window is a child of the root that belongs to the manager, not a
    // client.
    if (!check.empty()) known.insert(check.front());
    // Clients the window manager does not show: withdrawn (hidden) windows.
    const Tree rootTree = QueryTree(d, c.root());
    for (auto it = rootTree.children.rbegin(); it != rootTree.children.rend(); ++it) {
      if (known.count(*it)) continue;
      const auto attributes = Attributes(d, *it);
      // Override-redirect windows such as menus and input-only windows are never clients.
      if (!attributes || attributes->override_redirect || attributes->c_class == InputOnly) continue;
      // A window just withdrawn may still sit in the frame the manager is
      // tearing down: report the client, not the frame.
      const Window client = ClientInside(c, *it);
      // These unlisted windows are visible only when they are actually viewable.
      out.push_back({client ? client : *it, attributes->map_state == IsViewable});
    }
    return out;
  }
  // Without a manager, every suitable root child is listed. An iconic client inside one still
  // counts as visible.
  const Tree rootTree = QueryTree(d, c.root());
  for (auto it = rootTree.children.rbegin(); it != rootTree.children.rend(); ++it) {
    const auto attributes = Attributes(d, *it);
    if (!attributes || attributes->override_redirect || attributes->c_class == InputOnly) continue;
    const Window client = ClientInside(c, *it);
    const auto state = client ? GetWmState(c, client) : std::nullopt;
    out.push_back({client ? client : *it, attributes->map_state == IsViewable || (state && *state == kIconicState)});
  }
  return out;
}

std::string WindowTitle(Connection& c, Window w) {
  Display* d = c.display();
  ErrorTrap trap(d);
  // _NET_WM_NAME, read as UTF8_STRING, takes priority. Otherwise WM_NAME is read with any type and
  // decoded according to its type.
  if (auto name = GetProperty(d, w, c.atoms().netWmName, c.atoms().utf8String)) {
    return std::string(name->begin(), name->end());
  }
  Atom type = None;
  int format = 0;
  auto name = GetProperty(d, w, XA_WM_NAME, AnyPropertyType, &format, &type);
  // Only 8-bit data can be text. A missing WM_NAME gives an empty title.
  if (!name || format != 8) return {};
  if (type == XA_STRING) return Latin1ToUtf8(*name);
  if (type == c.atoms().utf8String) return std::string(name->begin(), name->end());
  // COMPOUND_TEXT and the like: let Xlib convert.
  XTextProperty property{name->data(), type, format, name->size()};
  char** list = nullptr;
  int count = 0;
  std::string title;
  // Xutf8TextPropertyToTextList returns Success or a positive count of characters it could not
  // convert, and both are accepted here. Only the first string in the list is used.
  if (Xutf8TextPropertyToTextList(d, &property, &list, &count) >= Success && list != nullptr) {
    if (count > 0 && list[0]) title = list[0];
    XFreeStringList(list);
  }
  return title;
}

bool SetWindowTitle(Connection& c, Window w, std::string_view title) {
  Display* d = c.display();
  ErrorTrap trap(d);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  const int size = static_cast<int>(title.size());
  // Both names get the same UTF-8 bytes, with WM_NAME also typed UTF8_STRING, so WindowTitle reads
  // the text back through either property.
  XChangeProperty(d, w, c.atoms().netWmName, c.atoms().utf8String, 8, PropModeReplace, bytes, size);
  XChangeProperty(d, w, XA_WM_NAME, c.atoms().utf8String, 8, PropModeReplace, bytes, size);
  return !trap.failed();
}

Window FindTopLevel(Connection& c, std::string_view title, bool prefix) {
  // An empty prefix matches every title, so the active window is tried first. With no active
  // window, the loop returns the topmost top-level.
  if (prefix && title.empty()) {
    if (Window active = ActiveWindow(c)) return active;
  }
  for (const auto& top : TopLevels(c)) {
    const std::string name = WindowTitle(c, top.id);
    // Each candidate costs one or two property reads, taken in TopLevels order.
    if (prefix ? std::string_view(name).starts_with(title) : name == title) return top.id;
  }
  return 0;
}

// Descends from the root one level per step. XTranslateCoordinates reports the mapped child of
// current that contains the point. The walk stops when there is no such child or after 64 levels,
// so a point over no window gives the root.
Window DeepestAt(Connection& c, Point p) {
  Window current = c.root();
  ErrorTrap trap(c.display());
  for (int depth = 0; depth < 64; ++depth) {
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(c.display(), c.root(), current, p.x, p.y, &x, &y, &child) || child == None) break;
    current = child;
  }
  return current;
}

Window TopLevelOf(Connection& c, Window w) {
  if (w == c.root() || w == 0) return w;
  Window current = w, last = w;
  for (int guard = 0; guard < 64; ++guard) {
    // Returns the first ancestor, w included, that has WM_STATE.
    if (GetWmState(c, current)) return current;
    const Tree tree = QueryTree(c.display(), current);
    if (!tree.ok) return 0;
    last = current;
    // Without WM_STATE anywhere, the climb stops at the window just below the root, and that
    // window is then searched downward for its client. A failed query gives 0.
    if (tree.parent == c.root() || tree.parent == 0) break;
    current = tree.parent;
  }
  // `last` is a child of the root: a frame holds the client, or it is the client.
  const Window client = ClientInside(c, last);
  return client ? client : last;
}

std::optional<std::string> ClassName(Connection& c, Window w) {
  Display* d = c.display();
  XClassHint hint{};
  {
    ErrorTrap trap(d);
    const Status ok = XGetClassHint(d, w, &hint);
    const bool failed = trap.failed();
    // The class part of WM_CLASS wins when present, and both hint strings are freed on every path.
    if (ok && !failed && hint.res_class) {
      std::string name = hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
      return name;
    }
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  const auto attributes = Attributes(d, w);
  if (!attributes) return std::nullopt;
  // Without WM_CLASS, a name is derived: the top-level name for the root, a WM_STATE client or a
  // root child, and otherwise the child or input-only name. The result is nullopt when the window
  // is gone.
  if (w == c.root() || GetWmState(c, w)) return std::string(kTopLevelClass);
  const Tree tree = QueryTree(d, w);
  if (!tree.ok) return std::nullopt;
  if (tree.parent == c.root()) return std::string(kTopLevelClass);
  return std::string(attributes->c_class == InputOnly ? kInputOnlyClass : kChildClass);
}

std::vector<Window> Descendants(Connection& c, Window w) {
  std::vector<Window> out;
  // w itself is left out, and a window whose query fails adds no children. Pushing children in
  // reverse is what makes the pops follow the server's order.
  std::vector<Window> pending{w};
  // Depth first, parents before children, siblings in the server's order.
  while (!pending.empty()) {
    const Window current = pending.back();
    pending.pop_back();
    if (current != w) out.push_back(current);
    const Tree tree = QueryTree(c.display(), current);
    for (auto it = tree.children.rbegin(); it != tree.children.rend(); ++it) pending.push_back(*it);
  }
  return out;
}

// Walks parents from w. Reaching the root first, a failed query or 64 steps gives false. Passing
// the root as ancestor matches anything under it, because equality is tested before the root
// check.
bool IsDescendantOrSelf(Connection& c, Window w, Window ancestor) {
  for (int guard = 0; guard < 64 && w != 0; ++guard) {
    if (w == ancestor) return true;
    if (w == c.root()) return false;
    const Tree tree = QueryTree(c.display(), w);
    if (!tree.ok) return false;
    w = tree.parent;
  }
  return false;
}

// Gives the inside area in root coordinates, border excluded: the window's origin translated to
// the root, plus its width and height. A 640×480 window at root (100,50) gives {100,50,740,530}.
std::optional<Rect> ClientRect(Connection& c, Window w) {
  const auto attributes = Attributes(c.display(), w);
  if (!attributes) return std::nullopt;
  int x = 0, y = 0;
  Window child = None;
  ErrorTrap trap(c.display());
  if (!XTranslateCoordinates(c.display(), w, c.root(), 0, 0, &x, &y, &child) || trap.failed()) return std::nullopt;
  return Rect{x, y, x + attributes->width, y + attributes->height};
}

std::optional<Rect> OuterRect(Connection& c, Window w) {
  auto rect = ClientRect(c, w);
  if (!rect) return std::nullopt;
  // For a managed client, _NET_FRAME_EXTENTS lists left, right, top and bottom. Extents 2,2,30,2
  // widen {100,50,740,530} to {98,20,742,532}.
  if (IsManaged(c, w) && c.hasWindowManager()) {
    const auto extents = GetCardinals(c.display(), w, c.atoms().netFrameExtents);
    if (extents.size() >= 4) {
      rect->left -= static_cast<int>(extents[0]);
      rect->right += static_cast<int>(extents[1]);
      rect->top -= static_cast<int>(extents[2]);
      rect->bottom += static_cast<int>(extents[3]);
      return rect;
    }
  }
  const auto attributes = Attributes(c.display(), w);
  if (!attributes) return std::nullopt;
  // Without frame extents, only the X border width is added on every side.
  const int border = attributes->border_width;
  return Rect{rect->left - border, rect->top - border, rect->right + border, rect->bottom + border};
}

Window FindControl(Connection& c, Window top, std::string_view control) {
  if (control.empty()) return top;
  // Counts the trailing digits: "Edit12" has two.
  std::size_t digits = 0;
  while (digits < control.size() && control[control.size() - 1 - digits] >= '0' &&
         control[control.size() - 1 - digits] <= '9') {
    ++digits;
  }
  const auto windows = Descendants(c, top);
  std::vector<std::string> classes;
  classes.reserve(windows.size());
  // Every class is fetched once up front, so nth only compares strings. A window whose class
  // cannot be read compares as empty.
  for (Window w : windows) classes.push_back(ClassName(c, w).value_or(std::string()));
  // Returns the instance-th match, counting from 1, in Descendants order, or 0.
  auto nth = [&](std::string_view name, long instance) -> Window {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      if (classes[i] == name && --instance == 0) return windows[i];
    }
    return 0;
  };
  if (digits == 0) return nth(control, 1);
  // "Edit12" is the twelfth Edit; a class whose name ends in digits is tried next.
  for (std::size_t take = std::min<std::size_t>(digits, 9); take >= 1; --take) {
    const std::string_view name = control.substr(0, control.size() - take);
    const long instance = std::stol(std::string(control.substr(control.size() - take)));
    // An all-digit control leaves an empty name, and a tail such as "0" gives instance 0. Neither
    // can match, so both are skipped.
    if (name.empty() || instance <= 0) continue;
    if (Window found = nth(name, instance)) return found;
  }
  return nth(control, 1);
}

Window ActiveWindow(Connection& c) {
  // With a manager, _NET_ACTIVE_WINDOW on the root is used as it stands, and 0 when it is unset.
  // Otherwise the focus window is mapped to its top-level.
  if (c.hasWindowManager()) {
    const auto active = GetWindowList(c.display(), c.root(), c.atoms().netActiveWindow);
    return active.empty() ? 0 : active.front();
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(c.display(), &focus, &revert);
  if (focus == None || focus == PointerRoot) return 0;
  return TopLevelOf(c, focus);
}

bool Activate(Connection& c, Window w, StopSignal* stop) {
  Display* d = c.display();
  if (c.hasWindowManager()) {
    if (!SendRootMessage(c, w, c.atoms().netActiveWindow, kSourcePager, CurrentTime, 0)) return false;
    // The request is flushed before polling starts. Success needs both the manager's active window
    // and the input focus to reach w.
    XFlush(d);
    return PollUntil([&] { return ActiveWindow(c) == w && HasFocusWithin(c, w); }, milliseconds(1000), stop);
  }
  // Without a manager the window is raised and focused directly. RevertToPointerRoot gives the
  // focus back to the pointer's window if w goes away.
  ErrorTrap trap(d);
  XRaiseWindow(d, w);
  XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  return !trap.failed();
}

bool Close(Connection& c, Window w) {
  Display* d = c.display();
  // A window that no longer exists cannot be closed.
  if (!Attributes(d, w)) return false;
  if (c.hasWindowManager() && IsManaged(c, w)) {
    // Managed clients are closed through the manager. This message carries the time first and the
    // source second.
    return SendRootMessage(c, w, c.atoms().netCloseWindow, CurrentTime, kSourcePager);
  }
  Atom* protocols = nullptr;
  int count = 0;
  bool polite = false;
  {
    ErrorTrap trap(d);
    if (XGetWMProtocols(d, w, &protocols, &count)) {
      polite = std::find(protocols, protocols + count, c.atoms().wmDeleteWindow) != protocols + count;
      XFree(protocols);
    }
  }
  // Without WM_DELETE_WINDOW in WM_PROTOCOLS there is no polite request to make, so nothing is
  // forced and false is returned.
  if (!polite) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = c.atoms().wmProtocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(c.atoms().wmDeleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  ErrorTrap trap(d);
  // With no event mask, the message goes only to the client that created w.
  XSendEvent(d, w, False, NoEventMask, &event);
  return !trap.failed();
}

bool MoveResize(Connection& c, Window w, int x, int y, int width, int height) {
  const auto outer = OuterRect(c, w);
  const auto client = ClientRect(c, w);
  if (!outer || !client) return false;
  // The protocol carries positions in 16 bits and sizes up to 32767: a line's
  // 70000 would otherwise wrap round to 4464. Held to what can be said.
  constexpr int kLow = -32768, kHigh = 32767;
  x = std::clamp(x, kLow, kHigh);
  y = std::clamp(y, kLow, kHigh);
  // left and top are the client's offset inside the outer rectangle, and frameWidth and
  // frameHeight are what the frame adds in total. Extents 2,2,30,2 give left 2, top 30, frameWidth
  // 4 and frameHeight 32.
  const int left = client->left - outer->left, top = client->top - outer->top;
  const int frameWidth = outer->width() - client->width(), frameHeight = outer->height() - client->height();
  // The requested sizes are outer sizes, so the frame is taken off: an outer width of 644 gives a
  // client width of 640, held between 1 and 32767.
  const int clientWidth = width < 0 ? client->width() : std::clamp(AddClamped(width, -frameWidth), 1, kHigh);
  const int clientHeight = height < 0 ? client->height() : std::clamp(AddClamped(height, -frameHeight), 1, kHigh);
  Display* d = c.display();
  if (c.hasWindowManager() && IsManaged(c, w)) {
    constexpr long kStaticGravity = 10;
    // These are EWMH flags: static gravity in the low byte, bits 8 to 11 marking x, y, width and
    // height as given, and the source from bit 12. Static gravity means the coordinates are the
    // client's own, so left and top are added to x and y.
    const long flags = kStaticGravity | (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11) | (kSourcePager << 12);
    if (!SendRootMessage(c, w, c.atoms().netMoveResizeWindow, flags, std::clamp(AddClamped(x, left), kLow, kHigh),
                         std::clamp(AddClamped(y, top), kLow, kHigh), clientWidth, clientHeight)) {
      return false;
    }
    XFlush(d);
    // The outer rectangle expected back: x 100, y 50 and an outer size of 644×512 give
    // {100,50,744,562}.
    const Rect target{x, y, AddClamped(x, clientWidth + frameWidth), AddClamped(y, clientHeight + frameHeight)};
    // The window manager answers asynchronously; wait so that the next line sees the new place.
    PollUntil([&] { return OuterRect(c, w) == target; }, milliseconds(500), nullptr);
    // true is returned whether or not the rectangle matched within 500 ms.
    return true;
  }
  ErrorTrap trap(d);
  // For an unmanaged window, the only frame is the X border, and twice its width was already taken
  // off the size. x and y place the border's corner.
  XMoveResizeWindow(d, w, x, y, static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight));
  return !trap.failed();
}

bool Hide(Connection& c, Window w) {
  Display* d = c.display();
  const Tree tree = QueryTree(d, w);
  if (!tree.ok) return false;
  ErrorTrap trap(d);
  // A client or root child is withdrawn, which also tells a manager through a synthetic
  // UnmapNotify. A deeper child is only unmapped.
  if (GetWmState(c, w) || tree.parent == c.root()) {
    XWithdrawWindow(d, w, c.screen());
  } else {
    XUnmapWindow(d, w);
  }
  return !trap.failed();
}

bool Show(Connection& c, Window w, bool activate) {
  Display* d = c.display();
  {
    ErrorTrap trap(d);
    XMapWindow(d, w);
    if (trap.failed()) return false;
  }
  if (!activate) return true;
  const Tree tree = QueryTree(d, w);
  // Only top-level windows are activated. A failed tree query leaves parent 0, so such a window
  // qualifies only through WM_STATE.
  const bool topLevel = GetWmState(c, w) || tree.parent == c.root();
  if (!topLevel) return true;
  if (c.hasWindowManager()) {
    // The window manager takes the window back first; only then can it be activated.
    PollUntil([&] { return IsManaged(c, w); }, milliseconds(1000), nullptr);
  }
  // Activation's result is ignored: showing succeeded once the map did.
  Activate(c, w, nullptr);
  return true;
}

bool Minimise(Connection& c, Window w) {
  Display* d = c.display();
  ErrorTrap trap(d);
  if (c.hasWindowManager()) {
    // XIconifyWindow asks the manager with WM_CHANGE_STATE. Without a manager there is no iconic
    // state, so the window is unmapped instead.
    XIconifyWindow(d, w, c.screen());
  } else {
    XUnmapWindow(d, w);
  }
  return !trap.failed();
}

bool SetMaximised(Connection& c, Window w, bool maximised) {
  if (!c.hasWindowManager()) return false;
  // Action 1 adds and 0 removes both maximised states in one message. Without a manager, nothing
  // is asked and false is returned.
  return SendRootMessage(c, w, c.atoms().netWmState, maximised ? 1 : 0, static_cast<long>(c.atoms().netWmStateMaxVert),
                         static_cast<long>(c.atoms().netWmStateMaxHorz), kSourcePager);
}

namespace {

// Pixel values of the default visual as 8-bit red, green and blue.
class PixelDecoder {
 public:
  explicit PixelDecoder(Connection& c) : d_(c.display()), screen_(c.screen()), visual_(DefaultVisual(d_, screen_)) {
    // Only TrueColor and DirectColor pixels are decoded from their bits. Other visuals need a
    // colormap lookup for each pixel.
    trueColour_ = visual_->c_class == TrueColor || visual_->c_class == DirectColor;
  }
  // 0xFFRRGGBB.
  std::uint32_t decode(unsigned long pixel) const {
    if (trueColour_) {
      return ImagePixel(component(pixel, visual_->red_mask), component(pixel, visual_->green_mask),
                        component(pixel, visual_->blue_mask));
    }
    XColor colour{};
    colour.pixel = pixel;
    // Palette visuals take one XQueryColor round trip per pixel, and its 16-bit channels are cut
    // to 8 bits.
    XQueryColor(d_, DefaultColormap(d_, screen_), &colour);
    return ImagePixel(colour.red >> 8, colour.green >> 8, colour.blue >> 8);
  }

 private:
  // Scales a masked channel to 0–255. Mask 0xF800 shifts by 11 over 5 bits, so value 31 gives 255
  // and 16 gives 131; an empty mask gives 0.
  static int component(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<int>(value * 255 / ((1UL << bits) - 1));
  }

  Display* d_;
  int screen_;
  Visual* visual_;
  bool trueColour_ = true;
};

}  // namespace

Colour ReadScreenPixel(Connection& c, Point p) {
  Display* d = c.display();
  // Points off the screen give kInvalidColour without asking the server.
  if (p.x < 0 || p.y < 0 || p.x >= DisplayWidth(d, c.screen()) || p.y >= DisplayHeight(d, c.screen())) {
    return kInvalidColour;
  }
  ErrorTrap trap(d);
  XImage* image = XGetImage(d, c.root(), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr || trap.failed()) {
    if (image) XDestroyImage(image);
    return kInvalidColour;
  }
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return ColourOfPixel(PixelDecoder(c).decode(pixel));
}

std::optional<Image> GrabScreen(Connection& c, Rect screen) {
  if (screen.width() <= 0 || screen.height() <= 0) return std::nullopt;
  Display* d = c.display();
  // The whole requested size starts black, so the parts off the root stay black.
  Image out{screen.width(), screen.height(),
            std::vector<std::uint32_t>(static_cast<std::size_t>(screen.width()) * static_cast<std::size_t>(screen.height()),
                                       ImagePixel(0, 0, 0))};
  // Only the part on the root: XGetImage fails for anything outside it.
  const int left = std::max(screen.left, 0);
  const int top = std::max(screen.top, 0);
  const int right = std::min(screen.right, DisplayWidth(d, c.screen()));
  const int bottom = std::min(screen.bottom, DisplayHeight(d, c.screen()));
  // A rectangle lying wholly off the root comes back all black, not as nullopt.
  if (left >= right || top >= bottom) return out;
  ErrorTrap trap(d);
  XImage* image = XGetImage(d, c.root(), left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (image == nullptr || trap.failed()) {
    if (image) XDestroyImage(image);
    return std::nullopt;
  }
  const PixelDecoder decoder(c);
  for (int y = top; y < bottom; ++y) {
    // Image row y−top lands in output row y−screen.top. With screen.left −100 and left 0, image
    // column 0 goes to output column 100.
    std::uint32_t* row = out.pixels.data() + static_cast<std::size_t>(y - screen.top) * static_cast<std::size_t>(out.width);
    for (int x = left; x < right; ++x) row[x - screen.left] = decoder.decode(XGetPixel(image, x - left, y - top));
  }
  XDestroyImage(image);
  return out;
}

Point PointerPosition(Connection& c) {
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // The position is in the root coordinates of this connection's screen.
  XQueryPointer(c.display(), c.root(), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

}  // namespace quenvale::platform::x11
