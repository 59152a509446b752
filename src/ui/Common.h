#pragma once

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QLayout>
#include <QScreen>
#include <QString>
#include <algorithm>
#include <string>
#include <string_view>

#include "ui/Look.h"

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

// The program's font family at a pixel height given at the default desktop
// font; a larger or smaller desktop font scales it alike. Where Tahoma is
// not installed, the desktop's family.
inline QFont TahomaFont(int pixels, bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QApplication::font().family()});
  font.setPixelSize(Scaled(pixels));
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

// Centres a window (its client area) on its parent's window, and keeps it,
// frame included, on that window's screen. Called as it shows, every time:
// Qt's own placement puts a window's first opening a title bar higher than
// later ones, since it places the frame before the window manager has said
// how tall the frame is.
inline void CentreOnParent(QWidget* window) {
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (owner == nullptr) return;
  QRect client(QPoint(), window->size());
  client.moveCenter(owner->geometry().center());
  // The frame as it will be: the window's own once it has one, else the owner's.
  const QWidget* framed = window->frameGeometry() != window->geometry() ? window : owner;
  const QRect outer = framed->frameGeometry();
  const QRect inner = framed->geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  if (const QScreen* screen = owner->screen()) {
    const QRect area = screen->availableGeometry().marginsRemoved(frame);
    client.moveLeft(std::max(area.left(), std::min(client.left(), area.right() - client.width() + 1)));
    client.moveTop(std::max(area.top(), std::min(client.top(), area.bottom() - client.height() + 1)));
  }
  // move() places the frame where it knows it, else the client area.
  window->move(client.topLeft() - (window->geometry().topLeft() - window->pos()));
}

}  // namespace quenvale::ui
