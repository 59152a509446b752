#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace quenvale::app {

// One window per user and display. The first start listens on a local
// socket in a folder that only its user may enter; a later start hands it
// its files and ends, and the first opens them. Starts that race take
// turns through a lock file beside the socket, so only one of them listens
// and every file reaches the one that does.
class InstanceServer final : public QObject {
  Q_OBJECT
 public:
  InstanceServer();
  ~InstanceServer() override;
  bool listen(const QString& path);
  QString socketPath() const { return server_.fullServerName(); }

 signals:
  // Absolute paths, possibly none: the user started the program again.
  void filesArrived(const QStringList& paths);

 private:
  void accept(class QLocalSocket* socket);
  QLocalServer server_{this};
};

enum class InstanceRole {
  First,       // this process listens: it opens the window
  HandedOver,  // the running window took the files: this process ends
  Alone,       // neither could be done: this process opens a window of its own
};

struct InstanceClaim {
  InstanceRole role = InstanceRole::Alone;
  std::unique_ptr<InstanceServer> server;  // when First
  QString problem;                         // when Alone: why, for standard error
};

// `folder` holds the socket and its lock; it is made (mode 0700) when
// missing and refused when it is not this user's or others may enter it.
// `key` names the display. `paths` are absolute.
InstanceClaim ClaimInstance(const QString& folder, const QString& key, const QStringList& paths);

// $XDG_RUNTIME_DIR/quenvale, or else quenvale-UID in the temporary folder.
QString InstanceFolder();

// The part of the socket's name that stands for the X display: ":0",
// ":0.1" and "unix:0" are one display, "host:10" another.
QString InstanceKey(const QString& display);

// The same for a Wayland compositor, as WAYLAND_DISPLAY names it: a name
// in `runtimeDir` ($XDG_RUNTIME_DIR) or an absolute path; "wayland-1" and
// "<runtimeDir>/wayland-1" are one compositor.
QString WaylandInstanceKey(const QString& waylandDisplay, const QString& runtimeDir);

}  // namespace quenvale::app
