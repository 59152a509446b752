#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/ScriptLine.h"
#include "ui/AppServices.h"
#include "ui/dialogs/ActiveScript.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace quenvale::run {
class ActionExecutor;
}

namespace quenvale::ui {

class GuiMessageService;
class QtUiBridge;
class ScriptModel;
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

// Windows that later parts of the program provide, reached from menus, the
// tool bar and window shortcuts.
enum class ToolCommand { Recorder, ProgramManager, Settings, Manual, About };

enum class SaveResult { Saved, NothingToSave, Cancelled, Failed };

// The main window: script tabs, menus, tool bar, action panel, status bar.
class TMain_Form final : public QMainWindow, public ActiveScript {
  Q_OBJECT
 public:
  static constexpr int kMaxTabs = 101;

  explicit TMain_Form(AppServices& services, QWidget* parent = nullptr);
  ~TMain_Form() override;

  // --- Wiring points for the windows built elsewhere ---
  // Puts `panel` into the "Click và Send" section in place of its placeholder.
  void installClickSendPanel(QWidget* panel);
  void setOptions(MainOptions options);
  const MainOptions& options() const noexcept { return options_; }
  void setToolCommand(ToolCommand command, std::function<void()> handler);
  // The handler of an action-panel button (by object name). A button that
  // opens a dialog clears DialogEditMode first.
  void setPanelAction(const QString& buttonName, std::function<void()> handler, bool opensDialog = true);
  // The dialog that edits a "Window" line with this keyword.
  void setLineDialog(const QString& keyword, std::function<void()> opener);
  // The shortcut texts shown beside "Chạy kịch bản" and "Dừng kịch bản".
  void setShortcutTexts(const QString& play, const QString& stop);
  // Runs each time the window becomes active, after the recent menu is rebuilt.
  void setActivationHook(std::function<void()> hook);

  // --- Tabs (ScriptTab) ---
  int tabCount() const;
  int activeTab() const;
  void setActiveTab(int position);
  ScriptView* LV(int position) const;
  QString FileNames(int position) const;
  // The caption as the user reads it ("&" is shown as it is).
  QString tabCaption(int position) const;
  ScriptView* activeView() const;
  ScriptModel* activeModel() const;
  // nullptr (after a message) when kMaxTabs tabs are open.
  ScriptView* NewScriptTab(const QString& prefix);
  void MarkTabModified();
  bool isTabModified(int position) const;
  // Marks the tab of `view` (whichever tab is active).
  void markTabOf(const ScriptView* view);
  // The "Đóng" command: false when the tab stays open (its save was cancelled or failed).
  bool closeActiveTab();
  // Closes the tab at `position`. Closing a tab that is not the active one
  // leaves the active tab active.
  bool closeTab(int position);
  bool LoadDroppedFile(const QString& path, int position);
  void dropFiles(const QStringList& paths);
  // Appends a line made by a panel or dialog: caption = line count after appending.
  void appendScriptLine(const model::Columns& columns);
  // Rewrites a line (dialog edit mode) in one update; its caption becomes
  // its 1-based position.
  void rewriteScriptLine(int index, const model::Columns& columns);

  // --- ActiveScript: what the action dialogs see of the window
  int lineCount() const override;
  const model::ScriptLine* lineAt(int index) const override;
  void appendLine(const model::Columns& columns) override { appendScriptLine(columns); }
  void rewriteLine(int index, const model::Columns& columns) override { rewriteScriptLine(index, columns); }
  QString activeCaption() const override { return tabCaption(activeTab()); }
  void markModified() override { MarkTabModified(); }
  bool editMode() const override { return dialogEditMode_; }
  int editedIndex() const override { return editedLineIndex_; }
  // The box of "SHOW MESSAGE" lines.
  platform::MessageService& messageService() noexcept;

  // Writes each modified script, as it stands, to a file of its own in
  // `folder` (made when missing), for a program that must end without asking
  // (a signal). One line per script: where it went, or why it could not.
  QStringList keepUnsavedCopies(const std::string& folder);

