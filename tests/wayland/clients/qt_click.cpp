// A Qt window for the click tests: prints "BUTTON X Y" for every press, X and
// Y relative to the window; with "full" on the whole screen.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cstdio>

class Area : public QWidget {
 protected:
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    std::printf("%d %d %d\n", static_cast<int>(event->button()), p.x(), p.y());
    std::fflush(stdout);
  }
  void wheelEvent(QWheelEvent* event) override {
    std::printf("wheel %d\n", event->angleDelta().y());
    std::fflush(stdout);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Area area;
  area.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("Quenvale Qt click"));
  area.resize(400, 300);
  if (argc > 2 && QString::fromUtf8(argv[2]) == QStringLiteral("full")) {
    area.showFullScreen();
  } else {
    area.show();
  }
  return app.exec();
}
