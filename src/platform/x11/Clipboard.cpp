#include "platform/x11/Clipboard.h"

#include <X11/Xatom.h>

#include <cstddef>

#include "model/Utf8.h"

namespace quenvale::platform::x11 {

Clipboard::Clipboard(const std::string& displayName) {
  thread_ = std::make_unique<EventThread>(displayName, [this](Connection& c, XEvent& e) { onEvent(c, e); });
  thread_->call([this](Connection& c) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(c.display(), c.root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
    XFlush(c.display());
  });
}

Clipboard::~Clipboard() {
  // The thread goes first so that no event reaches a half-destroyed object.
  thread_.reset();
}

Time Clipboard::serverTime(Connection& c) {
  // A zero-length append changes nothing but tells the time of the server.
  XChangeProperty(c.display(), window_, c.atoms().quenvaleStamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(c.display(), window_, PropertyChangeMask, &event);
  return event.xproperty.time;
}

bool Clipboard::put(std::string_view text) {
  std::string copy(text);
  return thread_->call([this, copy = std::move(copy)](Connection& c) mutable {
    Display* d = c.display();
    const Atom clipboard = c.atoms().clipboard;
    const Time now = serverTime(c);
    if (copy.empty()) {
      text_.clear();
      owned_ = false;
      XSetSelectionOwner(d, clipboard, None, now);
      return XGetSelectionOwner(d, clipboard) == None;
    }
    text_ = std::move(copy);
    XSetSelectionOwner(d, clipboard, window_, now);
    owned_ = XGetSelectionOwner(d, clipboard) == window_;
    ownedSince_ = now;
    return owned_;
  });
}

void Clipboard::onEvent(Connection& c, XEvent& event) {
  if (event.type == SelectionClear && event.xselectionclear.selection == c.atoms().clipboard) {
    owned_ = false;
    text_.clear();
  } else if (event.type == SelectionRequest) {
    answer(c, event.xselectionrequest);
  }
}

void Clipboard::answer(Connection& c, const XSelectionRequestEvent& request) {
  Display* d = c.display();
  const Atoms& a = c.atoms();
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = d;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  reply.xselection.property = None;
  // Old clients name no property: the target is the property then.
  const Atom property = request.property == None ? request.target : request.property;
  // Larger texts would need the incremental transfer; no script puts that much.
  const long maxBytes = (XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d)) * 4 - 256;

  if (owned_ && request.selection == a.clipboard && request.owner == window_) {
    ErrorTrap trap(d);
    bool done = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    if (request.target == a.targets) {
      const Atom targets[] = {a.targets, a.timestamp, a.utf8String, a.textPlainUtf8, XA_STRING, a.text};
      XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), static_cast<int>(std::size(targets)));
    } else if (request.target == a.timestamp) {
      const long time = static_cast<long>(ownedSince_);
      XChangeProperty(d, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&time), 1);
    } else if ((request.target == a.utf8String || request.target == a.textPlainUtf8 || request.target == a.text) &&
               static_cast<long>(text_.size()) <= maxBytes) {
      XChangeProperty(d, request.requestor, property, a.utf8String, 8, PropModeReplace, bytes,
                      static_cast<int>(text_.size()));
    } else if (request.target == XA_STRING && static_cast<long>(text_.size()) <= maxBytes) {
      // STRING is Latin-1: characters beyond it become '?'.
      std::string latin1;
      for (std::size_t pos = 0; pos < text_.size();) {
        const char32_t cp = utf8::Next(text_, pos);
        latin1 += cp <= 0xFF ? static_cast<char>(cp) : '?';
      }
      XChangeProperty(d, request.requestor, property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
    } else {
      done = false;
    }
    if (done && !trap.failed()) reply.xselection.property = property;
  }
  ErrorTrap trap(d);  // the requestor may be gone already
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

}  // namespace quenvale::platform::x11
