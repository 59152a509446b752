/*
 * Tests the single-instance claim for one display key in a private folder. ClaimInstance returns a
 * role: First, with a server whose filesArrived signal carries the paths later starts send;
 * HandedOver, when a listener took the files; or Alone, with a problem text. Later starts run on
 * threads of their own while the main thread processes events, so a listener living on the main
 * thread can answer them. InstanceKey and WaylandInstanceKey turn a display name or a compositor
 * socket into that key.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "app/SingleInstance.h"

namespace quenvale::app {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  // Serves the listener's events until `done` or 20 s.
  template <typename Done>
  bool serveUntil(Done done) {
    // The deadline is 20 s, and each pass processes events for at most 20 ms. done() is checked
    // again at the end so the caller can tell success from a timeout.
    const QDeadlineTimer deadline(20000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  // A claim made on a thread of its own, as another process would; a
  // listener it gets is served by this thread.
  InstanceClaim claimElsewhere(const QStringList& paths) {
    InstanceClaim claim;
    std::atomic<bool> finished{false};
    // The thread writes `claim` and `finished` by reference. wait() below ensures it has ended
    // before `claim` is returned.
    std::unique_ptr<QThread> other(QThread::create([&] {
      claim = ClaimInstance(folder, QStringLiteral("x11-7"), paths);
      // The server is moved to the main thread so its socket events are delivered there once the
      // worker thread has ended; an object left on a finished thread gets no events.
      if (claim.server) claim.server->moveToThread(QCoreApplication::instance()->thread());
      finished = true;
    }));
    other->start();
    serveUntil([&] { return finished.load(); });
    other->wait();
    return claim;
  }

  QTemporaryDir temporary;
  // A subfolder that does not exist yet, so ClaimInstance has to create it; the first test checks
  // the mode it gets.
  QString folder = temporary.filePath(QStringLiteral("quenvale"));
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsFilesToTheFirstAndEnds) {
  InstanceClaim first = ClaimInstance(folder, QStringLiteral("x11-7"), {});
  ASSERT_EQ(first.role, InstanceRole::First) << first.problem.toStdString();
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  std::vector<QStringList> arrived;
  QObject::connect(first.server.get(), &InstanceServer::filesArrived,
                   [&arrived](const QStringList& paths) { arrived.push_back(paths); });
  // Any name a file may have, newlines and all.
  const QStringList paths = {QStringLiteral("/tmp/tệp mới.ini"), QStringLiteral("/tmp/two\nlines.ini")};
  EXPECT_EQ(claimElsewhere(paths).role, InstanceRole::HandedOver);
  // Started again with no file: the window is only brought forward.
  EXPECT_EQ(claimElsewhere({}).role, InstanceRole::HandedOver);
  // Files arrive in the order of the claims: the list from the first later start, then the empty
  // one.
  ASSERT_TRUE(serveUntil([&] { return arrived.size() == 2; }));
  EXPECT_EQ(arrived[0], paths);
  EXPECT_TRUE(arrived[1].isEmpty());

  // Once the first has gone, the next start is the first again.
  first.server.reset();
  EXPECT_EQ(claimElsewhere({}).role, InstanceRole::First);
}

TEST_F(SingleInstanceTest, AStaleSocketIsReplacedAndAFolderOpenToOthersRefused) {
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
  // What a program that was killed leaves: a socket nobody listens on.
  const QByteArray path = QFile::encodeName(folder + QStringLiteral("/x11-7"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The copy includes the terminating NUL, hence size + 1.
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()) + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_EQ(claimElsewhere({}).role, InstanceRole::First);

  // The folder is now readable and enterable by group and others. The claim then refuses to share
  // an instance and runs Alone, explaining why.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  const InstanceClaim open = ClaimInstance(folder, QStringLiteral("x11-8"), {});
  EXPECT_EQ(open.role, InstanceRole::Alone);
  EXPECT_TRUE(open.problem.contains(QStringLiteral("closed to others"))) << open.problem.toStdString();
}

// Four starts race for one key, each with its own file. Exactly one must become First and the
// other three HandedOver. The First's own file never comes through the signal.
TEST_F(SingleInstanceTest, StartsAtOnceMakeOneListenerThatGetsEveryFile) {
  constexpr int kStarts = 4;
  std::vector<InstanceClaim> claims(kStarts);
  // The listener's files arrive once this thread serves it; the first
  // start's own file stays with it, as a command line's does.
  QStringList arrived;
  std::atomic<int> finished{0};
  std::vector<std::unique_ptr<QThread>> starts;
  for (int i = 0; i < kStarts; ++i) {
    starts.emplace_back(QThread::create([&, i] {
      claims[i] = ClaimInstance(folder, QStringLiteral("x11-7"), {QStringLiteral("/tmp/%1.ini").arg(i)});
      if (claims[i].server) {
        // The connection has no context object, so the lambda runs in the thread that emits the
        // signal. After moveToThread that is the main thread, which alone touches `arrived`.
        QObject::connect(claims[i].server.get(), &InstanceServer::filesArrived,
                         [&arrived](const QStringList& paths) { arrived += paths; });
        claims[i].server->moveToThread(QCoreApplication::instance()->thread());
      }
      ++finished;
    }));
    starts.back()->start();
  }
  serveUntil([&] { return finished.load() == kStarts; });
  for (auto& start : starts) start->wait();
  int first = -1;
  int handedOver = 0;
  for (int i = 0; i < kStarts; ++i) {
    if (claims[i].role == InstanceRole::First) {
      // A second First here would mean two listeners for one key.
      EXPECT_EQ(first, -1) << "two listeners";
      first = i;
    }
    if (claims[i].role == InstanceRole::HandedOver) ++handedOver;
  }
  ASSERT_NE(first, -1);
  EXPECT_EQ(handedOver, kStarts - 1);
  // The result of the wait is not asserted; the comparison below reports any file that never came.
  serveUntil([&] { return arrived.size() == kStarts - 1; });
  // Sorted, since arrival order depends on thread timing.
  arrived.sort();
  QStringList expected;
  for (int i = 0; i < kStarts; ++i) {
    if (i != first) expected << QStringLiteral("/tmp/%1.ini").arg(i);
  }
  EXPECT_EQ(arrived, expected);
}

// The screen number is dropped (":0.1" gives x11-0) and a "unix" host counts as local. Any other
// host is kept, and '/' becomes '_', so "../x:1" gives "x11-.._x-1".
TEST(InstanceKeyTest, OneNamePerDisplay) {
  EXPECT_EQ(InstanceKey(QStringLiteral(":0")), QStringLiteral("x11-0"));
  EXPECT_EQ(InstanceKey(QStringLiteral(":0.1")), QStringLiteral("x11-0"));
  EXPECT_EQ(InstanceKey(QStringLiteral("unix:0")), QStringLiteral("x11-0"));
  EXPECT_EQ(InstanceKey(QStringLiteral("localhost:10.0")), QStringLiteral("x11-localhost-10"));
  EXPECT_EQ(InstanceKey(QStringLiteral("../x:1")), QStringLiteral("x11-.._x-1"));
}

// A bare name, or a path inside the runtime folder (extra or trailing slashes included), gives
// "wl-" plus the name. An empty display means wayland-0. A socket elsewhere gets a suffix whose
// length does not depend on its folder but whose value does.
TEST(InstanceKeyTest, OneNamePerWaylandCompositor) {
  const QString runtime = QStringLiteral("/run/user/1000");
  EXPECT_EQ(WaylandInstanceKey(QStringLiteral("wayland-1"), runtime), QStringLiteral("wl-wayland-1"));
  EXPECT_EQ(WaylandInstanceKey(QStringLiteral("/run/user/1000/wayland-1"), runtime), QStringLiteral("wl-wayland-1"));
  EXPECT_EQ(WaylandInstanceKey(QStringLiteral("/run/user/1000//wayland-1"), runtime + QLatin1Char('/')),
            QStringLiteral("wl-wayland-1"));
  EXPECT_EQ(WaylandInstanceKey(QString(), runtime), QStringLiteral("wl-wayland-0"));
  // Sockets of the same name in other folders are other compositors.
  const QString a = WaylandInstanceKey(QStringLiteral("/tmp/a/wayland-1"), runtime);
  const QString b = WaylandInstanceKey(QStringLiteral("/tmp/b/wayland-1"), runtime);
  EXPECT_TRUE(a.startsWith(QStringLiteral("wl-wayland-1-"))) << a.toStdString();
  EXPECT_NE(a, b);
  EXPECT_NE(a, QStringLiteral("wl-wayland-1"));
  EXPECT_EQ(WaylandInstanceKey(QStringLiteral("/run/user/1000/sub/wayland-1"), runtime).size(), a.size());
  // Never a folder in the socket's name.
  EXPECT_FALSE(WaylandInstanceKey(QStringLiteral("../w:1"), runtime).contains(QLatin1Char('/')));
}

}  // namespace
}  // namespace quenvale::app
