#include "platform/x11/Clipboard.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "model/Utf8.h"

namespace quenvale::platform::x11 {
namespace {

using std::chrono::milliseconds;

// How long the clipboard manager may take to copy the text at exit.
constexpr milliseconds kManagerTimeout{3000};
// How long a background server may take to take the clipboard over.
constexpr milliseconds kBackgroundTimeout{5000};

SelectionAtoms InternAtoms(Display* d) {
  const char* names[] = {"CLIPBOARD", "TARGETS",   "TIMESTAMP",         "UTF8_STRING",
                         "text/plain;charset=utf-8", "TEXT", "MULTIPLE", "ATOM_PAIR",
                         "CLIPBOARD_MANAGER", "SAVE_TARGETS", "_QUENVALE_STAMP"};
  constexpr int count = sizeof(names) / sizeof(names[0]);
  static_assert(sizeof(SelectionAtoms) == count * sizeof(Atom));
  Atom atoms[count];
  XInternAtoms(d, const_cast<char**>(names), count, False, atoms);
  SelectionAtoms out{};
  Atom* fields[] = {&out.clipboard, &out.targets,  &out.timestamp, &out.utf8String, &out.textPlainUtf8, &out.text,
                    &out.multiple,  &out.atomPair, &out.manager,   &out.saveTargets, &out.stamp};
  for (int i = 0; i < count; ++i) *fields[i] = atoms[i];
  return out;
}

Window CreateSelectionWindow(Display* d) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  return XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                       CWEventMask, &attributes);
}

// The server's time: a zero-length append changes nothing but is stamped.
// The server sends the notification before it answers the sync, so it is
// taken without a wait that a lost connection would make endless.
Time ServerTime(Display* d, Window window, Atom stamp) {
  XChangeProperty(d, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XSync(d, False);
  XEvent event;
  if (!XCheckWindowEvent(d, window, PropertyChangeMask, &event)) return CurrentTime;
  return event.xproperty.time;
}

// What the clipboard holds and hands out.
struct Held {
  Window owner;
  const std::string& text;
  Time since;
};

// Writes `held` converted to `target` into `property` of `requestor`; false
// for a target it cannot give.
bool Convert(Display* d, const SelectionAtoms& a, const Held& held, Window requestor, Atom target, Atom property) {
  // Larger texts would need the incremental transfer; no script puts that much.
  const long maxBytes = (XExtendedMaxRequestSize(d) > 0 ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d)) * 4 - 256;
  const auto* bytes = reinterpret_cast<const unsigned char*>(held.text.data());
  if (target == a.targets) {
    const Atom targets[] = {a.targets, a.timestamp, a.utf8String, a.textPlainUtf8, XA_STRING, a.text, a.multiple};
    XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets), static_cast<int>(std::size(targets)));
  } else if (target == a.timestamp) {
    const long time = static_cast<long>(held.since);
    XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
  } else if ((target == a.utf8String || target == a.textPlainUtf8 || target == a.text) &&
             static_cast<long>(held.text.size()) <= maxBytes) {
    XChangeProperty(d, requestor, property, a.utf8String, 8, PropModeReplace, bytes,
                    static_cast<int>(held.text.size()));
  } else if (target == XA_STRING && static_cast<long>(held.text.size()) <= maxBytes) {
    // STRING is Latin-1: characters beyond it become '?'.
    std::string latin1;
    for (std::size_t pos = 0; pos < held.text.size();) {
      const char32_t cp = utf8::Next(held.text, pos);
      latin1 += cp <= 0xFF ? static_cast<char>(cp) : '?';
    }
    XChangeProperty(d, requestor, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
  } else {
    return false;
  }
  return true;
}

// MULTIPLE: the requestor's property lists (target, property) pairs; each is
// converted, and a pair that cannot be has its property set to None.
bool ConvertMultiple(Display* d, const SelectionAtoms& a, const Held& held, Window requestor, Atom property) {
  const auto bytes = GetProperty(d, requestor, property, AnyPropertyType);
  if (!bytes || bytes->size() < 2 * sizeof(long)) return false;
  std::vector<long> pairs(bytes->size() / sizeof(long));
  std::memcpy(pairs.data(), bytes->data(), pairs.size() * sizeof(long));
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto target = static_cast<Atom>(pairs[i]);
    const auto into = static_cast<Atom>(pairs[i + 1]);
    if (into == None || target == a.multiple || !Convert(d, a, held, requestor, target, into)) pairs[i + 1] = None;
  }
  XChangeProperty(d, requestor, property, a.atomPair, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  return true;
}

// Answers one request; `held` is null when the clipboard is not ours.
void Answer(Display* d, const SelectionAtoms& a, const Held* held, const XSelectionRequestEvent& request) {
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
  if (held != nullptr && request.selection == a.clipboard && request.owner == held->owner) {
    ErrorTrap trap(d);  // the requestor may be gone already
    const bool done = request.target == a.multiple
                          ? request.property != None && ConvertMultiple(d, a, *held, request.requestor, property)
                          : Convert(d, a, *held, request.requestor, request.target, property);
    if (done && !trap.failed()) reply.xselection.property = property;
  }
  ErrorTrap trap(d);
  XSendEvent(d, request.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

// Waits up to `limit` for an event of `d` that `handle` takes (true ends the wait).
template <class Handle>
bool WaitForEvent(Display* d, milliseconds limit, Handle handle) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (handle(event)) return true;
    }
    const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    if (fd.revents & (POLLHUP | POLLERR)) return false;
  }
}

