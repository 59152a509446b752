/*
 * Runs the main window, which owns the executor, the UI bridge and the message service, and wires
 * together the action panel, script tabs, cell editor, recent menu and repeat dialog. File, edit
 * and run commands act on the active ScriptDocument. Most of them first call
 * cellEditor_->finish(), so a half-typed cell lands in its line before lines are read, saved,
 * moved or run. Runs go through TabRuns, whose callbacks report status and endings back here.
 * Closing a tab or the window asks about each modified script before anything is discarded.
 */
#include "ui/main/Form_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QHBoxLayout>

#include "config/RecentFiles.h"
#include "config/Settings.h"
#include "model/Catalogue.h"
#include "model/LineViews.h"
#include "run/ActionExecutor.h"
#include "ui/Common.h"
#include "ui/GuiMessageService.h"
#include "ui/Prompts.h"
#include "ui/QtUiBridge.h"
#include "ui/Texts.h"
#include "ui/UpdateCheck.h"
#include "ui/main/ActionPanel.h"
#include "ui/main/CellEditor.h"
#include "ui/main/Form_Repeats.h"
#include "ui/main/MainTexts.h"
#include "ui/main/RecentMenu.h"
#include "ui/main/ScriptDocument.h"
#include "ui/main/ScriptTabs.h"
#include "ui/main/ScriptView.h"
#include "ui/main/TabRuns.h"

