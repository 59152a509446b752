#pragma once

#include <QFont>
#include <QString>
#include <string_view>

// Small helpers every window of the program shares.
namespace quenvale::ui {

// The core's UTF-8 text as a QString.
inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The program's font family at a pixel height.
inline QFont TahomaFont(int pixels, bool bold = false) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace quenvale::ui
