#include <dirent.h>

#include <thread>

#include "X11TestSupport.h"

namespace quenvale::x11test {
namespace {

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// Every run plays on a worker thread of its own; the X server serves a
// limited number of clients, so a worker's connection must not outlive it.
TEST(ConnectionsTest, AThreadsConnectionClosesWithTheThread) {
  platform::Desktop& desktop = TheBackend().desktop();
  desktop.cursorPos();  // this thread's own connection stays open
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) std::thread([&desktop] { desktop.cursorPos(); }).join();
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace quenvale::x11test
