// A one-line Qt field on the whole screen for the typing tests on GNOME:
// writes its whole text to OUT after every change.   qt_text TITLE OUT
#include <QApplication>
#include <QFile>
#include <QLineEdit>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  QLineEdit edit;
  edit.setWindowTitle(QString::fromUtf8(argv[1]));
  const QString out = QString::fromUtf8(argv[2]);
  QObject::connect(&edit, &QLineEdit::textChanged, [&](const QString& text) {
    QFile file(out);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text.toUtf8());
  });
  edit.showFullScreen();
  return app.exec();
}
