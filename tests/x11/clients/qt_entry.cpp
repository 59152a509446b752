// A one-line Qt entry for the typing tests: prints its text on Return and ends.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLineEdit edit;
  edit.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("Quenvale Qt entry"));
  edit.resize(500, 40);
  QObject::connect(&edit, &QLineEdit::returnPressed, [&] {
    std::fputs(edit.text().toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    app.quit();
  });
  edit.show();
  return app.exec();
}
