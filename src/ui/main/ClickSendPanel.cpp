/*
 * Builds the "Click và Send" form, whose fields become a Send line when keys are typed and a Click
 * line otherwise, and captures what lies under the pointer. Holding btnGetPos lets a PressAndHold
 * timer call GetPosTimer on each tick. GetPosTimer runs CapturePoint against the desktop and
 * copies each result the capture set into the fields and status panels. The CaptureState kept
 * between ticks supplies the class that the next line carries. Typing a window title by hand drops
 * that class. Messages for the main window leave only through the statusText and lineAdded
 * signals.
 */
#include "ui/main/ClickSendPanel.h"
#include "ui/Tr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "ui/Common.h"
#include "ui/PressAndHold.h"
#include "ui/StoredTexts.h"
#include "ui/main/Form_OSK.h"

namespace quenvale::ui {
namespace {

namespace texts {
constexpr Tr kScreenPosLabel = TrText("ClickSendPanel", "Lấy tọa độ với chế độ chiếm chuột");
constexpr Tr kCoords = TrText("ClickSendPanel", "Tọa độ:");
constexpr Tr kWindow = TrText("ClickSendPanel", "Cửa sổ:");
constexpr Tr kDelay = TrText("ClickSendPanel", "Chờ:");
constexpr Tr kDelayHint = TrText("ClickSendPanel", "(1s=1000)");
constexpr Tr kType = TrText("ClickSendPanel", "Kiểu:");
constexpr Tr kKeys = TrText("ClickSendPanel", "Phím:");
constexpr Tr kNote = TrText("ClickSendPanel", "Ghi chú:");
constexpr Tr kAdd = TrText("ClickSendPanel", "Thêm vào kịch bản");
// Not translated: digits only, so it passes edtDelay's validator.
const QString kDefaultDelay = QStringLiteral("1000");
constexpr Tr kCoordsEmpty = TrText("ClickSendPanel", "Tọa độ không được trống !!!");
constexpr Tr kWindowEmpty = TrText("ClickSendPanel", "Cửa sổ không được trống !!!");
constexpr Tr kClass = TrText("ClickSendPanel", "Class:");
constexpr Tr kNoClass = TrText("ClickSendPanel", "(cả cửa sổ)");
// Names of the picture buttons for screen readers.
constexpr Tr kGetPosName = TrText("ClickSendPanel", "Lấy tọa độ");
constexpr Tr kKeyboardName = TrText("ClickSendPanel", "Bàn phím ảo");
}  // namespace texts


// Picture 2 of the panel's image list: a target sight.
QIcon TargetIcon() {
  // Drawn at run time on a transparent 24x24 pixmap: a ring 16 pixels across centred at (12,12),
  // with four ticks running in from each edge and stopping 4 pixels short of the ring.
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 30, 30), 2));
  p.drawEllipse(QRectF(4, 4, 16, 16));
  p.drawLine(12, 0, 12, 8);
  p.drawLine(12, 16, 12, 24);
  p.drawLine(0, 12, 8, 12);
  p.drawLine(16, 12, 24, 12);
  return QIcon(pixmap);
}

// Picture 0: a keyboard.
QIcon KeyboardIcon() {
  // A rounded key bed with two rows of six 2x2 keys at a 3-pixel pitch (x from 4 to 21) and a
  // space bar beneath them.
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(QColor(235, 235, 235));
  p.drawRoundedRect(QRectF(1.5, 5.5, 21, 13), 2, 2);
  p.setBrush(QColor(60, 60, 60));
  p.setPen(Qt::NoPen);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 6; ++col) p.drawRect(4 + col * 3, 8 + row * 3, 2, 2);
  }
  p.drawRect(7, 14, 10, 2);
  return QIcon(pixmap);
}

}  // namespace

