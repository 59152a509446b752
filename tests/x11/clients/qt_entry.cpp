// A one-line Qt entry for the typing tests: prints its text on Return and
// ends; with --stay after the title it empties itself and waits for more.
#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool stay = argc > 2 && std::strcmp(argv[2], "--stay") == 0;
  QLineEdit edit;
  edit.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("Quenvale Qt entry"));
  edit.resize(500, 40);
  QObject::connect(&edit, &QLineEdit::returnPressed, [&] {
    std::fputs(edit.text().toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (stay) {
      edit.clear();
    } else {
      app.quit();
    }
  });
  edit.show();
  return app.exec();
}
