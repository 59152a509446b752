/*
 * Lets only one process per user and display listen, and lets later starts hand it their file
 * paths. ClaimInstance checks the folder, takes a flock on a file beside the socket, then tries to
 * connect. If a listener of the same user answers 'k', the paths were delivered. If nothing
 * listens, it removes the stale socket and starts an InstanceServer while still holding the lock.
 * The server accepts peers with the same uid, collects NUL-ended records until an empty one
 * follows the greeting, answers, and emits filesArrived.
 */
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "model/FileDescriptor.h"

namespace quenvale::app {
namespace {

// The message: records ended by NUL (which no path holds), the first naming
// the protocol, then one absolute path each, then an empty record.
constexpr char kHello[] = "quenvale-open 1";
constexpr char kAnswer = 'k';
// 4 << 20 is 4194304 bytes; an unfinished message larger than this is cut off.
constexpr qsizetype kLargestMessage = 4 << 20;
constexpr int kConnectMs = 3000;
// The first window may still be starting: it answers once its event loop runs.
constexpr int kAnswerMs = 30000;
// Longer than kConnectMs plus kAnswerMs (33 s), so a start waiting for the lock outlasts one that
// holds it while handing over.
constexpr int kLockMs = 60000;
constexpr int kServeMs = 10000;

// SO_PEERCRED yields the connected process's uid; a failed getsockopt counts as another user.
bool FromOurUser(qintptr descriptor) {
  struct ucred peer {};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::getuid();
}

// Reads errno, so it must be called before any other call can change it.
QString Reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Makes `folder` (its parent must exist) or checks the one there.
QString PrepareFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  // An existing path (EEXIST) is accepted here and checked below.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    return QStringLiteral("cannot make %1: %2").arg(folder, Reason());
  }
  struct stat info {};
  // lstat does not follow a symlink, so a link in the folder's place fails the S_ISDIR test.
  if (::lstat(path.constData(), &info) != 0) return QStringLiteral("cannot read %1: %2").arg(folder, Reason());
  // Any group or other permission bit refuses it; for example, 0755 fails while 0700 passes.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    return QStringLiteral("%1 is not a folder of this user closed to others").arg(folder);
  }
  return {};
}

// Takes an exclusive flock on `file`, held as long as `lock` stays open.
QString TakeLock(const QString& file, int ms, FileDescriptor& lock) {
  // O_NOFOLLOW refuses a symlink planted at the lock's path; a new file is made with mode 0600.
  lock = FileDescriptor(::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return QStringLiteral("cannot open %1: %2").arg(file, Reason());
  const QDeadlineTimer deadline(ms);
  // Polls the non-blocking lock every 20 ms instead of blocking, so the deadline can end the wait;
  // EINTR simply retries.
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return QStringLiteral("cannot lock %1: %2").arg(file, Reason());
    if (deadline.hasExpired()) return QStringLiteral("%1 stayed locked").arg(file);
    ::usleep(20'000);
  }
  return {};
}

enum class HandOver { Done, NoListener, Failed };

HandOver TryHandOver(const QString& socketPath, const QStringList& paths, QString& problem) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(kConnectMs)) {
    // Nothing there, or a socket its program left behind when it ended.
    if (socket.error() == QLocalSocket::ServerNotFoundError ||
        socket.error() == QLocalSocket::ConnectionRefusedError) {
      // Only these two errors mean nobody serves the socket; every other error is reported as
      // Failed.
      return HandOver::NoListener;
    }
    problem = QStringLiteral("cannot reach the running window (%1)").arg(socket.errorString());
    return HandOver::Failed;
  }
  if (!FromOurUser(socket.socketDescriptor())) {
    problem = QStringLiteral("%1 is served by another user").arg(socketPath);
    return HandOver::Failed;
  }
  // sizeof kHello includes its NUL, which ends the greeting record. Two paths give "quenvale-open
  // 1\0/a\0/b\0\0".
  QByteArray message(kHello, sizeof kHello);
  for (const QString& path : paths) message += path.toUtf8() + '\0';
  message += '\0';
  socket.write(message);
  const QDeadlineTimer deadline(kAnswerMs);
  // Waits in slices of at most one second until a byte arrives, the peer closes, or 30 s pass.
  while (socket.bytesAvailable() < 1 && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
    socket.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
  }
  if (socket.bytesAvailable() >= 1 && socket.read(1) == QByteArray(1, kAnswer)) return HandOver::Done;
  problem = QStringLiteral("the running window did not take the files");
  return HandOver::Failed;
}

}  // namespace

InstanceServer::InstanceServer() {
  // Restricts the socket file to this user, in addition to the uid check on each peer.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) accept(socket);
  });
}

InstanceServer::~InstanceServer() { server_.close(); }

bool InstanceServer::listen(const QString& path) { return server_.listen(path); }

