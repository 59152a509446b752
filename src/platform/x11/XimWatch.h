#pragma once

#include "platform/x11/XConnection.h"

#include <X11/extensions/record.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quenvale::platform {
class StopSignal;
}

namespace quenvale::platform::x11 {

// The key events an XIM server hands back to a program, seen through the
// RECORD extension. An input method that serves XIM inside its own process
// (fcitx5) shows no key passing on any bus; what it sends the program over
// the X server (XIM_FORWARD_EVENT, in a property and a client message) is
// the only sign that it has passed a key on.
class XimWatch {
 public:
  explicit XimWatch(std::string displayName);
  ~XimWatch();
  XimWatch(const XimWatch&) = delete;
  XimWatch& operator=(const XimWatch&) = delete;

  // Watches what is sent to the program that owns `focus`; false when the
  // server cannot record.
  bool start(Window focus);
  void stop();
  // Waits until the program has been handed back the release of `code` once
  // more since the last drain; the wait is as long again from each message
  // the server sends the program. False when `stop` ended the wait. Throws
  // Error when the server keeps keys the program handed it, or leaves a
  // request of the program unanswered, without a word for that long; true when the program handed it none (the keys went to a
  // program that does not use it).
  bool drain(unsigned code, StopSignal* stop);

 private:
  static void Intercept(XPointer self, XRecordInterceptData* data);
  // `from`: the resource base of the client that made the request.
  void request(const unsigned char* data, std::size_t bytes, XID from);
  void clientMessage(Window to, Atom type, int format, const unsigned char* data, bool toServer);
  void packet(const std::string& bytes, bool toServer);
  void pump(std::chrono::milliseconds limit);

  std::string displayName_;
  std::unique_ptr<Connection> control_, data_;
  XRecordContext context_ = 0;
  bool enabled_ = false;
  bool started_ = false;
  bool ended_ = false;
  Atom protocol_ = None, moreData_ = None;
  XID base_ = 0, mask_ = 0;
  // What was put into properties of the program's windows and not read yet,
  // and the pieces of a message sent in several client messages.
  std::map<std::pair<Window, Atom>, std::string> properties_;
  std::map<Window, std::string> pieces_;
  // Releases handed back to the program, by key code.
  std::map<unsigned, std::size_t> releases_, drained_;
  // Key events the program handed the server, and the server handed back;
  // messages the server sent the program.
  std::size_t handed_ = 0, handedBack_ = 0, answers_ = 0;
  std::size_t owed_ = 0;  // requests of the program the server has not answered
};

}  // namespace quenvale::platform::x11
