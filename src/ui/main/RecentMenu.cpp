/*
 * Rebuilds the recent-files submenu from config.ini each time it is asked. A stamp made from the
 * file's modification time and size skips re-reading an unchanged file. Each item emits chosen
 * with its caption without the mnemonic escaping.
 */
#include "ui/main/RecentMenu.h"

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <optional>

#include "config/RecentFiles.h"
#include "config/Settings.h"
#include "ui/Common.h"

namespace quenvale::ui {

namespace {
// Identifies one state of config.ini.
std::string FileStamp(const std::string& path) {
  // Any error, such as a missing file, yields an empty stamp.
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  // Format is "<time ticks>:<size in bytes>".
  return std::to_string(time.time_since_epoch().count()) + ":" + std::to_string(size);
}
}  // namespace

RecentMenu::RecentMenu(QMenu* menu, std::string configDir, QObject* parent)
    : QObject(parent), menu_(menu), configDir_(std::move(configDir)) {}

void RecentMenu::rebuild() {
  const std::string configPath = config::ConfigPath(configDir_);
  const std::string stamp = FileStamp(configPath);
  // An empty stamp never matches, so an unreadable file is tried again on every call.
  if (!stamp.empty() && stamp == stamp_) return;
  std::optional<std::vector<std::string>> entries;
  try {
    entries = config::RecentEntries(configPath);
  } catch (const std::exception&) {
    return;
  }
  // On a throw or nullopt, stamp_ is left as it was, so the next call reads the file again.
  if (!entries) return;
  stamp_ = stamp;
  // An unchanged non-empty list keeps its items. An empty list is always rebuilt, which clears the
  // placeholder item.
  if (*entries == shown_ && !shown_.empty()) return;
  menu_->clear();
  int index = 0;
  for (const std::string& entry : *entries) {
    const QString caption = FromPath(entry);
    // The escaping keeps an "&" in a path from being taken as a mnemonic.
    QAction* item = menu_->addAction(EscapeMnemonic(caption));
    item->setObjectName(QStringLiteral("recentItem%1").arg(index++));
    // Captures the unescaped caption by value, so chosen receives the path text as read.
    connect(item, &QAction::triggered, this, [this, caption] { emit chosen(caption); });
  }
  shown_ = std::move(*entries);
}

}  // namespace quenvale::ui
