#pragma once

// Programs the typing tests start and type into, and the files they write.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/AutomationLibrary.h"

extern char** environ;

namespace quenvale::x11test {

namespace fs = std::filesystem;

// Every accented Vietnamese letter in both cases, with đ and Đ.
inline constexpr std::string_view kVietnameseLetters =
    "àáảãạăằắẳẵặâầấẩẫậèéẻẽẹêềếểễệìíỉĩịòóỏõọôồốổỗộơờớởỡợùúủũụưừứửữựỳýỷỹỵđ"
    "ÀÁẢÃẠĂẰẮẲẴẶÂẦẤẨẪẬÈÉẺẼẸÊỀẾỂỄỆÌÍỈĨỊÒÓỎÕỌÔỒỐỔỖỘƠỜỚỞỠỢÙÚỦŨỤƯỪỨỬỮỰỲÝỶỸỴĐ";

inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `file` holds once it has at least `size` bytes, or when `limit` has passed.
inline std::string ReadOnceAtLeast(const fs::path& file, std::size_t size, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text = ReadAll(file);
  while (text.size() < size && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = ReadAll(file);
  }
  return text;
}

// An xterm (an XIM client) titled `title` that writes what is typed into it to `file`.
inline std::vector<std::string> TerminalInto(const std::string& title, const std::string& file) {
  return {"xterm", "-u8", "-fa", "DejaVu Sans Mono", "-title", title, "-e", "sh", "-c", "cat > '" + file + "'"};
}

// A program the test starts, with its standard output in a file; ended
// with the test whatever happens.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const fs::path& output) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A client shows and writes what it was typed only in a UTF-8 locale,
    // whatever locale the tests run in (a fresh system may have none set).
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v) {
      if (!std::string_view(*v).starts_with("LC_ALL=")) variables.emplace_back(*v);
    }
    variables.emplace_back("LC_ALL=C.UTF-8");
    std::vector<char*> env;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
  }
  // True once the program has ended (within `limit`).
  bool ended(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  pid_t pid_ = 0;
};

// Waits for a program's window and gives it the focus: a program still
// starting up on a busy machine may take a while to accept it.
inline bool FocusProgram(platform::AutomationLibrary& lib, const std::string& title, int waitMs = 20000) {
  if (lib.AU3_WinWait(title, "", waitMs) != 1) return false;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (lib.AU3_WinActivate(title, "") == 1) return true;
  }
  return false;
}

// LibreOffice Writer with its own X11 look, a fresh profile (AutoCorrect,
// word completion and the tip of the day off, so that what it holds is what
// it was typed) and a new document, listening for UNO on a free port:
// text() reads the document back through writer_text.py (Debian's python3
// with python3-uno).
class Writer {
 public:
  static constexpr const char* kWindow = "Untitled 1";

  static bool Installed(std::string* why) {
    if (!OnPath("soffice")) {
      *why = "LibreOffice Writer is not installed (scripts/setup.sh)";
      return false;
    }
    if (std::system("/usr/bin/python3 -c 'import uno' >/dev/null 2>&1") != 0) {
      *why = "LibreOffice's Python bridge is not installed (python3-uno: scripts/setup.sh)";
      return false;
    }
    return true;
  }

  explicit Writer(const fs::path& folder) : port_(FreePort()) {
    fs::create_directories(folder / "user");
    std::ofstream(folder / "user" / "registrymodifications.xcu", std::ios::binary) << Settings();
    ::setenv("SAL_USE_VCLPLUGIN", "gen", 1);
    program_ = std::make_unique<Program>(
        std::vector<std::string>{"soffice", "-env:UserInstallation=file://" + fs::absolute(folder).string(),
                                 "--norestore", "--nologo", "--nolockcheck", "--writer",
                                 "--accept=socket,host=127.0.0.1,port=" + std::to_string(port_) + ";urp;"},
        "/dev/null");
  }
  ~Writer() {
    if (!quitted_) quit();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool started() const { return port_ > 0 && program_->started(); }
  std::string text() const { return helper(""); }

  // Keys reach the document only some time after its window shows: a probe
  // is typed until it is read back, then taken out again.
  bool takesKeys(platform::AutomationLibrary& lib) const {
    bool shown = false;
    for (int attempt = 0; attempt < 30 && !shown; ++attempt) {
      if (lib.AU3_Send("q", 1) != 1) return false;
      for (int look = 0; look < 10 && !shown; ++look) {
        shown = text().find('q') != std::string::npos;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    }
    if (!shown || lib.AU3_Send("^a{DELETE}", 0) != 1) return false;
    for (int look = 0; look < 50; ++look) {
      if (text().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // Ends it without saving; true once it has.
  bool quit() {
    quitted_ = true;
    helper("quit");
    return program_->ended(std::chrono::seconds(30));
  }

 private:
  static std::string Settings() {
    std::string items = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
)";
    auto off = [&](const std::string& path, const std::string& name) {
      items += "<item oor:path=\"" + path + "\"><prop oor:name=\"" + name +
               "\" oor:op=\"fuse\"><value>false</value></prop></item>\n";
    };
    for (const char* name : {"UseReplacementTable", "TwoCapitalsAtStart", "CapitalAtStartSentence",
                             "ChangeUnderlineWeight", "SetInetAttribute", "ChangeOrdinalNumber", "ChangeDash",
                             "AddNonBreakingSpace", "ChangeAngleQuotes", "RemoveDoubleSpaces",
                             "CorrectAccidentalCapsLock", "ReplaceSingleQuote", "ReplaceDoubleQuote"}) {
      off("/org.openoffice.Office.Common/AutoCorrect", name);
    }
    off("/org.openoffice.Office.Writer/AutoFunction/Format/ByInput", "Enable");
    off("/org.openoffice.Office.Writer/AutoFunction/Completion", "Enable");
    off("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay");
    return items + "</oor:items>\n";
  }

  // A TCP port nothing listens on now.
  static int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
    if (s >= 0) ::close(s);
    return port;
  }

  std::string helper(const std::string& what) const {
    std::string out;
    const std::string command = std::string("/usr/bin/python3 '") + QUENVALE_TEST_CLIENTS + "/writer_text.py' " +
                                std::to_string(port_) + " " + what + " 2>/dev/null";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
      ::pclose(pipe);
    }
    return out;
  }

  int port_;
  std::unique_ptr<Program> program_;
  bool quitted_ = false;
};

}  // namespace quenvale::x11test
