#include "platform/im/DesktopInputMethods.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "model/Error.h"
#include "platform/StopSignal.h"
#include "platform/im/Bus.h"
#include "platform/im/IBusEngine.h"

namespace quenvale::platform::im {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\t')) line.pop_back();
  return line;
}

// How long the keys of one stretch may take to pass through a method before
// typing goes on all the same (it hangs, or lost them).
constexpr std::chrono::milliseconds kDrainLimit{3000};

// How long a Send waits for the program in front to focus an IBus input
// context of its own, when IBus shows none focused.
constexpr std::chrono::milliseconds kContextLimit{1000};

std::chrono::steady_clock::time_point DrainDeadline() { return std::chrono::steady_clock::now() + kDrainLimit; }

// One framework: switched to direct input and back, each step confirmed.
class Framework {
 public:
  virtual ~Framework() = default;
  // True when it was switched; throws Error (switched back) when it composes and cannot be.
  virtual bool direct(const InputMethods::Fence& fence) = 0;
  virtual void restore() noexcept = 0;
  virtual bool drain(unsigned lastKey, StopSignal* stop) = 0;
  virtual bool servesThroughXim() const { return false; }

 protected:
  // Before switching: the method has been handed the keys typed so far (a
  // fresh GTK 4 program can take a while over the user's last keys, which
  // would reach the method switched and go through as typed).
  void letThrough(const InputMethods::Fence& fence) {
    const unsigned code = fence ? fence() : 0;
    if (code != 0) watch().drain(code - keyOffset(), DrainDeadline(), [] { return false; });
  }
  virtual KeyWatch& watch() = 0;
  // What the method's programs take away from an X key code.
  virtual unsigned keyOffset() const { return 0; }
};

std::string Stalled(const char* framework) {
  return std::string(framework) +
         " has held keys typed for 3 s without passing them on; the rest of the line was not typed, so that no "
         "character can come out wrong";
}

auto Stopped(StopSignal* stop) {
  return [stop] { return stop != nullptr && stop->requested(); };
}

class IBus : public Framework {
 public:
  explicit IBus(std::string display) : display_(std::move(display)) {}

