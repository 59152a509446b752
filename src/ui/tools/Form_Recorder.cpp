#include "ui/tools/Form_Recorder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <string>

#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "model/ScriptLine.h"
#include "ui/AppServices.h"
#include "ui/Prompts.h"
#include "ui/Texts.h"

namespace quenvale::ui {
namespace {

namespace form_texts {
constexpr Tr kCaption = TrText("Form_Recorder", "Ghi lại hành động chuột");
constexpr Tr kStart = TrText("Form_Recorder", "Bắt đầu");
constexpr Tr kStop = TrText("Form_Recorder", "Kết thúc");
constexpr Tr kRecorded = TrText("Form_Recorder", "Đã ghi: ");
constexpr Tr kPositions = TrText("Form_Recorder", "%1 vị trí");
// The two failures keep the texts users know from the hook library.
constexpr Tr kNoHookFacility = TrText("Form_Recorder", "Error Load Library");
constexpr Tr kNoHook = TrText("Form_Recorder", "No Hook availible");
}  // namespace form_texts

// The recorded line: a click in capture mode at the screen point.
model::Columns RecordedClick(platform::Point screen, platform::MouseButton button, std::uint32_t wait) {
  return model::ClickLine{std::to_string(screen.x),
                          std::to_string(screen.y),
                          std::string(button == platform::MouseButton::Left ? model::kClickLeft : model::kClickRight),
                          std::to_string(wait),
                          std::string(model::kCaptureModeMarker),
                          {},
                          {}}
      .columns();
}

}  // namespace

TForm_Record::TForm_Record(AppServices& services, RecorderHost& host, QWidget* parent)
    : QDialog(parent), services_(services), host_(host) {
  setObjectName(QStringLiteral("Form_Record"));
  setWindowTitle(form_texts::kCaption);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  chay = new QPushButton(form_texts::kStart, this);
  chay->setObjectName(QStringLiteral("chay"));
  ketthuc = new QPushButton(form_texts::kStop, this);
  ketthuc->setObjectName(QStringLiteral("ketthuc"));
  ketthuc->setEnabled(false);
  Label1 = new QLabel(form_texts::kRecorded, this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label3 = new QLabel(form_texts::kPositions.arg(0), this);
  Label3->setObjectName(QStringLiteral("Label3"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chay);
  buttons->addWidget(ketthuc);
  auto* count = new QHBoxLayout;
  count->addWidget(Label1);
  count->addWidget(Label3);
  count->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(buttons);
  layout->addLayout(count);

  connect(chay, &QPushButton::clicked, this, &TForm_Record::chayClick);
  connect(ketthuc, &QPushButton::clicked, this, &TForm_Record::ketthucClick);
}

TForm_Record::~TForm_Record() {
  if (recording_) services_.mouseHook.stop();
}

void TForm_Record::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FormActivate();
  QDialog::showEvent(event);
}

void TForm_Record::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  rememberFrame();
}

void TForm_Record::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  rememberFrame();
}

void TForm_Record::FormActivate() {
  host_.stepAside(true);
  move(0, 0);
}

void TForm_Record::done(int result) {
  stopRecording();
  host_.stepAside(false);
  QDialog::done(result);
}

void TForm_Record::chayClick() {
  if (recording_) return;
  lastClick_ = services_.clock.tickCount();
  if (!services_.mouseHook.available()) {
    services_.prompts.inform(this, texts::kProgramTitle, form_texts::kNoHookFacility);
    return;
  }
  target_ = host_.activeScriptId();
  rememberFrame();
  const std::uint64_t session = ++session_;
  platform::Clock& clock = services_.clock;
  // Runs on the backend's thread: it only posts, so stop() never waits on it.
  const bool started = services_.mouseHook.start([this, session, &clock](platform::MouseButton button,
                                                                          platform::Point screen) {
    const std::uint32_t tick = clock.tickCount();
    QMetaObject::invokeMethod(
        this, [this, session, button, screen, tick] { RecordMouseEvent(session, button, screen, tick); },
        Qt::QueuedConnection);
  });
  if (!started) {
    services_.prompts.inform(this, texts::kProgramTitle, form_texts::kNoHook);
    return;
  }
  recording_ = true;
  count_ = 0;
  showCount();
  setStayOnTop(true);
  chay->setEnabled(false);
  ketthuc->setEnabled(true);
}

void TForm_Record::ketthucClick() {
  if (!recording_) return;
  // Presses on this window are never recorded, so there is no press on this
  // button to take back.
  stopRecording();
  close();
}

void TForm_Record::stopRecording() {
  if (!recording_) return;
  rememberFrame();
  services_.mouseHook.stop();
  recording_ = false;
  setStayOnTop(false);
  chay->setEnabled(true);
  ketthuc->setEnabled(false);
}

void TForm_Record::RecordMouseEvent(std::uint64_t session, platform::MouseButton button, platform::Point screen,
                                    std::uint32_t tick) {
  // A press the hook saw before Stop still belongs to its recording.
  if (session != session_) return;
  if (button != platform::MouseButton::Left && button != platform::MouseButton::Right) return;
  if (onOwnWindow(screen)) return;
  const std::uint32_t wait = tick - lastClick_;  // wraps with the tick count
  lastClick_ = tick;
  appendToRecordedScript(screen, button, wait);
  ++count_;
  showCount();
}

// A press reaches the window only after the hook has handed it over, and the
// press on "Kết thúc" or the close box may come once the window has closed:
// it is judged by where the window was, not by whether it still shows.
bool TForm_Record::onOwnWindow(platform::Point screen) {
  rememberFrame();
  return frame_.contains(QPoint(screen.x, screen.y));
}

void TForm_Record::rememberFrame() {
  if (!isVisible()) return;
  // The hook speaks in device pixels; Qt's geometry is in its own units.
  const qreal ratio = devicePixelRatioF();
  const QRect frame = frameGeometry();
  frame_ = QRect(qRound(frame.x() * ratio), qRound(frame.y() * ratio), qRound(frame.width() * ratio),
                 qRound(frame.height() * ratio));
}

void TForm_Record::appendToRecordedScript(const platform::Point& screen, platform::MouseButton button,
                                          std::uint32_t wait) {
  ActiveScript* script = host_.scriptById(target_);
  if (!script) return;  // its tab was closed
  script->appendLine(RecordedClick(screen, button, wait));
  script->markModified();
}

void TForm_Record::showCount() { Label3->setText(form_texts::kPositions.arg(count_)); }

void TForm_Record::setStayOnTop(bool onTop) {
  // Without re-creating the native window, which would hide it and end the modal loop.
  overrideWindowFlags(onTop ? windowFlags() | Qt::WindowStaysOnTopHint : windowFlags() & ~Qt::WindowStaysOnTopHint);
  if (QWindow* window = windowHandle()) window->setFlags(windowFlags());
}

}  // namespace quenvale::ui