void InstanceServer::accept(QLocalSocket* socket) {
  // Deletion is tied to disconnection, so every path below, including abort(), frees the socket.
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!FromOurUser(socket->socketDescriptor())) {
    socket->abort();
    return;
  }
  // A client that sends nothing does not hold a connection for long.
  QTimer::singleShot(kServeMs, socket, [socket] { socket->abort(); });
  // Shared with the lambda because readyRead may bring the message in several pieces.
  auto received = std::make_shared<QByteArray>();
  connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
    *received += socket->readAll();
    const QList<QByteArray> records = received->split('\0');
    // Complete once an empty record follows the greeting.
    qsizetype end = -1;
    // Starts after the greeting. Requiring i + 1 < size means a NUL followed the empty record:
    // "H\0/a\0\0" splits into H, /a, "", "" and ends at 2, while "H\0/a\0" is still incomplete.
    for (qsizetype i = 1; i + 1 < records.size(); ++i) {
      if (records[i].isEmpty()) {
        end = i;
        break;
      }
    }
    if (end < 0) {
      if (received->size() > kLargestMessage) socket->abort();
      return;
    }
    // The greeting is checked only once the message is complete.
    if (records.front() != kHello) {
      socket->abort();
      return;
    }
    QStringList paths;
    for (qsizetype i = 1; i < end; ++i) paths << QString::fromUtf8(records[i]);
    // The answer is sent before the signal, so the waiting start can end without waiting for the
    // files to open.
    socket->write(&kAnswer, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit filesArrived(paths);
  });
}

InstanceClaim ClaimInstance(const QString& folder, const QString& key, const QStringList& paths) {
  InstanceClaim claim;
  claim.problem = PrepareFolder(folder);
  if (!claim.problem.isEmpty()) return claim;
  const QString socketPath = folder + QLatin1Char('/') + key;
  // sun_path must also hold the terminating NUL, so a name of exactly its size is refused.
  if (QFile::encodeName(socketPath).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
    claim.problem = QStringLiteral("the socket name %1 is too long").arg(socketPath);
    return claim;
  }
  // Held while looking and, if need be, while starting to listen.
  FileDescriptor lock(-1);
  claim.problem = TakeLock(socketPath + QStringLiteral(".lock"), kLockMs, lock);
  if (!claim.problem.isEmpty()) return claim;

  switch (TryHandOver(socketPath, paths, claim.problem)) {
    case HandOver::Done:
      claim.role = InstanceRole::HandedOver;
      return claim;
    case HandOver::Failed:
      return claim;
    case HandOver::NoListener:
      break;
  }
  // Nobody listens: a socket left there is stale, and the lock keeps others out.
  QLocalServer::removeServer(socketPath);
  auto server = std::make_unique<InstanceServer>();
  if (!server->listen(socketPath)) {
    claim.problem = QStringLiteral("cannot listen on %1").arg(socketPath);
    return claim;
  }
  claim.role = InstanceRole::First;
  claim.server = std::move(server);
  return claim;
}

QString InstanceFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // A relative XDG_RUNTIME_DIR is ignored, and the per-uid folder in the temporary directory is
  // used.
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) return runtime + QStringLiteral("/quenvale");
  return QDir::tempPath() + QStringLiteral("/quenvale-") + QString::number(::getuid());
}

namespace {
void ReplaceUnsafe(QString& part) {
  for (QChar& c : part) {
    // Non-ASCII letters and any character other than ASCII letters, digits, '.' and '-' become
    // '_'; "my host" gives "my_host".
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-')) {
      c = QLatin1Char('_');
    }
  }
}
}  // namespace

QString InstanceKey(const QString& display) {
  QString name = display;
  // Removes only "unix", leaving ":0", whose empty host then gives "x11-0".
  if (name.startsWith(QStringLiteral("unix:"))) name.remove(0, 4);
  const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
  QString host = colon < 0 ? name : name.left(colon);
  // Drops the screen number: ":0.1" gives number "0" and key "x11-0"; "host:10" gives
  // "x11-host-10".
  QString number = colon < 0 ? QString() : name.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
  ReplaceUnsafe(host);
  ReplaceUnsafe(number);
  return host.isEmpty() ? QStringLiteral("x11-") + number : QStringLiteral("x11-%1-%2").arg(host, number);
}

QString WaylandInstanceKey(const QString& waylandDisplay, const QString& runtimeDir) {
  // libwayland's own default.
  QString name = waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
  if (QDir::isAbsolutePath(name)) {
    name = QDir::cleanPath(name);
    const QString runtime = QDir::cleanPath(runtimeDir);
    // With runtimeDir "/run/user/1000", "/run/user/1000/wayland-1" reduces to "wayland-1", as a
    // bare name would. A path in a subfolder keeps its slashes.
    if (!runtimeDir.isEmpty() && name.startsWith(runtime + QLatin1Char('/')) &&
        !name.mid(runtime.size() + 1).contains(QLatin1Char('/'))) {
      name = name.mid(runtime.size() + 1);
    }
  }
  // A socket elsewhere: its name and a digest of its path, which would not
  // fit in a socket's name of our own.
  QString key = name.section(QLatin1Char('/'), -1);
  ReplaceUnsafe(key);
  if (name.contains(QLatin1Char('/'))) {
    // "/tmp/w/sock" gives "sock-" plus the first 16 hex digits of the SHA-256 of the cleaned path.
    key += QLatin1Char('-') +
           QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
  }
  return QStringLiteral("wl-") + key;
}

}  // namespace quenvale::app
