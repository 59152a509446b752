#include "platform/x11/XimWatch.h"

#include <X11/Xproto.h>
#include <poll.h>

#include <algorithm>
#include <cstring>

#include "model/Error.h"
#include "platform/StopSignal.h"

namespace quenvale::platform::x11 {
namespace {

constexpr std::chrono::seconds kStartLimit{1};
constexpr unsigned char kXimForwardEvent = 60;
constexpr unsigned char kXimError = 20;
// How long an XIM server may take to hand a key back before typing goes on.
constexpr std::chrono::seconds kDrainLimit{3};

std::uint32_t Card32(const unsigned char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

XimWatch::XimWatch(std::string displayName) : displayName_(std::move(displayName)) {}

XimWatch::~XimWatch() {
  stop();
  if (control_ && context_ != 0) {
    ErrorTrap trap(control_->display());
    XRecordFreeContext(control_->display(), context_);
    XSync(control_->display(), False);
  }
}

bool XimWatch::start(Window focus) {
  stop();
  if (!control_) {
    try {
      control_ = std::make_unique<Connection>(displayName_);
      data_ = std::make_unique<Connection>(displayName_);
    } catch (const std::exception&) {
      control_.reset();
      data_.reset();
      return false;
    }
    Display* d = control_->display();
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(d, &major, &minor)) return false;
    protocol_ = XInternAtom(d, "_XIM_PROTOCOL", False);
    moreData_ = XInternAtom(d, "_XIM_MOREDATA", False);
    // The requests that carry an XIM message: a property written, then a
    // client message sent.
    XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
    if (ranges[0] != nullptr && ranges[1] != nullptr) {
      ranges[0]->core_requests = {X_ChangeProperty, X_ChangeProperty};
      ranges[1]->core_requests = {X_SendEvent, X_SendEvent};
      XRecordClientSpec clients = XRecordAllClients;
      ErrorTrap trap(d);
      context_ = XRecordCreateContext(d, 0, &clients, 1, ranges, 2);
      if (trap.failed()) context_ = 0;
    }
    for (auto* range : ranges) XFree(range);
  }
  if (context_ == 0) return false;
  // Every client's resource ids share the server's mask; what remains is the
  // client's. Xlib keeps the mask in the second of its opaque XIDs.
  mask_ = reinterpret_cast<_XPrivDisplay>(control_->display())->private4;
  base_ = focus & ~mask_;
  properties_.clear();
  pieces_.clear();
  releases_.clear();
  drained_.clear();
  handed_ = handedBack_ = answers_ = owed_ = 0;
  started_ = ended_ = false;
  if (!XRecordEnableContextAsync(data_->display(), context_, &XimWatch::Intercept, reinterpret_cast<XPointer>(this))) {
    return false;
  }
  enabled_ = true;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!started_ && !ended_ && std::chrono::steady_clock::now() < deadline) pump(std::chrono::milliseconds(5));
  if (!started_) stop();
  return started_;
}

void XimWatch::stop() {
  if (!enabled_) return;
  {
    ErrorTrap trap(control_->display());
    XRecordDisableContext(control_->display(), context_);
    XSync(control_->display(), False);
  }
  // The recording ends once the server has sent the end of the data.
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (!ended_ && std::chrono::steady_clock::now() < deadline) pump(std::chrono::milliseconds(5));
  enabled_ = false;
}

void XimWatch::Intercept(XPointer closure, XRecordInterceptData* recorded) {
  auto* self = reinterpret_cast<XimWatch*>(closure);
  switch (recorded->category) {
    case XRecordStartOfData: self->started_ = true; break;
    case XRecordEndOfData: self->ended_ = true; break;
    case XRecordFromClient:
      // A client of another byte order (over the network) is not read.
      if (!recorded->client_swapped && recorded->data != nullptr) {
        self->request(recorded->data, static_cast<std::size_t>(recorded->data_len) * 4, recorded->id_base);
      }
      break;
    default: break;
  }
  XRecordFreeData(recorded);
}

void XimWatch::request(const unsigned char* data, std::size_t bytes, XID from) {
  if (bytes < 32) return;
  const auto mine = [this](XID id) { return (id & ~mask_) == base_; };
  // What the server sends the program, and what the program sends it.
  const bool fromProgram = (from & ~mask_) == base_;
  if (data[0] == X_ChangeProperty) {
    const Window window = Card32(data + 4);
    const Atom property = Card32(data + 8);
    const unsigned format = data[16];
    const std::size_t size = static_cast<std::size_t>(Card32(data + 20)) * (format / 8);
    if ((!mine(window) && !fromProgram) || format == 0 || sz_xChangePropertyReq + size > bytes) return;
    const std::string written(reinterpret_cast<const char*>(data + sz_xChangePropertyReq), size);
    std::string& held = properties_[{window, property}];
    switch (data[1]) {
      case PropModeReplace: held = written; break;
      case PropModePrepend: held.insert(0, written); break;
      default: held += written; break;
    }
  } else if (data[0] == X_SendEvent && bytes >= sz_xSendEventReq) {
    const unsigned char* event = data + 12;
    const Window to = Card32(data + 4);
    if ((event[0] & 0x7F) != ClientMessage || (!mine(to) && !fromProgram)) return;
    clientMessage(Card32(event + 4), Card32(event + 8), event[1], event + 12, !mine(to));
  }
}

// The transport of XIM over X: a message of up to 20 bytes in the client
// message itself (longer ones in pieces, the last of type _XIM_PROTOCOL), or
// its length and the property that holds it.
void XimWatch::clientMessage(Window to, Atom type, int format, const unsigned char* data, bool toServer) {
  if (format == 8 && type == moreData_) {
    pieces_[to].append(reinterpret_cast<const char*>(data), 20);
  } else if (format == 8 && type == protocol_) {
    std::string message = std::move(pieces_[to]);
    pieces_.erase(to);
    message.append(reinterpret_cast<const char*>(data), 20);
    packet(message, toServer);
  } else if (format == 32 && type == protocol_) {
    const std::size_t length = Card32(data);
    auto it = properties_.find({to, static_cast<Atom>(Card32(data + 4))});
    if (it == properties_.end()) return;
    const std::size_t take = std::min(length, it->second.size());
    packet(it->second.substr(0, take), toServer);
    it->second.erase(0, take);
    if (it->second.empty()) properties_.erase(it);
  }
}

void XimWatch::packet(const std::string& bytes, bool toServer) {
  // Header: major opcode, minor opcode, length in 4-byte units. Then, for a
  // forwarded event: input method and context ids, flag, serial, the event.
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 4) return;
  if (!toServer) ++answers_;
  // Requests of the program that the server answers with the next opcode
  // (open, values, create and destroy a context, sync, reset): the program
  // waits for those and hands no key meanwhile.
  static constexpr unsigned char kAnswered[] = {30, 32, 38, 40, 42, 44, 50, 52, 54, 56, 61, 64};
  if (toServer && std::find(std::begin(kAnswered), std::end(kAnswered), p[0]) != std::end(kAnswered)) {
    ++owed_;
  } else if (!toServer && owed_ > 0 &&
             (p[0] == kXimError || std::find(std::begin(kAnswered), std::end(kAnswered), p[0] - 1) != std::end(kAnswered))) {
    --owed_;
  }
  if (bytes.size() < 4 + 8 + 2 || p[0] != kXimForwardEvent) return;
  const unsigned char* event = p + 12;
  const int type = event[0] & 0x7F;
  if (type != KeyPress && type != KeyRelease) return;
  ++(toServer ? handed_ : handedBack_);
  if (type == KeyRelease && !toServer) ++releases_[event[1]];
}