namespace quenvale::ui {

namespace T = main_texts;

namespace {

// Base sizes at the normal desktop font; every use goes through Scaled().
constexpr int kClientWidth = 903;
constexpr int kClientHeight = 539;
constexpr int kMinWidth = 760;
constexpr int kMinHeight = 400;

// A failure between passes shows only its reason; any other failure shows its full description.
QString FailureText(const run::RunFailure& failure) {
  if (failure.inInterval) return T::kIntervalFailed.arg(ToQString(failure.reason));
  return T::kRunFailed.arg(ToQString(failure.describe()));
}

}  // namespace

// The message service wraps the bridge and the prompts; the executor, built in the body, wraps the
// message service, so runs report through the same boxes as the window.
TMain_Form::TMain_Form(AppServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      bridge_(std::make_unique<QtUiBridge>()),
      messages_(std::make_unique<GuiMessageService>(*bridge_, services.prompts, this)) {
  setObjectName(QStringLiteral("Main_Form"));
  setWindowTitle(T::kCaption);
  setFont(TahomaFont(11, false));
  executor_ = std::make_unique<run::ActionExecutor>(run::Services{services_.library, services_.desktop,
                                                                   services_.clock, services_.files,
                                                                   services_.shell, *messages_});
  runs_ = new TabRuns(*executor_, *bridge_, this);
  // Status text goes to panel 0. The end callback turns the enum into an int and a missing failure
  // into empty text for runEnded.
  runs_->setCallbacks([this](const QString& text) { setStatusText(0, text); },
                      [this](run::RunEnd end, const run::RunFailure* failure) {
                        runEnded(static_cast<int>(end), failure ? FailureText(*failure) : QString());
                      });
  // One repeat dialog serves every run; startRun reads its count and interval.
  Form_Repeat = new TForm_Repeat(services_.prompts, this);

  tabs_ = new ScriptTabs(T::kTabPrefix, this);
  PageControl1 = tabs_->widget();
  // Connected before NewScriptTab below, so the first tab's list is joined like every later one.
  connect(tabs_, &ScriptTabs::added, this, &TMain_Form::joinList);

  CategoryPanelGroup1 = new ActionPanel(this);
  // A line without a dialog is marked like any other new line, so closing
  // asks before it is lost.
  connect(CategoryPanelGroup1, &ActionPanel::lineChosen, this, [this](const model::Columns& columns) {
    tabs_->appendLine(columns);
    MarkTabModified();
  });
  // A dialog opened from a panel button adds a line instead of replacing the line edited last.
  connect(CategoryPanelGroup1, &ActionPanel::dialogOpening, this, &TMain_Form::clearDialogEditMode);
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Central"));
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  row->addWidget(CategoryPanelGroup1);
  row->addWidget(PageControl1, 1);
  setCentralWidget(central);

  // The menus and buttons used from here on (mniRecent, btnInsert, btnStop, the status panels) are
  // used only after setupUi.
  setupUi(this);
  recent_ = new RecentMenu(mniRecent, services_.configDir, this);
  connect(recent_, &RecentMenu::chosen, this, &TMain_Form::OpenRecentFile);
  // Default key texts until the first activation reads the stored hot keys.
  setShortcutTexts(T::kDefaultPlayKey, T::kDefaultStopKey);
  joinCommands();

  cellEditor_ = new CellEditor(this);
  Edit1 = cellEditor_->edit();
  // The focus goes back to the active list when the editor closes while it had the focus.
  connect(cellEditor_, &CellEditor::closedWithFocus, this, [this] {
    if (ScriptView* view = LV(activeTab())) view->setFocus();
  });

  // Sizes grow with a larger desktop font, as the window's texts do.
  resize(Scaled(kClientWidth), Scaled(kClientHeight));
  setMinimumSize(Scaled(kMinWidth), Scaled(kMinHeight));
  if (const QScreen* screen = QApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // A larger font never asks for more than the screen can show.
    if (FontScale() > 1) setMinimumSize(minimumSize().boundedTo(area.size() * 9 / 10));
    // Centred on the available area of the primary screen, using the same scaled size as the
    // resize.
    move(area.center() - QPoint(Scaled(kClientWidth) / 2, Scaled(kClientHeight) / 2));
  }

  // Start-up, in order. The update check is asynchronous: the window never
  // waits for its answer.
  StartUpdateCheck(this, config::ReadAddresses(services_.configDir), services_.prompts, services_.shell);
  // Checking the button shows the panel through its toggled signal; setVisible also covers the
  // case where the button was already checked and toggled never fires.
  btnInsert->setChecked(true);
  CategoryPanelGroup1->setVisible(true);
  NewScriptTab(T::kTabPrefix);
  setAcceptDrops(true);
}

// Member unique_ptrs are destroyed before the QObject base deletes child objects, so without this
// runs_ would outlive the executor it uses.
TMain_Form::~TMain_Form() {
  // Runs end before the executor, the bridge and the message box they use.
  delete runs_;
  runs_ = nullptr;
}

// ---------------------------------------------------------------- joining

void TMain_Form::joinCommands() {
  // Connects a menu action's triggered signal to a command of this window.
  const auto on = [this](QAction* action, auto command) { connect(action, &QAction::triggered, this, command); };
  on(mniNew, [this] { NewClick(); });
  on(mniOpen, [this] { OpenClick(); });
  on(mniSave, [this] { SaveClick(); });
  // Save As runs the same SaveClick; which kind of save happens depends on the checked
  // mniSaveAsMode item.
  on(mniSaveAs, [this] { SaveClick(); });
  on(mniExit, [this] { close(); });
  on(mniRecorder, [this] { runTool(ToolCommand::Recorder); });
  on(mniManager, [this] { runTool(ToolCommand::ProgramManager); });
  on(mniSetting, [this] { runTool(ToolCommand::Settings); });
  on(mniPlay, [this] { btnPlayClick(); });
  on(mniStop, [this] { btnStopClick(); });
  on(mniRepeat, [this] { showRepeatDialog(); });
  on(mniInsert, [this] { btnInsert->click(); });
  on(mniManual, [this] { runTool(ToolCommand::Manual); });
  on(mniAbout, [this] { runTool(ToolCommand::About); });

  connect(btnInsert, &QToolButton::toggled, this, [this](bool shown) { CategoryPanelGroup1->setVisible(shown); });

  // mniEdit fires both from the pop-up menu and from its shortcut; editFromMenu tells the two
  // apart by menuOpen_.
  on(mniEdit, [this] { editFromMenu(); });
  on(mniSelectAll, [this] { selectAllLines(); });
  on(mniCopy, [this] { copyLines(); });
  on(mniCut, [this] { cutLines(); });
  on(mniPaste, [this] { pasteLines(); });
  on(mniDelete, [this] { deleteLines(); });
  on(O1, [this] { O1Click(); });
  on(mniMoveUp, [this] { moveLineUp(); });
  on(mniMoveDown, [this] { moveLineDown(); });
  // An item is triggered after its menu hides: forget the place only afterwards.
  connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
    // Deferred by one event-loop pass, so editFromMenu, triggered after the hide, still sees
    // menuOpen_ set.
    QTimer::singleShot(0, this, [this] { menuOpen_ = false; });
  });
  tabs_->setMenu(pmTab, mniCloseTab);
  connect(tabs_, &ScriptTabs::closeRequested, this, &TMain_Form::closeTab);
}

