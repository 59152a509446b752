#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "platform/Types.h"

class QCheckBox;
class QFrame;
class QLabel;
class QSlider;
class QTimer;

namespace quenvale::platform {
class Desktop;
}

namespace quenvale::ui {

class PressAndHold;

// The magnified view: one image, drawn into on every tick and shown as it is.
class MagnifierView final : public QWidget {
  Q_OBJECT
 public:
  explicit MagnifierView(QWidget* parent = nullptr);
  QImage& image() noexcept { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

// Stretches `source` over the whole of `view` and draws the cross-hair.
void DrawMagnified(QImage& view, const platform::Image& source);

// What one tick of the picker took from under the pointer.
struct PickedPixel {
  QString point;  // "x, y", from the window's corner when the box asks for the window
  QString colour;
  // The title of the top-level window under the pointer, when the box asks for it.
  std::optional<std::string> title;
};

// "Lấy mã màu": while a button is held on Image2 it magnifies the screen
// around the pointer and reports the point and colour under it on every
// tick; Panel2 shows the colour. Where the pick goes is its window's choice.
class ColourPicker final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 100;

  explicit ColourPicker(platform::Desktop& desktop, QWidget* parent = nullptr);

  QLabel* Image2;
  MagnifierView* Image1;
  QFrame* Panel1;
  QLabel* lbtoado;
  QLabel* lbmamau;
  QSlider* TrackBar1;
  QCheckBox* cbLaymamau;
  QFrame* Panel2;
  QTimer* Timer1;

  // One tick: magnify, read the pixel, show it, report it.
  void tick();
  // Ends a pick still held (its window closes).
  void stop();

 signals:
  void picked(const quenvale::ui::PickedPixel& pixel);
  // The screen could not be read (the desktop's reason): the hold has ended.
  void failed(const QString& why);

 private:
  void holdStarted();
  void holdEnded();
  void read();
  QSize screenSize() const;

  platform::Desktop& desktop_;
  PressAndHold* hold_;
};

}  // namespace quenvale::ui
