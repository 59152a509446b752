#pragma once

#include <QDialog>
#include <QFile>
#include <QFont>
#include <QLayout>
#include <QString>
#include <string>
#include <string_view>

// Small helpers every window of the program shares.
namespace quenvale::ui {

// The core's UTF-8 text as a QString.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A file name as the core takes it (the bytes of the local file system) and back.
inline std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Tab and menu texts take "&" as a keyboard mark; a caption or path shows it as typed.
inline QString EscapeMnemonic(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }
inline QString UnescapeMnemonic(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }

// The program's font family at a pixel height.
inline QFont TahomaFont(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// A dialog whose title bar holds only the close box, at the size of its
// contents. The size is fixed before the window first shows: a window manager
// decides on its title-bar buttons (maximise) when it takes the window on.
inline void MakeFixedCloseOnlyDialog(QDialog* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
  if (QLayout* layout = dialog->layout()) {
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->activate();
  }
}

}  // namespace quenvale::ui
