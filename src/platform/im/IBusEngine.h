#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct sd_bus;
struct sd_bus_message;

namespace quenvale::platform::im {

// An IBus engine of our own, served for the length of a line on a
// connection and a thread of its own: each key that types a character is
// committed as that text (press and release taken), every other key (Enter,
// arrows, shortcuts, modifiers) is left to the program as it is.
//
// Why not a plain keyboard engine: a program that waits for IBus's answer to
// each key and meanwhile takes the next key (GTK 4's IBus module, in a nested
// main loop) or that hands a key on sometimes at once and sometimes when the
// answer comes (Qt's) puts keys the engine left to it out of order. Text that
// IBus commits reaches the program as one stream of signals, in the order the
// keys were handed to IBus.
class IBusEngine {
 public:
  static constexpr const char* kName = "quenvale-direct";

  IBusEngine() = default;
  ~IBusEngine() { stop(); }
  IBusEngine(const IBusEngine&) = delete;
  IBusEngine& operator=(const IBusEngine&) = delete;

  // Connected to IBus's bus at `address` with the engine registered (then
  // IBus can be switched to kName); false, with nothing left running, when not.
  bool start(const std::string& address);
  // Unregisters (IBus forgets an engine whose connection closed) and ends the thread.
  void stop();
  bool running() const { return bus_ != nullptr; }
  // Whether IBus has named the focused program to the engine (it does once
  // it knows the engine wants that: from the second engine it makes on).
  bool named();

  // The text a key symbol types, UTF-8; empty for keys that type none.
  static std::string TextOf(std::uint32_t keysym);

  // Answers a message on the engine's connection (true: it was for us).
  bool handle(sd_bus_message* m);

 private:
  bool registerComponent();
  void serve();
  bool xim();

  sd_bus* bus_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  unsigned engines_ = 0;
  // Key codes whose press was committed: their release is taken too.
  std::set<std::uint32_t> committed_;
  std::mutex mutex_;
  bool xim_ = false;    // the focused program is served by IBus's XIM server
  bool named_ = false;  // IBus named the focused program
};

}  // namespace quenvale::platform::im
