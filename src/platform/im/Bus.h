#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace quenvale::platform::im {

// One D-Bus connection, kept open between calls and opened again when its
// peer went away. Calls wait at most a second: an input method that hangs
// must not hold typing up for long. Not for several threads at once.
class Bus {
 public:
  Bus() = default;
  ~Bus();
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Connected to `address` ("unix:path=..."; empty: the session bus).
  bool connect(const std::string& address);
  void close();

  // What a call answered, or why it failed.
  struct Reply {
    bool ok = false;
    std::string text;  // the string answered, or the error's message
    std::int32_t number = 0;
  };
  // A call with no argument or one string, whose answer is nothing, a string
  // ('s') or a 32-bit integer ('i').
  Reply call(const char* destination, const char* path, const char* interface, const char* member,
             const char* argument = nullptr, char answer = 0);
  // The name of the engine in an IBus property or answer holding an
  // IBusEngineDesc (a variant of a struct whose third member is the name).
  Reply ibusEngineProperty(const char* destination, const char* path, const char* interface, const char* property);
  // A property holding an object path.
  Reply pathProperty(const char* destination, const char* path, const char* interface, const char* property);
  bool hasOwner(const char* name);
  // The unique name that owns `name`.
  Reply owner(const char* name);

  sd_bus* get() const noexcept { return bus_; }

 private:
  sd_bus* bus_ = nullptr;
  std::string address_;
};

// Copies of the key events that programs hand an input method over its bus,
// and of the answers, on a connection of its own: IBus's bus sends copies of
// others' messages to whoever asks by a match rule; a session bus to a
// monitor (or, where monitoring is refused, to an eavesdropping match rule).
class KeyWatch {
 public:
  // How a call carries its key: the interface, the argument types, the
  // indexes of the key code and of the release mark, and the bit of that
  // argument that marks a release (0: the argument is a boolean).
  struct Format {
    const char* interface;
    const char* signature;
    int codeIndex;
    int releaseIndex;
    std::uint32_t releaseBit;
  };
  explicit KeyWatch(Format format) : format_(format) {}
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;

  // Starts watching on `address` (empty: the session bus); what came before
  // is forgotten. `method`: the unique name the method answers from, when
  // the bus is shared (replies from anyone else are not looked at) and its
  // copies come to a monitor; `control`, a connection of the caller's to
  // that bus, orders the watch against it (a monitor may not call).
  bool start(const std::string& address, const std::string& method = "", Bus* control = nullptr);
  void stop();
  // Whether the focused program is known to hand this method its keys
  // (true), known not to (false), or unknown until its first key (unset).
  void expect(std::optional<bool> keys) { expected_ = keys; }
  // Waits until the method has been handed the release of `code` once more
  // since the last drain and has answered every key event handed to it. A
  // program that hands it no key event within a moment of the first drain
  // does not use this method: then at once, until it does after all (one
  // that connects to the method late hands it the keys it kept). The wait is
  // as long again from each answer the method gives. False when `stopped`
  // said so first; true at `deadline` all the same, and then `stalled()`
  // says whether keys were left in the method's hands unanswered.
  template <class Stopped>
  bool drain(std::uint32_t code, std::chrono::steady_clock::time_point deadline, Stopped stopped);
  bool stalled() const { return stalled_; }

 private:
  struct Call {
    std::string sender;
    std::uint64_t cookie = 0;
    std::uint32_t code = 0;
    bool release = false;
  };
  bool monitor(const std::string& address, const std::vector<std::string>& rules);
  bool addMatches(const std::string& address, const std::vector<std::string>& rules, bool eavesdrop);
  void take(sd_bus_message* m);
  // Reads what has arrived; true when something did.
  bool pump();
  bool wait(std::chrono::milliseconds limit);
  void roundTrip();

  Format format_;
  sd_bus* bus_ = nullptr;
  Bus* control_ = nullptr;
  std::vector<Call> open_;  // calls not answered yet
  std::map<std::uint32_t, std::size_t> releases_, drained_;
  std::size_t seen_ = 0;
  std::size_t answered_ = 0;
  bool unused_ = false;
  bool stalled_ = false;
  std::optional<bool> expected_;
};

template <class Stopped>
bool KeyWatch::drain(std::uint32_t code, std::chrono::steady_clock::time_point deadline, Stopped stopped) {
  stalled_ = false;
  if (bus_ == nullptr || expected_ == false) return true;
  if (unused_) {
    pump();
    if (seen_ == 0) return true;
    unused_ = false;
  }
  // What the method already has in hand arrives before the answer to a call of ours.
  roundTrip();
  if (seen_ == 0 && !expected_) {
    deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(150));
  }
  // A method slowed down (a loaded machine) still answers now and then.
  const auto patience = deadline - std::chrono::steady_clock::now();
  std::size_t answered = answered_;
  for (;;) {
    if (stopped()) return false;
    if (releases_[code] > drained_[code] && open_.empty()) break;
    const auto now = std::chrono::steady_clock::now();
    if (answered_ != answered) {
      answered = answered_;
      deadline = std::max(deadline, now + patience);
    }
    if (now >= deadline) {
      unused_ = seen_ == 0;
      // With nothing in its hands the keys went to a program that does not
      // use it (the focus moved); keys it holds unanswered mean it hangs.
      stalled_ = !open_.empty();
      break;
    }
    wait(std::chrono::milliseconds(5));
  }
  drained_ = releases_;
  return true;
}

}  // namespace quenvale::platform::im