void XimWatch::pump(std::chrono::milliseconds limit) {
  Display* d = data_->display();
  XRecordProcessReplies(d);
  pollfd fd{ConnectionNumber(d), POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(limit.count())) > 0) XRecordProcessReplies(d);
}

bool XimWatch::drain(unsigned code, StopSignal* stop) {
  if (!enabled_) return true;
  auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
  std::size_t answers = answers_;
  for (;;) {
    XRecordProcessReplies(data_->display());
    if (releases_[code] > drained_[code]) break;
    if (stop != nullptr && stop->requested()) return false;
    const auto now = std::chrono::steady_clock::now();
    // A server slowed down (a loaded machine) still answers now and then.
    if (answers_ != answers) {
      answers = answers_;
      deadline = std::max(deadline, now + kDrainLimit);
    }
    if (now >= deadline) {
      // Keys the program handed the server and did not get back, or a
      // request it waits on: the server hangs, and whatever it hands back
      // later would be read with other symbols.
      // With none in its hands, the keys went to a program that does not use
      // it (the focus moved), and typing goes on.
      if (handed_ > handedBack_ || owed_ > 0) {
        throw Error("The input method has held keys typed for 3 s without handing them back to the program; the "
                    "rest of the line was not typed, so that no character can come out wrong");
      }
      break;
    }
    pump(std::chrono::milliseconds(5));
  }
  drained_ = releases_;
  return true;
}

}  // namespace quenvale::platform::x11
