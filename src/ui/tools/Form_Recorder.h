#pragma once

#include <QDialog>
#include <QRect>
#include <cstdint>

#include "platform/Types.h"
#include "ui/RecorderHost.h"

class QLabel;
class QPushButton;

namespace quenvale::ui {

struct AppServices;

// "Ghi lại hành động chuột": while it records, every left or right press
// anywhere on the screen but on this window appends a capture-mode click
// line to the script that was active when recording began.
class TForm_Record final : public QDialog {
  Q_OBJECT
 public:
  TForm_Record(AppServices& services, RecorderHost& host, QWidget* parent = nullptr);
  ~TForm_Record() override;

  bool recording() const noexcept { return recording_; }
  int recordedCount() const noexcept { return count_; }

  void chayClick();     // "Bắt đầu"
  void ketthucClick();  // "Kết thúc"

  QPushButton* chay;
  QPushButton* ketthuc;
  QLabel* Label1;
  QLabel* Label3;

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Every way the window closes ends here: the hook never outlives it.
  void done(int result) override;

 private:
  void FormActivate();
  void stopRecording();
  // A press the hook reported, on the user-interface thread; `tick` is when
  // the hook saw it.
  void RecordMouseEvent(std::uint64_t session, platform::MouseButton button, platform::Point screen,
                        std::uint32_t tick);
  bool onOwnWindow(platform::Point screen);
  // Notes where the window is on the screen, while it shows.
  void rememberFrame();
  void appendToRecordedScript(const platform::Point& screen, platform::MouseButton button, std::uint32_t wait);
  void showCount();
  void setStayOnTop(bool onTop);

  AppServices& services_;
  RecorderHost& host_;
  int target_ = 0;
  bool recording_ = false;
  // Numbers the recordings, so a press reported late goes to its own.
  std::uint64_t session_ = 0;
  std::uint32_t lastClick_ = 0;
  // The window's frame in device pixels when it last showed: a press the
  // hook saw on it may be handed over once it has closed.
  QRect frame_;
  int count_ = 0;
};

}  // namespace quenvale::ui
