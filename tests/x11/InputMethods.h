#pragma once

// A Vietnamese input method on the test's display, as nearly every
// Vietnamese desktop has it (IBus or fcitx5 with Unikey or Bamboo, Telex or
// VNI), and the text it would take keys of: shared by the typing tests and
// the typing benchmark.

#include "Programs.h"
#include "platform/im/Bus.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace quenvale::x11test {

struct Method {
  std::string framework, engine, mode;
};

// ASCII that Telex and VNI would take for their own keys.
inline constexpr std::string_view kMethodTriggers =
    "dd aa ee oo ww a1 e2 o3 u7 d9 as af ar ax aj address offset swiss DD Aw W.";

// Every accented letter, then those triggers.
inline std::string MethodText() { return std::string(kVietnameseLetters) + " " + std::string(kMethodTriggers); }

// An input method started by scripts/input-method.sh; while it runs, its
// variables are this process's and so the programs' the test starts.
class RunningMethod {
 public:
  explicit RunningMethod(const Method& method) : method_(method) {
    FILE* out = ::popen((Script() + " start " + method.framework + " " + method.engine + " " + method.mode).c_str(), "r");
    if (out == nullptr) return;
    char line[4096];
    while (std::fgets(line, sizeof line, out) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      const auto equals = text.find('=');
      if (equals == std::string::npos) continue;
      const std::string name = text.substr(0, equals), value = text.substr(equals + 1);
      if (name == "QUENVALE_IM_DIR") dir_ = value;
      const char* old = std::getenv(name.c_str());
      saved_.emplace(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    started_ = ::pclose(out) == 0 && !dir_.empty();
  }
  ~RunningMethod() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    if (!dir_.empty()) std::system((Script() + " stop '" + dir_ + "'").c_str());
  }
  RunningMethod(const RunningMethod&) = delete;
  RunningMethod& operator=(const RunningMethod&) = delete;

  bool started() const { return started_; }
  bool ibus() const { return method_.framework == "ibus"; }

  // The engine (IBus), or the state and input method (fcitx5), as the method tells.
  std::string state() {
    platform::im::Bus bus;
    if (ibus()) {
      if (!bus.connect(Env("IBUS_ADDRESS"))) return "no bus";
      return bus.ibusEngineProperty("org.freedesktop.IBus", "/org/freedesktop/IBus", "org.freedesktop.IBus", "GlobalEngine")
          .text;
    }
    if (!bus.connect(Env("DBUS_SESSION_BUS_ADDRESS"))) return "no bus";
    auto ask = [&](const char* member, char answer) {
      return bus.call("org.fcitx.Fcitx5", "/controller", "org.fcitx.Fcitx.Controller1", member, nullptr, answer);
    };
    return std::to_string(ask("State", 'i').number) + " " + ask("CurrentInputMethod", 's').text;
  }

  // The state once a freshly focused program has told the method so: it
  // does on its own time (fcitx5 is on or off for the focused program, and
  // names its input method, once the program has connected).
  std::string focusedState() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string now;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = state();
    } while (!ibus() && (now.rfind("0 ", 0) == 0 || (!now.empty() && now.back() == ' ')) &&
             std::chrono::steady_clock::now() < deadline);
    return now;
  }

  // The method's own process: the last one the script started.
  pid_t process() const {
    std::ifstream in(dir_ + "/pids");
    long pid = 0;
    for (long read = 0; in >> read;) pid = read;
    return static_cast<pid_t>(pid);
  }

  // Keys as a user types them (each a moment after the last), composed by the method.
  std::string handTyped() const { return method_.mode == "telex" ? "dd " : "d9 "; }

 private:
  static std::string Script() { return std::string(QUENVALE_TEST_DATA) + "/../../scripts/input-method.sh"; }
  static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  }

  Method method_;
  std::string dir_;
  bool started_ = false;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quenvale::x11test