// Runs once for each new tab.
void TMain_Form::joinList(ScriptDocument* document) {
  ScriptView* view = document->view();
  // Actions added to the list make their shortcuts work while the list has the focus.
  view->addActions({mniEdit, mniSelectAll, mniCopy, mniCut, mniPaste, mniDelete});
  connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
    // "Sửa" acts on the cell the menu was opened on, not on what lies under its item.
    menuView_ = view;
    menuCell_ = view->indexAt(pos);
    menuOpen_ = true;
    PopupMenu1->popup(view->viewport()->mapToGlobal(pos));
  });
  connect(view, &ScriptView::listDoubleClicked, this,
          [this, view](const QPoint& pos) { editLineAt(view->viewport()->mapToGlobal(pos)); });
}

void TMain_Form::installClickSendPanel(QWidget* panel) { CategoryPanelGroup1->installClickSendPanel(panel); }

void TMain_Form::setOptions(MainOptions options) { options_ = std::move(options); }

// Indexed by the enum; a command without a handler is ignored by runTool.
void TMain_Form::setToolCommand(ToolCommand command, std::function<void()> handler) {
  tools_[static_cast<std::size_t>(command)] = std::move(handler);
}

void TMain_Form::setActionDialog(std::string_view keyword, QDialog* dialog) {
  CategoryPanelGroup1->setDialog(keyword, dialog);
}

void TMain_Form::setShortcutTexts(const QString& play, const QString& stop) {
  playKeyText_ = play;
  stopKeyText_ = stop;
  refreshPlayStopTexts();
}

// A tab between text and key puts the key in the menu's shortcut column; with no key, only the
// text shows.
void TMain_Form::refreshPlayStopTexts() {
  auto withKey = [](const QString& text, const QString& key) {
    return key.isEmpty() ? text : text + QLatin1Char('\t') + key;
  };
  mniPlay->setText(withKey(T::kPlayScript, playKeyText_));
  mniStop->setText(withKey(T::kStopScript, stopKeyText_));
}

void TMain_Form::setActivationHook(std::function<void()> hook) { activationHook_ = std::move(hook); }

void TMain_Form::runTool(ToolCommand command) {
  if (const auto& tool = tools_[static_cast<std::size_t>(command)]) tool();
}

// ---------------------------------------------------------------- tabs

ScriptDocument* TMain_Form::activeDocument() const { return tabs_->currentDocument(); }
int TMain_Form::tabCount() const { return tabs_->count(); }
int TMain_Form::activeTab() const { return tabs_->current(); }
void TMain_Form::setActiveTab(int position) { tabs_->setCurrent(position); }

// Null for a position with no tab.
ScriptView* TMain_Form::LV(int position) const {
  const ScriptDocument* document = tabs_->document(position);
  return document ? document->view() : nullptr;
}

QString TMain_Form::FileNames(int position) const {
  const ScriptDocument* document = tabs_->document(position);
  return document ? document->fileName() : QString();
}

QString TMain_Form::tabCaption(int position) const { return tabs_->caption(position); }

// add returns null when no more tabs can be made; the user is told, and callers must check for
// null.
ScriptDocument* TMain_Form::NewScriptTab(const QString& prefix) {
  ScriptDocument* document = tabs_->add(prefix);
  if (!document) services_.prompts.inform(this, texts::kInfoCaption, T::kTooManyTabs);
  return document;
}

void TMain_Form::NewClick() { NewScriptTab(T::kTabPrefix); }

void TMain_Form::MarkTabModified() {
  if (ScriptDocument* document = activeDocument()) document->markModified();
}

bool TMain_Form::closeActiveTab() { return closeTab(activeTab()); }

