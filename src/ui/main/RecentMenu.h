#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QMenu;

namespace quenvale::ui {

// The "Gần đây" submenu (`mniRecent`): the recent list of config.ini, one
// item per entry, an "&" in a path shown as typed.
class RecentMenu final : public QObject {
  Q_OBJECT
 public:
  RecentMenu(QMenu* menu, std::string configDir, QObject* parent = nullptr);

  // BuildRecentMenu. Runs at every activation of the window: a long list is
  // rebuilt only when config.ini, and then the list in it, has changed; an
  // unreadable config.ini leaves the menu as it is.
  void rebuild();

 signals:
  // The text of the item chosen ("0=/path").
  void chosen(const QString& itemCaption);

 private:
  QMenu* menu_;
  std::string configDir_;
  // The list the menu shows, and the state of config.ini it was read from.
  std::vector<std::string> shown_;
  std::string stamp_;
};

}  // namespace quenvale::ui
