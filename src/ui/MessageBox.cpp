#include "ui/MessageBox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "ui/Common.h"
#include "ui/Tr.h"

namespace quenvale::ui {

namespace {
constexpr Tr kOk = TrText("MessageBox", "OK");
constexpr Tr kYes = TrText("MessageBox", "Có");
constexpr Tr kNo = TrText("MessageBox", "Không");

// Widths of the text: a short message is as wide as its longest line, a long
// one wraps at this width (as other desktops' boxes do), less on a narrow screen.
constexpr int kMinTextWidth = 240;
constexpr int kMaxTextWidth = 600;
// Title bar and borders a window manager adds, when the main window shows none to go by.
constexpr int kDecoration = 40;
}  // namespace

MessageBox::MessageBox(QWidget* parent, const QString& caption, const QString& text, bool question)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      text_(text),
      question_(question) {
  setObjectName(QStringLiteral("MessageBox"));
  setWindowTitle(caption);
  setModal(true);

  view_ = new QTextEdit(this);
  view_->setObjectName(QStringLiteral("txtMessage"));
  view_->setReadOnly(true);
  view_->setAcceptRichText(false);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setFocusPolicy(Qt::ClickFocus);
  view_->setLineWrapMode(QTextEdit::WidgetWidth);
  view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // It reads as the box's text, not as a field to type in.
  QPalette palette = view_->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  view_->setPalette(palette);
  view_->setPlainText(text);

  auto* top = new QHBoxLayout;
  if (question) {
    icon_ = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
    top->addWidget(icon_, 0, Qt::AlignTop);
  }
  top->addWidget(view_, 1);

  yes_ = new QPushButton(question ? kYes : kOk, this);
  yes_->setObjectName(question ? QStringLiteral("btnYes") : QStringLiteral("btnOk"));
  yes_->setDefault(true);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(yes_);
  if (question) {
    no_ = new QPushButton(kNo, this);
    no_->setObjectName(QStringLiteral("btnNo"));
    connect(no_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(no_);
  }
  row->addStretch(question ? 0 : 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QList<QPushButton*> MessageBox::buttons() const {
  QList<QPushButton*> all{yes_};
  if (no_) all << no_;
  return all;
}

void MessageBox::setVisible(bool visible) {
  // Before the dialog places itself on its parent: it centres what it measures.
  if (visible && !isVisible()) fitToScreen();
  QDialog::setVisible(visible);
}

void MessageBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) CentreOnParent(this);
}

void MessageBox::fitToScreen() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = owner ? owner->screen() : this->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);

  // The title bar and borders: as the main window has them, once it shows.
  int decoration = kDecoration;
  if (owner && owner->isVisible() && owner->windowHandle()) {
    const QMargins frame = owner->windowHandle()->frameMargins();
    if (!frame.isNull()) decoration = frame.top() + frame.bottom();
  }
  // Everything of the box but its text.
  QLayout* box = layout();
  const QMargins margins = box->contentsMargins();
  const int buttons = yes_->sizeHint().height();
  const int chrome = margins.top() + margins.bottom() + box->spacing() + buttons + decoration;
  const int iconWidth = icon_ ? icon_->sizeHint().width() + box->spacing() : 0;
  const int sideChrome = margins.left() + margins.right() + iconWidth;

  QTextDocument* document = view_->document();
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
  const int widest = std::max(kMinTextWidth, std::min(kMaxTextWidth, area.width() - sideChrome - scrollBar - 40));
  // As wide as the longest line, cursor and margins included.
  int natural = 0;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text_.size(); ++i) {
    const bool end = i == text_.size() || text_[i] == u'\n' || text_[i] == u'\r' ||
                     text_[i] == QChar::LineSeparator || text_[i] == QChar::ParagraphSeparator;
    if (!end) continue;
    natural = std::max(natural, view_->fontMetrics().horizontalAdvance(text_.mid(start, i - start)));
    start = i + 1;
  }
  natural += static_cast<int>(std::ceil(2 * document->documentMargin())) + 2;
  const int width = std::clamp(natural, kMinTextWidth, widest);
  document->setTextWidth(width);
  const int tall = static_cast<int>(std::ceil(document->size().height()));
  const int highest = std::max(buttons, area.height() - chrome);
  const bool scrolls = tall > highest;
  view_->setFixedSize(width + (scrolls ? scrollBar : 0), std::min(tall, highest));
  box->activate();
}

}  // namespace quenvale::ui