// Answering No closes the tab without saving. A cancelled or failed save puts the earlier tab back
// and keeps this one open. Runs of the tab's model are stopped before it closes. Stop is disabled
// only when no run is left in any tab.
bool TMain_Form::closeTab(int p) {
  ScriptDocument* document = tabs_->document(p);
  if (!document) return false;
  cellEditor_->finish();
  // A QPointer, so the earlier tab is recognised as gone if it is the one being closed.
  const QPointer<ScriptDocument> previous = activeDocument();
  if (document->modified()) {
    // The question and a save are about the tab being closed: show it.
    setActiveTab(p);
    if (services_.prompts.ask(this, texts::kQuestionCaption, T::kAskSave) == Answer::Yes) {
      const SaveResult saved = SaveClick();
      if (saved == SaveResult::Cancelled || saved == SaveResult::Failed) {
        if (previous) setActiveTab(tabs_->positionOf(previous));
        return false;
      }
    }
  }
  runs_->stopRunsOf(document->model());
  tabs_->close(p, previous.data());
  setWindowTitle(tabCaption(activeTab()));
  if (!runs_->anyActive()) btnStop->setEnabled(false);
  return true;
}

// The editor is finished first, so a pending edit goes into the old lines before the file is read;
// the file is added to the recent list only when remember is set.
bool TMain_Form::openInto(ScriptDocument& document, const QString& path, bool replace, bool remember) {
  cellEditor_->finish();
  if (!document.open(path, replace, services_.prompts, this)) return false;
  if (remember) {
    AddRecentFile(path);
    BuildRecentMenu();
  }
  return true;
}

// The tab takes the file's name before it is read.
bool TMain_Form::LoadDroppedFile(const QString& path, int position) {
  ScriptDocument* document = tabs_->document(position);
  if (!document) return false;
  document->setName(QFileInfo(path).fileName());
  return openInto(*document, path, false, false);
}

// Each path gets its own new tab, named after the path. The first tab that cannot be made, or the
// first file that fails to load, ends the loop, and the remaining paths are dropped.
void TMain_Form::dropFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    ScriptDocument* document = NewScriptTab(path);
    if (!document) return;
    // The tab takes the file only once it has been read, so a later Save
    // never writes an empty list over a file that failed to load.
    if (!LoadDroppedFile(path, tabs_->positionOf(document))) return;
    AddRecentFile(path);
    BuildRecentMenu();
  }
}

// ---------------------------------------------------------------- the active script

ActiveScript& TMain_Form::activeScript() noexcept { return *tabs_; }
bool TMain_Form::dialogEditMode() const { return tabs_->editMode(); }
int TMain_Form::editedLineIndex() const { return tabs_->editedIndex(); }

void TMain_Form::clearDialogEditMode() {
  if (ScriptDocument* document = activeDocument()) document->clearDialogEdit();
}

platform::MessageService& TMain_Form::messageService() noexcept { return *messages_; }

void TMain_Form::stepAside(bool aside) { setVisible(!aside); }

// 0 when no tab is open.
int TMain_Form::activeScriptId() const {
  const ScriptDocument* document = activeDocument();
  return document ? document->id() : 0;
}

ActiveScript* TMain_Form::scriptById(int id) { return tabs_->documentById(id); }

// ---------------------------------------------------------------- file commands

void TMain_Form::OpenClick() {
  const auto chosen = services_.prompts.openFile(this, texts::kScriptFilter);
  if (!chosen) return;
  // The clear option is asked only when it is set, and its answer decides whether the file
  // replaces the lines; the file is remembered as recent.
  if (ScriptDocument* document = activeDocument()) openInto(*document, *chosen, options_.clear && options_.clear(), true);
}

void TMain_Form::OpenRecentFile(const QString& itemCaption) {
  // A recent-menu caption is mapped back to its path; opening from the list does not add it again.
  const QString path = FromPath(config::RecentEntryPath(ToPath(itemCaption)));
  if (ScriptDocument* document = activeDocument()) openInto(*document, path, false, false);
}

void TMain_Form::setSaveAsMode(bool saveAs) { (saveAs ? mniSaveAsMode : mniSaveMode)->setChecked(true); }
bool TMain_Form::saveAsMode() const { return mniSaveAsMode->isChecked(); }

SaveResult TMain_Form::SaveClick() {
  cellEditor_->finish();
  ScriptDocument* document = activeDocument();
  // NothingToSave when no tab is open.
  return document ? document->save(saveAsMode(), services_.prompts, this) : SaveResult::NothingToSave;
}

// A failure to record the file is shown to the user instead of being passed on to the caller.
void TMain_Form::AddRecentFile(const QString& path) {
  try {
    config::AddRecentFile(config::ConfigPath(services_.configDir), ToPath(path));
  } catch (const std::exception& e) {
    services_.prompts.inform(this, texts::kProgramTitle, QString::fromUtf8(e.what()));
  }
}