// The background server: a process of its own that serves `text` until
// another program takes the clipboard. Tells `ready` ('1' or '0') whether it
// took the clipboard. Never returns.
[[noreturn]] void ServeUntilTaken(const std::string& displayName, const std::string& text, int ready) {
  ::setsid();
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) std::signal(signal, SIG_DFL);
  // Nothing of the parent's stays open here: its X connections must close with it.
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  ::dup2(ready, 3);
  ready = 3;
  ::close_range(4, ~0U, 0);

  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // a requestor that went away
  XSetIOErrorHandler([](Display*) -> int { ::_exit(0); });
  Display* d = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
  bool owned = false;
  SelectionAtoms a{};
  Window window = None;
  Time since = CurrentTime;
  if (d != nullptr) {
    a = InternAtoms(d);
    window = CreateSelectionWindow(d);
    since = ServerTime(d, window, a.stamp);
    XSetSelectionOwner(d, a.clipboard, window, since);
    owned = XGetSelectionOwner(d, a.clipboard) == window;
  }
  const char answer = owned ? '1' : '0';
  [[maybe_unused]] const auto n = ::write(ready, &answer, 1);
  ::close(ready);
  if (!owned) ::_exit(1);
  const Held held{window, text, since};
  for (;;) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == SelectionClear && event.xselectionclear.selection == a.clipboard) ::_exit(0);
    if (event.type == SelectionRequest) Answer(d, a, &held, event.xselectionrequest);
  }
}

}  // namespace

Clipboard::Clipboard(const std::string& displayName) : displayName_(displayName) {
  thread_ = std::make_unique<EventThread>(displayName, [this](Connection& c, XEvent& e) { onEvent(c, e); });
  thread_->call([this](Connection& c) {
    atoms_ = InternAtoms(c.display());
    window_ = CreateSelectionWindow(c.display());
    XFlush(c.display());
  });
}

Clipboard::~Clipboard() {
  try {
    keepAfterExit(false);
  } catch (...) {
    // The server went away: nothing is left to keep.
  }
  // The thread goes first so that no event reaches a half-destroyed object.
  thread_.reset();
}

bool Clipboard::put(std::string_view text) {
  std::string copy(text);
  return thread_->call([this, copy = std::move(copy)](Connection& c) mutable {
    Display* d = c.display();
    const Time now = ServerTime(d, window_, atoms_.stamp);
    if (copy.empty()) {
      text_.clear();
      owned_ = false;
      XSetSelectionOwner(d, atoms_.clipboard, None, now);
      return XGetSelectionOwner(d, atoms_.clipboard) == None;
    }
    text_ = std::move(copy);
    XSetSelectionOwner(d, atoms_.clipboard, window_, now);
    owned_ = XGetSelectionOwner(d, atoms_.clipboard) == window_;
    ownedSince_ = now;
    return owned_;
  });
}

ClipboardKept Clipboard::keepAfterExit(bool inBackground) {
  return thread_->call([this, inBackground](Connection& c) {
    if (!owned_ || text_.empty()) return ClipboardKept::NothingHeld;
    ClipboardKept kept = ClipboardKept::Lost;
    if (handToManager(c)) {
      kept = ClipboardKept::ByManager;
    } else if (inBackground && serveInBackground(c)) {
      kept = ClipboardKept::InBackground;
    }
    if (kept != ClipboardKept::Lost) {
      owned_ = false;
      text_.clear();
    }
    return kept;
  });
}

void Clipboard::onEvent(Connection& c, XEvent& event) {
  if (event.type == SelectionClear && event.xselectionclear.selection == atoms_.clipboard) {
    owned_ = false;
    text_.clear();
  } else if (event.type == SelectionRequest) {
    const Held held{window_, text_, ownedSince_};
    Answer(c.display(), atoms_, owned_ ? &held : nullptr, event.xselectionrequest);
  }
}

bool Clipboard::handToManager(Connection& c) {
  Display* d = c.display();
  if (XGetSelectionOwner(d, atoms_.manager) == None) return false;
  XConvertSelection(d, atoms_.manager, atoms_.saveTargets, None, window_, ServerTime(d, window_, atoms_.stamp));
  XFlush(d);
  // The manager asks for the text meanwhile: keep answering until it says it is done.
  bool saved = false;
  WaitForEvent(d, kManagerTimeout, [&](XEvent& event) {
    if (event.type == SelectionNotify && event.xselection.selection == atoms_.manager &&
        event.xselection.requestor == window_) {
      saved = event.xselection.property != None;
      return true;
    }
    onEvent(c, event);
    return false;
  });
  return saved;
}

bool Clipboard::serveInBackground(Connection&) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ServeUntilTaken(displayName_, text_, ready[1]);
  }
  ::close(ready[1]);
  char answer = '0';
  if (child > 0) {
    pollfd fd{ready[0], POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(kBackgroundTimeout.count())) > 0 && ::read(ready[0], &answer, 1) != 1) {
      answer = '0';
    }
  }
  ::close(ready[0]);
  if (child > 0 && answer != '1') ::kill(child, SIGKILL);
  if (child > 0) {
    std::thread([child] {
      while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  return answer == '1';
}

}  // namespace quenvale::platform::x11
