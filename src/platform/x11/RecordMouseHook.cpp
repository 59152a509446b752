#include "platform/x11/RecordMouseHook.h"

#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <chrono>

namespace quenvale::platform::x11 {
namespace {

// How long start() waits for the server to begin the recording.
constexpr std::chrono::seconds kStartLimit{3};

}  // namespace

RecordMouseHook::RecordMouseHook(std::string displayName) : displayName_(std::move(displayName)) {}

RecordMouseHook::~RecordMouseHook() { stop(); }

bool RecordMouseHook::available() {
  std::lock_guard lock(mutex_);
  if (!available_) {
    try {
      Connection probe(displayName_);
      int major = 0, minor = 0;
      available_ = XRecordQueryVersion(probe.display(), &major, &minor) != 0;
    } catch (const std::exception&) {
      return false;  // the display may come back: ask again next time
    }
  }
  return *available_;
}

bool RecordMouseHook::start(Handler handler) {
  std::lock_guard lock(mutex_);
  stopLocked();
  try {
    control_ = std::make_unique<Connection>(displayName_);
    data_ = std::make_unique<Connection>(displayName_);
  } catch (const std::exception&) {
    stopLocked();
    return false;
  }
  Display* d = control_->display();
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(d, &major, &minor)) {
    stopLocked();
    return false;
  }
  // Raw presses carry the physical button; the pointer mapping makes it logical.
  buttonCount_ = XGetPointerMapping(d, buttonMap_, static_cast<int>(sizeof buttonMap_));
  XRecordRange* range = XRecordAllocRange();
  if (range == nullptr) {
    stopLocked();
    return false;
  }
  range->device_events.first = ButtonPress;
  range->device_events.last = ButtonPress;
  XRecordClientSpec clients = XRecordAllClients;
  {
    ErrorTrap trap(d);
    context_ = XRecordCreateContext(d, 0, &clients, 1, &range, 1);
    if (trap.failed()) context_ = 0;
  }
  XFree(range);
  if (context_ == 0) {
    stopLocked();
    return false;
  }
  handler_ = std::move(handler);
  startState_ = StartState::Waiting;
  Display* data = data_->display();
  const XRecordContext context = context_;
  thread_ = std::thread([this, data, context] {
    // Blocks until the control connection disables the context.
    const Status ok = XRecordEnableContext(
        data, context,
        [](XPointer closure, XRecordInterceptData* recorded) {
          auto* self = reinterpret_cast<RecordMouseHook*>(closure);
          self->intercept(recorded->category, recorded->data, recorded->data_len * 4);
          XRecordFreeData(recorded);
        },
        reinterpret_cast<XPointer>(this));
    if (!ok) {
      std::lock_guard started(startMutex_);
      startState_ = StartState::Failed;
    }
    startCv_.notify_all();
  });
  bool recording = false;
  {
    std::unique_lock started(startMutex_);
    startCv_.wait_for(started, kStartLimit, [this] { return startState_ != StartState::Waiting; });
    recording = startState_ == StartState::Recording;
  }
  if (!recording) stopLocked();
  return recording;
}

void RecordMouseHook::intercept(int category, const unsigned char* data, unsigned long bytes) {
  if (category == XRecordStartOfData) {
    {
      std::lock_guard started(startMutex_);
      startState_ = StartState::Recording;
    }
    startCv_.notify_all();
    return;
  }
  if (category != XRecordFromServer || data == nullptr || bytes < sizeof(xEvent)) return;
  const auto* event = reinterpret_cast<const xEvent*>(data);
  if ((event->u.u.type & 0x7F) != ButtonPress) return;
  int button = event->u.u.detail;
  if (button >= 1 && button <= buttonCount_) button = buttonMap_[button - 1];
  if (button != Button1 && button != Button3) return;  // middle button and wheel are not reported
  if (!handler_) return;
  handler_(button == Button1 ? MouseButton::Left : MouseButton::Right,
           Point{event->u.keyButtonPointer.rootX, event->u.keyButtonPointer.rootY});
}

void RecordMouseHook::stop() {
  std::lock_guard lock(mutex_);
  stopLocked();
}

void RecordMouseHook::stopLocked() {
  if (control_ && context_ != 0) {
    Display* d = control_->display();
    ErrorTrap trap(d);
    if (thread_.joinable()) XRecordDisableContext(d, context_);
    XSync(d, False);
  }
  // The recording thread ends once the server has sent the end of the data.
  if (thread_.joinable()) thread_.join();
  if (control_ && context_ != 0) {
    Display* d = control_->display();
    ErrorTrap trap(d);
    XRecordFreeContext(d, context_);
    XSync(d, False);
  }
  context_ = 0;
  data_.reset();
  control_.reset();
  handler_ = nullptr;
}

}  // namespace quenvale::platform::x11
