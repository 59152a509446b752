#pragma once

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "model/ScriptLine.h"
#include "ui/AppServices.h"
#include "ui/RecorderHost.h"
#include "ui/main/MainWindowUi.h"
#include "ui/main/ScriptDocument.h"

class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;

namespace quenvale::run {
class ActionExecutor;
}

namespace quenvale::ui {

class ActionPanel;
class CellEditor;
class GuiMessageService;
class QtUiBridge;
class RecentMenu;
class ScriptTabs;
class ScriptView;
class TabRuns;
class TForm_Repeat;

// The options Play, Stop, the end of a run and Open read at the moment they
// act. The settings dialog replaces these with its check boxes.
struct MainOptions {
  std::function<bool()> minimize = [] { return true; };
  std::function<bool()> activate = [] { return false; };
  std::function<bool()> clear = [] { return false; };
};

// Windows that other parts of the program provide, reached from menus, the
// tool bar and window shortcuts.
enum class ToolCommand { Recorder, ProgramManager, Settings, Manual, About };

// The main window: the face of MainWindowUi, the action panel and the tab
// strip of script documents. Its named commands act on the active document;
// it plays the runs. The dialogs see the active document through the strip.
class TMain_Form final : public QMainWindow, public MainWindowUi, public RecorderHost {
  Q_OBJECT
 public:
  static constexpr int kMaxTabs = 101;

  explicit TMain_Form(AppServices& services, QWidget* parent = nullptr);
  ~TMain_Form() override;

  // --- What the windows made elsewhere are joined with
  void installClickSendPanel(QWidget* panel);
  void setOptions(MainOptions options);
  const MainOptions& options() const noexcept { return options_; }
  void setToolCommand(ToolCommand command, std::function<void()> handler);
  // The dialog that adds and edits lines of `keyword` (a row of PanelActions).
  void setActionDialog(std::string_view keyword, QDialog* dialog);
  // The shortcut texts shown beside "Chạy kịch bản" and "Dừng kịch bản".
  void setShortcutTexts(const QString& play, const QString& stop);
  // Runs each time the window becomes active, after the recent menu is rebuilt.
  void setActivationHook(std::function<void()> hook);

  // --- Tabs
  ScriptTabs& tabs() const noexcept { return *tabs_; }
  ScriptDocument* activeDocument() const;
  int tabCount() const;
  int activeTab() const;
  void setActiveTab(int position);
  ScriptView* LV(int position) const;
  QString FileNames(int position) const;
  // The caption as the user reads it ("&" is shown as it is).
  QString tabCaption(int position) const;
  // nullptr (after a message) when kMaxTabs tabs are open.
  ScriptDocument* NewScriptTab(const QString& prefix);
  void MarkTabModified();
  // The "Đóng" command: false when the tab stays open (its save was cancelled or failed).
  bool closeActiveTab();
  // Closes the tab at `position`. Closing a tab that is not the active one
  // leaves the active tab active.
  bool closeTab(int position);
  bool LoadDroppedFile(const QString& path, int position);
  // Each file in a tab of its own, as dropped on the window or named on the
  // command line; the first that cannot be read ends the list.
  void dropFiles(const QStringList& paths);

  // What the dialogs add to and edit: the active document.
  ActiveScript& activeScript() noexcept;
  // The box of "SHOW MESSAGE" lines.
  platform::MessageService& messageService() noexcept;

  // --- RecorderHost
  void stepAside(bool aside) override;
  int activeScriptId() const override;
  ActiveScript* scriptById(int id) override;

  // Writes each modified script, as it stands, to a file of its own in
  // `folder` (made when missing), for a program that must end without asking
  // (a signal). One line per script: where it went, or why it could not.
  QStringList keepUnsavedCopies(const std::string& folder);

  // --- File commands
  void NewClick();
  void OpenClick();
  SaveResult SaveClick();
  void setSaveAsMode(bool saveAs);
  bool saveAsMode() const;
  void AddRecentFile(const QString& path);
  void BuildRecentMenu();
  void OpenRecentFile(const QString& itemCaption);
  QMenu* recentMenu() const noexcept { return mniRecent; }

  // --- Editing commands
  void selectAllLines();
  void copyLines();
  void cutLines();
  void pasteLines();
  void deleteLines();
  void moveLineUp();
  void moveLineDown();
  void EditLineUnderPointer();
  // As EditLineUnderPointer with the pointer at `globalPos`.
  void editLineAt(const QPoint& globalPos);
  // Enter on a list: the current line, at the current cell when that can be
  // edited in place.
  void editCurrentLine();
  void CommitCellEdit();
  const std::vector<model::ScriptLine>& copiedLines() const noexcept { return copiedLines_; }
  bool dialogEditMode() const;
  int editedLineIndex() const;
  void clearDialogEditMode();

  // --- Runs
  void btnPlayClick();
  void O1Click();
  void btnStopClick();
  // Any thread (hot keys): every run performs no further line.
  void requestStopAll() noexcept;
  void showRepeatDialog();
  void setPlaySelectedMode(bool selected);
  bool playSelectedMode() const;
  bool runActive() const;
  TForm_Repeat* repeatForm() const noexcept { return Form_Repeat; }
  run::ActionExecutor& executor() noexcept { return *executor_; }

  // --- Status bar
  QLabel* statusPanel(int index) const;
  void setStatusText(int index, const QString& text);

  // Components besides those of MainWindowUi, named as their object names.
  ActionPanel* CategoryPanelGroup1;
  QTabWidget* PageControl1;
  QLineEdit* Edit1;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Joins the commands to the face.
  void joinCommands();
  // Joins a new tab's list to the list menu and the edit command.
  void joinList(ScriptDocument* document);

  void runTool(ToolCommand command);
  // Reads `path` into `document`; a failure is told in a box. `remember`
  // adds the file to the recent list.
  bool openInto(ScriptDocument& document, const QString& path, bool replace, bool remember);
  void startRun(int first, int last);
  void runEnded(int end, const QString& failure);
  void restoreAfterRun();
  // What the edit command does, on the active document.
  void editCell(const ScriptDocument::EditTarget& target);
  void editFromMenu();
  void refreshPlayStopTexts();

  AppServices& services_;
  MainOptions options_;
  std::unique_ptr<QtUiBridge> bridge_;
  std::unique_ptr<GuiMessageService> messages_;
  std::unique_ptr<run::ActionExecutor> executor_;
  TabRuns* runs_ = nullptr;
  TForm_Repeat* Form_Repeat = nullptr;
  ScriptTabs* tabs_ = nullptr;
  CellEditor* cellEditor_ = nullptr;
  RecentMenu* recent_ = nullptr;

  std::array<std::function<void()>, 5> tools_;
  std::function<void()> activationHook_;
  QString playKeyText_;
  QString stopKeyText_;

  std::vector<model::ScriptLine> copiedLines_;
  // Where the list's pop-up was opened.
  QPointer<ScriptView> menuView_;
  QPersistentModelIndex menuCell_;
  bool menuOpen_ = false;
};

}  // namespace quenvale::ui