ClickSendPanel::ClickSendPanel(platform::Desktop& desktop, QWidget* parent) : QWidget(parent), desktop_(desktop) {
  setObjectName(QStringLiteral("Panel1"));
  const QFont labelFont = TahomaFont(13, true);
  const QFont editFont = TahomaFont(11, true);
  // Every caption label uses the bold 13 font; the field font is the bold 11 one.
  auto label = [&](const QString& text) {
    auto* l = new QLabel(text, this);
    l->setFont(labelFont);
    return l;
  };
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setFont(editFont);
    // The section is narrow: edits give way before the labels do.
    e->setMinimumWidth(30);
    return e;
  };

  chkIsScreenPos = new QCheckBox(this);
  chkIsScreenPos->setObjectName(QStringLiteral("chkIsScreenPos"));
  Label8 = label(texts::kScreenPosLabel);
  Label8->setObjectName(QStringLiteral("Label8"));
  Label8->setWordWrap(true);
  // The filter makes a press on the label toggle the check box; see eventFilter.
  Label8->installEventFilter(this);
  // The box's caption is the label beside it.
  chkIsScreenPos->setAccessibleName(texts::kScreenPosLabel);

  edtCoords = edit("edtCoords");
  btnGetPos = new QToolButton(this);
  btnGetPos->setObjectName(QStringLiteral("btnGetPos"));
  btnGetPos->setIcon(TargetIcon());
  btnGetPos->setIconSize(QSize(24, 24));
  btnGetPos->setAccessibleName(texts::kGetPosName);

  edtTitleWindow = edit("edtTitleWindow");
  lblClass = new QLabel(this);
  lblClass->setObjectName(QStringLiteral("lblClass"));
  lblClass->setFont(editFont);
  lblClass->setTextFormat(Qt::PlainText);
  edtDelay = edit("edtDelay");
  // Accepts digits only, including no text at all, so the delay can reach a line empty but never
  // with letters in it.
  edtDelay->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtDelay));
  edtDelay->setText(texts::kDefaultDelay);

  cbbTypeClick = new QComboBox(this);
  cbbTypeClick->setObjectName(QStringLiteral("cbbTypeClick"));
  cbbTypeClick->setFont(editFont);
  cbbTypeClick->setEditable(false);
  // Sized for six characters rather than the longest item, so the combo never widens the narrow
  // section.
  cbbTypeClick->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cbbTypeClick->setMinimumContentsLength(6);
  // Items follow kClickTypes in order, so Button2Click can use currentIndex directly as an index
  // into kClickTypes, and kWheelUpIndex and kWheelDownIndex depend on that order.
  for (std::string_view type : model::kClickTypes) cbbTypeClick->addItem(ShownName(type));
  cbbTypeClick->setCurrentIndex(0);

  edtKeyBoard = edit("edtKeyBoard");
  btnOpenOSK = new QToolButton(this);
  btnOpenOSK->setObjectName(QStringLiteral("btnOpenOSK"));
  btnOpenOSK->setIcon(KeyboardIcon());
  btnOpenOSK->setIconSize(QSize(24, 24));
  btnOpenOSK->setAccessibleName(texts::kKeyboardName);

  edtNote = edit("edtNote");
  Button2 = new QPushButton(texts::kAdd, this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setFont(labelFont);

  // While btnGetPos is held, PressAndHold ticks every kGetPosInterval (100 ms); GetPos exposes its
  // timer for outside use.
  hold_ = new PressAndHold(btnGetPos, kGetPosInterval, QStringLiteral("GetPos"), this);
  GetPos = hold_->timer();

  // Four columns, of which only column 1 (the fields) stretches: labels sit in column 0 and the
  // picture buttons in column 3.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(4);
  auto* screenRow = new QHBoxLayout;
  screenRow->addWidget(chkIsScreenPos);
  screenRow->addWidget(Label8, 1);
  grid->addLayout(screenRow, 0, 0, 1, 4);
  grid->addWidget(label(texts::kCoords), 1, 0);
  grid->addWidget(edtCoords, 1, 1, 1, 2);
  grid->addWidget(btnGetPos, 1, 3);
  grid->addWidget(label(texts::kWindow), 2, 0);
  grid->addWidget(edtTitleWindow, 2, 1, 1, 3);
  grid->addWidget(label(texts::kClass), 3, 0);
  grid->addWidget(lblClass, 3, 1, 1, 3);
  grid->addWidget(label(texts::kDelay), 4, 0);
  grid->addWidget(edtDelay, 4, 1);
  grid->addWidget(label(texts::kDelayHint), 4, 2, 1, 2);
  grid->addWidget(label(texts::kType), 5, 0);
  grid->addWidget(cbbTypeClick, 5, 1, 1, 3);
  grid->addWidget(label(texts::kKeys), 6, 0);
  grid->addWidget(edtKeyBoard, 6, 1, 1, 2);
  grid->addWidget(btnOpenOSK, 6, 3);
  grid->addWidget(label(texts::kNote), 7, 0);
  grid->addWidget(edtNote, 7, 1, 1, 3);
  grid->addWidget(Button2, 8, 0, 1, 4);
  grid->setColumnStretch(1, 1);

  connect(Button2, &QPushButton::clicked, this, &ClickSendPanel::Button2Click);
  connect(btnOpenOSK, &QToolButton::clicked, this, &ClickSendPanel::btnOpenOSKClick);
  connect(edtKeyBoard, &QLineEdit::textChanged, this, &ClickSendPanel::edtKeyBoardChange);
  connect(edtTitleWindow, &QLineEdit::textEdited, this, &ClickSendPanel::edtTitleWindowEdited);
  // Before any capture capturedClass is empty, so the label starts on the whole-window text.
  showClass();
  connect(hold_, &PressAndHold::pressed, this, &ClickSendPanel::btnGetPosMouseDown);
  connect(hold_, &PressAndHold::released, this, &ClickSendPanel::btnGetPosMouseUp);
  connect(hold_, &PressAndHold::tick, this, &ClickSendPanel::GetPosTimer);
}

