/*
 * Builds the colour-picker panel and runs a pick. A PressAndHold on Image2 starts the pick, calls
 * tick every kTickMs while the button stays down, and restores the idle picture on release. Each
 * tick swaps the read-out panel for the magnified view and grabs a small screen rectangle sized by
 * the slider's power into that view. It then reads the pixel under the pointer, optionally
 * relative to its top-level window, whose title it also takes. Each result goes to the labels and
 * the Panel2 swatch and is emitted as picked; a read that throws stops the hold and emits failed
 * instead.
 */
#include "ui/dialogs/ColourPicker.h"
#include "ui/Tr.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include "model/LineViews.h"
#include "platform/Desktop.h"
#include "ui/Common.h"
#include "ui/PressAndHold.h"
#include "ui/dialogs/Magnifier.h"

namespace quenvale::ui {
namespace {

namespace text {
constexpr Tr kPicker = TrText("Form_Color", "Lấy mã màu");
const QString kPoint = QStringLiteral("x,y");
const QString kNoColour = QStringLiteral("none");
constexpr Tr kWindowColour = TrText("Form_Color", "Lấy mã màu cửa sổ");
// Labels for the slider's five positions, left to right; TrackBar1's range of 1 to 5 matches this
// count.
const char* const kPowers[] = {"x2", "x4", "x6", "x8", "x10"};
}  // namespace text

// Size of both Image2 and the pictures drawn for it, so the scaled label shows them one to one.
constexpr int kPickerWidth = 51;
constexpr int kPickerHeight = 47;

// The pictures of Image2: 0 idle (a cross-hair to take), 1 while picking
// (the pointer carries the cross-hair).
QPixmap PickerPicture(int index) {
  QPixmap pixmap(kPickerWidth, kPickerHeight);
  pixmap.fill(QColor(0xf4, 0xf4, 0xf4));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
  // Width and height minus one keep the one-pixel frame inside the pixmap.
  painter.drawRect(0, 0, kPickerWidth - 1, kPickerHeight - 1);
  // Any index other than 0 gives the bare framed box, which is shown while the pointer carries the
  // cross-hair.
  if (index == 0) {
    // The centre is at 25.5, 23.5; arms of 19 reach to 6.5 from the side edges and 4.5 from the
    // top and bottom, past the radius-13 circle.
    const QPointF c(kPickerWidth / 2.0, kPickerHeight / 2.0);
    painter.setPen(QPen(QColor(0xc0, 0x10, 0x10), 2));
    painter.drawEllipse(c, 13, 13);
    painter.drawLine(QPointF(c.x() - 19, c.y()), QPointF(c.x() + 19, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - 19), QPointF(c.x(), c.y() + 19));
  }
  return pixmap;
}

}  // namespace

MagnifierView::MagnifierView(QWidget* parent)
    : QWidget(parent), image_(magnifier::kViewWidth, magnifier::kViewHeight, QImage::Format_RGB32) {
  image_.fill(Qt::white);
  setFixedSize(magnifier::kViewWidth, magnifier::kViewHeight);
  // paintEvent covers the whole fixed-size widget with image_, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void MagnifierView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

// The QImage wraps source.pixels without copying, as 32-bit rows of width * 4 bytes, so the source
// must stay alive until the draw ends. The scaled draw then fills the view's whole rect.
void DrawMagnified(QImage& view, const platform::Image& source) {
  const QImage grabbed(reinterpret_cast<const uchar*>(source.pixels.data()), source.width, source.height,
                       source.width * 4, QImage::Format_RGB32);
  QPainter painter(&view);
  painter.drawImage(view.rect(), grabbed);
  // The canvas's own pen: black, one pixel.
  painter.setPen(QPen(Qt::black, 0));
  // Both lines span the full view and pass through the point that magnifier::CrossHair gives for
  // this view size.
  const platform::Point cross = magnifier::CrossHair(view.width(), view.height());
  painter.drawLine(0, cross.y, view.width(), cross.y);
  painter.drawLine(cross.x, 0, cross.x, view.height());
}

// Puts Image2 next to a cell where Panel1's read-outs and Image1 overlap, with the power slider,
// its labels and the window box below, all inside the group. The Panel2 swatch sits under the
// group. Image1 starts hidden, so the read-outs show until the first tick.
ColourPicker::ColourPicker(platform::Desktop& desktop, QWidget* parent) : QWidget(parent), desktop_(desktop) {
  auto* group = new QGroupBox(text::kPicker, this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  Image2 = new QLabel(group);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setFixedSize(kPickerWidth, kPickerHeight);
  Image2->setScaledContents(true);
  Image2->setPixmap(PickerPicture(0));
  Image2->setCursor(Qt::CrossCursor);

  Image1 = new MagnifierView(group);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->hide();
  Panel1 = new QFrame(group);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFixedSize(magnifier::kViewWidth, magnifier::kViewHeight);
  lbtoado = new QLabel(text::kPoint, Panel1);
  lbtoado->setObjectName(QStringLiteral("lbtoado"));
  lbmamau = new QLabel(text::kNoColour, Panel1);
  lbmamau->setObjectName(QStringLiteral("lbmamau"));
  // The colour label stays hidden until a tick has read a colour.
  lbmamau->hide();
  auto* readOuts = new QVBoxLayout(Panel1);
  readOuts->addStretch(1);
  readOuts->addWidget(lbtoado, 0, Qt::AlignHCenter);
  readOuts->addWidget(lbmamau, 0, Qt::AlignHCenter);
  readOuts->addStretch(1);
  // The magnified view takes the read-outs' place while picking.
  auto* viewPlace = new QGridLayout;
  viewPlace->addWidget(Panel1, 0, 0);
  // Both widgets share cell 0,0. read() hides Panel1 and shows Image1, and holdEnded swaps them
  // back.
  viewPlace->addWidget(Image1, 0, 0);

  TrackBar1 = new QSlider(Qt::Horizontal, group);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  // The power, 1 to 5, goes straight to magnifier::SourceRect. It starts at 3, the middle label.
  TrackBar1->setRange(1, 5);
  TrackBar1->setValue(3);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::NoTicks);
  auto* powers = new QHBoxLayout;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) powers->addStretch(1);
    powers->addWidget(new QLabel(QString::fromLatin1(text::kPowers[i]), group));
  }
  cbLaymamau = new QCheckBox(text::kWindowColour, group);
  cbLaymamau->setObjectName(QStringLiteral("cbLaymamau"));