void TMain_Form::BuildRecentMenu() { recent_->rebuild(); }

// Finished first, so the copies hold the pending edit.
QStringList TMain_Form::keepUnsavedCopies(const std::string& folder) {
  cellEditor_->finish();
  return tabs_->keepUnsavedCopies(folder);
}

// ---------------------------------------------------------------- editing

void TMain_Form::selectAllLines() {
  if (ScriptDocument* document = activeDocument()) document->selectAll();
}

void TMain_Form::copyLines() {
  cellEditor_->finish();
  const ScriptDocument* document = activeDocument();
  if (!document) return;
  // Nothing selected leaves the last copy.
  if (std::vector<model::ScriptLine> lines = document->copySelection(); !lines.empty()) copiedLines_ = std::move(lines);
}

void TMain_Form::cutLines() { copyLines(); }

void TMain_Form::pasteLines() {
  if (ScriptDocument* document = activeDocument()) document->paste(copiedLines_);
}

void TMain_Form::deleteLines() {
  if (ScriptDocument* document = activeDocument()) document->deleteSelection();
}

void TMain_Form::moveLineUp() {
  if (ScriptDocument* document = activeDocument()) document->moveUp();
}

void TMain_Form::moveLineDown() {
  if (ScriptDocument* document = activeDocument()) document->moveDown();
}

void TMain_Form::EditLineUnderPointer() { editLineAt(QCursor::pos()); }

void TMain_Form::editLineAt(const QPoint& globalPos) {
  if (const ScriptDocument* document = activeDocument()) {
    editCell(document->editTargetAt(document->view()->viewport()->mapFromGlobal(globalPos)));
  }
}

void TMain_Form::editCurrentLine() {
  if (const ScriptDocument* document = activeDocument()) editCell(document->currentEditTarget());
}

// Opened from the pop-up menu, the edit acts on the cell recorded when the menu opened; it does so
// only if that list is still the active one and the cell is still valid.
void TMain_Form::editFromMenu() {
  if (!menuOpen_) {
    editCurrentLine();  // the Enter key
    return;
  }
  menuOpen_ = false;
  if (menuView_ && menuView_ == LV(activeTab()) && menuCell_.isValid()) {
    editCell(activeDocument()->editTarget(menuCell_.row(), menuCell_.column(), true));
  }
}

// A Cell target opens the in-place editor, a Dialog target opens the line's dialog in edit mode,
// and any other kind does nothing.
void TMain_Form::editCell(const ScriptDocument::EditTarget& target) {
  ScriptDocument* document = activeDocument();
  if (target.kind == ScriptDocument::EditTarget::Cell) {
    cellEditor_->start(document->view(), target.row, target.column);
  } else if (target.kind == ScriptDocument::EditTarget::Dialog) {
    cellEditor_->finish();
    document->setDialogEdit(target.row);
    // The dialog is chosen by the keyword of the line being edited.
    CategoryPanelGroup1->openDialog(model::LineText(*document->lineAt(target.row)).keyword());
  }
}

void TMain_Form::CommitCellEdit() { cellEditor_->commit(); }

// ---------------------------------------------------------------- runs

void TMain_Form::setPlaySelectedMode(bool selected) { (selected ? mniPlaySelected : mniPlayAll)->setChecked(true); }
bool TMain_Form::playSelectedMode() const { return mniPlaySelected->isChecked(); }
bool TMain_Form::runActive() const { return runs_->anyActive(); }

// An empty script does nothing. The options may first activate the window named in the first
// line's title column and minimise this window. Then either all lines run, or the selection runs
// through O1Click.
void TMain_Form::btnPlayClick() {
  cellEditor_->finish();
  const ScriptDocument* document = activeDocument();
  if (!document || document->lineCount() == 0) return;
  if (options_.activate && options_.activate()) {
    // The window column of the first line (a Click or Send line's window).
    services_.library.AU3_WinActivate(model::LineText(document->lines().front())[model::lvTitle], "");
  }
  if (options_.minimize && options_.minimize()) showMinimized();
  if (!playSelectedMode()) {
    startRun(0, document->lineCount() - 1);
  } else {
    O1Click();
  }
  btnStop->setEnabled(true);
}

