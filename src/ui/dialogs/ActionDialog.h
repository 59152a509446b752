#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <optional>
#include <string>
#include <string_view>

#include "model/LineViews.h"
#include "ui/Texts.h"
#include "ui/dialogs/TextMemo.h"

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quenvale::platform {
class Desktop;
}

namespace quenvale::ui {

class ActiveScript;
class Prompts;

// Texts more than one action dialog shows.
namespace dialog_texts {
inline constexpr Tr kDone = TrText("ActionDialog", "Xong");
inline constexpr Tr kCancel = TrText("ActionDialog", "Hủy");
inline constexpr Tr kBrowse = TrText("ActionDialog", "Mở");
inline constexpr Tr kClear = TrText("ActionDialog", "Xóa");
inline constexpr Tr kTry = TrText("ActionDialog", "Chạy thử");
inline constexpr Tr kWaitLabel = TrText("ActionDialog", "Chờ: ");
inline constexpr Tr kWaitLabelShort = TrText("ActionDialog", "Chờ:");
inline constexpr Tr kWaitNote = TrText("ActionDialog", "(1000  = 1s)");
inline constexpr Tr kWindowLabel = TrText("ActionDialog", "Cửa sổ:");
inline constexpr Tr kRefresh = TrText("ActionDialog", "Làm mới");
inline constexpr Tr kFileLabel = TrText("ActionDialog", "Tên tập tin:");
inline constexpr Tr kDoNothing = TrText("ActionDialog", "Không làm gì cả");
inline constexpr Tr kRunBranchScript = TrText("ActionDialog", "Chạy kịch bản ");
inline constexpr Tr kPickBranchScript = TrText("ActionDialog", "Chọn kịch bản cần thêm");
inline constexpr Tr kOtherwise = TrText("ActionDialog", "Ngược lại");
// Every file: on Linux "*.*" would hide the many files without a dot.
inline constexpr Tr kAllFiles = TrText("ActionDialog", "All File (*)");
inline constexpr Tr kIniFiles = texts::kScriptFilter;
inline constexpr Tr kNoWindowTitle = TrText("ActionDialog", "Bạn chưa nhập tên cửa sổ !!!");
inline constexpr Tr kNoFileName = TrText("ActionDialog", "Bạn chưa nhập tên tập tin !!!");
inline constexpr Tr kNoText = TrText("ActionDialog", "Bạn chưa nhập dữ liệu vào Text Box !!!");
inline constexpr Tr kNoWait = TrText("ActionDialog", "Bạn chưa nhập thời gian chờ !!!");
inline constexpr Tr kBadWait = TrText("ActionDialog", "Thời gian chờ phải từ 0 đến 2147483647 !!!");
}  // namespace dialog_texts

// A branch's script: the path when its "run a script" radio is chosen, else empty.
std::string ScriptIfChosen(const QRadioButton* run, const QLineEdit* path);

// From now on, choosing `run` enables `group` and choosing its partner
// disables it; the group's state now is the caller's.
void EnableWithRadio(QRadioButton* run, QWidget* group);

// Titles of the visible, titled top-level windows, topmost first, each cut to
// 254 code points. Duplicates stay.
QStringList FillWindowList(platform::Desktop& desktop);

// What every action dialog shares: add and edit modes, the edit-mode prefill
// on each opening, appending, rewriting the edited line, the modified mark,
// and the "Thông Báo" boxes. Each dialog says which columns its fields fill
// (line), how a line fills its fields (prefill) and what add mode refuses
// (missingField).
class TActionDialog : public QDialog {
  Q_OBJECT
 public:
  // Runs once per opening: in edit mode the fields take the edited line.
  void FormActivate();
  // "Xong": a wait ("Chờ:") that is empty or no number is refused in both
  // modes, the dialog staying open. Otherwise edit mode rewrites the edited
  // line (a line the fields leave as it was is not rewritten); add mode
  // reports the first missing field (the dialog stays open) or appends the
  // line and closes. Add mode marks the tab in every case, edit mode when it
  // rewrites.
  void OKClick();

 protected:
  TActionDialog(ActiveScript& script, Prompts& prompts, const QString& objectName, const QString& caption,
                QWidget* parent);

  // The ten columns the fields give.
  virtual model::Columns line() const = 0;
  // Edit mode: the fields from the edited line.
  virtual void prefill(const model::ScriptLine& line) = 0;
  // The message of the first empty required field in add mode; empty when none.
  virtual QString missingField() const = 0;
  // Before the prefill, in both modes.
  virtual void opening() {}
  // After the prefill, in both modes.
  virtual void opened() {}

  bool editMode() const;
  // The message for a wait field that cannot go into a line; empty when it can.
  QString badWait() const;
  // The line the edit command chose, in edit mode; nullptr otherwise.
  const model::ScriptLine* editedLine() const;
  // The edited line's note in edit mode, empty in add mode.
  std::string editedNote() const;
  void AppendLine(const model::Columns& columns);
  void ReplaceEditedLine(const model::Columns& columns);
  void MarkTabModified();
  // A box owned by the dialog, caption "Thông Báo", one OK button.
  void Warn(const QString& text);
  // An existing file or a typed new name.
  std::optional<QString> browseFile(const QString& filter);
  Prompts& prompts() const noexcept { return prompts_; }