  bool direct(const InputMethods::Fence& fence) override {
    const auto address = Address();
    if (!address || !bus_.connect(*address)) return false;
    // Something else may answer for IBus (fcitx5 does): no engine, nothing to switch.
    const auto engine = globalEngine();
    if (!engine.ok) bus_.close();  // gone, or not IBus: ask afresh next time
    if (!engine.ok || engine.text.empty() || StartsWith(engine.text, "xkb:")) return false;
    watch_.start(*address);
    // The focused program hands IBus its keys when it has an input context
    // of its own; the first one is IBus's stand-in for none. A program just
    // started may not have focused its own yet (GTK 4 keeps its keys until
    // it has, then hands them over while taking new ones: out of order), so
    // it is given a moment; after that its first keys tell.
    const auto deadline = std::chrono::steady_clock::now() + kContextLimit;
    for (;;) {
      const auto context = bus_.pathProperty("org.freedesktop.IBus", "/org/freedesktop/IBus",
                                             "org.freedesktop.IBus", "CurrentInputContext");
      if (context.ok && !context.text.empty() && context.text != "/" && !context.text.ends_with("/InputContext_1")) {
        watch_.expect(true);
        break;
      }
      if (!context.ok || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    letThrough(fence);
    // Our own engine where it can be served, IBus's plain keyboard else.
    const char* direct = engine_.start(*address) ? IBusEngine::kName : kDirect;
    auto set = setEngine(direct);
    // The first engine IBus makes of ours is not told which program has the
    // focus (IBus asks whether it wants to be only then): a second one is.
    if (set.ok && direct != kDirect && !engine_.named()) set = setEngine(direct);
    if ((!set.ok || globalEngine().text != direct) && direct != kDirect) {
      dropEngine();
      direct = kDirect;
      set = setEngine(direct);
    }
    if (!set.ok || globalEngine().text != direct) {
      watch_.stop();
      dropEngine();
      setEngine(engine.text);
      throw Error("IBus cannot be switched to direct input for typing (engine \"" + engine.text +
                  "\"): " + (set.ok ? "the engine did not change" : set.text));
    }
    saved_ = engine.text;
    return true;
  }

  void restore() noexcept override {
    if (!saved_) return;
    dropEngine();
    // Once more should the first answer not show it back.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (setEngine(*saved_).ok && globalEngine().text == *saved_) break;
    }
    saved_.reset();
    watch_.stop();
  }

  // IBus's programs hand it key codes less 8, as its engines take them
  // (fcitx5's hand it X key codes as they are).
  bool drain(unsigned lastKey, StopSignal* stop) override {
    if (!watch_.drain(lastKey - keyOffset(), DrainDeadline(), Stopped(stop))) return false;
    if (watch_.stalled()) throw Error(Stalled("IBus"));
    return true;
  }

 protected:
  KeyWatch& watch() override { return watch_; }
  unsigned keyOffset() const override { return 8; }

 private:
  static constexpr const char* kDirect = "xkb:us::eng";

  // Ends our engine and waits until IBus has let it go. IBus then replaces
  // the global engine only with one registered the same way (never with an
  // installed one: it is left with none), so the caller sets the engine it
  // wants after this.
  void dropEngine() noexcept {
    if (!engine_.running()) return;
    const std::string before = globalEngine().text;
    engine_.stop();
    for (int wait = 0; wait < 100; ++wait) {
      const auto now = globalEngine();
      if (!now.ok || now.text != before) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  Bus::Reply globalEngine() {
    return bus_.ibusEngineProperty("org.freedesktop.IBus", "/org/freedesktop/IBus", "org.freedesktop.IBus",
                                   "GlobalEngine");
  }
  Bus::Reply setEngine(const std::string& name) {
    return bus_.call("org.freedesktop.IBus", "/org/freedesktop/IBus", "org.freedesktop.IBus", "SetGlobalEngine",
                     name.c_str());
  }

  // IBus's address while its daemon runs.
  std::optional<std::string> Address() const {
    if (auto address = Env("IBUS_ADDRESS"); !address.empty()) return address;
    std::ifstream in(IBusAddressFile(display_));
    if (!in) return std::nullopt;
    std::string line, address;
    long pid = 0;
    while (std::getline(in, line)) {
      if (StartsWith(line, "IBUS_ADDRESS=")) address = line.substr(13);
      if (StartsWith(line, "IBUS_DAEMON_PID=")) pid = std::strtol(line.c_str() + 16, nullptr, 10);
    }
    // A file left behind by a daemon that is gone.
    if (address.empty() || (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
      return std::nullopt;
    }
    return address;
  }

  std::string display_;
  Bus bus_;
  KeyWatch watch_{{"org.freedesktop.IBus.InputContext", "uuu", 1, 2, 1u << 30}};
  IBusEngine engine_;
  std::optional<std::string> saved_;
};

class Fcitx5 : public Framework {
 public:
  bool direct(const InputMethods::Fence& fence) override {
    // No session bus, no fcitx5 on it: nothing to do.
    // The session bus of now (empty: the default one, $XDG_RUNTIME_DIR/bus).
    const std::string session = Env("DBUS_SESSION_BUS_ADDRESS");
    if (session.empty() && Env("XDG_RUNTIME_DIR").empty()) return false;
    if (!bus_.connect(session) || !bus_.hasOwner(kService)) return false;
    const auto state = call("State", nullptr, 'i');
    // 0: no input context has the focus; 1: off, 2: on.
    if (!state.ok || state.number == 0) return false;
    const auto method = call("CurrentInputMethod", nullptr, 's');
    if (!method.ok || method.text.empty() || StartsWith(method.text, "keyboard-")) return false;
    if (state.number != 2) {
      throw Error("fcitx5 cannot be switched to direct input for typing: its input method \"" + method.text +
                  "\" is the first of its group; put a keyboard layout first");
    }
    // Programs of its D-Bus frontend are watched (their keys come over the
    // bus); XIM programs it serves inside its own process.
    if (const auto owner = bus_.owner(kService); owner.ok) watch_.start(session, owner.text, &bus_);
    const std::string frontend = FocusedFrontend(call("DebugInfo", nullptr, 's').text);
    if (frontend == "dbus") watch_.expect(true);
    if (frontend == "xim") watch_.expect(false);
    letThrough(fence);
    call("Deactivate");
    const auto now = call("CurrentInputMethod", nullptr, 's');
    if (call("State", nullptr, 'i').number != 1 || !StartsWith(now.text, "keyboard-")) {
      watch_.stop();
      putBack(method.text);
      throw Error("fcitx5 cannot be switched to direct input for typing (input method \"" + method.text +
                  "\"): " + (now.ok ? "it stays \"" + now.text + "\"" : now.text));
    }
    saved_ = method.text;
    frontend_ = frontend;
    return true;
  }

  bool servesThroughXim() const override { return saved_ && frontend_ == "xim"; }

  void restore() noexcept override {
    if (!saved_) return;
    putBack(*saved_);
    saved_.reset();
    watch_.stop();
  }

  bool drain(unsigned lastKey, StopSignal* stop) override {
    if (!watch_.drain(lastKey, DrainDeadline(), Stopped(stop))) return false;
    if (watch_.stalled()) throw Error(Stalled("fcitx5"));
    return true;
  }

 protected:
  KeyWatch& watch() override { return watch_; }

 private:
  static constexpr const char* kService = "org.fcitx.Fcitx5";

  Bus::Reply call(const char* member, const char* argument = nullptr, char answer = 0) {
    return bus_.call(kService, "/controller", "org.fcitx.Fcitx.Controller1", member, argument, answer);
  }

  // On again, with the method it had (activating gives back the last one used).
  void putBack(const std::string& method) {
    call("Activate");
    if (call("CurrentInputMethod", nullptr, 's').text != method) call("SetCurrentIM", method.c_str());
  }

  // The frontend of the focused input context, from fcitx5's description
  // of its input contexts ("... frontend:xim cap:... focus:1").
  static std::string FocusedFrontend(const std::string& info) {
    std::size_t start = 0;
    while (start < info.size()) {
      const std::size_t end = std::min(info.find('\n', start), info.size());
      const std::string line = info.substr(start, end - start);
      start = end + 1;
      const auto at = line.find(" frontend:");
      if (at == std::string::npos || line.find(" focus:1") == std::string::npos) continue;
      const auto from = at + 10;
      return line.substr(from, line.find(' ', from) - from);
    }
    return "";
  }

  Bus bus_;
  KeyWatch watch_{{"org.fcitx.Fcitx.InputContext1", "uuubu", 1, 3, 0}};
  std::optional<std::string> saved_;
  std::string frontend_;
};

class DesktopInputMethods : public InputMethods {
 public:
  explicit DesktopInputMethods(const std::string& display) {
    frameworks_.push_back(std::make_unique<IBus>(display));
    frameworks_.push_back(std::make_unique<Fcitx5>());
  }

  bool direct(const Fence& fence) override {
    std::lock_guard lock(mutex_);
    bool any = false;
    try {
      for (auto& framework : frameworks_) {
        if (framework->direct(fence)) {
          switched_.push_back(framework.get());
          any = true;
        }
      }
    } catch (...) {
      restoreLocked();
      throw;
    }
    return any;
  }

  void restore() noexcept override {
    std::lock_guard lock(mutex_);
    restoreLocked();
  }

  bool drain(unsigned lastKey, StopSignal* stop) override {
    std::lock_guard lock(mutex_);
    for (Framework* framework : switched_) {
      if (!framework->drain(lastKey, stop)) return false;
    }
    return true;
  }

  bool servesThroughXim() override {
    std::lock_guard lock(mutex_);
    return std::any_of(switched_.begin(), switched_.end(), [](Framework* f) { return f->servesThroughXim(); });
  }

 private:
  void restoreLocked() noexcept {
    for (auto it = switched_.rbegin(); it != switched_.rend(); ++it) (*it)->restore();
    switched_.clear();
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Framework>> frameworks_;
  std::vector<Framework*> switched_;
};

}  // namespace

std::string IBusAddressFile(const std::string& display) {
  if (auto file = Env("IBUS_ADDRESS_FILE"); !file.empty()) return file;
  // Read once: it does not change while the program runs.
  static const std::string machine = [] {
    std::string id = FirstLine("/var/lib/dbus/machine-id");
    if (id.empty()) id = FirstLine("/etc/machine-id");
    return id.empty() ? std::string("machine-id") : id;
  }();
  std::string host = "unix", number = "0";
  if (auto wayland = Env("WAYLAND_DISPLAY"); !wayland.empty()) {
    number = wayland;
  } else {
    // "host:number.screen"; the screen does not count.
    const std::string name = display.empty() ? Env("DISPLAY") : display;
    const auto colon = name.find(':');
    if (colon != std::string::npos) {
      if (colon > 0) host = name.substr(0, colon);
      number = name.substr(colon + 1);
      number = number.substr(0, number.find('.'));
    } else if (!name.empty()) {
      host = name;
    }
  }
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty()) config = Env("HOME") + "/.config";
  return config + "/ibus/bus/" + machine + "-" + host + "-" + number;
}

std::unique_ptr<InputMethods> OpenDesktopInputMethods(const std::string& display) {
  return std::make_unique<DesktopInputMethods>(display);
}

}  // namespace quenvale::platform::im