// Coordinates are checked before the window, so at most one message is shown, and an empty
// coordinate field takes precedence.
bool ClickSendPanel::CheckBlankEdt() {
  if (edtCoords->text().isEmpty()) {
    emit statusText(0, texts::kCoordsEmpty);
    return false;
  }
  if (edtTitleWindow->text().isEmpty()) {
    emit statusText(0, texts::kWindowEmpty);
    return false;
  }
  return true;
}

// An empty result when SplitPoint finds no separator.
QString ClickSendPanel::SplitBefore(const QString& coords) {
  const std::string text = coords.toStdString();
  const auto halves = model::SplitPoint(text);
  return halves ? ToQString(halves->x) : QString();
}

// Without a separator, the text but its first character.
QString ClickSendPanel::SplitAfter(const QString& coords) {
  const std::string text = coords.toStdString();
  const auto halves = model::SplitPoint(text);
  return halves ? ToQString(halves->y) : coords.mid(1);
}

// The two wheel types need neither coordinates nor a window: they skip the blank check and always
// take the capture-mode marker as their window. Typed keys make a Send line, which ignores the
// coordinates and click type. Otherwise a Click line is built. Both kinds carry the last captured
// class.
void ClickSendPanel::Button2Click() {
  const int type = cbbTypeClick->currentIndex();
  const bool wheel = type == kWheelUpIndex || type == kWheelDownIndex;
  if (!wheel && !CheckBlankEdt()) return;

  const std::string keys = edtKeyBoard->text().toStdString();
  const std::string wait = edtDelay->text().toStdString();
  const std::string window = wheel ? std::string(model::kCaptureModeMarker) : edtTitleWindow->text().toStdString();
  const std::string note = edtNote->text().toStdString();
  // Matches edtKeyBoardChange, which disables the coordinate field while keys are typed.
  if (!keys.empty()) {
    emit lineAdded(model::SendLine{keys, wait, window, capture_.capturedClass, note}.columns());
  } else {
    emit lineAdded(model::ClickLine{SplitBefore(edtCoords->text()).toStdString(),
                                    SplitAfter(edtCoords->text()).toStdString(),
                                    std::string(model::kClickTypes[static_cast<std::size_t>(type)]), wait, window, capture_.capturedClass,
                                    note}
                       .columns());
  }
}

// The coordinate field is enabled only while the keys field is empty, since a Send line would not
// use it.
void ClickSendPanel::edtKeyBoardChange() { edtCoords->setEnabled(edtKeyBoard->text().isEmpty()); }

void ClickSendPanel::edtTitleWindowEdited() {
  // The captured control belongs to the captured window: a title typed by
  // hand names another window, where that control would be sought in vain.
  capture_.capturedClass.clear();
  showClass();
}

void ClickSendPanel::showClass() {
  lblClass->setText(capture_.capturedClass.empty() ? texts::kNoClass : CapturedClass());
}

// Without a keyboard set, the button does nothing; with one, it runs modally on edtKeyBoard.
void ClickSendPanel::btnOpenOSKClick() {
  if (!keyboard_) return;
  keyboard_->setTarget(edtKeyBoard);
  keyboard_->exec();
}

// The icon is blank while the button is held and comes back on release.
void ClickSendPanel::btnGetPosMouseDown() { btnGetPos->setIcon(QIcon()); }

void ClickSendPanel::btnGetPosMouseUp() { btnGetPos->setIcon(TargetIcon()); }

void ClickSendPanel::captureOnce() { hold_->once(); }

bool ClickSendPanel::capturing() const { return hold_->active(); }

// Each field and panel changes only when the capture set it; a screen-mode capture sets the
// coordinates and window only. showClass runs after every tick, so the label follows whatever
// class capture_ now holds.
void ClickSendPanel::GetPosTimer() {
  const CaptureResult r = CapturePoint(desktop_, capture_, chkIsScreenPos->isChecked());
  if (r.handlePanel) emit statusText(1, QString::fromStdString(*r.handlePanel));
  if (r.windowTitle) edtTitleWindow->setText(QString::fromStdString(*r.windowTitle));
  if (r.classPanel) emit statusText(2, QString::fromStdString(*r.classPanel));
  if (r.coords) edtCoords->setText(QString::fromStdString(*r.coords));
  showClass();
}

// A press on Label8 is consumed after toggling the box, so the label never acts on the press
// itself.
bool ClickSendPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label8 && event->type() == QEvent::MouseButtonPress) {
    chkIsScreenPos->toggle();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quenvale::ui
