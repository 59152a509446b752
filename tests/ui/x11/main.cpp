// gtest main for the UI tests that run on a real X display.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    // Listing the tests needs no display; running them does.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    std::fputs("these tests need an X display: run them under scripts/with-display.sh\n", stderr);
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
