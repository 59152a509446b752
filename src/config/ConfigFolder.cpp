/*
 * Works out which folder holds the configuration files, and creates that folder the first time
 * something is saved there. An explicit option is resolved against the current directory. With no
 * option, an absolute XDG_CONFIG_HOME is used, or else the home folder's ".config". SaveConfigFile
 * creates any missing levels of the file's folder before IniFile::Save writes the file.
 */
#include "config/ConfigFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/AtomicFile.h"
#include "model/Error.h"
#include "model/IniFile.h"

namespace quenvale::config {
namespace {

namespace fs = std::filesystem;

fs::path CurrentFolder() {
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  // If the current directory cannot be read, for example because it was removed, this falls back
  // to "." so callers still get a path they can use.
  return ec ? fs::path(".") : current;
}

fs::path HomeFolder() {
  // An empty HOME is treated as unset. The password database is tried next, and the current folder
  // last.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  if (const struct passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
    return user->pw_dir;
  }
  return CurrentFolder();
}

}  // namespace

std::string ConfigFolder(std::string_view option) {
  if (option == ".") return CurrentFolder().string();
  // Example: the option "cfg/../x" run from /home/u gives "/home/u/x". An absolute option replaces
  // the left side of operator/, so "/etc/q" stays "/etc/q".
  if (!option.empty()) return (CurrentFolder() / fs::path(option)).lexically_normal().string();
  // XDG base directories: a relative XDG_CONFIG_HOME is to be ignored.
  const char* base = std::getenv("XDG_CONFIG_HOME");
  const fs::path root = base != nullptr && base[0] == '/' ? fs::path(base) : HomeFolder() / ".config";
  return (root / kConfigFolderName).string();
}

void MakePrivateFolders(const std::string& folder, const std::string& forFile) {
  // Each missing level in turn, from the top.
  fs::path made;
  // Iterating a path yields the root "/" first, so an absolute folder is rebuilt from the root
  // down. Levels that already exist fail with EEXIST, are passed over, and keep their modes.
  for (const fs::path& part : fs::path(folder)) {
    made /= part;
    // The mode 0700 is still narrowed by the process umask.
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      throw Error(CannotCreateFileMessage(forFile, std::strerror(errno)));
    }
  }
}

void SaveConfigFile(const IniFile& ini, const std::string& file) {
  const fs::path folder = fs::path(file).parent_path();
  // A bare file name has an empty parent, so it is written in the current folder and no folder is
  // made.
  if (!folder.empty()) MakePrivateFolders(folder.string(), file);
  ini.Save(file);
}

}  // namespace quenvale::config