  auto* groupLayout = new QGridLayout(group);
  groupLayout->addWidget(Image2, 0, 0, Qt::AlignTop);
  groupLayout->addLayout(viewPlace, 0, 1);
  groupLayout->addWidget(TrackBar1, 1, 0, 1, 2);
  groupLayout->addLayout(powers, 2, 0, 1, 2);
  groupLayout->addWidget(cbLaymamau, 3, 0, 1, 2);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFrameShape(QFrame::StyledPanel);
  Panel2->setFixedHeight(28);
  // Auto-fill lets the Window colour that read() sets in the palette paint the swatch.
  Panel2->setAutoFillBackground(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group);
  layout->addWidget(Panel2);

  // The hold owns the timer that drives tick. Timer1 only exposes that timer as a public member.
  hold_ = new PressAndHold(Image2, kTickMs, QStringLiteral("Timer1"), this);
  Timer1 = hold_->timer();
  connect(hold_, &PressAndHold::pressed, this, &ColourPicker::holdStarted);
  connect(hold_, &PressAndHold::released, this, &ColourPicker::holdEnded);
  connect(hold_, &PressAndHold::tick, this, &ColourPicker::tick);
}

// Ends a held pick from outside the hold, for example when the owning dialog hides.
void ColourPicker::stop() { hold_->stop(); }

void ColourPicker::holdStarted() { Image2->setPixmap(PickerPicture(1)); }

// Puts the idle picture back and the read-outs over the view. The labels keep the last values
// read.
void ColourPicker::holdEnded() {
  Image2->setPixmap(PickerPicture(0));
  Panel1->show();
  Image1->hide();
}

// Returns physical pixels: the logical size times the device pixel ratio. For example, 1920x1080
// at ratio 1.5 gives 2880x1620. With no primary screen it returns 0x0.
QSize ColourPicker::screenSize() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0};
  return screen->geometry().size() * screen->devicePixelRatio();
}

// Any std::exception from the desktop reads is caught here. The hold stops, so the failure is
// reported once rather than on every 100 ms tick.
void ColourPicker::tick() {
  try {
    read();
  } catch (const std::exception& e) {
    // A desktop that cannot read the screen now (no screen-cast frame on
    // GNOME): the hold ends and the user is told, once.
    hold_->stop();
    emit failed(QString::fromStdString(e.what()));
  }
}

void ColourPicker::read() {
  // A minimized window skips the whole tick, but the hold and its timer keep running.
  if (window()->isMinimized()) return;
  const platform::Point cursor = desktop_.cursorPos();
  // These checks only change visibility on the first tick of a hold; later ticks find the widgets
  // already in place.
  if (Panel1->isVisible()) Panel1->hide();
  if (Image1->isHidden()) Image1->show();

  // Only the small source rectangle is read, into the view's own image.
  const QSize screen = screenSize();
  // SourceRect gets the cursor, the slider's power, the view's image size and the physical screen
  // size.
  const platform::Rect source = magnifier::SourceRect(cursor, TrackBar1->value(), Image1->image().width(),
                                                      Image1->image().height(), screen.width(), screen.height());
  // A grab that returns nothing leaves the previous magnified image in place.
  if (const auto grabbed = desktop_.grabScreen(source)) {
    DrawMagnified(Image1->image(), *grabbed);
    Image1->update();
  }

  PickedPixel pixel;
  // The cursor is read again, so the pixel, title and point come from where the pointer is after
  // the grab.
  platform::Point at = desktop_.cursorPos();
  const platform::Colour colour = desktop_.readPixel(at);
  // With the box unchecked, no title is set and the point stays in screen coordinates.
  if (cbLaymamau->isChecked()) {
    const platform::WindowId top = desktop_.topLevelOf(desktop_.windowAt(at));
    // A pointer over no window gives an empty title that is still present, so the receiver still
    // overwrites its stored title.
    pixel.title = top == platform::kNoWindow ? std::string() : desktop_.title(top);
    if (top != platform::kNoWindow) {
      // For example, a pointer at 500,300 over a window whose outer rect starts at 120,80 gives
      // 380,220. Without an outer rect, the screen point is kept.
      if (const auto outer = desktop_.outerRect(top)) at = {at.x - outer->left, at.y - outer->top};
    }
  }
  pixel.point = ToQString(model::PointText(at.x, at.y));
  // The colour goes out as the desktop's numeric value in decimal. PixelOfColour converts it to Qt
  // RGB for the swatch only.
  pixel.colour = QString::number(colour);

  QPalette swatch = Panel2->palette();
  swatch.setColor(QPalette::Window, QColor::fromRgb(platform::PixelOfColour(colour)));
  Panel2->setPalette(swatch);
  lbtoado->setText(pixel.point);
  lbmamau->setText(pixel.colour);
  lbmamau->show();
  // This is emitted on every tick while the button is held, so receivers overwrite their fields
  // continuously.
  emit picked(pixel);
}

}  // namespace quenvale::ui