  // --- File commands ---
  void NewClick();
  void OpenClick();
  SaveResult SaveClick();
  void setSaveAsMode(bool saveAs);
  bool saveAsMode() const;
  void AddRecentFile(const QString& path);
  void BuildRecentMenu();
  void OpenRecentFile(const QString& itemCaption);
  QMenu* recentMenu() const noexcept { return mniRecent; }

  // --- Editing commands ---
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
  bool dialogEditMode() const noexcept { return dialogEditMode_; }
  int editedLineIndex() const noexcept { return editedLineIndex_; }
  void clearDialogEditMode() noexcept { dialogEditMode_ = false; }

  // --- Runs ---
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

  // --- Status bar ---
  QLabel* statusPanel(int index) const;
  void setStatusText(int index, const QString& text);

  // Components, named as their object names.
  QToolBar* ToolBar1;
  QToolButton *btnNew, *btnOpen, *btnSave, *btnPlay, *btnStop, *btnRepeat, *btnInsert, *btnRecord, *btnSetting;
  QMenu *PopupMenu_Save, *PopupMenu_Play, *PopupMenu1, *pmTab, *mniRecent;
  QAction *mniSaveMode, *mniSaveAsMode, *mniPlayAll, *mniPlaySelected;
  QAction *mniNew, *mniOpen, *mniSave, *mniSaveAs, *mniExit, *mniRecorder, *mniManager, *mniSetting, *mniPlay,
      *mniStop, *mniRepeat, *mniInsert, *mniManual, *mniAbout;
  QAction *mniEdit, *mniSelectAll, *mniCopy, *mniCut, *mniPaste, *mniDelete, *O1, *mniMoveUp, *mniMoveDown,
      *mniCloseTab;
  QScrollArea* CategoryPanelGroup1;
  QTabWidget* PageControl1;
  QLineEdit* Edit1;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildToolBar();
  void buildActionPanel();
  void buildStatusBar();
  void buildListMenu();
  // Start-up places for the parts that come with later windows.
  void checkForUpdate();

  void runTool(ToolCommand command);
  void panelButtonClicked(const QString& name);
  SaveResult writeActiveTab(const QString& path);
  // Reads a script file; reports a failure in a box and returns nullopt.
  std::optional<std::vector<model::ScriptLine>> readScript(const QString& path);
  void startRun(int first, int last);
  void runEnded(int end, const QString& failure);
  void restoreAfterRun();
  // Edits `row` at list column `column`; `pointed` says whether the column
  // was hit or is to be chosen for the line.
  void editCell(ScriptView* view, int row, int column, bool pointed);
  void startCellEdit(ScriptView* view, int row, int column);
  // Ends the in-place editor, if open, by committing into its own line.
  void finishCellEdit();
  void setTabCaption(int position, const QString& caption);
  void editFromMenu();
  void refreshPlayStopTexts();

  AppServices& services_;
  MainOptions options_;
  std::unique_ptr<QtUiBridge> bridge_;
  std::unique_ptr<GuiMessageService> messages_;
  std::unique_ptr<run::ActionExecutor> executor_;
  TabRuns* runs_ = nullptr;
  TForm_Repeat* Form_Repeat = nullptr;

  QVBoxLayout* clickSendLayout_ = nullptr;
  QPointer<QWidget> clickSendPanel_;
  std::vector<QLabel*> statusPanels_;
  QHash<int, std::function<void()>> tools_;
  QHash<QString, std::function<void()>> panelActions_;
  QHash<QString, bool> panelOpensDialog_;
  QHash<QString, std::function<void()>> lineDialogs_;
  std::function<void()> activationHook_;
  QString playKeyText_;
  QString stopKeyText_;

  std::vector<model::ScriptLine> copiedLines_;
  bool dialogEditMode_ = false;
  int editedLineIndex_ = -1;
  // The cell under the in-place editor; it follows its line when lines move.
  QPersistentModelIndex editedCell_;
  bool edit1SawEnter_ = false;
  // Where the list's pop-up and the tab strip's pop-up were opened.
  QPointer<ScriptView> menuView_;
  QPersistentModelIndex menuCell_;
  bool menuOpen_ = false;
  int menuTab_ = -1;
  // The recent list the menu shows, and the config.ini it was read from.
  std::vector<std::string> recentShown_;
  std::string recentStamp_;
};

}  // namespace quenvale::ui
