#pragma once

// Programs the typing tests start and type into, and the files they write.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

}  // namespace quenvale::x11test