void TMain_Form::O1Click() {
  cellEditor_->finish();
  ScriptView* view = LV(activeTab());
  if (!view) return;
  const std::vector<int> rows = view->selectedRowList();
  if (rows.empty()) return;
  const int first = rows.front();
  startRun(first, first + static_cast<int>(rows.size()) - 1);
  btnStop->setEnabled(true);
}

void TMain_Form::startRun(int first, int last) {
  run::RunSettings settings;
  settings.firstLine = first;
  settings.lastLine = last;
  settings.repeatCount = Form_Repeat->repeatCount();
  QPointer<TForm_Repeat> repeat = Form_Repeat;
  // A count chosen during the run takes effect from the next pass on.
  settings.currentRepeatCount = [repeat, first = settings.repeatCount] { return repeat ? repeat->repeatCount() : first; };
  settings.intervalText = [repeat] { return repeat ? repeat->intervalText() : std::string(); };
  runs_->start(activeDocument()->model(), std::move(settings));
}

void TMain_Form::btnStopClick() {
  // A stop request while nothing runs, and Stop is therefore disabled, does nothing.
  if (!btnStop->isEnabled()) return;
  runs_->stopAll();
  btnStop->setEnabled(false);
  restoreAfterRun();
}

void TMain_Form::requestStopAll() noexcept { runs_->stopAll(); }

void TMain_Form::restoreAfterRun() {
  if (options_.minimize && options_.minimize() && isMinimized()) showNormal();
}

// Stopped returns early, because btnStopClick has already disabled Stop and restored the window; a
// closed script leaves the status text as it is.
void TMain_Form::runEnded(int end, const QString& failure) {
  switch (static_cast<run::RunEnd>(end)) {
    case run::RunEnd::Stopped:
      return;  // Stop has done the rest.
    case run::RunEnd::Failed:
      setStatusText(0, failure);
      break;
    case run::RunEnd::Finished:
      setStatusText(0, T::kRunFinished);
      break;
    case run::RunEnd::ScriptClosed:
      break;
  }
  if (!runs_->anyActive()) btnStop->setEnabled(false);
  restoreAfterRun();
}

void TMain_Form::showRepeatDialog() { Form_Repeat->exec(); }

// ---------------------------------------------------------------- status bar

QLabel* TMain_Form::statusPanel(int index) const {
  // An index out of range gives null, which setStatusText then ignores.
  if (index < 0 || index >= static_cast<int>(statusPanels.size())) return nullptr;
  return statusPanels[static_cast<std::size_t>(index)];
}

void TMain_Form::setStatusText(int index, const QString& text) {
  if (QLabel* panel = statusPanel(index)) panel->setText(text);
}

// ---------------------------------------------------------------- window events

bool TMain_Form::event(QEvent* event) {
  // Each activation rebuilds the recent menu and reloads the hot-key texts from the configuration,
  // so changes made while the window was inactive show up.
  if (event->type() == QEvent::WindowActivate) {
    BuildRecentMenu();
    setShortcutTexts(QString::fromStdString(config::StoredHotKeyText(services_.configDir, config::kPlayHotKey)),
                     QString::fromStdString(config::StoredHotKeyText(services_.configDir, config::kStopHotKey)));
    if (activationHook_) activationHook_();
  }
  return QMainWindow::event(event);
}

// A modified script answered with No is skipped. A cancelled or failed save keeps the window open,
// with every run still going. Runs stop only once closing goes ahead.
void TMain_Form::closeEvent(QCloseEvent* event) {
  cellEditor_->finish();
  // Every modified script is asked about, so none is lost without a word.
  for (int p = 0; p < tabCount(); ++p) {
    if (!tabs_->document(p)->modified()) continue;
    setActiveTab(p);
    if (services_.prompts.ask(this, texts::kQuestionCaption, T::kAskSave) != Answer::Yes) continue;
    const SaveResult saved = SaveClick();
    if (saved == SaveResult::Cancelled || saved == SaveResult::Failed) {
      event->ignore();
      return;
    }
  }
  runs_->stopAll();
  event->accept();
}

// Any URL drag is accepted here; dropEvent keeps only local files.
void TMain_Form::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TMain_Form::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Non-local URLs are ignored; a drop with no local file is refused.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  dropFiles(paths);
}

}  // namespace quenvale::ui