  // Building blocks of the dialogs' faces.
  QPushButton* makeButton(const QString& name, const QString& caption, bool enabled = true);
  QLineEdit* makeEdit(const QString& name, const QString& initial = {});
  QLineEdit* makeDigitsEdit(const QString& name, const QString& initial);
  QLabel* makeInstruction(const QString& text);
  QLabel* makeBoldLabel(const QString& text);
  QHBoxLayout* waitRow(QLineEdit* edtSleep, const QString& label, const QString& note = dialog_texts::kWaitNote);
  QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);
  // Minimise and maximise buttons beside the close box.
  void useOrdinaryBorderIcons();

  void showEvent(QShowEvent* event) override;

 private:
  ActiveScript& script_;
  Prompts& prompts_;
};

// The five window dialogs: the window combo with "Làm mới", the wait, "Xong"
// and "Hủy". A change of the combo by the user enables "Xong".
class TWindowDialog : public TActionDialog {
  Q_OBJECT
 public:
  QComboBox* cbbListWin;
  QPushButton* Refresh;
  QLineEdit* edtSleep;
  QPushButton* OK;
  QPushButton* Cancel;

  // Rebuilds the combo's list; the typed text stays.
  void RefreshClick();

 protected:
  TWindowDialog(ActiveScript& script, Prompts& prompts, platform::Desktop& desktop, const QString& objectName,
                const QString& caption, QWidget* parent);

  virtual void cbbListWinChange();
  void opened() override { RefreshClick(); }
  QString missingField() const override;
  // The line of this keyword on the combo's title, with the wait.
  model::ActionLine windowLine(std::string_view keyword) const;
  std::string titleText() const;
  std::string waitText() const;
  void prefillWindow(std::string_view title, std::string_view wait);
  // "Cửa sổ:" with the combo and "Làm mới".
  QHBoxLayout* windowRow();
  // The window row, `extraRow` (if any), the wait, the instruction, the buttons.
  void layOut(const QString& instruction, QLayout* extraRow = nullptr);

  platform::Desktop& desktop_;
};

// The four file dialogs: the file path, the wait, "Xong" and "Hủy".
class TFileDialog : public TActionDialog {
  Q_OBJECT
 public:
  QLineEdit* edtPathName;
  QLineEdit* edtSleep;
  QPushButton* OK;
  QPushButton* Cancel;

 protected:
  TFileDialog(ActiveScript& script, Prompts& prompts, const QString& objectName, const QString& caption,
              const QString& pathCue, QWidget* parent);

  QString missingField() const override;
  // The line of this keyword on the path, with the wait.
  model::ActionLine fileLine(std::string_view keyword) const;
  std::string pathText() const;
  std::string waitText() const;
  void prefillFile(std::string_view path, std::string_view wait);
  // A label, a path edit and its browse button.
  QHBoxLayout* pathRow(const QString& label, QLineEdit* path, QPushButton* browse);
  // The path row with `browse`, `extraRow` (if any), the wait, the
  // instruction, the buttons.
  void layOut(QPushButton* browse, const QString& instruction, QLayout* extraRow = nullptr);
  // Any file; a confirmed one goes into the path and enables "Xong".
  void browsePath();
};

// The two text dialogs: a memo with "Xóa", "Xong" and "Hủy". A change of
// the text enables "Xóa" and "Xong"; "Xóa" empties it and disables "Xong".
// The line takes the text exactly as typed or as it came from the line.
class TTextDialog : public TActionDialog {
  Q_OBJECT
 public:
  TextMemo* Memo1;
  QPushButton* Button1;  // "Xóa"
  QPushButton* Button2;  // "Xong"
  QPushButton* Button3;  // "Hủy"

 protected:
  TTextDialog(ActiveScript& script, Prompts& prompts, const QString& objectName, const QString& caption,
              QWidget* parent);

  virtual void Memo1Change();
  virtual void Button1Click();
  QString missingField() const override;
  std::string memoText() const;
  void setMemoText(std::string_view text);
};

// Double-clicking the edit selects its whole text.
void SelectAllOnDoubleClick(QLineEdit* edit);

// The two branch tabs of the existence tests: on each, nothing or a script
// to run, for when the test holds (first tab) and otherwise (second).
class BranchPages final : public QTabWidget {
  Q_OBJECT
 public:
  BranchPages(const QString& firstCaption, QWidget* parent);

  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  QRadioButton* RadioButton4;
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Open;
  QPushButton* Button4;

  // A branch's column: its path when "Chạy kịch bản " is chosen, else empty.
  std::string thenScript() const;
  std::string elseScript() const;
  // Edit mode: a branch with a path runs it; one without does nothing (its
  // path edit keeps its text).
  void load(const std::string& thenScript, const std::string& elseScript);
  // A browsed script goes to the path edit of the tab shown.
  void putBrowsed(const QString& path);
};

}  // namespace quenvale::ui
